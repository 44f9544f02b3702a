// Unit-dependent costs, heuristics and blocked tiles of the unit path goals.
#include "kadrel/ai/KDAIAStarPathfindingGoalBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Turns what a unit reports about itself into the step costs, estimates and blocked tiles of a
// tile search. SetUnit takes a profile and provisional weights. When a search starts, Prepare
// leads through PrepareAndMarkBlocked to PrepareSearch, which reads the profile again, rebuilds
// the blocked tiles and picks weights for the actual distance. The cost and estimate functions
// then work from that state for each step, and ClearPathfinding drops it between requests.
constexpr int32_t kPenaltySmall = 50;   ///< crowding by a unit of radius below 1
constexpr int32_t kPenaltyLarge = 150;  ///< crowding by a larger unit
// Compared as a whole value, not bit by bit: a unit with these bits and one more still pays for
// crowding.
constexpr uint32_t kIgnoresCrowdingCapabilities = 0x30C;

}  // namespace

void KDAIAStarPathfindingGoalBase::Prepare() {
  if (mUnit != nullptr && mProfile.mNaval) {
    mOwnTiles.clear();
    mUnit->GetCoveredTiles(mOwnTiles);
  }
  PrepareAndMarkBlocked();
}

KDAIAStarPathfindingGoalBase::~KDAIAStarPathfindingGoalBase() { KDAIAStarPathfindingGoalBase::ReleaseModifier(); }

// The member is emptied first, so nothing called from here finds the old modifier through this
// goal. The modifier forgets the goal before its reference goes, since that reference may be the
// last.
void KDAIAStarPathfindingGoalBase::ReleaseModifier() {
  KDAIPathGoalModifierBase* theModifier = mModifier;
  mModifier = nullptr;
  if (theModifier != nullptr) {
    theModifier->SetGoal(nullptr);
    theModifier->Dereference();
  }
}

void KDAIAStarPathfindingGoalBase::SetModifier(KDAIPathGoalModifierBase* inModifier) {
  // Taking the new reference before releasing the old one lets the same modifier be set again: a
  // count of 1 goes to 2 and back to 1 instead of reaching 0.
  if (inModifier != nullptr) inModifier->Reference();
  ReleaseModifier();
  mModifier = inModifier;
  if (mModifier != nullptr) {
    mModifier->SetGoal(this);
    mHeuristicMode = mModifier->GetHeuristicMode();
  }
}

void KDAIAStarPathfindingGoalBase::SetUnit(std::shared_ptr<KDAIPathUnitQuery> inUnit) {
  // Setting the same unit again does not refresh the profile; PrepareSearch does that for each
  // search.
  if (inUnit == mUnit) return;
  mUnit = std::move(inUnit);
  mOffsetX = 0.0f;
  mOffsetY = 0.0f;
  mProfile = mUnit != nullptr ? mUnit->GetProfile() : KDAIPathUnitProfile{};
  mUnitRegionId = mProfile.mRegionId;
  if (mProfile.mAttacksUnit) {
    // The limit is a squared distance, 8 times 8: a value of 61 counts as near, 65 does not.
    if (mProfile.mAttackDistanceSquared <= 64.0f) {
      mNearAttack = true;
      mAttackRectangle.SetToPoint(mProfile.mAttackTarget);
      mAttackRectangle.Grow(7, true);
    }
    mIgnoredUnitId = mProfile.mAttackTargetId;
  }
  // Without a start and target there is no distance to judge, so the profile's permission alone
  // decides until PrepareSearch chooses again.
  ChooseWeights(nullptr, nullptr);
  mNavalRules = mProfile.mNavalRules;
  if (mModifier != nullptr) mModifier->OnUnitSet(mUnit.get());
}

void KDAIAStarPathfindingGoalBase::ClearPathfinding() {
  mUnit.reset();
  mProfile = KDAIPathUnitProfile{};
  mStraightStepCost = kStraightCost;
  mDiagonalStepCost = kDiagonalCost;
  mHeuristicFactor = kDefaultHeuristicFactor;
  mHeuristicMode = kkdaiHeuristicManhattan;
  mIgnoredUnitId = -1;
  mUnitRegionId = 0;
  mNearTarget = mNavalRules = mNearAttack = false;
  mTargetRectangle = mStartRectangle = mAttackRectangle = U2DRectangle{};
  mBlockedTiles.clear();
  mOwnTiles.clear();
  mRequestedTarget = U2DPoint{};
  mOffsetX = mOffsetY = 0.0f;
  ReleaseModifier();
}

