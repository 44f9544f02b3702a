// The tile line walk, line of fire, aim points, attachment points and target
// tiles.
#include "kadrel/units/KDTileLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ge/GEModel.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSAttachmentPoint.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// ------------------------------------------------------------- line walk

/// A tile as (major, minor) coordinates.
struct Axis {
  // The major coordinate runs along the longer side of the line, x when both sides are equal, and
  // changes by one with each move. The minor one changes only on diagonal moves.
  int32_t mMajor = 0;
  int32_t mMinor = 0;
};

// The extra tile put into a diagonal move so that neighbouring tiles share an edge. Going from (0,
// 0) to (1, 1) in major and minor coordinates, kMajorFirst adds (1, 0) and kMinorFirst adds (0,
// 1); kNone leaves the bare diagonal.
enum class Connector { kNone, kMajorFirst, kMinorFirst };

/// One end of the double-step walk with its own list.
struct WalkEnd {
  Axis mAt;
  // The two ends walk toward each other, so the backward end has both steps negated.
  int32_t mMajorStep = 1;
  int32_t mMinorStep = 1;
  // Tiles in the order this end visits them, beginning with its own end tile, which KDGetTileLine
  // puts in before the walk.
  std::vector<Axis> mList;

  void Straight() {
    mAt.mMajor += mMajorStep;
    mList.push_back(mAt);
  }
  void Diagonal(Connector inConnector) {
    // The connector mixes an old and a new coordinate, so the starting tile is kept. It goes into
    // the list before the diagonal tile to keep the list in walking order.
    const Axis theFrom = mAt;
    mAt.mMajor += mMajorStep;
    mAt.mMinor += mMinorStep;
    if (inConnector == Connector::kMajorFirst) mList.push_back({mAt.mMajor, theFrom.mMinor});
    if (inConnector == Connector::kMinorFirst) mList.push_back({theFrom.mMajor, mAt.mMinor});
    mList.push_back(mAt);
  }
};

/// The connector a diagonal move gets in four-connected mode.
Connector Pick(bool inFourConnected, Connector inConnector) {
  return inFourConnected ? inConnector : Connector::kNone;
}

// ---------------------------------------------------------- heights

constexpr uint32_t kkdFlagWall = 26;
// A class with this flag is never held up by terrain or walls: KDIsLineOfFireBlocked answers false
// for it before any walk.
constexpr uint32_t kkdFlagNeverBlocked = 33;
constexpr uint32_t kkdLaunchPointType = 10;
constexpr float kkdChainHeight = 1.2f;

const KDMap* MapOf() { return static_cast<const KDMap*>(gWorld.mMap); }

/// The model of the unit's current animation and its frame; null without one.
const GEModel* CurrentModel(const KDUnit& inUnit, uint32_t& outFrame,
                            const RTSUnitDescriptor::UnitDescModelData** outData = nullptr) {
  const KDComplexUnit* theUnit = inUnit.mComplexUnit;
  const RTSUnitDescriptor* theDescriptor = theUnit != nullptr ? theUnit->GetDescriptor() : nullptr;
  // The animation number is used as an index into the descriptor's media, so a negative or too
  // large one must stop here.
  if (theDescriptor == nullptr || theUnit->mAnimation < 0 ||
      static_cast<uint32_t>(theUnit->mAnimation) >= RTSUnitDescriptor::kSlotCount) {
    return nullptr;
  }
  const auto theSlot = static_cast<uint32_t>(theUnit->mAnimation);
  const RTSUnitDescriptor::UnitDescModelData* theData = theDescriptor->mAnimationMedia[theSlot].mModelData;
  if (theData == nullptr || theData->mModels[2] == nullptr) return nullptr;
  // A negative graphics frame is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned number. outFrame and outData are written only when a model is found, so callers
  // must test the result before using them.
  outFrame = theDescriptor->GetModelFrame(theSlot, static_cast<uint32_t>(std::max(theUnit->mGraphicsFrame, 0)));
  if (outData != nullptr) *outData = theData;
  return theData->mModels[2];
}

