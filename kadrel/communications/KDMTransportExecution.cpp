// What the transport, garrison and aircraft orders do when they run: units
// board and leave transports and garrisons, airports keep standing missions
// in their goal queues 1 to 4 and scramble their aircraft. Every machine
// runs them alike; each acts only on the sender's own units.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDParatrooperAirStrike.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Each Execute here first resolves the sender and the units it owns, returns without effect if
// something needed is missing, and then builds goals that it pushes on units, groups or airport
// queues. A goal has one owner, so a goal meant for several units is cloned for each of them and
// the original is moved or dropped last. Loading goals already running on a container are extended
// instead of replaced. Refusals reach the sender as an event at a tile. Since machines must end up
// with the same state, the order in which units are visited matters.
constexpr int32_t kTrAirplaneKind = 3;
constexpr int32_t kTrNavalBuildingKind = 21;
constexpr int32_t kTrGarrisonFull = 31802;
constexpr int32_t kTrUnloadRefused = 31803;
constexpr int32_t kTrUnloadOrder = 12001;
// Action for a garrison whose class cannot move; a moving one gets 8000 instead.
constexpr int32_t kTrLoadStill = 12003;
constexpr int32_t kTrIdle = 5000;
constexpr int32_t kTrStandDown = 13000;
constexpr uint32_t kTrMissionTime = 60000;     ///< ms a restarted mission runs
constexpr uint32_t kTrScrambleTime = 1000;     ///< ms
// Airport queues run from 0 to this one. Queue 4 takes the ground attacks, and 1 to 3 take the
// timed missions.
constexpr uint32_t kTrLastStandingQueue = 4;
constexpr uint32_t kTrAttackGroundCommand = 25;
constexpr uint32_t kTrAllMissionsCommand = 15;

KDEventTile TrTileOf(const KDComplexUnit& inUnit) { return {inUnit.mTileX, inUnit.mTileY}; }

/// The sender's other selected units walk to the tile, one group per
/// category, as a move order does.
void TrSendSelectionTo(KDPlayer& ioSender, float inX, float inY, const std::vector<KDComplexUnit*>& inKeep) {
  KDOrderFrame theFrame;
  theFrame.mMode = 1;
  // Units in inKeep have orders of their own, so they are taken out before the group gets its
  // goal. The list is captured by reference, which holds as long as the frame is not kept beyond
  // this call.
  theFrame.mFilter = [&inKeep](KDActiveGroup& ioGroup) {
    for (KDComplexUnit* theUnit : inKeep) {
      if (ioGroup.IsMember(theUnit)) ioGroup.RemoveMember(theUnit);
    }
    ioGroup.RemoveInvalidMembers(true);
  };
  // Called for a group at a time, so each group owns a separate goal. The coordinates are captured
  // by value.
  theFrame.mMakeGoal = [inX, inY](KDActiveGroup&) { return KDMakeMoveGoal(inX, inY, true); };
  KDRunOrderFrame(ioSender, theFrame);
}

}  // namespace