void KDAIAStarPathfindingGoalBase::PrepareSearch(const U2DPoint& inStart, const U2DPoint& inTarget) {
  // Without a unit, the weights and blocked tiles stay as they are.
  if (mUnit == nullptr) return;
  mProfile = mUnit->GetProfile();
  mBlockedTiles.clear();
  mUnit->GetBlockedTiles(mBlockedTiles);
  if (mProfile.mNaval) {
    // Ships standing on every exit would wall the unit in: their tiles are
    // blocked only while at least one exit stays open.
    std::vector<U2DPoint> theExits;
    for (const U2DPoint& theExit : {U2DPoint{inStart.mX - 1, inStart.mY}, U2DPoint{inStart.mX, inStart.mY - 1},
                                    U2DPoint{inStart.mX, inStart.mY + 1}, U2DPoint{inStart.mX + 1, inStart.mY}}) {
      if (mUnit->CanStandOnTile(theExit.mX, theExit.mY)) theExits.push_back(theExit);
    }
    if (!theExits.empty()) {
      std::vector<U2DPoint> theShipTiles;
      mUnit->GetNavalBlockingTiles(theShipTiles);
      std::vector<U2DPoint> theCandidates;
      for (const U2DPoint& theTile : theShipTiles) {
        // The target is left out so that a ship lying on it does not add it to the blocked tiles.
        if (theTile == inTarget) continue;
        if (std::find(mBlockedTiles.begin(), mBlockedTiles.end(), theTile) != mBlockedTiles.end()) continue;
        theCandidates.push_back(theTile);
      }
      // With three exits and ships on two, one stays open and all candidates are blocked. With
      // ships on all three, none of the candidates is blocked, not even those far from the start.
      for (size_t i = theCandidates.size(); i-- > 0;) std::erase(theExits, theCandidates[i]);
      if (!theExits.empty()) mBlockedTiles.insert(mBlockedTiles.end(), theCandidates.begin(), theCandidates.end());
    }
  }
  ChooseWeights(&inStart, &inTarget);
}

void KDAIAStarPathfindingGoalBase::ChooseWeights(const U2DPoint* inStart, const U2DPoint* inTarget) {
  mStraightStepCost = kStraightCost;
  mDiagonalStepCost = kDiagonalCost;
  mHeuristicFactor = kDefaultHeuristicFactor;
  mHeuristicMode = kkdaiHeuristicManhattan;
  bool theFine = mProfile.mMayUseFineHeuristic;
  if (theFine && inStart != nullptr && inTarget != nullptr) {
    const int64_t theDx = std::llabs(static_cast<int64_t>(inTarget->mX) - inStart->mX);
    const int64_t theDy = std::llabs(static_cast<int64_t>(inTarget->mY) - inStart->mY);
    // The fine heuristic is for short, clearly slanted routes. Offsets of 12 and 10 give 244 and
    // pass; 12 and 11 give 265 and fail, and 16 and 0 fail because one side is below 3.
    theFine = theDx * theDx + theDy * theDy <= 256 && theDx >= 3 && theDy >= 3 && theDx + theDy >= 6;
  }
  if (theFine) {
    mHeuristicMode = kkdaiHeuristicDistance;
    mHeuristicFactor = kFineHeuristicFactor;
  }
}

bool KDAIAStarPathfindingGoalBase::DefaultTileTest(int32_t inX, int32_t inY) const {
  return mUnit == nullptr || mUnit->IsTilePassable(inX, inY);
}

