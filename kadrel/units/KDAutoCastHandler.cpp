// The auto-cast handlers: the search, the score and the choice of a target,
// and the cast order they give; the factory of the seven powers.
#include "kadrel/units/KDAutoCastHandler.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Finds a target for a unit's special power and queues the order to cast at it. The constructor
// resolves what the power needs, and TryAutoCast then runs one path for the unit-targeted
// handlers: check the caster, collect candidates, choose one, hand the goal to the owner. The
// derived handlers differ mainly in CollectCandidates, which decides who is considered, while
// ChooseTarget ranks them by Score and leaves the last word to the calamity class's CheckTarget.
// The factory at the end ties each power id to its handler.
constexpr int32_t kAchHostile = 3;
constexpr uint32_t kAchSurgeonSkipBit = 7;      ///< state bit of fallen units the surgeon leaves
constexpr uint32_t kAchEngineerClassSet = 446;  ///< the classes an engineer's power works on
constexpr int32_t kAchResourceKind = 1;
constexpr int32_t kAchDepositUnitType = 1;
constexpr int32_t kAchOilResource = 4;
constexpr int32_t kAchGoldResource = 5;
constexpr float kAchNearPart = 75.0f;
// With the near part this makes 100, the limit a score approaches for a target in sight whose
// rating is tiny beside the caster's.
constexpr float kAchClassPart = 25.0f;
// A target rated 3.5 times as high as the caster gets a class part of exactly 0.
constexpr float kAchRatingSpread = 3.5f;
// Lower bound for the squared distance. It also keeps a caster with a sight of 0 on its own
// target's spot from computing 0 / 0, whose NaN would upset the sorting of scores.
constexpr float kAchLeastDistanceSquared = 0.1f;

/// Hands each unit of a square to a test.
class AchSquareScreen : public KDFOFindNewTargetScreenBase {
 public:
  explicit AchSquareScreen(const std::function<bool(KDUnit&)>& inTest) : mTest(inTest) {}
  bool Accept(KDUnit& inUnit) override { return mTest(inUnit); }

 private:
  // Held by reference, so the test must outlive the screen; CollectInSquare meets this by using
  // the screen only within its own call.
  const std::function<bool(KDUnit&)>& mTest;
};

bool AchAlive(const KDUnit& inUnit) { return inUnit.mHitPoints > 0; }

/// Alive, complete and not hidden.
bool AchStandsComplete(const KDUnit& inUnit) {
  const KDComplexUnit* const theUnit = inUnit.mComplexUnit;
  return AchAlive(inUnit) && theUnit != nullptr && theUnit->mIsComplete != 0 && !theUnit->IsHidden();
}

}  // namespace

// Looks up the technology, then its calamity class, then the unit set, and stops at the first one
// not found, so the later fields keep their null defaults. TryAutoCast refuses to work without the
// first two, whereas a missing set matters only to handlers that ask InTargetSet.
KDAutoCastHandlerBase::KDAutoCastHandlerBase(KDComplexUnit* inUnit, int32_t inPowerID, int32_t inKind)
    : mPowerID(inPowerID), mKind(inKind) {
  const KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  if (theOwner == nullptr || theOwner->mTechTree == nullptr) return;
  mPlayerPower = theOwner->mTechTree->GetDatabaseRecord(inPowerID);
  if (mPlayerPower == nullptr || gCalamityManager == nullptr) return;
  mCalamityClass = gCalamityManager->GetTechnologyCalamityClass(mPlayerPower);
  if (mCalamityClass == nullptr) return;
  const int32_t theSet = mCalamityClass->GetTargetUnitSet();
  if (theSet >= 0 && static_cast<uint32_t>(theSet) < gUnitSetManager.GetUnitSetCount()) {
    mTargetUnitSet = gUnitSetManager.GetUnitSet(theSet);
  }
}