// Splits the selection in two: citizens enter the garrison, and the others walk to its tile. A
// garrison that is not on the map, or whose class has no carry capacity, stops the whole order.
void KDMLoadGarrison::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theGarrison = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mGarrisonID) : nullptr;
  if (theGarrison == nullptr || !theGarrison->IsPlacedOnMap() || theGarrison->mUnitClass->mResourceCarryCapacity <= 0) {
    return;
  }
  const std::vector<KDComplexUnit*> theSelected = KDOwnSelectedUnits(*theSender);
  if (theSelected.empty()) return;
  std::vector<KDComplexUnit*> theEntering, theOthers;
  for (KDComplexUnit* theUnit : theSelected) {
    // The garrison may itself be selected and must not try to enter itself.
    if (theUnit == theGarrison || theUnit->mHitPoints <= 0) continue;
    (KDIsCitizen(*theUnit) ? theEntering : theOthers).push_back(theUnit);
  }
  if (!theEntering.empty()) {
    auto* theRunning = dynamic_cast<KDUGLoadGarrison*>(theGarrison->GetFrontGoal(0));
    std::unique_ptr<KDUGLoadGarrison> theNew;
    // A borrowed pointer to whichever goal applies: the one the garrison already runs, or the new
    // one still held by theNew.
    KDUGLoadGarrison* theGoal = theRunning;
    if (theRunning != nullptr) {
      theRunning->AddUnits(theEntering);
    } else {
      theNew = std::make_unique<KDUGLoadGarrison>(theGarrison, theEntering, uint8_t{1});
      theGoal = theNew.get();
    }
    // A garrison without room accepts nobody.
    const bool theAccepted = theGoal->mValid != 0 && theGoal->GetFreeRoom() > 0 && !theGoal->GetLoadableUnits().IsEmpty();
    if (theAccepted) {
      // The clones must be made before theNew is moved to the garrison below, since theGoal may
      // point into it and is not ours to use afterwards.
      for (KDComplexUnit* theUnit : theEntering) KDPushGoalAndAct(*theUnit, theGoal->Clone(), 8000);
      if (theNew != nullptr) {
        const int32_t theAction = theGarrison->mUnitClass->mMaxVelocity > 0.0f ? 8000 : kTrLoadStill;
        KDPushGoalAndAct(*theGarrison, std::move(theNew), theAction);
      }
    } else {
      // Refused citizens get no order at all. They are still in theEntering, so the walk below
      // leaves them out as well.
      theSender->mEvents.AddEventAtPointByStringID(TrTileOf(*theGarrison), 2, theSender, kTrGarrisonFull, false, 0);
    }
  }
  if (!theOthers.empty()) {
    TrSendSelectionTo(*theSender, static_cast<float>(theGarrison->mTileX), static_cast<float>(theGarrison->mTileY),
                      theEntering);
  }
}

// Works through the selection one category at a time, with a separate group, goal and
// acknowledgement for each category that has members.
void KDMUnloadTransport::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr || KDOwnSelectedUnits(*theSender).empty()) return;
  KDSelectedGroup& theSelection = *theSender->mSelection;
  for (int32_t theCategory = 1; theCategory <= 14; ++theCategory) {
    auto* theGroup = new KDActiveGroup(theSender);
    theGroup->FillFromSelection(theSelection, 1, theCategory, kkdugtUnloadTransport);
    if (theGroup->GetMemberCount() == 0) {
      // An empty group was never given to the player, so dropping the reference from its creation
      // is all the clean-up it needs.
      theGroup->Dereference();
      continue;
    }
    theSender->AddNewGroup(theGroup);
    // Gives up the creator's reference. The group is used further down, which relies on the player
    // keeping one of its own; this must stay after AddNewGroup.
    theGroup->Dereference();
    // Units picked with the transports walk to the tile on their own.
    theGroup->RemoveNonTransports(mColumn, mRow, true);
    KDComplexUnit* theTransport = nullptr;
    KDComplexUnit* theExamined = nullptr;
    for (KDComplexUnit* theMember : theGroup->GetMembers()) {
      // Remembers the last member looked at, so that a group without a loaded transport still has
      // a unit to acknowledge the order.
      theExamined = theMember;
      // The first member with cargo decides for the group; an empty transport is passed over.
      if (theMember->mUnitClass->mIsTransport != 0 && theMember->GetCargoCount() > 0) {
        theTransport = KDMainUnitOf(theMember);
        break;
      }
    }
    std::unique_ptr<KDUGUnloadTransport> theGoal;
    if (theTransport != nullptr) {
      theGoal = std::make_unique<KDUGUnloadTransport>(theTransport, mColumn, mRow, uint8_t{1});
    }
    // UnloadAtTarget is asked before the goal is handed over. If it refuses, theGoal is still
    // owned here and is freed at the end of this pass.
    if (theGoal != nullptr && theGoal->UnloadAtTarget()) {
      theGroup->DeleteCurrentGoal();
      theGroup->SetGoal(std::move(theGoal), false);
      theGroup->SetOrderAction(kTrUnloadOrder);
    } else {
      // The refusal is reported just when a loaded transport was turned down. A group without
      // cargo simply moves to the tile.
      if (theTransport != nullptr) {
        theSender->mEvents.AddEventAtPointByStringID({mColumn, mRow}, 2, theSender, kTrUnloadRefused, false, 0);
      }
      theGroup->DeleteCurrentGoal();
      theGroup->SetGoal(KDMakeMoveGoal(static_cast<float>(mColumn), static_cast<float>(mRow), true), false);
      theGroup->SetOrderAction(8000);
    }
    theGroup->AssignOrder();
    KDComplexUnit* theAcknowledged = theTransport != nullptr ? theTransport : theExamined;
    if (theAcknowledged != nullptr) theSender->AcknowledgeOrder(theAcknowledged);
  }
}

