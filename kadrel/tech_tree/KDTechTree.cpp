// The tree as a whole: lookup by id, research routed to the epoch, the
// epoch range and the start-epoch jump, the civilization, notifications,
// the template's load and copies, and the grant steps of effects.
#include "kadrel/tech_tree/KDTechTree.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"

// Routes work on a technology id to the epoch that holds it, and keeps the state shared by all
// epochs: current, start and last epoch, civilization and owner. KDTechEpochOfID turns the id into
// an epoch index, GetEpoch gives null outside the range, and the epoch finds the node.
// SetEpochRange, SetCurrentEpoch and SetCivilization end in ApplyStartEpoch, which opens and
// researches epochs up to the wanted one. LoadFromDatabase fills a tree from the table, CopyFrom
// duplicates one, and SetCivilization reads this template to reset the old civilization's
// technology.
KDTechTree gTechTree;
bool gUnitConversionEventsEnabled = true;

namespace {
constexpr uint32_t kStatisticEpoch = 12;
// NotifyResearched adds to this statistic and UndoResearch subtracts from it, so both must use the
// same number.
constexpr uint32_t kStatisticResearched = 19;
}  // namespace

KDTechTree::KDTechTree() {
  // The epochs reach their tree through this pointer, so it must name the tree that contains them;
  // CopyFrom sets it again for the same reason.
  for (KDTechTreeEpoch& theEpoch : mEpochs) theEpoch.mTechTree = this;
}

KDTechTreeNode* KDTechTree::GetDatabaseRecord(int32_t inID) {
  KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID));
  // Null covers both an id whose epoch is out of range and an id the epoch does not hold.
  return theEpoch != nullptr ? theEpoch->FindNode(inID) : nullptr;
}

const KDTechTreeNode* KDTechTree::GetDatabaseRecord(int32_t inID) const {
  return const_cast<KDTechTree*>(this)->GetDatabaseRecord(inID);
}

bool KDTechTree::GetTechIDState(int32_t inID, bool& outResearched, bool& outObsolete, bool& outDisabled) const {
  const KDTechTreeNode* theNode = GetDatabaseRecord(inID);
  // On false the three outputs are left unset, so the caller must test the result before reading
  // them.
  if (theNode == nullptr) return false;
  outResearched = theNode->mIsResearched != 0;
  outObsolete = theNode->IsObsolete();
  outDisabled = theNode->mIsDisabled != 0;
  return true;
}

void KDTechTree::CollectTechIDs(std::vector<int32_t>& outIDs) const {
  for (const KDTechTreeEpoch& theEpoch : mEpochs) theEpoch.CollectTechIDs(outIDs);
}

void KDTechTree::CollectEpochTechIDs(int32_t inEpoch, std::vector<int32_t>& outIDs) const {
  if (inEpoch >= 0 && inEpoch < kkdttEpochCount) mEpochs[static_cast<size_t>(inEpoch)].CollectTechIDs(outIDs);
}

KDPlayer* KDTechTree::GetPlayer() const {
  // Without a direct pointer the player is looked up by owner number.
  return mPlayer != nullptr ? mPlayer : KDTechWorldPlayer(static_cast<uint32_t>(mOwnerIndex));
}

// ----------------------------------------------------- research, epochs
void KDTechTree::ResearchTech(int32_t inID, KDUnit* inUnit) {
  KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID));
  if (theEpoch == nullptr) return;
  const int32_t theResult = theEpoch->ResearchByID(inID, inUnit);
  // Ids from 0 to kkdttLastEpoch are the epochs themselves. Reaching one, or having it already,
  // reapplies the civilization's powers; an ordinary technology does not.
  if (inID >= 0 && inID <= kkdttLastEpoch && (theResult == kkdtrDone || theResult == kkdtrAlready)) {
    if (KDPlayer* thePlayer = GetPlayer()) thePlayer->ReapplyCivilizationPowers();
  }
}

