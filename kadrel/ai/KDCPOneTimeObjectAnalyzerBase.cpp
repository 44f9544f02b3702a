// The one-time power analyzers' shared behaviour: retry bookkeeping, the
// difficulty factor, army scoring near a town, target filters and choice,
// and the three ways a power is used (calamity, caster goal, order).
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// OrderCaster takes a unit whose mTileX has this value as being off the map.
constexpr int32_t kOTOOffMap = -10000;
constexpr int32_t kOTOMapEventString = 19;
constexpr int32_t kOTOCastAction = 8000;

U2DPoint OTOTileOf(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }
}  // namespace

// A failed draw counts as 0, so callers need no error path of their own.
float KDCPOTODraw() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}

// With 10 and 20 as limits a draw of 0.25 gives 12.5. A failed draw gives inLow.
float KDCPOTODrawInRange(float inLow, float inHigh) { return inLow + KDCPOTODraw() * (inHigh - inLow); }

// Only the id and the unit count are taken from the subgroup; the other facts keep their defaults.
KDCPOTOSubGroupFacts KDCPOTOSubGroupFacts::Of(const KDCPAttackSubGroup& inSubGroup) {
  KDCPOTOSubGroupFacts theFacts;
  theFacts.mSerialID = inSubGroup.GetID();
  theFacts.mControllerCount = inSubGroup.GetUnitCount();
  return theFacts;
}

// ---------------------------------------------------------------- base
KDCPOneTimeObjectAnalyzerBase::KDCPOneTimeObjectAnalyzerBase(KDComputerPlayer* inPlayer, int32_t inPowerType,
                                                             int32_t inPowerID)
    : mComputerPlayer(inPlayer), mPowerType(inPowerType), mPowerID(inPowerID) {}

KDCPOneTimeObjectAnalyzerBase::~KDCPOneTimeObjectAnalyzerBase() = default;

// The package wins when both arguments are given; the subgroup is looked at only when the package
// is null.
float KDCPOneTimeObjectAnalyzerBase::Analyze(const KDCPMilitaryAidPackage* inPackage,
                                             const KDCPAttackSubGroup* inSubGroup, uint32_t inNow) {
  return inPackage != nullptr ? AnalyzePackage(inPackage, inNow) : AnalyzeSubGroup(inSubGroup, inNow);
}

float KDCPOneTimeObjectAnalyzerBase::AnalyzeSubGroup(const KDCPAttackSubGroup* inSubGroup, uint32_t inNow) {
  // The score is cleared as well as the result, so a value from an earlier subgroup does not
  // linger.
  if (inSubGroup == nullptr) {
    mScore = 0;
    return 0;
  }
  return AnalyzeSubGroupFacts(KDCPOTOSubGroupFacts::Of(*inSubGroup), inNow);
}

// A subgroup without an entry has no wait to serve and is ready at once. With an entry it is ready
// from the very millisecond stored there.
bool KDCPOneTimeObjectAnalyzerBase::ReadyForSubGroup(const KDCPAttackSubGroup* inSubGroup, uint32_t inNow) const {
  if (inSubGroup == nullptr || mUsableWithSubGroups == 0) return false;
  const auto theEntry = mSubGroupRetryTimes.find(inSubGroup->GetID());
  return theEntry == mSubGroupRetryTimes.end() || inNow >= theEntry->second;
}

// The wait is kept by town id and not by package, so another package for a town with the same id
// is held to the same time.
bool KDCPOneTimeObjectAnalyzerBase::ReadyForPackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) const {
  if (inPackage == nullptr || mUsableWithPackages == 0) return false;
  const auto theEntry = mPackageRetryTimes.find(inPackage->GetTownID());
  return theEntry == mPackageRetryTimes.end() || inNow >= theEntry->second;
}

// Strength gives up to 0.35 and nearness up to 0.65. An attack sum of 1000 and an influence of 500
// make s 2500, half the cap, for 0.175; a squared distance of 100 adds 0.75 * 0.65 = 0.4875, in
// all 0.6625. From 20 tiles (400) on, nearness adds nothing.
float KDCPOneTimeObjectAnalyzerBase::ScoreArmyTarget(const KDCPOTOArmyCandidate& inRecord) const {
  if (inRecord.mArmy == nullptr) return 0;
  const float s = 2.0f * inRecord.mArmy->GetAttackSum() + static_cast<float>(inRecord.mArmy->GetInfluenceSum());
  const float p = s > 5000.0f ? 0.35f : s * 0.0002f * 0.35f;
  const float d = inRecord.mDistanceSquared;
  if (d != 0) return p + (1.0f - std::min(d, 400.0f) * 0.0025f) * 0.65f;
  return p + 0.65f;
}