/// The model's reference point in model space: our model format keeps no
/// per-frame reference points, so the top of the model's box stands for it.
bool ModelReferencePoint(const KDUnit& inUnit, UMVector3& outPoint) {
  uint32_t theFrame = 0;
  const GEModel* theModel = CurrentModel(inUnit, theFrame);
  if (theModel == nullptr) return false;
  outPoint = UMVector3{0.0f, 0.0f, theModel->GetBoundingBox().mMax.z};
  return true;
}

float HeightFactor(const KDUnit& inUnit) {
  // A factor of 1 leaves the height as it is for a unit without a class upgrade.
  return inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mTargetValues.mHeightFactor : 1.0f;
}

/// Hit points over the maximum for a building still under construction, else 1.
float CompletionFactor(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit == nullptr || inUnit.mComplexUnit->mIsComplete != 0) return 1.0f;
  const int32_t theMaximum = inUnit.GetMaxHitPoints();
  // A building at 250 of 1000 hit points counts with 0.25 of its height, so one barely begun hides
  // little and is aimed at low down. A maximum of 0 gives 0 instead of a division by zero.
  return theMaximum > 0 ? static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum) : 0.0f;
}

// Only classes with the wall flag can block. Such a unit blocks if it has no complex part, or if
// its complex part does not report itself passable.
bool IsBlockingUnit(const KDUnit& inUnit) {
  if (inUnit.mUnitClass == nullptr || !inUnit.mUnitClass->TestFlag(kkdFlagWall)) return false;
  return inUnit.mComplexUnit == nullptr || !inUnit.mComplexUnit->IsPassableFor(false, nullptr);
}

/// The world transformation of the unit scaled by its scale, position kept.
UMMatrix ScaledTransformation(const KDComplexUnit& inUnit) {
  UMMatrix theMatrix = inUnit.mModelTransformation;
  // Only the three by three part is scaled. Scaling the translation as well would shift the unit's
  // points toward or away from the world's origin.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) theMatrix(r, c) *= inUnit.mModelScale;
  }
  return theMatrix;
}

float ObstacleHeight(const KDUnit& inUnit) {
  // The fixed height serves chain gates and units without a current model. The caller must pass a
  // unit with a class; KDIsTileBlockingAtHeight makes sure of that through IsBlockingUnit.
  float theHeight = kkdChainHeight;
  UMVector3 thePoint;
  if (inUnit.mUnitClass->mKind != kkdKindChainGate && ModelReferencePoint(inUnit, thePoint)) {
    theHeight = UMVec3TransformCoord(thePoint, inUnit.mComplexUnit->mModelTransformation).z;
  }
  return theHeight * HeightFactor(inUnit) * CompletionFactor(inUnit);
}

bool IsDiagonalStep(const U2DPoint& inFrom, const U2DPoint& inTo) {
  return std::abs(inTo.mX - inFrom.mX) == 1 && std::abs(inTo.mY - inFrom.mY) == 1;
}

/// The heights of one walk: tile i (from 1) at mBase + i x mSlope, its
/// corner tiles half a slope lower.
struct LineHeights {
  float mBase = 0.0f;
  float mSlope = 0.0f;
  float TileAt(size_t inIndex) const { return mBase + static_cast<float>(inIndex) * mSlope; }
};

