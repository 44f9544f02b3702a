// Gate sites in walls: the gate line, the level and site tests, the marks
// the gate pointer mode shows, and the replacement of five wall pieces by
// the parts of a gate.
#include "kadrel/units/KDGatePlacement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDWallSegments.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr uint32_t kGatePlWallFlag = 26;
constexpr int32_t kGatePlGateKind = 25;
// The largest difference between the highest and the lowest tile of a gate line, itself still
// accepted.
constexpr float kGatePlMostElevationStep = 0.6f;
constexpr int32_t kGatePlDoorClosed = 15001;
// Animation slots for a gate's parts: towers take 9 on the straight lines (codes 1 and 2) and 10
// on the diagonals (3 and 4); everything else takes 11.
constexpr int32_t kGatePlTowerSlotStraight = 9;
constexpr int32_t kGatePlTowerSlotDiagonal = 10;
constexpr int32_t kGatePlPartSlot = 11;

// Part 0 stands at the start of the line and part 4 at its end. Their yaws are half a turn apart
// for every code, so the towers mirror each other.
struct GatePlTowerYaws {
  float mPart0;
  float mPart4;
};
/// The two towers' yaws by orientation code 1..4.
constexpr std::array<GatePlTowerYaws, 4> kGatePlTowerYaws{{{-1.5707964f, 1.5707964f},
                                              {0.0f, 3.1415927f},
                                              {0.7853982f, -2.3561945f},
                                              {-0.7853982f, 2.3561945f}}};
/// The connection field of towers 0 and 4 that points at the gate body, by
/// orientation code 1..4.
constexpr std::array<std::array<uint32_t, 2>, 4> kGatePlTowerConnectionMasks{{{0x30u, 0x3000u},
                                                                        {0x3u, 0x300u},
                                                                        {0xC000u, 0xC0u},
                                                                        {0xCu, 0xC00u}}};

// Hit points alone are not enough: a unit may have no tile, or be parked at the off-map
// coordinate.
bool GatePlIsLivingOnMap(const KDUnit& inUnit) {
  return inUnit.mHitPoints > 0 && inUnit.mTile != nullptr && gWorld.mMap != nullptr &&
         inUnit.GetPosition().x != kkdOffMapCoordinate;
}

// A unit without a complex unit has no completeness to track and counts as finished.
bool GatePlIsComplete(const KDUnit& inUnit) { return inUnit.mComplexUnit == nullptr || inUnit.mComplexUnit->mIsComplete != 0; }

/// The first unit on the tile that passes the test, in the tile's order.
template <typename Test>
KDUnit* GatePlFirstUnitOnTile(const U2DPoint& inTile, Test inTest) {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inTile.mX, inTile.mY, theUnits, true);
  for (KDUnit* theUnit : theUnits) {
    if (theUnit != nullptr && inTest(*theUnit)) return theUnit;
  }
  return nullptr;
}

void GatePlSetTint(KDUnit& ioUnit, const GEColor& inColor) {
  if (!(ioUnit.mTintColor == inColor)) ioUnit.mTintColor = inColor;
}

/// Part k takes its orientation and animation, and the gate's code.
void GatePlOrientPart(KDComplexUnit& ioPart, int32_t inOrientation, int32_t inPart) {
  // The change is made on a copy and handed back through SetTransformation. For parts 1 to 3 the
  // copy comes back unaltered, so they keep their placement and only take their slot and code.
  UMMatrix theTransformation = ioPart.mModelTransformation;
  const int32_t theSlot = KDSetGatePartOrientation(theTransformation, inOrientation, inPart);
  ioPart.SetTransformation(theTransformation, true);
  ioPart.PlayAnimation(theSlot, -1, 0, false);
  ioPart.mGateOrientation = inOrientation;
}

}  // namespace

bool KDIsWallPiece(const KDUnit& inUnit) {
  // Gate classes are excluded by kind because they may carry the wall flag too; otherwise a
  // finished gate could serve as wall for another one.
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kGatePlWallFlag) && inUnit.mUnitClass->mKind != kGatePlGateKind;
}

