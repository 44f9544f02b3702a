// The attack commander: group rotation under the work budget, continent and
// task groups, the purge, the searches over groups and the saved record.
#include "kadrel/ai/KDCPAttackCommander.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// From this version the record holds the next purge time; older records
/// purge at the first update after the load.
struct KDACVersion {
  // mMajor and mMinor form one ordered pair: the major number is compared first, and the minor one
  // counts only when the majors are equal.
  uint32_t mMajor;
  uint32_t mMinor;
};
constexpr KDACVersion kkdacvPurgeTime{2, 26};
// With the limit 2.26, a 2.25 record lacks the field, 2.26 has it, and 3.0 has it although its
// minor number is lower. Persist and Restore must ask with the same limit, or the bytes after the
// field are read out of step.
bool CommanderRecordHolds(uint32_t inMajor, uint32_t inMinor, KDACVersion inVersion) {
  return inMajor > inVersion.mMajor || (inMajor == inVersion.mMajor && inMinor >= inVersion.mMinor);
}

// A missing player counts as defeated, so AddUnit refuses units and Update purges on each call. It
// also lets both callers do without a null test of their own.
bool CommanderPlayerDefeated(const KDComputerPlayer* inPlayer) {
  return inPlayer == nullptr || inPlayer->mGameOverState == 2;
}
}  // namespace

KDCPAttackCommander::KDCPAttackCommander(KDComputerPlayer* inPlayer, KDCPPersonnel* inPersonnel,
                                         KDCPIntelligence* inIntelligence)
    : mPlayer(inPlayer), mPersonnel(inPersonnel), mIntelligence(inIntelligence) {}

// Groups go one at a time from the back while the commander's members still exist, because each
// group was made with a pointer to this commander.
KDCPAttackCommander::~KDCPAttackCommander() {
  while (!mGroups.empty()) mGroups.pop_back();
}

// Takes groups from the front and puts them at the back, so those left out of this update come
// first in the next one. The count is fixed at the start, and so no group gets a second turn in
// the same call.
void KDCPAttackCommander::Update(uint32_t inNow) {
  const size_t theCount = mGroups.size();
  const uint32_t theSlots = std::max<uint32_t>(1, gWorld.mNumberOfPlayers);
  // The share is the number of groups that get a turn even when the budget is spent. With 12
  // groups and 4 players it is 3: if the first group uses up all 35 units of work, two more still
  // update, and a fourth does not.
  const size_t theShare = theCount / theSlots;
  mWorkDone = 0;
  // The budget is tested before a group starts, never during its update, so the last group may
  // overrun it.
  for (size_t theDone = 0; theDone < theCount && (mWorkDone < mWorkBudget || theDone < theShare); ++theDone) {
    // The group is outside mGroups while it updates. A search made from inside that update, such
    // as FindMergeCandidate, does not see the group's own subgroups. A group created meanwhile is
    // pushed behind those still waiting for their turn.
    std::unique_ptr<KDCPAttackGroup> theGroup = std::move(mGroups.front());
    mGroups.pop_front();
    theGroup->Update(inNow);
    mGroups.push_back(std::move(theGroup));
  }
  // A defeated player's empty groups are removed on each update; otherwise the purge waits until
  // its time has passed.
  if (CommanderPlayerDefeated(mPlayer) || mNextPurgeTime < inNow) {
    PurgeEmptyGroups(inNow);
  }
  if (inNow >= mNextNavalModeTime) PickNavalModeUnit(inNow);
}

// Tries the existing groups of the unit's continent, the last in the deque first, and makes a new
// group only when none takes the unit. False means that no group holds it through this call.
bool KDCPAttackCommander::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || CommanderPlayerDefeated(mPlayer)) return false;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentOfUnit(inUnit);
  if (theContinent == nullptr) return false;
  const uint16_t theID = theContinent->GetGraphId();
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    // A group without subgroups is passed over, so one that has run empty is left for the purge
    // instead of being filled again.
    if ((*theGroup)->mContinentID == theID && !(*theGroup)->mSubGroups.empty() && (*theGroup)->AddUnit(inUnit)) {
      return true;
    }
  }
  auto theGroup = std::make_unique<KDCPAttackGroup>(this);
  theGroup->mContinentID = theID;
  // The new group enters mGroups only after it has taken the unit; on a refusal it is destroyed
  // here and leaves no empty group behind.
  if (!theGroup->AddUnit(inUnit)) return false;
  mGroups.push_back(std::move(theGroup));
  return true;
}