/// The shared walk of the obstacle search and the line of fire.
bool WalkForObstacle(const U2DPoint& inStart, const U2DPoint& inEnd, const LineHeights& inHeights, bool inObstaclesOnly,
                     KDUnit*& outBlocker, int32_t& outX, int32_t& outY) {
  std::vector<U2DPoint> theLine;
  // The line is taken without its ends, so neither the shooter's tile nor the target's own tile
  // can block. It is eight-connected, which is why diagonal moves need the corner test below.
  KDGetTileLine(inStart, inEnd, theLine, false, true);
  outBlocker = nullptr;
  // A diagonal move is stopped only when both tiles beside it block; one open corner lets it
  // through. Both tests run every time, because the first result is stored before the second call.
  auto theCornersBlock = [&](const U2DPoint& inTo, const U2DPoint& inFrom, float inHeight) {
    const bool theFirst = KDIsTileBlockingAtHeight(inTo.mX, inFrom.mY, inHeight, outBlocker, inObstaclesOnly);
    return KDIsTileBlockingAtHeight(inFrom.mX, inTo.mY, inHeight, outBlocker, inObstaclesOnly) && theFirst;
  };
  U2DPoint thePrevious = inStart;
  for (size_t i = 0; i < theLine.size(); ++i) {
    const U2DPoint theTile = theLine[i];
    // The start tile is step 0, so the first entry of the line is step 1. With a base of 2 and a
    // slope of 0.5 the second entry lies at 3, and the corners crossed on the way to it are tested
    // at 2.75, halfway between the steps.
    const float theHeight = inHeights.TileAt(i + 1);
    if (IsDiagonalStep(thePrevious, theTile) &&
        theCornersBlock(theTile, thePrevious, theHeight - inHeights.mSlope / 2.0f)) {
      outX = theTile.mX;
      outY = thePrevious.mY;
      return true;
    }
    thePrevious = theTile;
    if (KDIsTileBlockingAtHeight(theTile.mX, theTile.mY, theHeight, outBlocker, inObstaclesOnly)) {
      outX = theTile.mX;
      outY = theTile.mY;
      return true;
    }
  }
  // The end tile is not in the line, so a diagonal move into it needs its own corner test. For
  // diagonal neighbours the line is empty and this is the only test made.
  if (IsDiagonalStep(thePrevious, inEnd) && theCornersBlock(inEnd, thePrevious, inHeights.TileAt(theLine.size()))) {
    outX = inEnd.mX;
    outY = thePrevious.mY;
    return true;
  }
  // On a free line the position returned is the last tile before the end, or the start tile when
  // nothing lies between.
  outX = thePrevious.mX;
  outY = thePrevious.mY;
  return false;
}

const KDComplexUnit* CarrierOf(const KDComplexUnit& inUnit) {
  // A container takes precedence over an attachment; null means the unit stands on its own.
  if (inUnit.mContainer != nullptr) return inUnit.mContainer;
  return inUnit.mAttachedTo;
}

}  // namespace