bool KDACHUnitTargetedHandlerBase::TryAutoCast(KDComplexUnit& ioCaster, int32_t inTileX, int32_t inTileY) {
  if (ioCaster.mHitPoints <= 0 || mPlayerPower == nullptr || mCalamityClass == nullptr) return false;
  // The energy is only compared here, not deducted. Testing it before the search spares a caster
  // that cannot pay the cost of collecting and scoring units.
  if (ioCaster.mSpecialEnergy < mCalamityClass->GetManaCost()) return false;
  KDPlayer* const theOwner = ioCaster.GetOwner();
  if (theOwner == nullptr) return false;
  std::vector<KDUnit*> theCandidates;
  CollectCandidates(ioCaster, theCandidates);
  if (theCandidates.empty()) return false;
  KDUnit* const theTarget = ChooseTarget(ioCaster, theCandidates, inTileX, inTileY);
  if (theTarget == nullptr) return false;
  // The goal names the power by its technology id and leaves the calamity id at 0. It aims at the
  // tile the target stands on now, not at inTileX and inTileY, which serve only the target test.
  auto theGoal = std::make_unique<KDUGCastCalamity>(&ioCaster, theTarget, theTarget->mTileX, theTarget->mTileY, mPowerID,
                                                    uint8_t{0}, 0);
  theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioCaster, kkdaidPrepareToMove, 0, std::move(theGoal)));
  // True means that the order was queued, not that the cast has taken place.
  return true;
}

KDUnit* KDACHUnitTargetedHandlerBase::ChooseTarget(KDComplexUnit& ioCaster, const std::vector<KDUnit*>& inCandidates,
                                                   int32_t inTileX, int32_t inTileY) {
  KDUnit* theBest = nullptr;
  float theBestScore = 0.0f;
  std::vector<std::pair<float, KDUnit*>> theScored;
  theScored.reserve(inCandidates.size());
  // Walking backward with a strict comparison lets the later of two equal candidates win. The best
  // score starts at 0, so a candidate scoring 0 or less can be picked only by the ranked walk
  // below.
  for (auto theIt = inCandidates.rbegin(); theIt != inCandidates.rend(); ++theIt) {
    const float theScore = ScoreTarget(ioCaster, **theIt);
    if (theScore > theBestScore) {
      theBest = *theIt;
      theBestScore = theScore;
    }
    theScored.emplace_back(theScore, *theIt);
  }
  if (mCalamityClass == nullptr) return nullptr;
  const auto Accepts = [&](KDUnit* inTarget) {
    return mCalamityClass->CheckTarget(&ioCaster, inTileX, inTileY, true, true, true, inTarget, nullptr) == kkdctcValid;
  };
  // The usual case ends here without sorting.
  if (Accepts(theBest)) return theBest;
  // Equal scores keep the order of the backward walk.
  std::stable_sort(theScored.begin(), theScored.end(),
                   [](const auto& inA, const auto& inB) { return inA.first < inB.first; });
  // Read from the back, the ascending order gives the highest score first, but ties now come out
  // in candidate order. For A = 50, B = 50 and C = 30, B is tried first above; if it is refused,
  // this walk meets A before B, then C.
  for (auto theIt = theScored.rbegin(); theIt != theScored.rend(); ++theIt) {
    if (Accepts(theIt->second)) return theIt->second;
  }
  return nullptr;
}

float KDACHUnitTargetedHandlerBase::Score(const KDComplexUnit& inCaster, const KDUnit& inTarget, float inReach) {
  const float theSight = inCaster.GetLineOfSight();
  const float theDistance = std::max(inCaster.DistanceSquaredTo(inTarget), kAchLeastDistanceSquared);
  const float theReach = theSight * inReach;
  // Both sides are squared distances. With a sight of 10 and a reach factor of 2.5, a target 8
  // tiles away gets the full 75, and one 15 tiles away gets 75 * (1 - 225 / 625) = 48. Beyond 25
  // tiles the part turns negative.
  const float theNear =
      theSight * theSight > theDistance ? kAchNearPart : kAchNearPart * (1.0f - theDistance / (theReach * theReach));
  // Lower-rated targets are preferred. A caster rated 4 facing a target rated 7 adds 25 * (1 - 7 /
  // 14) = 12.5, and a target rated above 14 lowers the score. A missing class counts as rating 0.
  const int32_t theOwnRating = inCaster.mUnitClass != nullptr ? inCaster.mUnitClass->mRating : 0;
  const int32_t theTargetRating = inTarget.mUnitClass != nullptr ? inTarget.mUnitClass->mRating : 0;
  // A caster class rated 0 would divide by zero: it weighs no class part.
  const float theClass =
      theOwnRating == 0 ? 0.0f
                        : kAchClassPart * (1.0f - static_cast<float>(theTargetRating) /
                                                      (static_cast<float>(theOwnRating) * kAchRatingSpread));
  return theNear + theClass;
}

