// The attack orders: one target through the order frame, many targets dealt
// out to the attackers, the ground, and a notice of war to the computer
// players.
#include <algorithm>
#include <map>
#include <vector>

#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/world/KDWorld.h"

// Carries out attack orders by turning ids from a message into living units and giving attack
// goals to the sender's selection. The single-target and ground orders describe their work in a
// KDOrderFrame, with one callback to filter a group and one to make its goal, and KDRunOrderFrame
// does the rest. The many-target order bypasses the frame: it sorts the targets by distance, deals
// them out and fills each attacker's goal queue itself. The war notice only calls this hook, and
// does nothing while it is null.
void (*gKDNotifyComputerPlayersOfAttack)(uint32_t inAttackerIndex, bool inNotifyOthers) = nullptr;

namespace {
constexpr int32_t kAttackSkippedCategory = 11;

// Pairs a target with its squared distance from the selection's centre; only the order of
// distances matters, so no root is taken.
struct KDAttackTarget {
  KDUnit* mUnit;
  float mDistanceSquared;
};

// Gives null both for an id the world does not know and for a unit without hit points, so callers
// need one check for either case.
KDUnit* FindLivingUnit(uint32_t inID) {
  auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr && theUnit->mHitPoints > 0 ? theUnit : nullptr;
}
}  // namespace

void KDMAttackUnit::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *theSender->mSelection;
  KDComplexUnit* theLeader = KDGroupGetFirstUnit(&theSelection);
  KDUnit* theTarget = FindLivingUnit(mTargetID);
  if (theLeader == nullptr || theTarget == nullptr) return;
  // Comes after the checks above, so an order whose target has died leaves deployed members as
  // they are.
  KDPackDeployedMembers(*theSender, theSelection);
  KDOrderFrame theFrame;
  theFrame.mSorter = 1;
  theFrame.mMode = kkdugtAttackUnit;
  theFrame.mSkippedCategory = kAttackSkippedCategory;
  theFrame.mOrderCode = kkdgoaAttackEnemyUnit;
  theFrame.mQueue = mQueue;
  theFrame.mQueueBeforeFilter = true;
  theFrame.mDrawAfterFilter = true;
  // The callbacks hold raw pointers to this message and to the units, so they may run only while
  // those exist.
  theFrame.mFilter = [this, theTarget](KDActiveGroup& ioGroup) { ioGroup.SplitOffNonAttackers(theTarget, mConvert, true); };
  theFrame.mMakeGoal = [theLeader, theTarget](KDActiveGroup&) {
    return std::unique_ptr<KDUnitGoal>(std::make_unique<KDUGAttackUnit>(theLeader, theTarget, uint8_t{1}));
  };
  KDRunOrderFrame(*theSender, theFrame);
}

// Copies ids until the fixed array is full; the ones after that are dropped silently.
KDMAttackUnits::KDMAttackUnits(const std::vector<uint32_t>& inTargetIDs, bool inQueue)
    : KDMessage(kID, false), mQueue(inQueue) {
  for (uint32_t theID : inTargetIDs) {
    if (mTargetCount >= mTargetIDs.size()) break;
    mTargetIDs[mTargetCount++] = theID;
  }
}