// Walks the line from both ends toward the middle, with one decision value choosing two moves at a
// time for both. The forward end starts at the smaller major coordinate whatever the direction
// asked for, so swapping start and end gives the same tiles in reverse order. For (0, 0) to (10,
// 3), eight-connected with ends, y is 0 for x 0 and 1, 1 for x 2 to 4, 2 for x 5 to 8, and 3 for x
// 9 and 10.
void KDGetTileLine(const U2DPoint& inStart, const U2DPoint& inEnd, std::vector<U2DPoint>& outTiles, bool inIncludeEnds,
                   bool inEightConnected) {
  outTiles.clear();
  const int32_t theDx = inEnd.mX - inStart.mX;
  const int32_t theDy = inEnd.mY - inStart.mY;
  const bool theMajorIsX = std::abs(theDx) >= std::abs(theDy);
  const int32_t theLong = std::max(std::abs(theDx), std::abs(theDy));
  const int32_t theShort = std::min(std::abs(theDx), std::abs(theDy));
  // The change of the minor coordinate when the major one grows by one: positive when both
  // differences have the same sign. It fits the forward end, which always walks toward larger
  // major values.
  const int32_t theStep = ((theDx >= 0) == (theDy >= 0)) ? 1 : -1;
  auto theToAxis = [theMajorIsX](const U2DPoint& inTile) {
    return theMajorIsX ? Axis{inTile.mX, inTile.mY} : Axis{inTile.mY, inTile.mX};
  };
  auto theToTile = [theMajorIsX](const Axis& inAxis) {
    return theMajorIsX ? U2DPoint{inAxis.mMajor, inAxis.mMinor} : U2DPoint{inAxis.mMinor, inAxis.mMajor};
  };
  const Axis theStartAxis = theToAxis(inStart);
  const Axis theEndAxis = theToAxis(inEnd);
  const bool theStartIsForward = theStartAxis.mMajor <= theEndAxis.mMajor;
  WalkEnd theForward{theStartIsForward ? theStartAxis : theEndAxis, 1, theStep, {}};
  WalkEnd theBackward{theStartIsForward ? theEndAxis : theStartAxis, -1, -theStep, {}};
  const size_t theReserve = static_cast<size_t>(std::abs(theDx)) + static_cast<size_t>(std::abs(theDy)) + 2;
  theForward.mList.reserve(theReserve);
  theBackward.mList.reserve(theReserve);
  theForward.mList.push_back(theForward.mAt);
  // A line of one tile has the same tile at both ends, so it is entered only once.
  if (theLong > 0) theBackward.mList.push_back(theBackward.mAt);

  const bool theFour = !inEightConnected;
  // Between the ends lie theLong - 1 major positions. A round fills four of them, two from each
  // end, and the rest are placed after the loop: for a length of 10 that is two rounds and one
  // left over.
  const int32_t theRounds = (theLong - 1) / 4;
  const int32_t theLeft = (theLong - 1) % 4;  // -1 for a line of one tile
  if (theLong > 0) {
    const int32_t theIncrement2 = 4 * theShort - 2 * theLong;
    // Gentle means the short side is less than half of the long one. Two moves then hold at most
    // one diagonal; on a steeper line they hold at least one.
    const bool theGentle = theIncrement2 < 0;
    const int32_t theC = theGentle ? 2 * theShort : 2 * (theShort - theLong);
    const int32_t theIncrement1 = theGentle ? 4 * theShort : 4 * (theShort - theLong);
    // The decision value that picks the pattern of the next two moves. For (0, 0) to (10, 3) it
    // starts at 2 with theC at 6, so each end goes straight, then diagonal. Adding theIncrement2,
    // -8, gives -6 and two straight moves; adding theIncrement1, 12, gives 6, so the one leftover
    // tile is a diagonal move.
    int32_t theD = theGentle ? 4 * theShort - theLong : 4 * theShort - 3 * theLong;
    for (int32_t theRound = 0; theRound < theRounds; ++theRound) {
      // Both ends use the same decision value within a round, which keeps the two halves mirror
      // images of each other. It may change only after both have moved.
      for (WalkEnd* theEnd : {&theForward, &theBackward}) {
        if (theGentle && theD < 0) {
          theEnd->Straight();
          theEnd->Straight();
        } else if (!theGentle && theD > 0) {
          theEnd->Diagonal(Pick(theFour, Connector::kMajorFirst));
          theEnd->Diagonal(Pick(theFour, Connector::kMinorFirst));
        } else if (theD < theC) {
          // Below theC the straight move comes first; otherwise the diagonal one does, so the line
          // steps sideways earlier.
          theEnd->Straight();
          theEnd->Diagonal(Pick(theFour, theGentle ? Connector::kMinorFirst : Connector::kMajorFirst));
        } else {
          theEnd->Diagonal(Pick(theFour, Connector::kMajorFirst));
          theEnd->Straight();
        }
      }
      theD += ((theGentle && theD < 0) || (!theGentle && theD > 0)) ? theIncrement1 : theIncrement2;
    }
    const Connector theMajorFirst = Pick(theFour, Connector::kMajorFirst);
    // Up to three tiles are still open. The forward end takes the first two and the backward end
    // the third, so the halves end up next to each other.
    if (theLeft > 0) {
      if (theGentle && theD < 0) {
        theForward.Straight();
        if (theLeft > 1) theForward.Straight();
        if (theLeft > 2) theBackward.Straight();
      } else if (!theGentle && theD > 0) {
        theForward.Diagonal(theMajorFirst);
        if (theLeft > 1) theForward.Diagonal(theMajorFirst);
        if (theLeft > 2) theBackward.Diagonal(theMajorFirst);
      } else if (theD < theC) {
        theForward.Straight();
        if (theLeft > 1) theForward.Diagonal(Pick(theFour, Connector::kMinorFirst));
        if (theLeft > 2) theBackward.Straight();
      } else {
        theForward.Diagonal(theMajorFirst);
        if (theLeft > 1) theForward.Straight();
        if (theLeft > 2) {
          // The branches above leave only theD equal to theC for a steep line here, so this
          // catches an exact tie; a gentle line always goes diagonally.
          if (!theGentle && theD <= theC) {
            theBackward.Straight();
          } else {
            theBackward.Diagonal(theMajorFirst);
          }
        }
      }
    }
    // Where the two halves meet diagonally, one connector joins them.
    const Axis theFront = theForward.mList.back();
    const Axis theBack = theBackward.mList.back();
    if (theFour && theFront.mMajor != theBack.mMajor && theFront.mMinor != theBack.mMinor) {
      theForward.mList.push_back(theLeft <= 1 ? Axis{theBack.mMajor, theFront.mMinor}
                                              : Axis{theFront.mMajor, theBack.mMinor});
    }
  }
  // The half that began at inStart comes first. The other half was collected from inEnd toward the
  // middle, so it is added in reverse.
  const WalkEnd& theFirst = theStartIsForward ? theForward : theBackward;
  const WalkEnd& theSecond = theStartIsForward ? theBackward : theForward;
  outTiles.reserve(theFirst.mList.size() + theSecond.mList.size());
  for (const Axis& theAxis : theFirst.mList) outTiles.push_back(theToTile(theAxis));
  for (auto theIt = theSecond.mList.rbegin(); theIt != theSecond.mList.rend(); ++theIt) {
    outTiles.push_back(theToTile(*theIt));
  }
  if (!inIncludeEnds) {
    // A line of one tile is both start and end, so without ends nothing is left of it.
    if (outTiles.size() < 2) {
      outTiles.clear();
    } else {
      outTiles.pop_back();
      outTiles.erase(outTiles.begin());
    }
  }
}