void KDACHUnitTargetedHandlerBase::CollectInSquare(const KDComplexUnit& inCaster, float inRadius,
                                                   const std::function<bool(KDUnit&)>& inTest,
                                                   std::vector<KDUnit*>& outCandidates) {
  // A radius of 7.8 becomes 7, so a caster on tile 20 searches tiles 13 to 27. The square's
  // corners lie farther away than the radius, and units there are still candidates.
  const auto theHalf = static_cast<int32_t>(std::floor(inRadius));
  const KDTileRect theSquare{inCaster.mTileX - theHalf, inCaster.mTileX + theHalf, inCaster.mTileY - theHalf,
                             inCaster.mTileY + theHalf};
  AchSquareScreen theScreen(inTest);
  KDCollectUnitsInTileRectangle(theSquare, outCandidates, theScreen, true);
}

bool KDACHUnitTargetedHandlerBase::SeesWithRelation(const KDComplexUnit& inCaster, const KDUnit& inUnit,
                                                    int32_t inRelation) {
  const KDPlayer* const theOwner = inCaster.GetOwner();
  return theOwner != nullptr && KDIsUnitVisibleToPlayer(inUnit, *theOwner, 1) &&
         theOwner->HasRelation(inUnit.GetOwner(), inRelation);
}

// False for every unit when the constructor found no set. A set that was found also guarantees
// that the index cast below is not negative.
bool KDACHUnitTargetedHandlerBase::InTargetSet(const KDUnit& inUnit) const {
  // The set's members carry its bit: the unit's own class answers.
  return mTargetUnitSet != nullptr && mCalamityClass != nullptr && inUnit.mUnitClass != nullptr &&
         inUnit.mUnitClass->IsInUnitSet(static_cast<uint32_t>(mCalamityClass->GetTargetUnitSet()));
}

int32_t KDACHUnitTargetedHandlerBase::PowerRelation() const {
  return mCalamityClass != nullptr ? mCalamityClass->mTargetRelation : 0;
}

void KDACHBattlefieldSurgeon::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  // The behaviour the unit holds says whether it looks after the fallen by
  // itself; the class's military mark is the class flag it asks.
  const KDUnitBehavior* const theBehavior = ioCaster.mBehavior;
  const bool theMilitary = ioCaster.mUnitClass != nullptr && KDGetPlayerClassValues(ioCaster.mUnitClass).mMilitary;
  if (theBehavior == nullptr || !theBehavior->AppliesToUnit(theMilitary)) return;
  CollectInSquare(ioCaster, ioCaster.GetLineOfSight(), [&](KDUnit& inUnit) {
    // The reverse of the other searches: only units without hit points qualify. The surgeon's
    // reach factor of 1 makes the near part negative beyond its sight, as in the corners of the
    // square.
    const KDComplexUnit* const theFallen = inUnit.mComplexUnit;
    return inUnit.mHitPoints <= 0 && theFallen != nullptr && !theFallen->TestStateBit(kAchSurgeonSkipBit) &&
           SeesWithRelation(ioCaster, inUnit, PowerRelation()) && InTargetSet(inUnit);
  }, outCandidates);
}

void KDACHSASHandler::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  // Searches by sight rather than attack range, and takes both relation and class set from the
  // power, so one handler can serve two powers.
  CollectInSquare(ioCaster, ioCaster.GetLineOfSight(), [&](KDUnit& inUnit) {
    return AchStandsComplete(inUnit) && SeesWithRelation(ioCaster, inUnit, PowerRelation()) && InTargetSet(inUnit);
  }, outCandidates);
}