// Takes ownership in both cases: a group that recruited nobody is destroyed on return, and the
// caller gets null. The pointer returned otherwise is borrowed. Rotation does not invalidate it,
// since only the owning pointer moves, but a purge or a disband does.
KDCPAttackGroup* KDCPAttackCommander::KeepIfRecruited(std::unique_ptr<KDCPAttackGroup> inGroup) {
  if (inGroup->IsEmpty()) return nullptr;
  mGroups.push_back(std::move(inGroup));
  return mGroups.back().get();
}

// Builds a strategy from the mode and recruits with no preferred unit ids. Mode 3 asks for kind 3
// alone; every other mode asks for kinds 2, 5 and 0, listed in that order. The result is null when
// nobody was recruited.
KDCPAttackGroup* KDCPAttackCommander::CreateAttackGroup(const KDCPAGTask& inTask, int32_t inMode) {
  auto theGroup = std::make_unique<KDCPAttackGroup>(this);
  theGroup->mTask = inTask;
  KDCPCombatStrategy theStrategy;
  theStrategy.mPurpose = inMode;
  if (inMode == 3) {
    KDCPUnitRequirement theRequirement;
    theRequirement.mKind = 3;
    theStrategy.mUnitRequirements.push_back(theRequirement);
  } else {
    for (int32_t theKind : {2, 5, 0}) {
      KDCPUnitRequirement theRequirement;
      theRequirement.mKind = theKind;
      theStrategy.mUnitRequirements.push_back(theRequirement);
    }
  }
  theGroup->Recruit(theStrategy, {});
  return KeepIfRecruited(std::move(theGroup));
}

KDCPAttackGroup* KDCPAttackCommander::CreateAttackGroupFromStrategy(const KDCPAGTask& inTask,
                                                                    const KDCPCombatStrategy& inStrategy,
                                                                    const std::vector<int32_t>& inUnitIDs) {
  auto theGroup = std::make_unique<KDCPAttackGroup>(this);
  theGroup->mTask = inTask;
  theGroup->Recruit(inStrategy, inUnitIDs);
  return KeepIfRecruited(std::move(theGroup));
}

// The offer ends at the first group that accepts, so a unit is not handed to two groups by one
// call.
bool KDCPAttackCommander::OfferUnit(int32_t inArg, KDComplexUnit* inUnit) {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if ((*theGroup)->OfferUnit(inArg, inUnit)) return true;
  }
  return false;
}

bool KDCPAttackCommander::RemoveUnit(KDComplexUnit* inUnit) {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if ((*theGroup)->RemoveUnit(inUnit)) return true;
  }
  return false;
}

// Task groups are skipped, so a unit serving a task stays where it is and the answer is false for
// it. RemoveUnit is the call that looks through both sorts of group.
bool KDCPAttackCommander::RemoveUnitFromContinentGroups(KDComplexUnit* inUnit) {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if (!(*theGroup)->IsTaskGroup() && (*theGroup)->RemoveUnit(inUnit)) return true;
  }
  return false;
}

bool KDCPAttackCommander::IsUnitInContinentGroup(const KDComplexUnit* inUnit) const {
  return std::any_of(mGroups.begin(), mGroups.end(),
                     [inUnit](const auto& inGroup) { return inGroup->IsContinentGroupHolding(inUnit); });
}

KDCPAttackSubGroup* KDCPAttackCommander::FindSubGroupOfUnit(const KDComplexUnit* inUnit) const {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if (KDCPAttackSubGroup* const theSub = (*theGroup)->FindSubGroupOfUnit(inUnit)) return theSub;
  }
  return nullptr;
}