// Compares the top of a tile with the height of the line. Without inObstaclesOnly bare ground can
// block too, and outBlocker is then null: ground at 3 stops a line at 2. With it a wall unit must
// be there. outBlocker also names a wall that is too low to block, so callers must go by the
// result.
bool KDIsTileBlockingAtHeight(int32_t inX, int32_t inY, float inHeight, KDUnit*& outBlocker, bool inObstaclesOnly) {
  outBlocker = nullptr;
  const KDMap* theMap = MapOf();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  // A tile off the map never blocks.
  if (theTile == nullptr) return false;
  float theHeight = theTile->GetElevation();
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
    if (theUnit == nullptr || !IsBlockingUnit(*theUnit)) continue;
    outBlocker = theUnit;
    theHeight += (inObstaclesOnly || theUnit->mComplexUnit == nullptr) ? 1.0f : ObstacleHeight(*theUnit);
    // Only the first blocking unit in the tile's list counts; others on the same tile add no
    // height.
    break;
  }
  if (inObstaclesOnly) return outBlocker != nullptr && theHeight > inHeight;
  return theHeight > inHeight;
}

bool KDFindObstacleOnTileLine(const U2DPoint& inStart, const U2DPoint& inEnd, KDUnit*& outBlocker, int32_t& outX,
                              int32_t& outY) {
  outBlocker = nullptr;
  outX = outY = 0;
  const KDMap* theMap = MapOf();
  const RTSTile* theStart = theMap != nullptr ? theMap->GetTile(inStart.mX, inStart.mY) : nullptr;
  if (theStart == nullptr || theMap->GetTile(inEnd.mX, inEnd.mY) == nullptr) return false;
  // A level line at the start tile's elevation. A wall counts one unit high here, so from ground
  // at 2 a wall on ground at 2 reaches 3 and blocks, while from ground at 3 it does not.
  return WalkForObstacle(inStart, inEnd, LineHeights{theStart->GetElevation(), 0.0f}, true, outBlocker, outX, outY);
}

