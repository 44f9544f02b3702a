// Builders sent to building sites and the wall pieces shared among them.
#include "kadrel/units/KDAssignWallBuilders.h"

#include <memory>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {
// Turns a list of wall pieces into build orders. KDAssignWallBuilders pairs each piece with a
// builder and decides whether it queues; KDSendBuilderToSite then either replaces the builder's
// goals or appends to them.
constexpr int32_t kMoveToSite = 8000;

bool IsGathering(const KDComplexUnit& inUnit) {
  // Only the front goal counts; a gather goal waiting further back does not.
  const KDUnitGoal* theGoal = inUnit.GetFrontGoal(0);
  return theGoal != nullptr && theGoal->mGoalType == kkdugtGather;
}
}  // namespace

void KDSendBuilderToSite(KDPlayer& ioOwner, KDComplexUnit& ioBuilder, KDComplexUnit& ioSite, bool inQueue) {
  if (!inQueue || IsGathering(ioBuilder)) {
    ioBuilder.StopAndKeepBuildTarget(&ioSite);
    // The clear must come before the push, or it would wipe the new build goal as well.
    ioBuilder.ClearGoals(0);
    ioBuilder.PushGoalFront(std::make_unique<KDUGBuildRepair>(&ioOwner, &ioSite, uint8_t{1}), false, 0);
    ioBuilder.SetAction(kMoveToSite);
    if (ioBuilder.mUnitClass != nullptr) ioBuilder.mUnitClass->DispatchAction(&ioBuilder);
    return;
  }
  ioBuilder.AddPendingTarget(&ioSite);
  ioBuilder.AddGoal(std::make_unique<KDUGBuildRepair>(&ioOwner, &ioSite, uint8_t{1}), 0);
}

void KDAssignWallBuilders(KDActiveGroup& ioGroup, const std::vector<KDUnit*>& inSegments) {
  KDPlayer* theOwner = ioGroup.GetOwner();
  // The local copy keeps the builders and their count fixed for the whole share-out.
  const std::vector<KDComplexUnit*> theBuilders = ioGroup.GetMembers();
  if (theOwner == nullptr || theBuilders.empty()) return;
  for (size_t i = 0; i < inSegments.size(); ++i) {
    KDComplexUnit* thePiece = inSegments[i] != nullptr ? inSegments[i]->mComplexUnit : nullptr;
    if (thePiece == nullptr) continue;
    // With 2 builders and 5 pieces, pieces 0 and 1 replace orders, while 2, 3 and 4 queue for
    // builders 0, 1 and 0.
    KDSendBuilderToSite(*theOwner, *theBuilders[i % theBuilders.size()], *thePiece, i >= theBuilders.size());
  }
}