void KDACHEngineerHandler::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  // Relation and class set are constants here, so this search does not depend on the power's own
  // set.
  CollectInSquare(ioCaster, ioCaster.GetAttackRange(), [&](KDUnit& inUnit) {
    return AchStandsComplete(inUnit) && SeesWithRelation(ioCaster, inUnit, kAchHostile) &&
           inUnit.mUnitClass->IsInUnitSet(kAchEngineerClassSet);
  }, outCandidates);
}

void KDACHBargeHandler::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  CollectInSquare(ioCaster, ioCaster.GetAttackRange(), [&](KDUnit& inUnit) {
    // Being alive is enough here; unlike the engineer's search, this one does not ask whether the
    // unit is complete or hidden.
    return AchAlive(inUnit) && inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsWaterClass() &&
           SeesWithRelation(ioCaster, inUnit, kAchHostile);
  }, outCandidates);
}

void KDACHWhitePhosphorusHandler::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  // A negative set must be turned away before the cast below, where -1 would become 4294967295.
  if (mCalamityClass == nullptr || mCalamityClass->GetTargetUnitSet() < 0) return;
  const auto theSet = static_cast<uint32_t>(mCalamityClass->GetTargetUnitSet());
  CollectInSquare(ioCaster, ioCaster.GetAttackRange(), [&](KDUnit& inUnit) {
    return AchAlive(inUnit) && SeesWithRelation(ioCaster, inUnit, kAchHostile) && inUnit.mUnitClass != nullptr &&
           inUnit.mUnitClass->IsInUnitSet(theSet);
  }, outCandidates);
}

void KDACHSaboteurHandler::CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) {
  const GE2DPoint thePosition = ioCaster.GetPosition2D();
  std::vector<U2DPoint> theTiles;
  // Uses a true circle around the exact position, unlike the tile square of the other handlers.
  KDGetTilesInCircle(thePosition.x, thePosition.y, ioCaster.GetAttackRange(), theTiles);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  for (KDUnit* theUnit : theUnits) {
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr || theClass->mKind != kAchResourceKind) continue;
    if (KDGetPlayerClassValues(theClass).mUnitType != kAchDepositUnitType) continue;
    if (theClass->mResourceType != kAchOilResource && theClass->mResourceType != kAchGoldResource) continue;
    // A deposit that has rubble on it was sabotaged already. Read without
    // making an entry, which would change the world's saved state.
    const auto theMarker = gWorld.mRubbleAmounts.find(theUnit->mUnitID);
    // An entry holding 0 counts the same as no entry: the deposit is still a candidate.
    if (theMarker != gWorld.mRubbleAmounts.end() && theMarker->second != 0) continue;
    outCandidates.push_back(theUnit);
  }
}

// The caller owns the new handler. A null unit still yields one, but its lookups stay null and its
// TryAutoCast returns false.
std::unique_ptr<KDAutoCastHandlerBase> KDCreateAutoCastHandler(int32_t inPowerID, KDComplexUnit* inUnit) {
  switch (inPowerID) {
    case kkdacpSASHunt: return std::make_unique<KDACHSASHandler>(inUnit, inPowerID, 2);
    case kkdacpSabotage: return std::make_unique<KDACHSaboteurHandler>(inUnit, inPowerID, 3);
    case kkdacpSASStrike: return std::make_unique<KDACHSASHandler>(inUnit, inPowerID, 3);
    case kkdacpWhitePhosphorus: return std::make_unique<KDACHWhitePhosphorusHandler>(inUnit, inPowerID, 6);
    case kkdacpEngineer: return std::make_unique<KDACHEngineerHandler>(inUnit, inPowerID, 4);
    case kkdacpBattlefieldSurgeon: return std::make_unique<KDACHBattlefieldSurgeon>(inUnit, inPowerID, 1);
    case kkdacpBarge: return std::make_unique<KDACHBargeHandler>(inUnit, inPowerID, 5);
    default: return nullptr;
  }
}

// The class is complete here, so its virtual destructor runs and the derived handler is destroyed
// properly, even for an owner that only forward-declares the base.
void KDAutoCastHandlerDeleter::operator()(KDAutoCastHandlerBase* inHandler) const { delete inHandler; }