bool KDIsLineOfFireBlocked(const KDComplexUnit& inAttacker, const KDUnit& inTarget, KDUnit*& outBlocker,
                           int32_t& outX, int32_t& outY) {
  outBlocker = nullptr;
  outX = outY = 0;
  const KDComplexUnit* theCarrier = CarrierOf(inAttacker);
  // A unit that is contained or attached shoots from its carrier's tile.
  const KDUnit& theFrom = theCarrier != nullptr ? *theCarrier : inAttacker;
  const U2DPoint theStart{theFrom.mTileX, theFrom.mTileY};
  const U2DPoint theEnd{inTarget.mTileX, inTarget.mTileY};
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  if (theClass == nullptr || theClass->TestFlag(kkdFlagNeverBlocked) || inTarget.mHitPoints <= 0) return false;
  // On the same tile or one sharing an edge nothing can lie between. Diagonal neighbours add up to
  // 2 and go on, since the corners between them may block.
  if (std::abs(theEnd.mX - theStart.mX) + std::abs(theEnd.mY - theStart.mY) <= 1) return false;
  // Positional aim uses no model heights: the line stays level at the attacker's own height, and
  // only wall units can block it, not bare ground.
  const bool thePositional = theClass->mTargetValues.mPositionalAim != 0;
  // The launch height: the launch point of the unit's model when it has one.
  float theLaunch = inAttacker.GetPosition().z;
  uint32_t theFrame = 0;
  const RTSUnitDescriptor::UnitDescModelData* theData = nullptr;
  if (!thePositional && CurrentModel(inAttacker, theFrame, &theData) != nullptr &&
      theData->mMountPoints[2].count(kkdLaunchPointType) != 0) {
    GE3DPoint thePoint;
    if (KDGetUnitAttachmentPoint(inAttacker, kkdLaunchPointType, static_cast<uint32_t>(inAttacker.mLaunchPointIndex),
                                 thePoint)) {
      theLaunch = thePoint.z;
    }
  }
  std::vector<U2DPoint> theLine;
  KDGetTileLine(theStart, theEnd, theLine, false, true);
  float theSlope = 0.0f;
  UMVector3 theReference;
  if (!thePositional && !theLine.empty() && ModelReferencePoint(inTarget, theReference)) {
    const float theAim = theReference.z * HeightFactor(inTarget) * CompletionFactor(inTarget);
    // The height difference is spread over the tiles between plus the step into the target. From a
    // launch at 2 to an aim height of 5 with five tiles between, the slope is 3 / 6 = 0.5 and the
    // first tile is tested at 2.5. Without a target model the line stays level.
    theSlope = (theAim + inTarget.GetPosition().z - theLaunch) / static_cast<float>(theLine.size() + 1);
  }
  return WalkForObstacle(theStart, theEnd, LineHeights{theLaunch, theSlope}, thePositional, outBlocker, outX, outY);
}

GE3DPoint KDGetAttackAimPoint(const KDComplexUnit& inAttacker, KDUnit*& outTarget, KDUnit* inTarget, bool inAdjust) {
  (void)inAdjust;  // the target-lead prediction comes with the attack goals
  outTarget = inTarget;
  // Without a given target the current goal supplies one. An attack goal must have a target unit,
  // or the result is the zero point with outTarget null; a calamity goal without one falls through
  // to its target point, as other goals do.
  if (inTarget == nullptr) {
    const KDUnitGoal* theGoal = inAttacker.mCurrentGoal;
    if (theGoal == nullptr) return GE3DPoint{0.0f, 0.0f, 0.0f};
    GE3DPoint theGoalPoint;
    if (theGoal->mGoalType == kkdugtAttackUnit) {
      outTarget = theGoal->GetTargetUnit();
      if (outTarget == nullptr) return GE3DPoint{0.0f, 0.0f, 0.0f};
    } else if (theGoal->mGoalType == kkdugtCastCalamity && theGoal->GetTargetUnit() != nullptr) {
      outTarget = theGoal->GetTargetUnit();
    } else {
      theGoal->GetTargetPoint(theGoalPoint);
      return theGoalPoint;
    }
  }
  const KDUnit& theTarget = *outTarget;
  uint32_t theFrame = 0;
  if (theTarget.mComplexUnit != nullptr && theTarget.mTile != nullptr && CurrentModel(theTarget, theFrame) != nullptr) {
    // Our model format keeps no aim points: the model's origin is aimed at.
    UMVector3 theAim{0.0f, 0.0f, 0.0f};
    theAim *= theTarget.mComplexUnit->mModelScale;
    theAim.z *= CompletionFactor(theTarget);
    const UMVector3 thePoint = UMVec3TransformCoord(theAim, theTarget.mComplexUnit->mModelTransformation);
    return GE3DPoint{thePoint.x, thePoint.y, thePoint.z};
  }
  // Without a usable model the target's tile coordinates are aimed at, at ground height.
  const KDMap* theMap = MapOf();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(theTarget.mTileX, theTarget.mTileY) : nullptr;
  float theHeight = theTile != nullptr ? theTile->GetElevation() : 0.0f;
  // A unit afloat or under water is aimed at where it floats, not at the
  // sea floor under it: a homing shot would dive into the water short of it.
  const int32_t theTerrain = theTile != nullptr ? theTile->GetTerrainType() : -1;
  if (theTarget.mComplexUnit != nullptr && (theTerrain == kRTSTerrainWater || theTerrain == kRTSTerrainShallowWater)) {
    theHeight = std::max(theHeight, theTarget.mComplexUnit->GetPosition().z);
  }
  return GE3DPoint{static_cast<float>(theTarget.mTileX), static_cast<float>(theTarget.mTileY), theHeight};
}