// Appends five tiles from -2 to 2, so the centre is the third and the order matches part numbers 0
// to 4. Centre (10, 10) with code 3 gives (12, 8), (11, 9), (10, 10), (9, 11), (8, 12). The list
// is not cleared first, and a code outside 1 to 4 adds nothing.
void KDGetGateLineTiles(const U2DPoint& inCentre, int32_t inOrientation, std::vector<U2DPoint>& ioTiles) {
  int32_t dx = 0, dy = 0;
  switch (inOrientation) {
    case 1: dx = 1; break;
    case 2: dy = 1; break;
    case 3: dx = -1; dy = 1; break;
    case 4: dx = 1; dy = 1; break;
    default: return;
  }
  for (int32_t k = -2; k <= 2; ++k) ioTiles.push_back(U2DPoint{inCentre.mX + k * dx, inCentre.mY + k * dy});
}

bool KDIsGateLineLevel(const std::vector<U2DPoint>& inTiles) {
  const RTSMap* theMap = gWorld.mMap;
  // An empty line is level even without a map; this test has to stay ahead of the map test for
  // that.
  if (inTiles.empty()) return true;
  if (theMap == nullptr) return false;
  float theLowest = 100.0f, theHighest = -100.0f;
  for (const U2DPoint& theTile : inTiles) {
    if (theMap->GetTile(theTile.mX, theTile.mY) == nullptr) return false;
    const uint32_t theRaised = theMap->CountRaisedCorners(theTile.mX, theTile.mY);
    // Tiles with no raised corner or exactly two pass. One, three or four raised corners refuse
    // the whole line, whatever the elevations.
    if (theRaised != 0 && theRaised != 2) return false;
    const float theElevation = theMap->GetTileElevation(theTile.mX, theTile.mY);
    theLowest = std::min(theLowest, theElevation);
    theHighest = std::max(theHighest, theElevation);
  }
  // Compares the extremes of the whole line, not neighbours: steps of 0.25 from tile to tile add
  // up to 1.0 over five tiles and fail, though each step is small.
  return theHighest - theLowest <= kGatePlMostElevationStep;
}

// inWallPiece is the middle of the line, and its owner is the one all pieces must share. Pass an
// empty list: the test wants exactly five units in it.
bool KDCanPlaceGate(KDUnit* inWallPiece, int32_t inOrientation, int32_t inWallClassID, std::vector<KDUnit*>& ioUnits) {
  if (inWallPiece == nullptr) return false;
  std::vector<U2DPoint> theTiles;
  KDGetGateLineTiles(U2DPoint{inWallPiece->mTileX, inWallPiece->mTileY}, inOrientation, theTiles);
  KDCollectUnitsOfClassOnTiles(theTiles, inWallClassID, ioUnits);
  const RTSPlayer* theOwner = inWallPiece->mPlayer;
  // Exactly five, so a gap in the wall or an extra piece on the line refuses the site, as does one
  // piece that is unfinished, dead or another player's.
  const bool thePiecesFit =
      ioUnits.size() == 5 && std::all_of(ioUnits.begin(), ioUnits.end(), [&](const KDUnit* inUnit) {
        return GatePlIsComplete(*inUnit) && inUnit->mHitPoints > 0 && inUnit->mPlayer == theOwner;
      });
  if (!thePiecesFit) {
    ioUnits.clear();
    return false;
  }
  // A line that fails only here leaves its five pieces in ioUnits, so callers must go by the
  // result and not by whether the list is filled.
  return KDIsGateLineLevel(theTiles);
}

// Tests the tile as the middle of the line, with the first living wall piece there giving class
// and owner. KDIsWallPiece has already ruled out a null class, which the call below relies on.
bool KDCanBuildGateAtTile(const U2DPoint& inTile, int32_t inOrientation) {
  KDUnit* thePiece = GatePlFirstUnitOnTile(inTile, [](const KDUnit& inUnit) { return KDIsWallPiece(inUnit) && GatePlIsLivingOnMap(inUnit); });
  if (thePiece == nullptr) return false;
  std::vector<KDUnit*> theUnits;
  return KDCanPlaceGate(thePiece, inOrientation, thePiece->mUnitClass->mClassID, theUnits);
}

// Undoes what KDMarkGateSites sets, for one wall class of one player: tint, mark and orientation.
// Pieces without a complex unit hold no mark and are skipped.
void KDResetWallSegments(uint32_t inPlayer, int32_t inWallClassID) {
  std::vector<KDUnit*> thePieces;
  KDCollectPlayerUnitsOfClass(inWallClassID, inPlayer, thePieces, false, false);
  for (KDUnit* thePiece : thePieces) {
    KDComplexUnit* theComplex = thePiece != nullptr ? thePiece->mComplexUnit : nullptr;
    if (theComplex == nullptr) continue;
    GatePlSetTint(*theComplex, gWhiteColor);
    theComplex->mGateSiteMarked = 0;
    theComplex->mGateOrientation = 0;
  }
}