KDCPAttackSubGroup* KDCPAttackCommander::FindSubGroupByID(int32_t inID) const {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if (KDCPAttackSubGroup* const theSub = (*theGroup)->FindSubGroupByID(inID)) return theSub;
  }
  return nullptr;
}

// Collects every subgroup of a task group that matches the asking one in kind and dominant
// continent, then picks one at random. The asking subgroup itself, finished ones and those without
// units are left out.
KDCPAttackSubGroup* KDCPAttackCommander::FindMergeCandidate(const KDCPAttackSubGroup& inAsking) const {
  const uint16_t theContinent = inAsking.GetDominantContinent();
  std::vector<KDCPAttackSubGroup*> theCandidates;
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    if (!(*theGroup)->IsTaskGroup()) continue;
    for (auto theSub = (*theGroup)->mSubGroups.rbegin(); theSub != (*theGroup)->mSubGroups.rend(); ++theSub) {
      KDCPAttackSubGroup* const s = *theSub;
      if (s != &inAsking && s->HasUnits() && s->GetState() != KDCPAttackSubGroup::kStateFinished &&
          s->GetKind() == inAsking.GetKind() && s->GetDominantContinent() == theContinent) {
        theCandidates.push_back(s);
      }
    }
  }
  // The empty list is answered first, so no random index is asked for a size of 0.
  return theCandidates.empty() ? nullptr : theCandidates[static_cast<size_t>(KDRandomVectorIndex(theCandidates.size()))];
}

// Appends to the list without clearing it. Subgroups with mode value 2 or suspended unit updates
// are left out whole, and so are units with no hit points left.
void KDCPAttackCommander::CollectTaskGroupUnits(std::vector<KDComplexUnit*>& outUnits) const {
  for (const auto& theGroup : mGroups) {
    if (!theGroup->IsTaskGroup()) continue;
    for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
      if (theSub->mModeValue == 2 || theSub->AreUnitUpdatesSuspended()) continue;
      const auto& theUnits = theSub->GetUnits();
      for (auto theUnit = theUnits.rbegin(); theUnit != theUnits.rend(); ++theUnit) {
        if ((*theUnit)->mHitPoints > 0) outUnits.push_back(*theUnit);
      }
    }
  }
}

// All groups drop the player before the purge starts, because erasing inside the loop would
// invalidate its iterators.
void KDCPAttackCommander::DropTargetPlayer(const KDPlayer* inPlayer, bool inDisband) {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    (*theGroup)->DropTargetPlayer(inPlayer, inDisband);
  }
  // No current time is at hand, so the scheduled one stands in for it: groups emptied by the drop
  // go at once, and the schedule moves on by one interval, for example from 90000 to 135000.
  PurgeEmptyGroups(mNextPurgeTime);
}

void KDCPAttackCommander::RecomputeContinents() {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) (*theGroup)->RecomputeContinent();
}

// Each group is shown every pair, the last pair first, since a pair does not say which group holds
// its unit.
void KDCPAttackCommander::ReplaceUnits(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs) {
  for (auto theGroup = mGroups.rbegin(); theGroup != mGroups.rend(); ++theGroup) {
    for (auto thePair = inPairs.rbegin(); thePair != inPairs.rend(); ++thePair) {
      (*theGroup)->ReplaceUnit(thePair->first, thePair->second);
    }
  }
}

void KDCPAttackCommander::DisbandAllGroups() {
  std::deque<std::unique_ptr<KDCPAttackGroup>> theGroups;
  // The swap empties mGroups before the first group is destroyed, so anything that asks the
  // commander during the teardown finds no groups instead of half-destroyed ones.
  theGroups.swap(mGroups);
  while (!theGroups.empty()) theGroups.pop_back();
}

// The groups that stay keep their relative order, and with it their place in the rotation.
// Pointers to erased groups are dead afterwards.
void KDCPAttackCommander::PurgeEmptyGroups(uint32_t inNow) {
  mGroups.erase(std::remove_if(mGroups.begin(), mGroups.end(), [](const auto& inGroup) { return inGroup->IsEmpty(); }),
                mGroups.end());
  mNextPurgeTime = inNow + kPurgeInterval;
}