void KDCPOneTimeObjectAnalyzerBase::SetUsageParameters(int32_t inMinimumSlider, float inLow, float inMiddle,
                                                       float inHigh) {
  mMinimumSlider = inMinimumSlider;
  // The order of the three values picks the scaling. 1, 2, 3 does not fall throughout and goes to
  // ScaleByDifficulty, as does a mixed 1, 3, 2; 3, 2, 1 and 3, 3, 1 go to ScaleDownByDifficulty;
  // three equal values are used as they are.
  if (!(inLow >= inMiddle && inMiddle >= inHigh)) {
    mDifficultyFactor = mComputerPlayer->ScaleByDifficulty(inLow, inMiddle, inHigh);
  } else if (inLow != inMiddle || inMiddle != inHigh) {
    mDifficultyFactor = mComputerPlayer->ScaleDownByDifficulty(inLow, inMiddle, inHigh);
  } else {
    mDifficultyFactor = inLow;
  }
}

bool KDCPOneTimeObjectAnalyzerBase::IsUsableAtDifficulty() const {
  return mComputerPlayer->mDifficultySlider >= mMinimumSlider;
}

void KDCPOTOArmyCandidate::UpdateScore() { mScore = mAnalyzer != nullptr ? mAnalyzer->ScoreArmyTarget(*this) : 0; }

// Lists the known enemy armies in or near the package's town, each with the point to aim at and
// its score. Hostility is judged from the town owner's side, while the armies come from the
// intelligence of the analyzer's own player, so an ally's town is judged by what this player
// knows.
void KDCPOTOCollectArmyCandidates(const KDCPMilitaryAidPackage* inPackage, KDCPOneTimeObjectAnalyzerBase* inAnalyzer,
                                  bool inSort, std::vector<KDCPOTOArmyCandidate>& outCandidates) {
  // The list is cleared ahead of the tests, so each early return leaves it empty and not with old
  // candidates.
  outCandidates.clear();
  if (inPackage == nullptr || inPackage->GetOwner() == nullptr) return;
  KDPlayer& theOwner = *inPackage->GetOwner();
  const KDTown* theTown = theOwner.FindTownByID(inPackage->GetTownID());
  auto* const theComputer = inAnalyzer != nullptr ? inAnalyzer->GetComputerPlayer() : nullptr;
  if (theTown == nullptr || theComputer == nullptr || theComputer->mCombatManager == nullptr ||
      theComputer->mCombatManager->mIntelligence == nullptr)
    return;
  // The radius of the town threat: small at the lowest level unless the
  // town's owner is human.
  float theRadius2 = 3025.0f;
  // The cast gives null for an owner that is no computer player, who keeps the full 3025 (55
  // tiles). Level 0 narrows it to 225 (15 tiles) and level 1 to 900 (30 tiles). The level is that
  // of the town's owner, not of the analyzing player.
  const auto* theOwnerComputer = dynamic_cast<const KDComputerPlayer*>(&theOwner);
  if (theOwnerComputer != nullptr && theOwnerComputer->mDifficultyLevel == 0) theRadius2 = 225.0f;
  if (theOwnerComputer != nullptr && theOwnerComputer->mDifficultyLevel == 1) theRadius2 = 900.0f;
  KDCPIntelligence& theIntelligence = *theComputer->mCombatManager->mIntelligence;
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    auto* const theOther = dynamic_cast<KDPlayer*>(gWorld.GetPlayer(p));
    if (theOther == nullptr || theOther == &theOwner || !theOwner.IsHostileToward(p)) continue;
    const auto& theFiles = theIntelligence.GetFiles();
    const auto theFile = theFiles.find(p);
    if (theFile == theFiles.end() || theFile->second == nullptr) continue;
    const auto& theArmies = theFile->second->mArmies;
    // The armies are taken from the last to the first, and this order decides between equal scores
    // after the stable sort.
    for (auto a = theArmies.rbegin(); a != theArmies.rend(); ++a) {
      const KDCPIArmy* theArmy = a->get();
      if (theArmy == nullptr) continue;
      const U2DRectangle& b = theArmy->GetTileBounds();
      const U2DPoint theCentre{(b.mLeastX + b.mGreatestX) / 2, (b.mLeastY + b.mGreatestY) / 2};
      KDCPOTOArmyCandidate theRecord;
      theRecord.mPackage = inPackage;
      theRecord.mAnalyzer = inAnalyzer;
      theRecord.mArmy = theArmy;
      // An army centred inside the town is aimed at where it stands. One outside is represented by
      // the town's nearest outline point, and its squared distance is recorded for the score.
      if (theTown->HullContains(theCentre)) {
        theRecord.mPoint = theCentre;
      } else {
        const U2DPoint theNear = theTown->ClampToOutline(theCentre);
        const float dx = static_cast<float>(theNear.mX - theCentre.mX), dy = static_cast<float>(theNear.mY - theCentre.mY);
        const float d2 = dx * dx + dy * dy;
        // The limit itself is outside: a centre exactly 30 tiles away gives 900 and is dropped at
        // level 1.
        if (!(d2 < theRadius2)) continue;
        theRecord.mPoint = theNear;
        theRecord.mDistanceSquared = d2;
      }
      // The score reads the army and the distance, so it has to be computed after both are set.
      theRecord.UpdateScore();
      outCandidates.push_back(theRecord);
    }
  }
  // Equal scores keep their order so that every machine takes the same army.
  if (inSort) std::stable_sort(outCandidates.begin(), outCandidates.end());
}