void KDMarkGateSites(uint32_t inPlayer, int32_t inWallClassID) {
  // Old marks must go first: a piece still marked would be passed over below and keep an outdated
  // orientation.
  KDResetWallSegments(inPlayer, inWallClassID);
  std::vector<KDUnit*> thePieces;
  KDCollectPlayerUnitsOfClass(inWallClassID, inPlayer, thePieces, false, false);
  std::array<std::vector<KDUnit*>, 4> theLists;
  for (KDUnit* thePiece : thePieces) {
    int32_t theCount = 0, theFirst = 0;
    for (int32_t theCode = 1; theCode <= 4; ++theCode) {
      std::vector<KDUnit*>& theList = theLists[static_cast<size_t>(theCode - 1)];
      if (!KDCanPlaceGate(thePiece, theCode, inWallClassID, theList)) continue;
      ++theCount;
      // The lowest fitting code wins. If codes 2, 3 and 4 all fit, the count is odd and the piece
      // is marked with 2.
      if (theFirst == 0) theFirst = theCode;
    }
    // A crossing (two or four lines) is no place for a gate.
    if (theCount % 2 == 1) {
      // The line was laid out around thePiece, and index 2 is its middle tile; this relies on the
      // list following the tile order.
      KDComplexUnit* theMiddle = theLists[static_cast<size_t>(theFirst - 1)][2]->mComplexUnit;
      if (theMiddle != nullptr && theMiddle->mGateSiteMarked == 0) {
        GatePlSetTint(*theMiddle, gGateSiteColor);
        theMiddle->mGateSiteMarked = 1;
        theMiddle->mGateOrientation = theFirst;
      }
    }
    // The lists are shared by all pieces and still hold the units of the lines that fitted, so
    // they are emptied before the next piece is counted.
    for (std::vector<KDUnit*>& theList : theLists) theList.clear();
  }
}

// Finds only pieces that KDMarkGateSites has marked, so it must run after it; a plain wall piece
// gives false. outOrientation is written only on success.
bool KDFindWallAtTile(const U2DPoint& inTile, int32_t& outOrientation) {
  const KDUnit* thePiece = GatePlFirstUnitOnTile(inTile, [](const KDUnit& inUnit) {
    return KDIsWallPiece(inUnit) && GatePlIsLivingOnMap(inUnit) && inUnit.mComplexUnit != nullptr &&
           inUnit.mComplexUnit->mGateSiteMarked != 0;
  });
  if (thePiece == nullptr) return false;
  outOrientation = thePiece->mComplexUnit->mGateOrientation;
  return true;
}

int32_t KDSetGatePartOrientation(UMMatrix& ioTransformation, int32_t inOrientation, int32_t inPart) {
  // Middle parts and unknown codes keep their matrix and just get the common slot. This also keeps
  // the table index below within 0 to 3.
  if (inOrientation < 1 || inOrientation > 4 || (inPart != 0 && inPart != 4)) return kGatePlPartSlot;
  const GatePlTowerYaws& theYaws = kGatePlTowerYaws[static_cast<size_t>(inOrientation - 1)];
  // The fourth row holds the position. It is saved because the matrix is rebuilt from the yaw
  // alone, which drops any earlier rotation. Code 3 with part 4 gives yaw -2.356 and slot 10.
  const GE3DPoint theAt{ioTransformation(3, 0), ioTransformation(3, 1), ioTransformation(3, 2)};
  ioTransformation = KDPhysicsModel::MakeTransformation(inPart == 0 ? theYaws.mPart0 : theYaws.mPart4, 0.0f, 0.0f, theAt);
  return inOrientation <= 2 ? kGatePlTowerSlotStraight : kGatePlTowerSlotDiagonal;
}

// Chains the parts as 2, 1, 3, 0, 4 with the body at the head, each naming the one before it. All
// five must exist and have complex units, as nothing is tested here. The body's own action is left
// to the caller.
void KDLinkGateParts(KDUnit* const (&inParts)[5], int32_t inDoorAction) {
  KDComplexUnit* p[5];
  for (size_t k = 0; k < 5; ++k) p[k] = inParts[k]->mComplexUnit;
  p[2]->SetPreviousInChain(nullptr);
  p[4]->SetPreviousInChain(p[0]);
  p[0]->SetPreviousInChain(p[3]);
  p[3]->SetPreviousInChain(p[1]);
  p[1]->SetPreviousInChain(p[2]);
  p[4]->SetAction(kkdaidIdle);
  p[0]->SetAction(kkdaidIdle);
  p[3]->SetAction(inDoorAction);
  p[1]->SetAction(inDoorAction);
}