float KDGetSquaredDistanceToTarget(const KDComplexUnit& inAttacker, KDUnit* inTarget, float inX, float inY) {
  const KDComplexUnit* theCarrier = CarrierOf(inAttacker);
  GE3DPoint theFrom = (theCarrier != nullptr ? theCarrier : &inAttacker)->GetPosition();
  // -10000 in inX means measuring from the attacker or its carrier, and inY is then ignored. Any
  // other value replaces both coordinates.
  if (inX != -10000.0f) {
    theFrom.x = inX;
    theFrom.y = inY;
  }
  GE3DPoint theTo;
  if (inAttacker.mUnitClass != nullptr && inAttacker.mUnitClass->mTargetValues.mPositionalAim != 0 &&
      inTarget != nullptr) {
    theTo = inTarget->GetPosition();
  } else {
    KDUnit* theUsed = nullptr;
    theTo = KDGetAttackAimPoint(inAttacker, theUsed, inTarget, false);
  }
  const float theDx = theFrom.x - theTo.x;
  const float theDy = theFrom.y - theTo.y;
  // The height difference is left out, and the result is squared, so it must be compared with a
  // squared range.
  return theDx * theDx + theDy * theDy;
}

bool KDGetUnitAttachmentPoint(const KDUnit& inUnit, uint32_t inType, uint32_t inIndex, GE3DPoint& outPoint) {
  uint32_t theFrame = 0;
  const RTSUnitDescriptor::UnitDescModelData* theData = nullptr;
  if (CurrentModel(inUnit, theFrame, &theData) == nullptr) return false;
  const auto theList = theData->mMountPoints[2].find(inType);
  // A missing point type or index still answers true, with the unit's own position. False means
  // only that there is no current model, so a caller that needs a real point should ask
  // KDGetUnitAttachmentCount first.
  if (theList == theData->mMountPoints[2].end() || inIndex >= theList->second.size()) {
    outPoint = inUnit.GetPosition();
    return true;
  }
  const RTSAttachmentPoint thePoint(theList->second[inIndex].first, theList->second[inIndex].second);
  // The complex part can be used without a test because CurrentModel returns a model only for
  // units that have one.
  const UMVector3 theWorld = RTSComputeAttachmentPoint(thePoint, theFrame, ScaledTransformation(*inUnit.mComplexUnit));
  outPoint = GE3DPoint{theWorld.x, theWorld.y, theWorld.z};
  return true;
}

uint32_t KDGetUnitAttachmentCount(const KDUnit& inUnit, uint32_t inType) {
  uint32_t theFrame = 0;
  const RTSUnitDescriptor::UnitDescModelData* theData = nullptr;
  if (CurrentModel(inUnit, theFrame, &theData) == nullptr) return 0;
  const auto theList = theData->mMountPoints[2].find(inType);
  return theList != theData->mMountPoints[2].end() ? static_cast<uint32_t>(theList->second.size()) : 0;
}

