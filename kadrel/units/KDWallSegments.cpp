// Wall layout: legs that follow the line from start to end, ramps on
// slopes, connections between neighbours, and the creation of the pieces.
#include "kadrel/units/KDWallSegments.h"

#include <cmath>
#include <cstdlib>

#include "engine/um/UMFastMath.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
constexpr uint32_t kWallAbility = 26;
constexpr int32_t kGateKind = 25;
constexpr int32_t kInitialRun = 4;
constexpr float kMaxStrayFromLine = 1.31f;

int32_t Sign(int32_t inValue) { return (inValue > 0) - (inValue < 0); }

U2DPoint TileOf(const GE2DPoint& inPoint) {
  return {KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)};
}

/// Distance of a tile from the straight line through a and b.
float DistanceFromLine(const U2DPoint& inPoint, const U2DPoint& inA, const U2DPoint& inB) {
  const auto theLX = static_cast<float>(inB.mX - inA.mX), theLY = static_cast<float>(inB.mY - inA.mY);
  const auto thePX = static_cast<float>(inPoint.mX - inA.mX), thePY = static_cast<float>(inPoint.mY - inA.mY);
  const float theLength = std::sqrt(theLX * theLX + theLY * theLY);
  if (theLength == 0.0f) return std::sqrt(thePX * thePX + thePY * thePY);
  return std::fabs(theLX * thePY - theLY * thePX) / theLength;
}

/// Builds the pieces of one wall; the placement answers are asked once per
/// tile through Placeable.
class WallLayout {
 public:
  WallLayout(const KDPlayer* inPlayer, const KDUnitClass* inClass, bool inPlaceableOnly)
      : mPlayer(inPlayer), mClass(inClass), mPlaceableOnly(inPlaceableOnly) {
    mSnapped = inClass == nullptr || inClass->TestFlag(kWallAbility);
  }

  void Lay(const U2DPoint& inStart, const U2DPoint& inEnd, std::vector<KDWallSegment>& outSegments) {
    outSegments.clear();
    outSegments.push_back(MakePiece(inStart, 0, 0.0f));
    U2DPoint theCurrent = inStart;
    while (!(theCurrent == inEnd)) {
      const KDWallLeg theLeg = KDChooseWallLeg(theCurrent, inEnd, inStart);
      if (theLeg.mRun <= 0) break;
      const U2DPoint theFirst{theCurrent.mX + theLeg.mDX, theCurrent.mY + theLeg.mDY};
      if (Connects(theFirst)) Connect(outSegments.back(), theCurrent, theFirst);
      const float theHeading = UMArcTan2(static_cast<float>(-theLeg.mDX), static_cast<float>(theLeg.mDY));
      const int32_t theStraight = (theLeg.mDX != 0 && theLeg.mDY != 0) ? 5 : 1;
      for (int32_t k = 1; k < theLeg.mRun; ++k) {
        const U2DPoint theHere{theCurrent.mX + theLeg.mDX * k, theCurrent.mY + theLeg.mDY * k};
        const U2DPoint theAhead{theHere.mX + theLeg.mDX, theHere.mY + theLeg.mDY};
        const U2DPoint theBack{theHere.mX - theLeg.mDX, theHere.mY - theLeg.mDY};
        const bool theStraightPiece = !Placeable(theHere) || (Placeable(theAhead) && Placeable(theBack));
        KDWallSegment thePiece = theStraightPiece ? MakeRamp(theHere, theAhead, theBack, theStraight, theHeading)
                                                  : MakePiece(theHere, 0, 0.0f);
        if (Connects(theAhead)) Connect(thePiece, theHere, theAhead);
        if (Connects(theBack)) Connect(thePiece, theHere, theBack);
        outSegments.push_back(thePiece);
      }
      const U2DPoint theLast{theCurrent.mX + theLeg.mDX * theLeg.mRun, theCurrent.mY + theLeg.mDY * theLeg.mRun};
      const U2DPoint theBack{theLast.mX - theLeg.mDX, theLast.mY - theLeg.mDY};
      KDWallSegment theCorner = MakePiece(theLast, 0, 0.0f);
      if (Connects(theBack)) Connect(theCorner, theLast, theBack);
      outSegments.push_back(theCorner);
      theCurrent = theLast;
    }
  }

 private:
  float HeightAt(const U2DPoint& inTile) const {
    const auto theX = static_cast<float>(inTile.mX), theY = static_cast<float>(inTile.mY);
    if (mSnapped) return KDGetSnappedGroundHeight(theX, theY);
    return gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(theX, theY) : 0.0f;
  }
  int32_t StepAt(const U2DPoint& inTile) const { return KDGetWallHeightStep(HeightAt(inTile)); }
  bool Placeable(const U2DPoint& inTile) const { return KDCanPlaceUnitAtTile(mClass, inTile, mPlayer); }
  bool Connects(const U2DPoint& inTile) const { return !mPlaceableOnly || Placeable(inTile); }