// The lowest score wins, so among ships with equal positive weights the most damaged one is
// chosen. Submarine subgroups have a kind of their own and are not looked at.
KDCPAttackSubGroupUnit* KDCPAttackCommander::ChooseNavalModeController() const {
  KDCPAttackSubGroupUnit* theBest = nullptr;
  float theBestScore = 0.0f;
  for (const auto& theGroup : mGroups) {
    for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
      if (theSub->GetKind() != KDCPAttackSubGroup::kSea) continue;
      for (KDCPAttackSubGroupUnit* c : theSub->mUnits) {
        const KDComplexUnit* const u = c->mUnit;
        // A ship needs hit points left and a base attack above 0, which keeps wrecks and unarmed
        // ships out.
        if (u == nullptr || u->mHitPoints <= 0 || u->mUnitClass == nullptr || u->mUnitClass->mBaseAttack <= 0) continue;
        // A unit without a maximum counts as whole, never as a division by 0.
        const int32_t theMaximum = u->GetMaxHitPoints();
        const float theHealth =
            theMaximum > 0 ? static_cast<float>(u->mHitPoints) / static_cast<float>(theMaximum) : 1.0f;
        // With all four weights at 1 the sum is 5.15; a ship at 50 of 100 hit points then scores
        // 2.575 and is preferred to a whole one.
        const float theScore =
            (c->mWeightA * 1.39f + c->mWeightD * 1.4f + c->mWeightB * 1.28f + c->mWeightC * 1.08f) * theHealth;
        // The null test accepts the first ship whatever its score, so the initial 0 in
        // theBestScore is never compared.
        if (theBest == nullptr || theScore < theBestScore) {
          theBest = c;
          theBestScore = theScore;
        }
      }
    }
  }
  return theBest;
}

// A player without a tech tree gets civilization -1, which matches neither of the two, so nothing
// is chosen for it.
void KDCPAttackCommander::PickNavalModeUnit(uint32_t inNow) {
  // The players keep no count of their ships in the special naval mode yet,
  // so none is taken to be in it.
  const int32_t theCivilization = mPlayer != nullptr && mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCivilization : -1;
  if (theCivilization == 6 || theCivilization == 10) {
    if (KDCPAttackSubGroupUnit* const theChosen = ChooseNavalModeController()) theChosen->SetDeployed(true);
  }
  // The wait grows with the number of players, 20000 ms for 4, and starts anew even when no ship
  // was chosen. At least one player is assumed, so the wait never becomes 0.
  mNextNavalModeTime = inNow + kNavalModeInterval * std::max<uint32_t>(1, gWorld.mNumberOfPlayers);
}

void KDCPAttackCommander::GatherAnsweringSubGroups(std::vector<KDCPAttackSubGroup*>& outSubGroups) const {
  for (const auto& theGroup : mGroups) {
    if (!theGroup->IsTaskGroup()) continue;
    for (KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
      if (theSub->HasUnits() && theSub->GetState() != KDCPAttackSubGroup::kStateFinished && theSub->HasValidTask() &&
          theSub->GetTask().mKind == 10) {
        outSubGroups.push_back(theSub);
      }
    }
  }
}

