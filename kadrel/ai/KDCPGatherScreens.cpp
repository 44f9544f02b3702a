// The unit-gathering screens' rules and the citizen surplus.
#include "kadrel/ai/KDCPGatherScreens.h"

#include <cmath>

#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"

namespace {

// The unit screens share one scheme: test the class, add to the existing or the pending counter,
// and return whether the class or unit was accepted. Derived screens mostly put their own class
// test in front of the base methods and replace the counting only where it differs, as for
// sheltered citizens, weighted soldiers or collected units. The counters add up over successive
// calls, so a screen has to start fresh for each question. KDCitizenSurplus shows the whole path:
// it builds a citizen screen, hands it to the training manager and then reads both counters.
constexpr uint32_t kkdcpShelterFlag = 0;  ///< a citizen inside a building of this flag is off duty

int32_t CountOf(const std::vector<KDUnit*>* inUnits) {
  return inUnits != nullptr ? static_cast<int32_t>(inUnits->size()) : 0;
}

// Only the direct container is looked at, and one without a class gives no shelter.
bool IsSheltered(const KDComplexUnit& inUnit) {
  const KDComplexUnit* const theHolder = inUnit.mContainer;
  return theHolder != nullptr && theHolder->mUnitClass != nullptr && theHolder->mUnitClass->TestFlag(kkdcpShelterFlag);
}

}  // namespace

bool KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  if (inClass == nullptr) return false;
  // One entry can stand for several units, so its count is added rather than one. Its town and
  // continent play no part here.
  mPendingCount += inEntry.mCount;
  return true;
}

bool KDCPUMGatherUnitsScreenBase::ScreenUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  ++mCount;
  return true;
}

bool KDCPUMGatherUnitsScreenBase::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  if (inClass == nullptr || inUnits == nullptr) return false;
  mCount += CountOf(inUnits);
  return true;
}

// ------------------------------------------------------- special units
bool KDCPUGatherSpecialUnitsCount::Accepts(const KDUnitClass* inClass) const {
  // Family 0 means no family was asked for; without that test it would match classes whose own
  // family is 0. With class 40 and family 0 only class 40 passes; with class 40 and family 3 the
  // members of family 3 pass as well.
  return inClass != nullptr &&
         (inClass->mClassID == mClassID || (mAIFamily != 0 && KDCPGetAIFamily(inClass) == mAIFamily));
}

bool KDCPUGatherSpecialUnitsCount::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  // The test comes first so that a refused class leaves the pending counter alone.
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
}

bool KDCPUGatherSpecialUnitsCount::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenUnitClass(inClass, inUnits);
}

// ------------------------------------------------------------ citizens
bool KDCPUGatherCitizenUnitsCount::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
}

bool KDCPUGatherCitizenUnitsCount::ScreenUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !Accepts(inUnit->mUnitClass)) return false;
  // A sheltered citizen is still accepted, so true means the unit belongs to this screen and not
  // that the count rose.
  if (!IsSheltered(*inUnit)) ++mCount;
  return true;
}

bool KDCPUGatherCitizenUnitsCount::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  if (inUnits == nullptr || !Accepts(inClass)) return false;
  // Without a wonder the list's size is enough and sheltered citizens count too. Of ten citizens
  // with three sheltered this adds ten; the loop below would add seven.
  if (!mPlayerHasWonder) {
    mCount += CountOf(inUnits);
    return true;
  }
  for (KDUnit* theUnit : *inUnits) {
    // The list must hold no null units. Entries without a complex unit are skipped, and ScreenUnit
    // checks each unit's own class again.
    if (theUnit->mComplexUnit != nullptr) ScreenUnit(theUnit->mComplexUnit);
  }
  return true;
}

// ------------------------------------------------------------ transports
bool KDCPUGatherTransportUnitsCount::Accepts(const KDUnitClass* inClass) {
  if (inClass == nullptr) return false;
  const int32_t k = inClass->mKind;
  return k == 16 || k == 17 || k == 18 || k == 29 || k == 30;
}

bool KDCPUGatherTransportUnitsCount::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
}

bool KDCPUGatherTransportUnitsCount::ScreenUnit(KDComplexUnit* inUnit) {
  return inUnit != nullptr && Accepts(inUnit->mUnitClass) && KDCPUMGatherUnitsScreenBase::ScreenUnit(inUnit);
}

bool KDCPUGatherTransportUnitsCount::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenUnitClass(inClass, inUnits);
}

// ------------------------------------------------------------- soldiers
int32_t KDCPUGatherMilitaryUnitsCount::Weight(const KDUnitClass& inClass) const {
  // Weighing needs a player to ask for the cost; without one each unit weighs 1 even when weights
  // were requested.
  return mWeighted && mPlayer != nullptr ? mPlayer->GetPopulationCost(&inClass) : 1;
}