bool KDTechTree::UndoResearch(int32_t inID) {
  if (inID >= 0 && inID <= kkdttLastEpoch) return false;
  KDTechTreeNode* const theNode = GetDatabaseRecord(inID);
  if (theNode == nullptr || theNode->mData == nullptr || theNode->mIsResearched == 0) return false;
  theNode->mIsResearched = 0;
  // The count of technologies researched goes back with it, so that the
  // technology researched again is counted once.
  if (KDPlayer* const thePlayer = GetPlayer()) thePlayer->mStatistics.SubtractFromStat(kStatisticResearched, 1);
  // A one-time technology's research only granted uses, which the player
  // keeps or spends on its own; every other kind ran its events.
  if (theNode->GetKind() != 8) {
    KDReverseEvent(theNode->mData->mResearchEventList, static_cast<uint32_t>(mOwnerIndex), inID, GetPlayer(), nullptr);
  }
  // The ids of all epochs are searched, because a technology that needs this one may lie in
  // another epoch.
  std::vector<int32_t> theIDs;
  CollectTechIDs(theIDs);
  for (const int32_t theID : theIDs) {
    KDTechTreeNode* const theOther = GetDatabaseRecord(theID);
    // Technologies already researched keep their state, so taking one back does not cascade
    // through those built on it.
    if (theOther == nullptr || theOther == theNode || theOther->mIsResearched != 0 || theOther->mData == nullptr) continue;
    const auto& p = theOther->mData->mPrerequisites;
    if (std::find(p.begin(), p.end(), inID) != p.end()) theOther->UndoPrerequisite(theNode);
  }
  // The epoch has not changed, so only the technology buttons are refreshed.
  NotifyChanged(false);
  return true;
}

// Only stores the numbers and the statistic. SetEpochRange, by contrast, also runs the research
// that belongs to the start epoch.
void KDTechTree::SetEpochs(int32_t inStart, int32_t inLast) {
  mStartEpoch = inStart;
  mLastEpoch = inLast;
  mCurrentEpoch = inStart;
  if (KDPlayer* thePlayer = GetPlayer()) thePlayer->mStatistics.SetStat(kStatisticEpoch, static_cast<uint32_t>(inStart));
}

void KDTechTree::SetEpochRange(int32_t inStart, int32_t inLast) {
  mStartEpoch = inStart;
  mLastEpoch = inLast;
  ApplyStartEpoch(inStart);
}

void KDTechTree::SetCurrentEpoch(int32_t inEpoch) {
  // An earlier epoch is refused, but the current one is accepted and applied again.
  if (inEpoch < 0 || inEpoch > kkdttLastEpoch || inEpoch < mCurrentEpoch) return;
  mCurrentEpoch = inEpoch;
  KDPlayer* thePlayer = GetPlayer();
  if (inEpoch != 0 && thePlayer != nullptr) thePlayer->mStatistics.SetStat(kStatisticEpoch, static_cast<uint32_t>(inEpoch));
  // mCurrentEpoch already equals inEpoch here, so the "mCurrentEpoch < inEpoch" test in
  // ApplyStartEpoch does not hold and its interface posts are skipped.
  ApplyStartEpoch(inEpoch);
}

void KDTechTree::AdvanceEpoch() {
  // With current and last epoch both 5, the test 5 >= 6 fails and the tree stays where it is.
  if (mLastEpoch >= mCurrentEpoch + 1) SetCurrentEpoch(mCurrentEpoch + 1);
}

void KDTechTree::MakeObsolete(int32_t inID) {
  if (KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID))) theEpoch->MakeObsoleteByID(inID);
}

void KDTechTree::NotifyPrerequisite(int32_t inID, int32_t inPrerequisiteID) {
  if (KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID))) theEpoch->NotifyPrerequisite(inID, inPrerequisiteID);
}

void KDTechTree::NotifyPrerequisiteEverywhere(int32_t inID) {
  for (KDTechTreeEpoch& theEpoch : mEpochs) theEpoch.NotifyPrerequisiteAll(inID);
}

void KDTechTree::ApplyObsoleteEpochs() {
  // The current epoch is included; the second bound keeps the index inside the array.
  for (int32_t e = 0; e <= mCurrentEpoch && e < kkdttEpochCount; ++e) mEpochs[static_cast<size_t>(e)].ApplyObsoleteEpoch();
}

void KDTechTree::SetTechnologyAvailable(int32_t inID, int32_t inValue) {
  KDTechTreeNode* theNode = GetDatabaseRecord(inID);
  // A node with a research lock keeps its availability whatever value is passed.
  if (theNode != nullptr && theNode->mResearchLock == 0) theNode->mIsAvailable = inValue != 0 ? 1 : 0;
}

void KDTechTree::SetPlayer(KDPlayer* inPlayer) {
  mPlayer = inPlayer;
  // The owner number follows the player. Passing null keeps the old number, and GetPlayer then
  // looks the player up by it.
  if (inPlayer != nullptr) SetValue(static_cast<int32_t>(inPlayer->mNumber));
}