  KDWallSegment MakePiece(const U2DPoint& inTile, int32_t inType, float inHeading) const {
    KDWallSegment thePiece;
    thePiece.mX = static_cast<float>(inTile.mX);
    thePiece.mY = static_cast<float>(inTile.mY);
    thePiece.mZ = HeightAt(inTile);
    thePiece.mHeading = inHeading;
    thePiece.mPieceType = inType;
    return thePiece;
  }

  /// A straight piece, turned into a ramp or an end piece by the heights of
  /// the tiles behind and ahead.
  KDWallSegment MakeRamp(const U2DPoint& inHere, const U2DPoint& inAhead, const U2DPoint& inBack, int32_t inType,
                         float inHeading) const {
    const int32_t a = StepAt(inHere), b = StepAt(inBack), c = StepAt(inAhead);
    if ((a < b && a < c) || (a > b + 1 && a > c + 1)) return MakePiece(inHere, 0, 0.0f);
    int32_t theType = inType;
    float theHeading = inHeading;
    if (c > a) {
      theType += a > b + 1 ? 3 : 2;
    } else if (a > c + 1) {
      if (b > a) {
        theType += 3;
        theHeading += kumPi;
      } else {
        theType += 1;
      }
    } else if (b > a) {
      theType += 2;
      theHeading += kumPi;
    } else if (a > b + 1) {
      theType += 1;
    }
    return MakePiece(inHere, theType, theHeading);
  }

  /// Joins the piece toward the neighbour tile, the field telling how the
  /// neighbour's height compares.
  void Connect(KDWallSegment& ioPiece, const U2DPoint& inHere, const U2DPoint& inNeighbour) const {
    const int32_t theHere = StepAt(inHere), theThere = StepAt(inNeighbour);
    uint32_t theValue = 1;
    if (theThere > theHere) {
      theValue = 2;
    } else if (theThere <= theHere - 2) {
      theValue = 3;
    }
    const uint32_t theShift = KDWallConnectionShift(inNeighbour.mX - inHere.mX, inNeighbour.mY - inHere.mY);
    ioPiece.mConnectionMask = (ioPiece.mConnectionMask & ~(3u << theShift)) | (theValue << theShift);
  }

  const KDPlayer* mPlayer;
  const KDUnitClass* mClass;
  bool mPlaceableOnly;
  bool mSnapped = true;
};
}  // namespace

int32_t KDGetWallHeightStep(float inZ) {
  return static_cast<int32_t>(std::floor((inZ - kkdWallHeightBase) / kkdWallHeightStep + 0.5f));
}

float KDGetSnappedGroundHeight(float inX, float inY) {
  const float theZ = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(inX, inY) : 0.0f;
  return static_cast<float>(KDGetWallHeightStep(theZ)) * kkdWallHeightStep + kkdWallHeightBase;
}

uint32_t KDWallConnectionShift(int32_t inDX, int32_t inDY) {
  // Clockwise from (0, 1).
  static constexpr uint32_t kShifts[3][3] = {{10, 12, 14}, {8, 0, 0}, {6, 4, 2}};  // [dx + 1][dy + 1]
  return kShifts[Sign(inDX) + 1][Sign(inDY) + 1];
}

KDWallLeg KDChooseWallLeg(const U2DPoint& inCurrent, const U2DPoint& inEnd, const U2DPoint& inStart) {
  const int32_t theDX = inEnd.mX - inCurrent.mX, theDY = inEnd.mY - inCurrent.mY;
  KDWallLeg theLeg;
  if (theDX == 0 && theDY == 0) return theLeg;
  if (theDX == 0 || theDY == 0 || std::abs(theDX) == std::abs(theDY)) {
    theLeg = {Sign(theDX), Sign(theDY), std::max(std::abs(theDX), std::abs(theDY))};
  } else {
    // The axis and the diagonal that bound the slope.
    const bool theMostlyX = std::abs(theDX) > std::abs(theDY);
    const int32_t theAxisX = theMostlyX ? Sign(theDX) : 0, theAxisY = theMostlyX ? 0 : Sign(theDY);
    const int32_t theDiagX = Sign(theDX), theDiagY = Sign(theDY);
    int32_t theAxisRun = kInitialRun, theDiagRun = kInitialRun;
    for (;;) {
      const float theAxisStray = DistanceFromLine(
          {inCurrent.mX + theAxisX * theAxisRun, inCurrent.mY + theAxisY * theAxisRun}, inStart, inEnd);
      const float theDiagStray = DistanceFromLine(
          {inCurrent.mX + theDiagX * theDiagRun, inCurrent.mY + theDiagY * theDiagRun}, inStart, inEnd);
      const bool theDiagonal = theDiagStray < theAxisStray;
      theLeg = theDiagonal ? KDWallLeg{theDiagX, theDiagY, theDiagRun} : KDWallLeg{theAxisX, theAxisY, theAxisRun};
      if (std::min(theAxisStray, theDiagStray) <= kMaxStrayFromLine) break;
      if (theAxisRun == 1 && theDiagRun == 1) break;
      if (theAxisRun > 1) --theAxisRun;
      if (theDiagRun > 1) --theDiagRun;
    }
  }
  // Cut at the end, and before a step that would leave the end beside the
  // wall in another direction (the next leg turns there instead).
  for (int32_t k = 1; k <= theLeg.mRun; ++k) {
    const int32_t theRestX = inEnd.mX - (inCurrent.mX + theLeg.mDX * k);
    const int32_t theRestY = inEnd.mY - (inCurrent.mY + theLeg.mDY * k);
    if (theRestX == 0 && theRestY == 0) {
      theLeg.mRun = k;
      break;
    }
    const bool theBeside = std::abs(theRestX) <= 1 && std::abs(theRestY) <= 1;
    if (k > 1 && theBeside && (theRestX != theLeg.mDX || theRestY != theLeg.mDY)) {
      theLeg.mRun = k - 1;
      break;
    }
  }
  return theLeg;
}