// Task subgroups are first screened by state and target, then by kind. With only inLand set, land
// and helicopter subgroups pass along with the two special kinds; inSea without inSeaReach adds
// nothing.
void KDCPAttackCommander::GatherSubGroupsByDomain(std::vector<KDCPAttackSubGroup*>& outSubGroups, bool inSeaReach,
                                                  bool inLand, bool inSea, bool inAir) const {
  for (const auto& theGroup : mGroups) {
    if (!theGroup->IsTaskGroup()) continue;
    for (KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
      if (!theSub->HasUnits() || theSub->GetState() == KDCPAttackSubGroup::kStateFinished || theSub->mModeValue == 2) {
        continue;
      }
      // A subgroup whose priority 3 task targets a building of class kind 4 keeps that task and is
      // not offered for the request.
      if (theSub->HasValidTask() && theSub->GetTask().mPriority == 3) {
        const KDComplexUnit* const theTarget = theSub->GetTask().GetTargetUnit();
        const bool theWonder = theTarget != nullptr && theTarget->mUnitClass != nullptr &&
                               theTarget->mUnitClass->mKind == 4 && theTarget->mUnitClass->mPlayerValues.mIsBuilding;
        if (theWonder) continue;
      }
      bool thePasses = false;
      switch (theSub->GetKind()) {
        case KDCPAttackSubGroup::kLand: thePasses = inLand; break;
        case KDCPAttackSubGroup::kSea:
        case KDCPAttackSubGroup::kSubmarine: thePasses = inSeaReach && inSea; break;
        case KDCPAttackSubGroup::kAir: thePasses = inAir; break;
        case KDCPAttackSubGroup::kHelicopter: thePasses = inLand || inAir; break;
        case KDCPAttackSubGroup::kSeaSpecial:
        case KDCPAttackSubGroup::kAirSpecial: thePasses = true; break;
        default: break;
      }
      if (thePasses) outSubGroups.push_back(theSub);
    }
  }
}

// The order of the writes is the record's layout, and Restore must read in the same order. The
// first failure stops all further writing and is returned.
ESResult KDCPAttackCommander::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<uint32_t>(mGroups.size()));
  for (size_t i = 0; r == keseOK && i < mGroups.size(); ++i) r = mGroups[i]->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mSavedValue);
  if (r == keseOK) r = outFile.Write(mNextNavalModeTime);
  if (r == keseOK && CommanderRecordHolds(inMajor, inMinor, kkdacvPurgeTime)) r = outFile.Write(mNextPurgeTime);
  return r;
}

ESResult KDCPAttackCommander::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  mGroups.clear();
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // A group record holds at least its task, two counts and its id.
  constexpr uint32_t kLeastGroupRecord = KDCPAGTask::kRecordSize + 4 + 4 + 4 + 2 + 1;
  // The count is checked against the bytes left before any group is made, so a damaged count
  // cannot start a huge loop. Dividing the remainder avoids the overflow that multiplying the
  // count could cause.
  if (r == keseOK && theCount > inFile.GetRemaining() / kLeastGroupRecord) r = keseCorruptData;
  ESResult theFirstFailure = keseOK;
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    // The group joins mGroups before it is read, so after a failure the partly read group is still
    // in the list.
    mGroups.push_back(std::make_unique<KDCPAttackGroup>(this));
    const ESResult theResult = mGroups.back()->Restore(inMajor, inMinor, inFile);
    if (theResult != keseOK) {
      theFirstFailure = theResult;
      break;
    }
  }
  if (r == keseOK) r = theFirstFailure;
  if (r == keseOK) r = inFile.Read(mSavedValue);
  if (r == keseOK) r = inFile.Read(mNextNavalModeTime);
  mNextPurgeTime = 0;
  if (r == keseOK && CommanderRecordHolds(inMajor, inMinor, kkdacvPurgeTime)) r = inFile.Read(mNextPurgeTime);
  // The record carries no budget, so a loaded commander returns to the default.
  mWorkBudget = kDefaultWorkBudget;
  return r;
}

// Works on the groups as Restore left them and stops at the first failure, leaving later groups
// unrepaired.
ESResult KDCPAttackCommander::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult r = keseOK;
  for (size_t i = 0; r == keseOK && i < mGroups.size(); ++i) r = mGroups[i]->RepairPointers(inMajor, inMinor);
  return r;
}

// The order of the groups counts: two groups with sums 5 and 7 give 2084, the same two swapped
// give 2144. Machines that rotated differently therefore disagree even with equal groups. The
// arithmetic is unsigned and wraps.
uint32_t KDCPAttackCommander::GetChecksum() const {
  uint32_t theSum = static_cast<uint32_t>(mGroups.size());
  for (const auto& theGroup : mGroups) theSum = theSum * 31u + theGroup->GetChecksum();
  return theSum;
}