void KDTechTree::ApplyStartEpoch(int32_t inEpoch) {
  // The flag is global and is set again on the last line, so an early return added in between
  // would leave unit conversions off for every tree.
  gUnitConversionEventsEnabled = false;
  if (inEpoch >= 0 && inEpoch <= kkdttLastEpoch) {
    if (mCivilization != 0) {
      std::vector<int32_t> theIDs;
      CollectTechIDs(theIDs);
      for (auto theIt = theIDs.rbegin(); theIt != theIDs.rend(); ++theIt) {
        const KDTechTreeNode* theNode = GetDatabaseRecord(*theIt);
        // The civilization's own technologies of kind 12 count as met prerequisites throughout the
        // tree before any epoch is opened below.
        if (theNode != nullptr && theNode->GetKind() == 12 && theNode->mData->mCivilization == mCivilization) {
          NotifyPrerequisiteEverywhere(*theIt);
        }
      }
    }
    if (inEpoch == 0) {
      mEpochs[0].MakeAvailable();
      mEpochs[0].ResearchSelf();
    } else {
      // For inEpoch = 3, epochs 0, 1 and 2 are made available and their free technologies
      // researched. In the last round epoch 3 is also made available and researched itself, but
      // its free technologies are not run here.
      for (int32_t i = 1; i <= inEpoch; ++i) {
        mEpochs[static_cast<size_t>(i - 1)].MakeAvailable();
        mEpochs[static_cast<size_t>(i - 1)].ResearchFreeTechnologies(false);
        if (i == inEpoch) {
          mEpochs[static_cast<size_t>(inEpoch)].MakeAvailable();
          mEpochs[static_cast<size_t>(inEpoch)].ResearchSelf();
        }
      }
    }
    // Kind 7 is researched in the target epoch only, not in the epochs passed on the way.
    mEpochs[static_cast<size_t>(inEpoch)].ResearchKind(7);
    if (KDTechIsLocalPlayer(GetPlayer()) && mCurrentEpoch < inEpoch) {
      // For epoch 2 this gives 30145 + 2 = 30147.
      mEpochNameStringID = inEpoch + kEpochNameStringBase;
      if (gTechInterfacePosts != nullptr) {
        gTechInterfacePosts->PostShowCivilizationName();
        gTechInterfacePosts->PostRefreshTechButtons();
      }
    }
  }
  gUnitConversionEventsEnabled = true;
}

void KDTechTree::SetCivilization(int32_t inCivilization, bool inApplyNew, bool inUndoOld) {
  const int32_t theOld = mCivilization;
  mCivilization = inCivilization;
  if (inCivilization == theOld) return;
  // The history records changes made during play, not while loading, and lists each civilization
  // once.
  if (KDTechWorldInGame() && !KDTechWorldIsLoading() &&
      std::find(mCivilizationHistory.begin(), mCivilizationHistory.end(), static_cast<uint32_t>(inCivilization)) ==
          mCivilizationHistory.end()) {
    mCivilizationHistory.push_back(static_cast<uint32_t>(inCivilization));
  }
  const KDCivilizationEntry* theOldEntry = KDGetCivilizationTableEntry(theOld);
  if (inUndoOld && theOldEntry != nullptr) {
    KDTechTreeNode* theTech = GetDatabaseRecord(theOldEntry->mTechnologyID);
    const KDTechTreeNode* theTemplate = gTechTree.GetDatabaseRecord(theOldEntry->mTechnologyID);
    if (ESVerify(theTech != nullptr)) {
      std::vector<int32_t> theIDs;
      CollectTechIDs(theIDs);
      // Every technology drops the old civilization's technology as a prerequisite before that
      // node is reset from the template, so the calls still see it in its old state.
      for (auto theIt = theIDs.rbegin(); theIt != theIDs.rend(); ++theIt) GetDatabaseRecord(*theIt)->UndoPrerequisite(theTech);
      if (theTemplate != nullptr) theTech->CopyFrom(*theTemplate);
    }
  }
  const KDCivilizationEntry* theNewEntry = KDGetCivilizationTableEntry(inCivilization);
  const KDTechTreeNode* theNewTech = theNewEntry != nullptr ? GetDatabaseRecord(theNewEntry->mTechnologyID) : nullptr;
  if (inApplyNew && theNewTech != nullptr) {
    NotifyPrerequisiteEverywhere(theNewTech->GetID());
    if (KDTechTreeEpoch* theEpoch = GetEpoch(mCurrentEpoch)) theEpoch->LinkCivilizationPrerequisites(inCivilization);
    // The range stays the same; the call is made to run ApplyStartEpoch again, which now sees the
    // new mCivilization.
    SetEpochRange(mStartEpoch, mLastEpoch);
  }
}