float KDGetUnitModelHeight(const KDUnit& inUnit) {
  uint32_t theFrame = 0;
  const GEModel* theModel = CurrentModel(inUnit, theFrame);
  if (theModel == nullptr) return 0.0f;
  const float theScale = inUnit.mComplexUnit != nullptr ? inUnit.mComplexUnit->mModelScale : 1.0f;
  // Measured from the model's origin to the top of its box; whatever reaches below the origin is
  // not counted.
  return theModel->GetBoundingBox().mMax.z * theScale;
}

void KDGetUnitTargetTiles(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles, float inExtra) {
  // A unit off the map or without a class adds no tiles.
  if (inUnit.mTileX == kRTSOffMap || inUnit.mTileY == kRTSOffMap || inUnit.mUnitClass == nullptr) return;
  const KDUnitClass& theClass = *inUnit.mUnitClass;
  // Larger footprints use the tiles the unit occupies; inExtra widens only the shapes handled
  // below.
  if (theClass.mFootprintSize >= 2) {
    KDGetUnitTiles(inUnit, ioTiles, true, false);
    return;
  }
  const float theRadius = theClass.mExtent[0] + inExtra;
  const GE3DPoint thePosition = inUnit.GetPosition();
  if (inUnit.mComplexUnit != nullptr && (theClass.mTargetValues.mShapeFlags & 4u) != 0) {
    UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mComplexUnit->mModelTransformation);
    const float theLength = std::sqrt(theAxis.x * theAxis.x + theAxis.y * theAxis.y + theAxis.z * theAxis.z);
    // Brings the facing vector to the length of the radius whatever scale the transformation
    // holds. The test avoids dividing by zero.
    if (theLength > 0.0f) theAxis *= theRadius / theLength;
    auto theTileAt = [&](float inShare) {
      // Adding a half and rounding down gives the nearest tile, for negative coordinates too,
      // where a plain cast would round toward zero.
      return U2DPoint{static_cast<int32_t>(std::floor(thePosition.x + inShare * theAxis.x + 0.5f)),
                      static_cast<int32_t>(std::floor(thePosition.y + inShare * theAxis.y + 0.5f))};
    };
    // The line runs half the radius to each side of the unit. At (10, 10) with a radius of 4 and
    // facing along x it covers x 12 down to 8, five tiles. It is four-connected, so a slanted line
    // leaves no gaps at the corners.
    KDGetTileLine(theTileAt(0.5f), theTileAt(-0.5f), ioTiles, true, false);
    return;
  }
  KDGetTilesInCircle(thePosition.x, thePosition.y, theRadius, ioTiles);
}

void KDGetTilesAlongLine(const U2DPoint& inStart, const U2DPoint& inEnd, float inStep, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  const float dx = static_cast<float>(inEnd.mX - inStart.mX), dy = static_cast<float>(inEnd.mY - inStart.mY);
  const float theLength = std::sqrt(dx * dx + dy * dy);
  // Equal ends or a step that is not positive leave just the end tile. A step of 0 would otherwise
  // never reach the length and the loop would not stop.
  if (theLength > 0.0f && inStep > 0.0f) {
    const float theUnitX = dx / theLength, theUnitY = dy / theLength;
    for (int32_t i = 0;; ++i) {
      // Each distance is computed from the index instead of being added up, so rounding errors do
      // not pile up along the line.
      const float t = static_cast<float>(i) * inStep;
      if (!(t < theLength)) break;
      const U2DPoint theTile{static_cast<int32_t>(static_cast<float>(inStart.mX) + theUnitX * t),
                             static_cast<int32_t>(static_cast<float>(inStart.mY) + theUnitY * t)};
      // Steps shorter than a tile often land on the same tile again, so a repeat of the last one
      // is dropped. From (0, 0) to (3, 0) with a step of 0.5 the samples give x 0, 1 and 2 once
      // each, and the end tile is added below. A step longer than a tile can skip tiles.
      if (outTiles.empty() || !(outTiles.back() == theTile)) outTiles.push_back(theTile);
    }
  }
  if (outTiles.empty() || !(outTiles.back() == inEnd)) outTiles.push_back(inEnd);
}