void KDMImmediateCargoUnload::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  // Each loaded, living transport in the selection empties itself on its own tile. The container
  // and passenger ids are not read in this case.
  if (mUnloadAll) {
    for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
      if (theUnit->mHitPoints <= 0 || theUnit->GetCargoCount() == 0 || theUnit->mUnitClass->mIsTransport == 0) continue;
      theUnit->UnloadAllPassengers(theUnit->mTileX, theUnit->mTileY, true);
    }
    return;
  }
  // Only the sender's own container lets its passengers out.
  KDComplexUnit* theContainer = KDOwnLivingMainUnit(*theSender, mContainerID);
  auto* thePassengerUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(mPassengerID));
  KDComplexUnit* thePassenger = KDMainUnitOf(thePassengerUnit != nullptr ? thePassengerUnit->mComplexUnit : nullptr);
  // The passenger must be aboard this very container. Otherwise two valid ids that do not belong
  // together would release a unit from the wrong place.
  if (theContainer == nullptr || thePassenger == nullptr || theContainer->GetCargoCount() == 0 ||
      !theContainer->HasCargoUnit(thePassenger)) {
    return;
  }
  if (!theContainer->UnloadPassenger(thePassenger, nullptr)) {
    // The container's class names the refusal; a container that is no
    // transport has no text for it.
    auto* theClass = dynamic_cast<KDUCTransport*>(theContainer->mUnitClass);
    // Whatever its name says, the returned value is used here as the string id of the refusal. A
    // container of another class gives 0.
    const auto theText = theClass != nullptr ? static_cast<int32_t>(theClass->GetUnloadDelay(*theContainer)) : 0;
    theSender->mEvents.AddEventAtPointByStringID(TrTileOf(*theContainer), 2, theSender, theText, false, 0);
  }
}

// What is cleared depends on the unit: buildings lose queues 0 to 4, kind 21 loses 0 and 1, and
// airplanes lose queue 1 alone, so their current flight in queue 0 goes on. Other units lose queue
// 0 and go idle.
void KDMClearAirportCommands::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    const int32_t theKind = theUnit->mUnitClass->mKind;
    const bool theBuilding = theUnit->IsBuildingClass();
    if (theBuilding) {
      for (uint32_t q = 0; q <= kTrLastStandingQueue; ++q) {
        if (KDGoalQueueContainer* theQueue = theUnit->GetGoalList(q)) theQueue->Clear();
      }
    } else if (theKind == kTrNavalBuildingKind) {
      for (uint32_t q = 0; q <= 1; ++q) {
        if (KDGoalQueueContainer* theQueue = theUnit->GetGoalList(q)) theQueue->Clear();
      }
    } else if (theKind == kTrAirplaneKind) {
      if (KDGoalQueueContainer* theQueue = theUnit->GetGoalList(1)) theQueue->Clear();
    } else {
      theUnit->ClearGoals(0);
      // Set the action first: DispatchAction then makes the class act on the new state.
      theUnit->SetAction(kTrIdle);
      theUnit->mUnitClass->DispatchAction(theUnit);
    }
    if (theBuilding || theKind == kTrNavalBuildingKind) {
      theUnit->SetAction(kTrStandDown);
      theUnit->mUnitClass->DispatchAction(theUnit);
      // Its aircraft waiting on the ground give up their places in the
      // take-off queue, so none leaves on an order just cleared.
      if (KDAirTrafficControl* theControl = theSender->GetAirTrafficControl(KDGetAirplaneKind(theUnit))) {
        theControl->ReleaseTakeoffs(theUnit, 0);
      }
    }
    // Runs after every branch, because the unit's current and primary goals must be worked out
    // again once its queues have changed.
    theUnit->UpdateCurrentGoal();
    theUnit->UpdatePrimaryGoal();
  }
}

