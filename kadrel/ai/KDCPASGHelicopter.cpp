// The helicopter subgroup's own operations.
#include "kadrel/ai/KDCPASGHelicopter.h"

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDComplexUnit.h"

// Adapts the land subgroup to helicopters by changing how units are picked and gathered, how
// targets are screened and how routes are requested. Several operations call the common base
// directly and so pass over the land versions with their transport and region handling. A planned
// route arrives later through mPathRequest.
void KDCPASGHelicopter::OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget,
                                          const U2DPoint& inPoint, bool inForced) {
  KDCPAttackSubGroup::OrderUnitToAttack(inController, inTarget, inPoint, inForced);
}

void KDCPASGHelicopter::FillRoutePlannerParams(const U2DPoint&, const U2DPoint&, Weights& outWeights) {
  // The air strike weights: fifteen zeros.
  outWeights.fill(0.0f);
}

void KDCPASGHelicopter::ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) {
  outUnits.clear();
  KDCPAttackSubGroup::ChooseUnitsToSplit(outUnits);
  // If all 4 of 4 units were chosen, the last is dropped and 3 leave.
  if (!outUnits.empty() && outUnits.size() >= mUnits.size()) outUnits.pop_back();
}

bool KDCPASGHelicopter::GatherRequestedUnits() {
  const bool theGathered = KDCPAttackSubGroup::GatherRequestedUnits();
  // Runs whether or not anything was gathered.
  RefreshAfterUnitChange();
  return theGathered;
}

void KDCPASGHelicopter::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop,
                                            bool inSort) {
  KDCPASGTargetScreenHelicopter theScreen;
  PrepareTargetScreen(theScreen);
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, inSort);
  AppendTargets(theUnits);
}

void KDCPASGHelicopter::PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) {
  Weights theWeights{};
  FillRoutePlannerParams(inFrom, inTo, theWeights);
  mRoute.clear();
  // The earlier request is let go before its pointer is overwritten below.
  ReleasePathRequest();
  auto* const thePlanner = new KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner(*this, theWeights.data());
  KDPathPassability thePassability;
  MakePassability(thePassability.mKinds);
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : 0;
  mPathRequest = gPathManager.RequestAutoPath(thePlayer, inFrom, inTo, thePassability, 2, -1, thePlanner, false);
  // Gives up the creator's reference once the planner has been handed over.
  thePlanner->Dereference();
}