U2DPoint KDMeanTilePoint(const std::vector<U2DPoint>& inPoints) { return KDMeanTilePoint(inPoints, true); }

// ---------------------------------------------------------------- calamity
KDCPOTOCalamityBasedAnalyzer::KDCPOTOCalamityBasedAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType,
                                                           int32_t inPowerID, KDCalamityClass* inClass,
                                                           uint32_t inInterval)
    : KDCPOneTimeObjectAnalyzerBase(inPlayer, inPowerType, inPowerID), mCalamityClass(inClass), mInterval(inInterval) {
  // A null class is allowed. The analyzer then has no type and no unit set, and AcceptsTarget
  // refuses every target.
  if (mCalamityClass != nullptr) {
    mCalamityType = mCalamityClass->mType;
    const int32_t theSet = mCalamityClass->GetTargetUnitSet();
    // The sign is tested before the cast, as a negative set would become a large index. Without a
    // set in range, CollectTargets does not filter by unit class.
    if (theSet >= 0 && static_cast<uint32_t>(theSet) < gUnitSetManager.GetUnitSetCount())
      mCalamityUnitSet = gUnitSetManager.GetUnitSet(theSet);
  }
}

KDCPOTOCalamityBasedAnalyzer::~KDCPOTOCalamityBasedAnalyzer() { SetTargetUnit(nullptr); }

// The analyzer holds a counted reference to its target for as long as it is set. Setting the same
// unit again returns first, so the count does not grow; null releases the unit, which the
// destructor and Reset rely on.
void KDCPOTOCalamityBasedAnalyzer::SetTargetUnit(KDUnit* inUnit) {
  if (inUnit == mTargetUnit) return;
  if (inUnit != nullptr) inUnit->Reference();
  if (mTargetUnit != nullptr) mTargetUnit->Dereference();
  mTargetUnit = inUnit;
}

void KDCPOTOCalamityBasedAnalyzer::Reset() {
  mScore = 0;
  SetTargetUnit(nullptr);
  mTargetPoint = U2DPoint{0, 0};
}

// The next evaluation is put off by the interval whether or not the power fired, so a failed cast
// is not tried again on the next tick.
void KDCPOTOCalamityBasedAnalyzer::Update(uint32_t inNow) {
  if (ShouldFire(inNow)) mUsed = CastCalamity() ? 1 : 0;
  mNextEvaluationTime = inNow + mInterval;
}

// The test runs without a caster because the power comes from the player. inUnit may be null, as
// it is when CastCalamity runs with no target unit.
bool KDCPOTOCalamityBasedAnalyzer::AcceptsTarget(KDUnit* inUnit, int32_t inX, int32_t inY) const {
  return mCalamityClass != nullptr &&
         mCalamityClass->CheckTargetWithoutCaster(inUnit, inX, inY, true, mComputerPlayer) == kkdctcValid;
}