bool KDCPUGatherMilitaryUnitsCount::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  if (!KDCPIsCombatUnitClass(inClass)) return false;
  // The base method would add the bare count, so the weighted sum is made here: four ordered units
  // of cost 3 add 12, or 4 when unweighted.
  mPendingCount += Weight(*inClass) * inEntry.mCount;
  return true;
}

bool KDCPUGatherMilitaryUnitsCount::ScreenUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !KDCPIsCombatUnitClass(inUnit->mUnitClass)) return false;
  mCount += Weight(*inUnit->mUnitClass);
  return true;
}

bool KDCPUGatherMilitaryUnitsCount::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  if (inUnits == nullptr || !KDCPIsCombatUnitClass(inClass)) return false;
  mCount += Weight(*inClass) * CountOf(inUnits);
  return true;
}

// ------------------------------------------------------------ most popular
KDCPDomain KDCPGetDomain(const KDUnitClass& inClass) {
  // The order decides for classes with several bits: air and water together give air. Land is also
  // the answer when neither bit is set.
  if ((inClass.mMovementDomain & kkdmdAir) != 0) return KDCPDomain::kAir;
  if ((inClass.mMovementDomain & kkdmdWater) != 0) return KDCPDomain::kSea;
  return KDCPDomain::kLand;
}

// The constructor leaves all three domains off, so until this runs or the caller sets a domain
// flag, Accepts refuses every class. The gather flags keep their values.
void KDCPUGatherMostPopularUnitsCount::Reset() {
  mCount = mPendingCount = 0;
  mBestList.clear();
  mBestClassID = mBestCount = 0;
  mAir = mLand = mSea = true;
}

bool KDCPUGatherMostPopularUnitsCount::Accepts(const KDUnitClass* inClass) const {
  // Kinds 6 and 22 are the citizens, kept out even when their class has an attack and is marked
  // military.
  if (inClass == nullptr || inClass->mKind == 6 || inClass->mKind == 22) return false;
  if (inClass->mBaseAttack <= 0 || inClass->mMaxVelocity <= 0.0f || !inClass->mPlayerValues.mMilitary) return false;
  switch (KDCPGetDomain(*inClass)) {
    case KDCPDomain::kAir: return mAir;
    case KDCPDomain::kSea: return mSea;
    case KDCPDomain::kLand: return mLand;
  }
  return false;
}

bool KDCPUGatherMostPopularUnitsCount::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  if (inUnits == nullptr || !Accepts(inClass)) return false;
  const int32_t theCount = CountOf(inUnits);
  // The strict comparison keeps the earlier of two equal classes: counts of 5, 8 and 8 leave the
  // second as best. An empty list can't win, since the best count starts at 0. Only the best
  // values change here, not mCount.
  if (theCount > mBestCount) {
    mBestList = *inUnits;
    mBestClassID = inClass->mClassID;
    mBestCount = theCount;
  }
  return true;
}

// ------------------------------------------------------------ units of type
bool KDCPUGatherUnitsOfType::ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) {
  return Accepts(inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
}

bool KDCPUGatherUnitsOfType::ScreenUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !Accepts(inUnit->mUnitClass)) return false;
  ++mCount;
  // The counter rises whether or not units are collected, so callers that need only a number can
  // leave the list empty.
  if (mCollect) mUnits.push_back(inUnit);
  return true;
}

bool KDCPUGatherUnitsOfType::ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) {
  if (inUnits == nullptr || !Accepts(inClass)) return false;
  mCount += CountOf(inUnits);
  if (mCollect) mUnits.insert(mUnits.end(), inUnits->begin(), inUnits->end());
  return true;
}

// ------------------------------------------------------------ citizen surplus
int32_t KDCitizenSurplus(const KDComputerPlayer& inPlayer, float& outRatio, int32_t& outCurrent) {
  const int32_t l = inPlayer.GetPopulationLimit(false);
  // Both results are set before the early return, so the caller never reads stale values.
  outRatio = 0.0f;
  outCurrent = 0;
  if (l <= 0 || inPlayer.mCivilizationManager == nullptr) return 0;
  // Existing and ordered citizens are both wanted. The wonder flag stays false, so class lists are
  // counted whole, sheltered citizens included.
  KDCPUGatherCitizenUnitsCount theScreen(&inPlayer, true, true, false);
  inPlayer.mCivilizationManager->mTrainingManager->ApplyGatherScreen(theScreen);
  const float theLimit = static_cast<float>(l);
  outRatio = static_cast<float>(theScreen.mCount + theScreen.mPendingCount) / theLimit;
  // The target rounds up: a limit of 50 with a share of 0.25 gives 12.5, so 13. With 25 citizens
  // the ratio is 0.5, the current count 25 and the surplus 12. A negative result means citizens
  // are lacking.
  const int32_t theTarget = static_cast<int32_t>(std::ceil(theLimit * inPlayer.mCitizenTargetCountPopLimitPercentage));
  outCurrent = static_cast<int32_t>(std::ceil(theLimit * outRatio));
  return outCurrent - theTarget;
}