// Builds one goal from the target or the point, lets the command code choose the queues, and then
// gives each selected building a clone per queue.
void KDMSetAirportCommand::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  const std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  // Non-finite coordinates are refused before they can enter a goal that stays in a queue.
  if (theUnits.empty() || !std::isfinite(mX) || !std::isfinite(mY)) return;
  KDComplexUnit* theLeader = theUnits.front();
  // The mission's goal.
  std::unique_ptr<KDUnitGoal> theGoal;
  const GE3DPoint thePoint{mX, mY, 0.0f};
  // 0xFFFFFFFF stands for no target. An id that finds no unit ends up the same way, so the order
  // falls back to the point.
  auto* theTargetUnit = mTargetID != 0xFFFFFFFFu ? dynamic_cast<KDUnit*>(gWorld.FindUnit(mTargetID)) : nullptr;
  if (theTargetUnit != nullptr) {
    const auto* theOwner = dynamic_cast<const KDPlayer*>(theTargetUnit->GetOwner());
    const bool theHostile = theOwner != nullptr && theOwner != theSender && theOwner->IsHostileToward(theSender);
    // An attack needs a hostile target that the sender can see. Command 15 skips the attackable
    // test; the other codes require it.
    if (theHostile && KDIsUnitVisibleToPlayer(*theTargetUnit, *theSender, 1) &&
        (mCommandCode == kTrAllMissionsCommand || theTargetUnit->mUnitClass->IsAttackable(theTargetUnit))) {
      theGoal = std::make_unique<KDUGAttackUnit>(theLeader, theTargetUnit, uint8_t{1});
    } else if (mCommandCode == kTrAttackGroundCommand) {
      // The ground attack aims at where the target stands now, not at mX and mY.
      theGoal = std::make_unique<KDUGAttackGround>(theTargetUnit->GetPosition(), uint8_t{1});
    }
  } else if (mCommandCode == kTrAttackGroundCommand) {
    theGoal = std::make_unique<KDUGAttackGround>(thePoint, uint8_t{1});
  }
  // Every case without an attack becomes a move to the given point, for instance when the target
  // is not visible to the sender.
  if (theGoal == nullptr) theGoal = KDMakeMoveGoal(mX, mY, true);
  std::vector<uint32_t> theQueues;
  bool theRestart = false;
  // Codes come in pairs per queue, and the second of each pair restarts the timer: 9 and 13 both
  // use queue 2, but 13 also sets it to 60000 ms. Command 15 restarts queues 3, 2 and 1. An
  // unknown code returns before any queue is touched.
  switch (mCommandCode) {
    case 8: case 14: theQueues = {1}; theRestart = mCommandCode == 14; break;
    case 9: case 13: theQueues = {2}; theRestart = mCommandCode == 13; break;
    case 10: case 12: theQueues = {3}; theRestart = mCommandCode == 12; break;
    case kTrAllMissionsCommand: theQueues = {3, 2, 1}; theRestart = true; break;
    case kTrAttackGroundCommand: theQueues = {4}; break;
    default: return;
  }
  for (KDComplexUnit* theUnit : theUnits) {
    if (!theUnit->IsBuildingClass()) continue;
    for (uint32_t q : theQueues) {
      KDGoalQueueContainer* theQueue = theUnit->GetGoalList(q);
      if (theQueue == nullptr) continue;
      // Without mQueue the new goal replaces the queue's content; with it, the goal goes behind
      // what is there.
      if (!mQueue) theUnit->ClearGoals(q);
      if (theRestart) {
        // Resetting before adding gives a full 60000 ms from now instead of extending what was
        // left.
        theQueue->ResetTimer();
        theQueue->AddTime(kTrMissionTime);
      }
      // A ground attack already last becomes a move to its point.
      if (q == kTrLastStandingQueue && theQueue->Back() != nullptr && theQueue->Back()->mGoalType == kkdugtAttackGround) {
        GE3DPoint theOld;
        // The point is read before PopBack, which removes the goal it comes from. After ground
        // attacks on A and then B are queued, the queue holds a move to A followed by an attack on
        // B.
        theQueue->Back()->GetTargetPoint(theOld);
        theQueue->PopBack();
        theUnit->AddGoal(KDMakeMoveGoal(theOld.x, theOld.y, true), q);
      }
      theUnit->AddGoal(theGoal->Clone(), q);
    }
  }
  theSender->AcknowledgeOrder(theLeader);
}