// The input is walked backwards, so outUnits has the reverse order. Null units and units outside
// the calamity's set are dropped before visibility is considered.
void KDCPOTOCalamityBasedAnalyzer::CollectTargets(const std::vector<KDUnit*>& inUnits, std::vector<KDUnit*>& outUnits,
                                                  int32_t& outVisible, bool inRequireVisible, bool inCountVisible,
                                                  bool inCountOnlyFirst) const {
  outUnits.clear();
  outVisible = 0;
  for (auto u = inUnits.rbegin(); u != inUnits.rend(); ++u) {
    KDUnit* theUnit = *u;
    if (theUnit == nullptr) continue;
    if (mCalamityUnitSet != nullptr &&
        (theUnit->mUnitClass == nullptr || !mCalamityUnitSet->ContainsUnitClass(theUnit->mUnitClass->mClassID)))
      continue;
    // Visibility is tested only when the caller needs it. With inCountOnlyFirst, and visibility
    // not required, the testing stops after the first visible unit and outVisible ends as 0 or 1;
    // with inRequireVisible each remaining unit is tested and the unseen ones are left out.
    if (inRequireVisible || (inCountVisible && (!inCountOnlyFirst || outVisible == 0))) {
      if (KDIsUnitVisibleToPlayer(*theUnit, *mComputerPlayer, 1)) {
        ++outVisible;
      } else if (inRequireVisible) {
        continue;
      }
    }
    outUnits.push_back(theUnit);
  }
}

// Prefers a unit standing on the mean tile of the group, then takes the first acceptable one from
// the end of the list. The pointers are read without a test, so the list must hold no null; what
// CollectTargets returns meets this.
KDUnit* KDCPOTOCalamityBasedAnalyzer::ChooseTargetUnit(const std::vector<KDUnit*>& inUnits, bool inVisibleOnly) {
  if (inUnits.empty()) return nullptr;
  std::vector<U2DPoint> thePoints;
  for (auto u = inUnits.rbegin(); u != inUnits.rend(); ++u) {
    if (!inVisibleOnly || KDIsUnitVisibleToPlayer(**u, *mComputerPlayer, 1)) thePoints.push_back(OTOTileOf(**u));
  }
  if (thePoints.empty()) return nullptr;
  const U2DPoint m = KDMeanTilePoint(thePoints);
  // The immunity test is part of the calamity's target test.
  auto Choose = [this](KDUnit* inUnit) {
    // The target unit and point are set together, and only for an accepted unit. When null is
    // returned, the earlier target is still in place.
    if (!AcceptsTarget(inUnit, inUnit->mTileX, inUnit->mTileY)) return false;
    SetTargetUnit(inUnit);
    mTargetPoint = OTOTileOf(*inUnit);
    return true;
  };
  for (auto u = inUnits.rbegin(); u != inUnits.rend(); ++u) {
    // Only the first unit found on the mean tile is tried here. If it is refused, the scan below
    // goes through the whole list.
    if (OTOTileOf(**u) == m) {
      if (Choose(*u)) return *u;
      break;
    }
  }
  for (auto u = inUnits.rbegin(); u != inUnits.rend(); ++u) {
    if (Choose(*u)) return *u;
  }
  return nullptr;
}

bool KDCPOTOCalamityBasedAnalyzer::CastCalamity() {
  mUsed = 0;
  // The target was chosen earlier and may have changed since, so it is tested again right before
  // the cast.
  if (mCalamityClass == nullptr || !AcceptsTarget(mTargetUnit, mTargetPoint.mX, mTargetPoint.mY)) return false;
  // The player must still hold the power at this moment; it is spent only further down, after a
  // successful cast.
  if (!KDCPHasOneTimePower(*mComputerPlayer, mPowerID) || gCalamityManager == nullptr) return false;
  const uint32_t theOwner = mComputerPlayer->GetNumber();
  const int32_t theKind = mCalamityClass->GetTargetKind();
  bool theCast = false;
  // The -1 in the caster's place means that no unit casts. A unit calamity without a target unit
  // likewise passes -1 as its target.
  switch (theKind) {
    case kkdctkGlobal: theCast = gCalamityManager->CastGlobalCalamity(mCalamityType, -1, theOwner); break;
    case kkdctkLocation:
      theCast = gCalamityManager->CastLocationCalamityAtTile(mCalamityType, -1, mTargetPoint.mX, mTargetPoint.mY,
                                                             theOwner, -1);
      break;
    case kkdctkUnit:
      theCast = gCalamityManager->CastUnitCalamity(
          mCalamityType, -1, mTargetUnit != nullptr ? static_cast<int32_t>(mTargetUnit->mUnitID) : -1, theOwner);
      break;
    default: break;
  }
  mUsed = theCast ? 1 : 0;
  if (!theCast) return false;
  // The order matters: everything from here on follows a successful cast, so a refused one neither
  // spends the power nor announces it nor starts the cooldowns.
  mComputerPlayer->UseOneTimeTech(mPowerID);
  KDCPAnnounceOneTimePower(*mComputerPlayer, *mCalamityClass, mTargetPoint, kOTOMapEventString);
  if (KDCPSpecialPowersManager* theManager = mComputerPlayer->mSpecialPowersManager.get(); theManager != nullptr)
    theManager->SetCooldowns(mPowerType, 15000, 30000);
  return true;
}

