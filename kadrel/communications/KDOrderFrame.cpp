// The order frame shared by the order messages.
#include "kadrel/communications/KDOrderFrame.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Selection categories run from 1 to 14, both included. Category 0 lies outside them and marks the
// single-group case in KDRunOrderFrame.
constexpr int32_t kFirstCategory = 1;
constexpr int32_t kLastCategory = 14;
}  // namespace

// A player without a selection counts as not found, so a non-null result can go straight to
// KDOwnSelectedUnits, which uses mSelection unchecked.
KDPlayer* KDFindOrderSender(uint8_t inSource) {
  KDPlayer* theSender = gWorld.FindPlayerByID(inSource);
  return theSender != nullptr && theSender->mSelection != nullptr ? theSender : nullptr;
}

std::vector<KDComplexUnit*> KDOwnSelectedUnits(const KDPlayer& inSender) {
  std::vector<KDComplexUnit*> theUnits;
  for (KDComplexUnit* theMember : inSender.mSelection->GetMembers()) {
    if (theMember->mPlayer == &inSender) theUnits.push_back(theMember);
  }
  return theUnits;
}

// Follows one attachment only, and null stays null.
KDComplexUnit* KDMainUnitOf(KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mAttachedTo != nullptr ? inUnit->mAttachedTo : inUnit;
}

// Makes one synchronized draw for a group with members and none for an empty one. For five members
// the bounds are 0 and 4.
void KDAcknowledgeGroupOrder(KDPlayer& inSender, const KDActiveGroup& inGroup) {
  const uint32_t theCount = inGroup.GetMemberCount();
  if (theCount == 0) return;
  const int32_t theIndex = KDSynchronizedRandomInt(0, static_cast<int32_t>(theCount) - 1);
  if (theIndex >= 0 && static_cast<uint32_t>(theIndex) < theCount) {
    inSender.AcknowledgeOrder(inGroup.GetMember(static_cast<uint32_t>(theIndex)));
  }
}

// Splits the selection into one group per category, or one group in all, and gives each its own
// goal, order and acknowledgement. Empty groups are dropped before they reach the sender's list.
void KDRunOrderFrame(KDPlayer& inSender, const KDOrderFrame& inFrame) {
  if (inSender.mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *inSender.mSelection;
  const int32_t theFirst = inFrame.mSingleGroup ? 0 : kFirstCategory;
  const int32_t theLast = inFrame.mSingleGroup ? 0 : kLastCategory;
  for (int32_t theCategory = theFirst; theCategory <= theLast; ++theCategory) {
    // Category 0 is exempt, so a single group is never skipped.
    if (theCategory != 0 && theCategory == inFrame.mSkippedCategory) continue;
    auto* theGroup = new KDActiveGroup(&inSender);
    theGroup->FillFromSelection(theSelection, inFrame.mSorter, theCategory, inFrame.mMode);
    if (theGroup->GetMemberCount() == 0) {
      theGroup->Dereference();
      continue;
    }
    // The sender's list takes over the group's creation reference.
    inSender.AddNewGroup(theGroup);
    // Must follow AddNewGroup: the code below uses the group through the list's reference.
    theGroup->Dereference();
    if (inFrame.mQueueBeforeFilter) theGroup->SetGoal(nullptr, inFrame.mQueue);
    if (inFrame.mFilter) inFrame.mFilter(*theGroup);
    if (inFrame.mDrawAfterFilter) {
      KDAcknowledgeGroupOrder(inSender, *theGroup);
      // The filter may have removed every member; then no goal or order is set.
      if (theGroup->GetMemberCount() == 0) continue;
    }
    theGroup->DeleteCurrentGoal();
    // The goal maker sees the group as the filter left it. Without a maker the goal is null.
    theGroup->SetGoal(inFrame.mMakeGoal ? inFrame.mMakeGoal(*theGroup) : nullptr, inFrame.mQueue);
    theGroup->SetOrderAction(inFrame.mOrderCode);
    theGroup->AssignOrder();
    if (!inFrame.mDrawAfterFilter) KDAcknowledgeGroupOrder(inSender, *theGroup);
  }
}

// Reasons do not map in step: 3 gives 13 but 4 gives 12. Unlisted ones, such as 6, give 8.
int32_t KDRefusalEventType(int32_t inReason) {
  switch (inReason) {
    case 2: return 9;
    case 3: return 13;
    case 4: return 12;
    case 5: return 10;
    case 8: return 14;
    default: return 8;
  }
}

// Hit points and owner are tested on the main unit, not on the attached one the id may name.
KDComplexUnit* KDOwnLivingMainUnit(const KDPlayer& inSender, uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  KDComplexUnit* theMain = KDMainUnitOf(theUnit != nullptr ? theUnit->mComplexUnit : nullptr);
  if (theMain == nullptr || theMain->mHitPoints <= 0 || theMain->mPlayer != &inSender) return nullptr;
  return theMain;
}

std::unique_ptr<KDUnitGoal> KDMakeMoveGoal(float inX, float inY, bool inForced) {
  return std::make_unique<KDUGLocation>(GE2DPoint{inX, inY}, uint8_t{1}, static_cast<uint8_t>(inForced ? 1 : 0),
                                        uint8_t{0}, 0.0f, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0});
}

// The goal and action must be in place before the dispatch, which acts on the unit at once.
void KDPushGoalAndAct(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal, int32_t inAction) {
  ioUnit.PushGoalFront(std::move(inGoal), false, 0);
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

bool KDIsCitizen(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mKind == 6 || inUnit.mUnitClass->mKind == 22);
}