bool KDPlaceGate(const U2DPoint& inCentre, uint32_t inPlayerIndex, int32_t inTechID, int32_t inOrientation) {
  KDPlayer* P = gWorld.GetKDPlayer(inPlayerIndex);
  if (P == nullptr || P->mTechTree == nullptr) return false;
  // The order may come from another machine: a technology without a record
  // or class in the player's tree, or a line without five of the player's
  // pieces, places nothing, alike everywhere.
  const KDTechTreeNode* theNode = P->mTechTree->GetDatabaseRecord(inTechID);
  KDUnitClass* G = theNode != nullptr && theNode->mData != nullptr ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
  if (G == nullptr || G->mKind != kGatePlGateKind) return false;
  std::vector<U2DPoint> theTiles;
  KDGetGateLineTiles(inCentre, inOrientation, theTiles);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  std::vector<KDUnit*> thePieces;
  for (KDUnit* theUnit : theUnits) {
    // A unit can turn up more than once among the collected ones; counted twice, it would take two
    // of the five places and be replaced twice.
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->TestFlag(kGatePlWallFlag) &&
        theUnit->mPlayer == P && std::find(thePieces.begin(), thePieces.end(), theUnit) == thePieces.end()) {
      thePieces.push_back(theUnit);
    }
  }
  if (thePieces.size() < 5) return false;
  float r = 1.0f;
  KDUnit* theParts[5] = {};
  for (size_t k = 0; k < 5; ++k) {
    KDUnit* thePiece = thePieces[k];
    const int32_t theMax = thePiece->GetMaxHitPoints();
    // Read before the piece is replaced. The weakest of the five sets the ratio: one piece at 200
    // of 400 among full ones gives 0.5. A maximum of 0 is left out to avoid dividing by it.
    if (theMax > 0) r = std::min(r, static_cast<float>(thePiece->mHitPoints) / static_cast<float>(theMax));
    KDComplexUnit* thePart = KDReplaceUnit(thePiece, P->GetNumber(), G, true);
    if (thePart == nullptr) return false;
    // The index in thePieces becomes the part number, so the order of the pieces decides which
    // ones turn into towers.
    GatePlOrientPart(*thePart, inOrientation, static_cast<int32_t>(k));
    if (k == 0 || k == 4) {
      // Clears only the link toward the gate body, so the tower's links to the rest of the wall
      // survive. k / 4 picks column 0 or 1, and the clamp keeps the row inside the table.
      thePart->mWallConnections &= ~kGatePlTowerConnectionMasks[static_cast<size_t>(std::clamp(inOrientation, 1, 4) - 1)][k / 4];
    }
    theParts[k] = thePart;
  }
  // The towers stand at the lower of their two snapped heights.
  const GE3DPoint theTower0 = theParts[0]->GetPosition();
  const GE3DPoint theTower4 = theParts[4]->GetPosition();
  const float theHeight = std::min(KDGetSnappedGroundHeight(theTower0.x, theTower0.y), KDGetSnappedGroundHeight(theTower4.x, theTower4.y));
  theParts[0]->mComplexUnit->SetPosition(GE3DPoint{theTower0.x, theTower0.y, theHeight}, true);
  theParts[4]->mComplexUnit->SetPosition(GE3DPoint{theTower4.x, theTower4.y, theHeight}, true);
  // Linking has to wait until all five parts exist, since each one refers to another.
  KDLinkGateParts(theParts, kGatePlDoorClosed);
  KDComplexUnit* theBody = theParts[2]->mComplexUnit;
  theBody->SetAction(kGatePlDoorClosed);
  // Only the body takes over the wall's damage, rounded to the nearest point: a maximum of 150 at
  // ratio 0.25 is 37.5 and becomes 38.
  theBody->SetHitPoints(static_cast<int32_t>(std::floor(static_cast<float>(theBody->GetMaxHitPoints()) * r + 0.5f)), true);
  if (gWorld.mEditorGame) {
    // In the editor no tick runs: the parts take the pieces' places at once.
    gWorld.FlushQueuedUnits();
    P->Update(false, true);
    P->RemoveScheduledUnits();
  }
  return true;
}