void KDMScrambleAircraft::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theAircraft = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mAircraftID) : nullptr;
  if (theAircraft == nullptr || theAircraft->mUnitClass->mKind != kTrAirplaneKind) return;
  // Checked before anything is cleared, so an aircraft without queue 1 keeps its orders. The last
  // line of the method relies on it too.
  if (theAircraft->GetGoalList(1) == nullptr) return;
  theAircraft->ClearGoals(0);
  theAircraft->ClearGoals(1);
  auto theGoal = std::make_unique<KDUGLocation>(GE2DPoint{static_cast<float>(mColumn), static_cast<float>(mRow)},
                                                uint8_t{0}, uint8_t{0}, uint8_t{0}, 0.0f, uint8_t{0}, uint8_t{0},
                                                uint8_t{0}, uint8_t{0}, uint8_t{0});
  // The clone goes to queue 1 first, because the next line moves the original into queue 0 and
  // leaves theGoal empty.
  theAircraft->AddGoal(theGoal->Clone(), 1);
  theAircraft->AddGoal(std::move(theGoal), 0);
  theAircraft->GetGoalList(1)->AddTime(kTrScrambleTime);
}

void KDMParatrooperAirStrike::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || !std::isfinite(mX) || !std::isfinite(mY)) return;
  // A foreign aircraft or airport is never launched: the strike then has none.
  KDComplexUnit* theLauncher = KDOwnLivingMainUnit(*theSender, mAircraftID);
  // Ids 0 and 0xFFFFFFFF mean that no launcher was named, and the strike goes ahead with a null
  // one. Any other id must resolve to a living unit of the sender.
  if (mAircraftID != 0xFFFFFFFFu && mAircraftID != 0 && theLauncher == nullptr) return;
  KDLaunchParatrooperAirStrike(*theSender, theLauncher, GE3DPoint{mX, mY, 0.0f});
}

namespace {
constexpr int32_t kTrAirplaneKindForLoading = 3;
constexpr int32_t kTrMobileBuildingKind = 31;
constexpr uint32_t kTrStopShortUnitSet = 311;
constexpr float kTrStopShortTiles = 4.0f;

/// The unit may go aboard a transport: a unit that walks or swims, not a
/// building nor an aircraft.
bool TrMayBoard(const KDComplexUnit& inUnit, const KDComplexUnit& inTransport) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  // A unit already inside a container is refused, and so is a transport, so transports are not
  // nested.
  return &inUnit != &inTransport && inUnit.mHitPoints > 0 && !inUnit.IsBuildingClass() &&
         theClass->mKind != kTrMobileBuildingKind && theClass->mKind != kTrAirplaneKindForLoading &&
         theClass->mIsTransport == 0 && inUnit.mContainer == nullptr;
}

/// Adds the unit once, with its followers of the same player: it stops
/// following anyone, since it goes aboard.
void TrAddCandidate(KDComplexUnit& ioUnit, std::vector<KDComplexUnit*>& ioCandidates) {
  // A follower may have been added earlier with its leader and then turn up again in the
  // selection. Leaving here keeps it from taking room twice.
  if (std::find(ioCandidates.begin(), ioCandidates.end(), &ioUnit) != ioCandidates.end()) return;
  ioCandidates.push_back(&ioUnit);
  ioUnit.SetFollowedUnit(nullptr);
  // Iterates over a copy, so that the loop stays valid if the follower list changes. Followers are
  // added one level deep, without followers of their own.
  for (KDComplexUnit* theFollower : std::vector<KDComplexUnit*>(ioUnit.mFollowers)) {
    if (theFollower->mPlayer == ioUnit.mPlayer &&
        std::find(ioCandidates.begin(), ioCandidates.end(), theFollower) == ioCandidates.end()) {
      ioCandidates.push_back(theFollower);
    }
  }
}
}  // namespace