int32_t KDTechTree::GrantTechnology(int32_t inID) {
  KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID));
  KDTechTreeNode* theNode = theEpoch != nullptr ? theEpoch->FindNode(inID) : nullptr;
  if (theNode == nullptr) return kkdtrRefused;
  if (theNode->IsEpoch()) {
    // An epoch id opens the whole epoch before its research, while an ordinary id opens just its
    // own node.
    theEpoch->MakeAvailable();
    return theEpoch->ResearchByID(inID, nullptr);
  }
  theNode->MakeAvailableNow();
  return theNode->Research(nullptr);
}

int32_t KDTechTree::SatisfyAllPrerequisites(int32_t inID) {
  KDTechTreeNode* theNode = GetDatabaseRecord(inID);
  // An unknown id counts as done here, whereas GrantTechnology refuses it.
  if (theNode == nullptr) return kkdtrDone;
  if (theNode->IsEpoch()) {
    KDTechTreeEpoch* theEpoch = GetEpoch(KDTechEpochOfID(inID));
    // The epoch is told of its own id as the prerequisite, and its availability flag then gives
    // the answer.
    theEpoch->NotifyPrerequisite(inID, inID);
    return theEpoch->mIsAvailable != 0 ? kkdtrDone : kkdtrRefused;
  }
  // Every prerequisite bit and the pyramid links are met; the civilization
  // condition still holds as for any other technology.
  theNode->mCivPrerequisites.clear();
  theNode->mPrerequisiteMask = 30;
  // The node decides its availability in this call, so the mask must be set first. A negative
  // epoch is passed as 0.
  theNode->OnPrerequisiteResearched(theNode->mEpoch >= 0 ? theNode->mEpoch : 0);
  return theNode->mIsAvailable != 0 ? kkdtrDone : kkdtrRefused;
}

// -------------------------------------------------------- notifications
void KDTechTree::NotifyChanged(bool inEpochChanged) {
  KDPlayer* thePlayer = GetPlayer();
  // Interface posts go out only for the local player, and only if this tree carries that player's
  // number.
  if (!KDTechIsLocalPlayer(thePlayer) || static_cast<int32_t>(thePlayer->mNumber) != mOwnerIndex) return;
  if (inEpochChanged) {
    mEpochNameStringID = mCurrentEpoch + kEpochNameStringBase;
    if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostShowCivilizationName();
  }
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshTechButtons();
}

void KDTechTree::NotifyResearched(int32_t inID) {
  if (KDPlayer* thePlayer = GetPlayer()) {
    // The count rises before the player is told, so OnTechnologyResearched already finds the new
    // total.
    thePlayer->mStatistics.AddToStat(kStatisticResearched, 1);
    thePlayer->OnTechnologyResearched(inID);
  }
}

// ------------------------------------------------------ template, copies
ESResult KDTechTree::LoadFromDatabase(FSBasicFile& inFile) {
  // Old nodes are released first, so the tree can be loaded again.
  ReleaseTemplateNodes();
  ESResult theResult = keseOK;
  for (KDTechTreeEpoch& theEpoch : mEpochs) {
    const ESResult theEpochResult = theEpoch.Load(inFile, this);
    // The first failure is kept: a later epoch that reads well does not hide it.
    if (theResult == keseOK) theResult = theEpochResult;
  }
  mStartEpoch = 0;
  mIsRestored = 0;
  mLastEpoch = kkdttLastEpoch;
  for (KDTechTreeEpoch& theEpoch : mEpochs) {
    // Links are made after all epochs have been read. Counting starts at 1 because 0 stands for no
    // civilization, as in ApplyStartEpoch.
    for (int32_t c = 1; c <= kkdttCivilizations; ++c) theEpoch.LinkCivilizationPrerequisites(c);
  }
  return theResult;
}

void KDTechTree::ReleaseTemplateNodes() {
  for (KDTechTreeEpoch& theEpoch : mEpochs) theEpoch.ReleaseNodes();
}

void KDTechTree::CopyFrom(const KDTechTree& inOther) {
  // Copying a tree onto itself would make each epoch the source and the target of its own copy.
  if (&inOther == this) return;
  mCurrentEpoch = inOther.mCurrentEpoch;
  mStartEpoch = inOther.mStartEpoch;
  mLastEpoch = inOther.mLastEpoch;
  mCivilization = inOther.mCivilization;
  mOwnerIndex = inOther.mOwnerIndex;
  mPlayer = inOther.mPlayer;
  for (size_t e = 0; e < mEpochs.size(); ++e) {
    mEpochs[e].mTechTree = this;
    mEpochs[e].CopyFromEpoch(inOther.mEpochs[e]);
    // Set again after the copy, so that the epoch ends up pointing to this tree whatever
    // CopyFromEpoch did with the pointer.
    mEpochs[e].mTechTree = this;
  }
  mIsRestored = 0;
}