// ---------------------------------------------------------------- caster
KDCPOTOCalamityBasedAnalyzerWithCaster::~KDCPOTOCalamityBasedAnalyzerWithCaster() { SetCaster(nullptr); }

// The caster is held by a counted reference, in the same way as SetTargetUnit holds the target.
void KDCPOTOCalamityBasedAnalyzerWithCaster::SetCaster(KDComplexUnit* inCaster) {
  if (inCaster == mCaster) return;
  if (inCaster != nullptr) inCaster->Reference();
  if (mCaster != nullptr) mCaster->Dereference();
  mCaster = inCaster;
}

void KDCPOTOCalamityBasedAnalyzerWithCaster::Reset() {
  KDCPOTOCalamityBasedAnalyzer::Reset();
  SetCaster(nullptr);
}

// An accepted order only puts a goal on the caster, so mUsed does not prove that the calamity was
// cast. The power counts as used once the player no longer has it.
bool KDCPOTOCalamityBasedAnalyzerWithCaster::IsUsed() const { return !KDCPHasOneTimePower(*mComputerPlayer, mPowerID); }

// Unlike the base version this casts nothing itself and does not spend the power; it hands the
// power's id to a goal for the caster. A true result means that the order was accepted.
bool KDCPOTOCalamityBasedAnalyzerWithCaster::CastCalamity() {
  mUsed = 0;
  if (mCalamityClass == nullptr || mCaster == nullptr || !AcceptsTarget(mTargetUnit, mTargetPoint.mX, mTargetPoint.mY))
    return false;
  // The goal stays owned here until OrderCaster returns true. On refusal the unique_ptr deletes
  // it.
  auto theGoal = std::make_unique<KDUGCastCalamity>(mCaster, mTargetUnit, mTargetPoint.mX, mTargetPoint.mY, mPowerID,
                                                    uint8_t{1}, 0);
  if (OrderCaster(mCaster, theGoal.get(), false, kOTOCastAction)) {
    theGoal.release();  // the caster's goal queue owns it now
    mUsed = 1;
  }
  return mUsed != 0;
}

bool KDCPOTOCalamityBasedAnalyzerWithCaster::OrderCaster(KDComplexUnit* inCaster, KDUnitGoal* inGoal, bool inQueue,
                                                         int32_t inAction) {
  // These tests have to come before the goal is wrapped below. A false result must leave the goal
  // with the caller, who still owns it and frees it.
  if (inCaster == nullptr || inCaster->mHitPoints < 1 || inCaster->mTileX == kOTOOffMap || inCaster->mIsDisabled != 0)
    return false;
  // From this line the goal belongs to the caster, so the function must go on to return true;
  // otherwise both sides would delete it.
  inCaster->PushGoalFront(std::unique_ptr<KDUnitGoal>(inGoal), false, inQueue ? 1u : 0u);
  inCaster->SetAction(inAction);
  // The dispatch comes last, when the goal and the action are already set on the unit.
  if (inCaster->mUnitClass != nullptr) inCaster->mUnitClass->DispatchAction(inCaster);
  return true;
}

// ---------------------------------------------------------------- order
bool KDCPOTOActionMessageBasedAnalyzer::Fire() {
  // The message is reference counted, so it is given up through Dereference after it has executed
  // and not deleted directly.
  auto* theMessage = new KDMImmediateOneShot(mComputerPlayer->GetNumber(), static_cast<uint32_t>(mPowerID));
  theMessage->mSource = static_cast<uint8_t>(mComputerPlayer->mCommID);
  // The mark is set before Execute, so the analyzer already reads as used while the message runs.
  mUsed = 1;
  theMessage->Execute();
  theMessage->Dereference();
  return true;
}

void KDCPOTOActionMessageBasedAnalyzer::Update(uint32_t inNow) {
  if (ShouldFire(inNow)) mUsed = Fire() ? 1 : 0;
  mNextEvaluationTime = inNow + mInterval;
}