void KDMLoadTransport::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  // Only the sender's own transport takes passengers on.
  KDComplexUnit* theTransport = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mTransportID) : nullptr;
  if (theTransport == nullptr || !theTransport->IsPlacedOnMap()) return;
  auto* theRunning = dynamic_cast<KDUGLoadTransport*>(theTransport->mPrimaryGoal);
  std::vector<KDComplexUnit*> theCandidates, theToLoad;
  // 0xFFFFFFFF means the whole selection; otherwise the order is for the one named unit.
  if (mUnitID == 0xFFFFFFFFu) {
    for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
      if (!TrMayBoard(*theUnit, *theTransport)) continue;
      // Units the running load order already accepts skip the room test below, but their sizes are
      // still taken off the free room.
      if (theRunning != nullptr && theRunning->IsLoadableUnit(theUnit)) {
        theToLoad.push_back(theUnit);
      } else {
        TrAddCandidate(*theUnit, theCandidates);
      }
    }
  } else if (KDComplexUnit* theUnit = KDOwnLivingMainUnit(*theSender, mUnitID)) {
    if (TrMayBoard(*theUnit, *theTransport)) TrAddCandidate(*theUnit, theCandidates);
  }
  // The transport takes whom its free room holds, in order; the others
  // walk towards it.
  int32_t theRoom = theTransport->mFreePassengerCapacity;
  for (const KDComplexUnit* theUnit : theToLoad) theRoom -= theTransport->GetPassengerSize(*theUnit);
  std::vector<KDComplexUnit*> theCannot;
  for (KDComplexUnit* theUnit : theCandidates) {
    const int32_t theSize = theTransport->GetPassengerSize(*theUnit);
    // A large unit that does not fit does not block smaller ones after it. With room 5 and sizes
    // 3, 4 and 2, the first and third board and the second walks.
    if (theSize <= theRoom) {
      theToLoad.push_back(theUnit);
      theRoom -= theSize;
    } else {
      theCannot.push_back(theUnit);
    }
  }
  GE3DPoint theRendezvous{static_cast<float>(theTransport->mTileX), static_cast<float>(theTransport->mTileY), 0.0f};
  if (!theToLoad.empty()) {
    // The units' orders are cloned from a copy taken before the transport
    // acts: a transport whose order ends at once (it cannot move) frees it
    // while it is pushed.
    std::unique_ptr<KDUnitGoal> theTemplate;
    if (theRunning != nullptr) {
      theRunning->AddUnits(theToLoad);
      // Meet where the running order has its destination, which need not be the tile the transport
      // is on now.
      theRendezvous = theRunning->mDestination;
      theTemplate = theRunning->Clone();
    } else {
      auto theNew = std::make_unique<KDUGLoadTransport>(theTransport, theToLoad, uint8_t{1});
      // Destination and template are both taken before the push below, after which the new goal
      // may no longer exist.
      theRendezvous = theNew->mDestination;
      theTemplate = theNew->Clone();
      KDPushGoalAndAct(*theTransport, std::move(theNew), theTransport->mUnitClass->mMaxVelocity > 0.0f ? 8000 : kTrIdle);
    }
    for (KDComplexUnit* theUnit : theToLoad) {
      const KDUnitGoal* thePrimary = theUnit->mPrimaryGoal;
      // A unit whose primary goal is already a load order keeps it and does not get a second copy.
      if (thePrimary != nullptr && thePrimary->mGoalType == kkdugtLoadTransport) continue;
      KDPushGoalAndAct(*theUnit, theTemplate->Clone(), 8000);
    }
  }
  // Those that cannot board walk to the meeting point; units of set 311
  // stop four tiles short of it.
  for (KDComplexUnit* theUnit : theCannot) {
    GE3DPoint theAim = theRendezvous;
    if (theUnit->mUnitClass->IsInUnitSet(kTrStopShortUnitSet)) {
      const GE3DPoint theFrom = theUnit->GetPosition();
      const float dx = theRendezvous.x - theFrom.x, dy = theRendezvous.y - theFrom.y;
      const float theDistance = std::sqrt(dx * dx + dy * dy);
      // Units already within four tiles get no order. This also keeps the division below away from
      // zero and the share from going negative.
      if (theDistance <= kTrStopShortTiles) continue;
      // At distance 10 the share is 1 - 4/10 = 0.6, so a unit at (0, 0) heading for (10, 0) aims
      // at (6, 0), four tiles short.
      const float theShare = 1.0f - kTrStopShortTiles / theDistance;
      theAim = GE3DPoint{theFrom.x + dx * theShare, theFrom.y + dy * theShare, 0.0f};
    }
    KDPushGoalAndAct(*theUnit, KDMakeMoveGoal(theAim.x, theAim.y, true), 8000);
  }
  theSender->AcknowledgeOrder(theTransport);
}