int32_t KDAIAStarPathfindingGoalBase::ComputeDefaultStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX,
                                                            int32_t inToY, const U2DPoint& inTarget,
                                                            int32_t inMapSize) const {
  int32_t theCost = (inFromX == inToX || inFromY == inToY) ? mStraightStepCost : mDiagonalStepCost;
  if (mUnit == nullptr) return theCost;
  // Occupants of the target tile add nothing, so arriving costs no more because someone stands
  // there.
  if (!(inToX == inTarget.mX && inToY == inTarget.mY)) {
    // One list kept for every step: a step cost is asked for each
    // neighbour of every node, and a fresh list would be an allocation each.
    std::vector<KDAIPathOccupant>& theOccupants = mOccupantScratch;
    theOccupants.clear();
    mUnit->GetOccupants(inToX, inToY, theOccupants);
    float theCrowd = mProfile.mRadius;
    for (const KDAIPathOccupant& theOther : theOccupants) {
      // The sum grows before the skip test, so ignored occupants count towards it too. With a
      // radius of 0.5 and two occupants of size 0.25 it reaches 0.75, then 1.0, so only the second
      // can meet the crowding limit.
      theCrowd += theOther.mClassSize;
      if (mProfile.mNoCrowding || !theOther.mBlockingClass ||
          mProfile.mClassCapabilities == kIgnoresCrowdingCapabilities || theOther.mHidden ||
          theOther.mUnitId == mIgnoredUnitId) {
        continue;
      }
      const bool theInTheWay = (theOther.mInOtherGroup || theOther.mRadius >= 1.0f) && (theOther.mIdle || theOther.mEngaged);
      const bool theCrowding = mNearAttack && (mAttackRectangle.Contains(inToX, inToY) || theOther.mEngaged) &&
                               (theOther.mStill || theOther.mEngaged) && theCrowd >= 1.0f;
      // Each occupant adds at most one penalty even if both conditions hold, but penalties add up:
      // two small units cost 100 extra.
      if (theInTheWay || theCrowding) theCost += theOther.mRadius < 1.0f ? kPenaltySmall : kPenaltyLarge;
    }
  }
  const int32_t theDistance = mProfile.mClearanceDistance;
  if (mProfile.mClassSize >= 1.0f && theDistance != 0 && !mProfile.mOwnClassSkipsClearance) {
    for (const U2DPoint& theTile : {U2DPoint{inToX, inToY + theDistance}, U2DPoint{inToX, inToY - theDistance},
                                    U2DPoint{inToX - theDistance, inToY}, U2DPoint{inToX + theDistance, inToY}}) {
      // The unsigned comparison also catches negative coordinates. Probes beyond the map are
      // skipped, so the map's border does not count as an obstacle.
      if (static_cast<uint32_t>(theTile.mX) >= static_cast<uint32_t>(inMapSize) ||
          static_cast<uint32_t>(theTile.mY) >= static_cast<uint32_t>(inMapSize)) {
        continue;
      }
      if (!mUnit->IsClearTile(theTile.mX, theTile.mY)) {
        // Doubling covers the crowding penalties already added, and happens once however many of
        // the four probes are not clear.
        theCost *= 2;
        break;
      }
    }
  }
  return theCost;
}

uint32_t KDAIAStarPathfindingGoalBase::ComputeEstimate(int32_t inX, int32_t inY, int32_t inTargetX,
                                                      int32_t inTargetY) const {
  const int64_t theDx = static_cast<int64_t>(inTargetX) - inX;
  const int64_t theDy = static_cast<int64_t>(inTargetY) - inY;
  switch (mHeuristicMode) {
    case kkdaiHeuristicSquared:
      return static_cast<uint32_t>((theDx * theDx + theDy * theDy) * mHeuristicFactor);
    case kkdaiHeuristicDistance: {
      const float theDistance = std::sqrt(static_cast<float>(theDx * theDx + theDy * theDy));
      // The distance is rounded to whole tiles before scaling: offsets 3 and 3 give 4.24, so 4
      // times the factor.
      return static_cast<uint32_t>(static_cast<int64_t>(std::floor(theDistance + 0.5f)) * mHeuristicFactor);
    }
    default:
      // This branch uses a fixed 10 per tile instead of the heuristic factor: offsets 3 and 4 give
      // 70.
      return static_cast<uint32_t>((std::llabs(theDx) + std::llabs(theDy)) * 10);
  }
}