void KDMAttackUnits::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  const KDSelectedGroup& theSelection = *theSender->mSelection;
  std::vector<KDUnit*> theTargetUnits;
  // The count is capped at the array's size again before it is used as a loop limit, so no index
  // runs past the array.
  const uint32_t theListed = std::min<uint32_t>(mTargetCount, static_cast<uint32_t>(mTargetIDs.size()));
  for (uint32_t i = 0; i < theListed; ++i) {
    KDUnit* theUnit = FindLivingUnit(mTargetIDs[i]);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && !theUnit->mUnitClass->IsBuilding()) {
      theTargetUnits.push_back(theUnit);
    }
  }
  // Only the sender's own units take the order.
  std::vector<KDComplexUnit*> theAttackers;
  for (KDComplexUnit* theMember : theSelection.GetMembers()) {
    if (theMember->mHitPoints > 0 && theMember->mPlayer == theSender) theAttackers.push_back(theMember);
  }
  // The deal below relies on both lists having entries: one branch takes a remainder by the target
  // count, the other calls back() at once.
  if (theTargetUnits.empty() || theAttackers.empty()) return;
  KDPositionBounds theBounds;
  theSelection.GetMemberPositionBounds(theBounds);
  // This is the middle of the box around the whole selection, not the average position: edges at
  // 10 and 20 give 15 however the members are spread.
  const float theCentreX = (theBounds.mLeft + theBounds.mRight) * 0.5f;
  const float theCentreY = (theBounds.mTop + theBounds.mBottom) * 0.5f;
  std::vector<KDAttackTarget> theTargets;
  for (KDUnit* theUnit : theTargetUnits) {
    const GE3DPoint theAt = theUnit->GetPosition();
    const float theDX = theAt.x - theCentreX, theDY = theAt.y - theCentreY;
    theTargets.push_back({theUnit, theDX * theDX + theDY * theDY});
  }
  // Farthest first, nearest last; the sort keeps list order between equals.
  std::stable_sort(theTargets.begin(), theTargets.end(), [](const KDAttackTarget& inA, const KDAttackTarget& inB) {
    return inA.mDistanceSquared > inB.mDistanceSquared;
  });
  // Keyed by unit id, so the rounds below visit attackers in id order; pointer keys would follow
  // memory addresses, which differ between machines.
  std::map<uint32_t, std::vector<KDUnit*>> theDeal;  // by attacker unit id
  std::map<uint32_t, KDComplexUnit*> theByID;
  for (KDComplexUnit* theAttacker : theAttackers) theByID[theAttacker->mUnitID] = theAttacker;
  // With more attackers than targets each attacker gets one target, in turn from the farthest:
  // five attackers and targets F, N get F, N, F, N, F.
  if (theAttackers.size() > theTargets.size()) {
    for (size_t i = 0; i < theAttackers.size(); ++i) {
      theDeal[theAttackers[i]->mUnitID].push_back(theTargets[i % theTargets.size()].mUnit);
    }
  } else {
    // A copy is used up from its near end, because the full list is needed again below. Say
    // attackers 7 and 4 are selected in that order and the targets, far to near, are D, C, B, A.
    // Then 7 takes A and 4 takes B; the next round goes by id, so 4 takes C and 7 takes D. The
    // last step completes 4 to B, C, D, A and 7 to A, D, C, B.
    std::vector<KDAttackTarget> theRemaining = theTargets;
    for (KDComplexUnit* theAttacker : theAttackers) {
      theDeal[theAttacker->mUnitID].push_back(theRemaining.back().mUnit);
      theRemaining.pop_back();
    }
    while (!theRemaining.empty()) {
      for (auto& [theID, theList] : theDeal) {
        // The targets can run out in the middle of a round, and back() on an empty vector is
        // undefined.
        if (theRemaining.empty()) break;
        theList.push_back(theRemaining.back().mUnit);
        theRemaining.pop_back();
      }
    }
    // Every attacker ends with every target, its own first.
    for (auto& [theID, theList] : theDeal) {
      for (const KDAttackTarget& theTarget : theTargets) {
        if (std::find(theList.begin(), theList.end(), theTarget.mUnit) == theList.end()) theList.push_back(theTarget.mUnit);
      }
    }
  }
  for (auto& [theID, theList] : theDeal) {
    KDComplexUnit* theAttacker = theByID[theID];
    // Old goals go once, before the loop, so that the new goals do not erase one another.
    if (!mQueue) theAttacker->ClearGoals(0);
    for (KDUnit* theTarget : theList) theAttacker->AddGoal(std::make_unique<KDUGAttackUnit>(theAttacker, theTarget, uint8_t{1}), 0);
    // A queued order leaves the current action alone; otherwise the unit's class is made to act on
    // the new goals now.
    if (!mQueue) {
      theAttacker->SetAction(kkdgoaPrepareToMove);
      if (theAttacker->mUnitClass != nullptr) theAttacker->mUnitClass->DispatchAction(theAttacker);
    }
  }
}

void KDMAttackGround::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  if (KDGroupGetFirstUnit(theSender->mSelection.get()) == nullptr) return;
  GE3DPoint thePoint = gWorld.GetGroundPoint(GE3DPoint(mX, mY, 0.0f));
  // Ground below zero is raised to zero, so a height of -3.5 becomes a target at 0.
  if (thePoint.z < 0.0f) thePoint.z = 0.0f;
  KDOrderFrame theFrame;
  theFrame.mSorter = 0;
  theFrame.mMode = kkdugtAttackGround;
  theFrame.mOrderCode = kkdgoaAttackLocation;
  theFrame.mDrawAfterFilter = true;
  theFrame.mFilter = [](KDActiveGroup& ioGroup) { ioGroup.RemoveNonGroundAttackers(); };
  theFrame.mMakeGoal = [thePoint](KDActiveGroup&) {
    return std::unique_ptr<KDUnitGoal>(std::make_unique<KDUGAttackGround>(thePoint, uint8_t{1}));
  };
  KDRunOrderFrame(*theSender, theFrame);
}

void KDMAttackPlayers::Execute() {
  // Only a player's own declaration counts: any other attacker index would
  // let one peer start another player's war.
  const KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  // The index must fit both the number of players and the fixed maximum before it is used to look
  // up a player.
  if (theSender == nullptr || mPlayerIndex >= gWorld.mNumberOfPlayers || mPlayerIndex >= RTSWorld::kMaxPlayers) return;
  if (gWorld.GetKDPlayer(mPlayerIndex) != theSender) return;
  if (gKDNotifyComputerPlayersOfAttack != nullptr) gKDNotifyComputerPlayersOfAttack(mPlayerIndex, mNotifyOthers);
}