void KDComputeWallSegments(const GE2DPoint& inStart, const GE2DPoint& inEnd, const KDPlayer* inPlayer,
                           const KDUnitClass* inWallClass, uint32_t inPlacementFlags, bool inPlaceableOnly,
                           std::vector<KDWallSegment>& outSegments) {
  (void)inPlacementFlags;  // the placement test of a wall tile takes no flags yet
  WallLayout(inPlayer, inWallClass, inPlaceableOnly).Lay(TileOf(inStart), TileOf(inEnd), outSegments);
}

namespace {
/// The player's living wall piece (not a gate) on the tile.
KDComplexUnit* FindOwnWallPiece(const U2DPoint& inTile, const KDPlayer* inPlayer) {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr) return nullptr;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const KDUnitClass& theClass = *theUnit->mUnitClass;
    if (theUnit->mHitPoints > 0 && theUnit->mPlayer == inPlayer && theClass.TestFlag(kWallAbility) &&
        theClass.mKind != kGateKind) {
      return theUnit->mComplexUnit;
    }
  }
  return nullptr;
}
}  // namespace

void KDBuildWallSegments(const GE2DPoint& inStart, const GE2DPoint& inEnd, KDUnitClass* inWallClass,
                         KDPlayer* inPlayer, bool inCheckCost, uint32_t inPlacementFlags, bool inPlaySound,
                         bool inAsConstructionSite, std::vector<KDUnit*>& outUnits) {
  // The class media's build sounds are not part of the game yet.
  (void)inPlaySound;
  if (inWallClass == nullptr) return;
  // The wall's price is its class's technology; a class the player's tree
  // does not list costs nothing here.
  const KDTechTreeNode* theNode = inCheckCost && inPlayer != nullptr && inPlayer->mTechTree != nullptr
                                      ? inPlayer->mTechTree->GetDatabaseRecord(inWallClass->mTechTreeID)
                                      : nullptr;
  std::vector<KDWallSegment> thePieces;
  KDComputeWallSegments(inStart, inEnd, inPlayer, inWallClass, inPlacementFlags, true, thePieces);
  for (const KDWallSegment& thePiece : thePieces) {
    const U2DPoint theTile = TileOf({thePiece.mX, thePiece.mY});
    // The player's own standing piece is joined, never stacked on: a piece
    // that does not block placement (a passive stance) would take a second
    // one on its tile.
    if (KDComplexUnit* theStanding = FindOwnWallPiece(theTile, inPlayer)) {
      theStanding->mWallConnections |= thePiece.mConnectionMask;
      theStanding->SetPosition({thePiece.mX, thePiece.mY, thePiece.mZ}, true);
      theStanding->SetOrientation(KDOrientation{}, true);
      continue;
    }
    if (theNode != nullptr && !inPlayer->CanAfford(theNode, inWallClass->mClassID, 1.0f, 1, nullptr)) continue;
    if (!KDCanPlaceUnitAtTile(inWallClass, theTile, inPlayer)) continue;
    KDUnit* theUnit = inWallClass->CreateUnitAtTile(inPlayer, theTile.mX, theTile.mY, thePiece.mHeading);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) continue;
    KDComplexUnit* theComplex = theUnit->mComplexUnit;
    // The piece type picks the piece's shape among the class's animations.
    theComplex->PlayAnimation(thePiece.mPieceType, -1, 0, true);
    theComplex->mWallConnections = thePiece.mConnectionMask;
    // Marks the piece as laid by a wall order: its builders may work it
    // before it stands complete.
    theComplex->mWallSegmentIndex = 1;
    theComplex->SetPosition({thePiece.mX, thePiece.mY, thePiece.mZ}, true);
    theComplex->SetOrientation(KDOrientation{thePiece.mHeading, 0.0f, 0.0f}, true);
    if (inAsConstructionSite) {
      // Builders raise it from one hit point; the player keeps the walls it
      // has to finish.
      KDLayOutSite(*theComplex);
      if (inPlayer != nullptr) inPlayer->AddWallUnderConstruction(theComplex);
    } else {
      theComplex->mHitPoints = theComplex->GetMaxHitPoints();
      theComplex->mIsComplete = 1;
    }
    outUnits.push_back(theUnit);
  }
}
