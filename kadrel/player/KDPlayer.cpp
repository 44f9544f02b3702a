// The game player's lifecycle (construction, reset, destruction order), its
// checksum, sync value and out-of-sync dump, and the selection stand-in.
#include "kadrel/player/KDPlayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/es/ESChecksum.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDMedia.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
// Builds a player up to its starting state, takes it down again, and reduces its state to numbers
// and text for comparing machines. Both constructors run Reset, which creates the groups, air
// traffic controls and class records that the other methods then use. The destructor releases
// these in a fixed order, because units, media and class records depend on one another.
// GetSyncValue and DumpOOSInformation walk largely the same state, the first as one wrapping sum
// and the second as readable lines, so a change to one usually needs the other changed too.
constexpr int32_t kStartValueEntry = 48;
constexpr uint32_t kSyncSelection = 0x200;
constexpr uint32_t kSyncAirTraffic = 0x40;
constexpr uint32_t kSyncTechnologies = 0x800;
}  // namespace

// ------------------------------------------------------------- selection
void KDGroupReleaser::operator()(KDSelectedGroup* inGroup) const {
  // The smart pointer holds one counted reference, not the group itself, so it gives that back
  // instead of deleting; another holder may still use the group.
  if (inGroup != nullptr) inGroup->Dereference();
}
void KDGroupReleaser::operator()(KDSavedGroup* inGroup) const {
  if (inGroup != nullptr) inGroup->Dereference();
}

KDSavedGroup* KDPlayer::GetSavedGroup(int32_t inNumber) const {
  return inNumber >= 0 && inNumber < static_cast<int32_t>(mSavedGroups.size()) ? mSavedGroups[static_cast<size_t>(inNumber)].get()
                                                                                : nullptr;
}

// A player compared with itself is true before any stance is read. Otherwise both directions must
// be 0: if A has 0 toward B but B has 1 toward A, the result is false.
bool KDPlayersHaveMutualStanceZero(const KDPlayer* inA, const KDPlayer* inB) {
  if (inA == nullptr || inB == nullptr) return false;
  if (inA == inB) return true;
  return !inA->IsHostileToward(inB->mNumber) && !inB->IsHostileToward(inA->mNumber);
}

// ------------------------------------------------------------- lifecycle
KDPlayer::KDPlayer() : RTSPlayer() { Reset(); }

KDPlayer::KDPlayer(const UWideString& inName, uint32_t inNumber) : RTSPlayer(inName, inNumber) {
  Reset();
  // Must follow Reset, which sets the mask to 0. Player 5 gets 0x20; masking the number with 31
  // keeps the shift within the word's width.
  mPlayerMask |= 1u << (inNumber & 31u);
}

int32_t KDPlayer::GetCivilizationNumber() const { return mTechTree != nullptr ? mTechTree->mCivilization : 0; }

void KDPlayer::Reset() {
  // The player's own copy of the template tree.
  if (mTechTree == nullptr) {
    // Made only when there is none, so a Reset of a player that already has a tree leaves its
    // contents alone.
    mTechTree = std::make_unique<KDTechTree>();
    mTechTree->CopyFrom(gTechTree);
    mTechTree->SetPlayer(this);
  }
  // 1-2: groups made fresh; the tracked unit let go.
  mSelection.reset(new KDSelectedGroup(this));
  mSelectionCopy.reset(new KDSelectedGroup(this));
  for (size_t i = 0; i < mSavedGroups.size(); ++i) mSavedGroups[i].reset(new KDSavedGroup(this, static_cast<int32_t>(i)));
  // False leaves the selection alone; it is the empty group made just above.
  SetTrackedUnit(nullptr, false);
  for (auto& theControl : mAirTrafficControl) theControl = std::make_unique<KDAirTrafficControl>(this);
  // 3: resources and statistics.
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    mResources[theKind] = 0;
    mStartResources[theKind] = 0;
  }
  mStatistics.Reset();
  // Set after the statistics are reset, so that the reset cannot wipe the name.
  mStatistics.mName = mName;
  // 4: hostile toward every other player.
  for (uint32_t i = 0; i < kPlayerSlots; ++i) mStance[i] = i != mNumber ? 1 : 0;
  // 5: one record per existing unit class.
  mOwnedClassUpgrades.clear();
  // Every class id gets a slot, null at first, so an id can index the table directly even where no
  // class exists.
  mUnitClassUpgrades.assign(kkdUnitClassCount, nullptr);
  for (uint32_t theID = 0; theID < kkdUnitClassCount; ++theID) {
    if (gUnitClasses[theID] == nullptr) continue;
    mOwnedClassUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(*gUnitClasses[theID]));
    // The table borrows the record. The owner list stores pointers, so its growth moves only those
    // and the record's address stays valid.
    mUnitClassUpgrades[theID] = mOwnedClassUpgrades.back().get();
  }
  // 8-10: values and flags.
  mCivPowerFactor = 1.0f;
  mClassFactor = 0.0f;
  mTributeFee = 0.4f;
  mHealingCountdown = 0.0f;
  mTechCostFactor = 1.0f;
  mResearchTimeFactor = 1.0f;
  mChatType = 1;
  mSharesAlliedVision = 1;
  mLimitedUnitCap = 1;
  mBuildRoads = 1;
  mDefaultBehavior = 9;
  // 2049 lies just above the highest class id, 2048, so it matches no class.
  mHackUnitClassID = kNoHackClass;
  mAttackGoalCount = mGameOverState = mHealedUnitSet = 0;
  // Clears the player's own bit as well, which is why the numbered constructor sets it only after
  // Reset.
  mPlayerMask = 0;
  mHousingCapacity = 0;
  mRuleStartValue = KDWorldTable::GetIntValue(kStartValueEntry);
  mMaxWorkersPerTarget = 6;
  mCivFlags.fill(0);
  mTally.fill(0);
  mChatRecipients.fill(1);
  for (auto& theRow : mScenarioCounters) theRow.fill(0);
  mScenarioValues.fill(0);
  // 11: notices, grants and escrow.
  mEvents.Clear(this);
  mGrantPool.clear();
  mGrantDeck.clear();
  // Has to be -1 for no grant due; 0 would mean the whole pool at once.
  mNextGrantTime = -1;
  mEscrowResources.fill(0);
}

// Each list took its own reference, so a unit standing in several lists is released once for each.
// The lists are emptied straight after, which makes a second call harmless.
void KDPlayer::ReleaseReferences() {
  for (auto& [theUnit, theTime] : mAbilityUnits) theUnit->Dereference();
  mAbilityUnits.clear();
  for (auto* theList : {&mWallsUnderConstruction, &mGarrisonedUnits}) {
    for (KDComplexUnit* theUnit : *theList) theUnit->Dereference();
    theList->clear();
  }
  for (KDUnit* theUnit : mUniqueUnits) theUnit->Dereference();
  mUniqueUnits.clear();
  SetTrackedUnit(nullptr, false);
  // The displayed tracked unit holds a reference apart from mTrackedUnit's, even when both name
  // the same unit, so it is released separately.
  if (mTrackedUnitSnapshot != nullptr) mTrackedUnitSnapshot->Dereference();
  mTrackedUnitSnapshot = nullptr;
}

KDPlayer::~KDPlayer() {
  // Notices go first (no player: no markers are touched on a dying map),
  // then the groups, then every unit reference the lists hold; the class
  // records go before the unit list of the lower layer is released.
  mEvents.Clear(nullptr);
  DeleteTowns();
  DeleteHerds();
  ReleaseActiveGroups();
  // Resetting the groups by hand fixes their place in the order; the pointers are null afterwards,
  // so the later member destruction does nothing more to them.
  mSelection.reset();
  mSelectionCopy.reset();
  for (KDSavedGroupRef& theGroup : mSavedGroups) theGroup.reset();
  for (auto& theControl : mAirTrafficControl) theControl.reset();
  ReleaseReferences();
  // The batches still waiting give up their media holds while the class
  // records are still there.
  while (!mPreloadQueue.empty()) DropUnitBatch(true);
  // Each entry stands for one hold, so a medium listed twice is released twice.
  for (KDMedia* theMedia : mMedia) theMedia->ReleaseMedia();
  mMedia.clear();
  // The borrowed pointers go before the records they point to, so the table never holds dangling
  // entries.
  mUnitClassUpgrades.clear();
  mOwnedClassUpgrades.clear();
}

// The cast is unchecked: each unit handed in must really be a KDUnit. Null stays null.
KDUnit* KDPlayer::AsGameUnit(RTSUnit* inUnit) { return static_cast<KDUnit*>(inUnit); }

// Flags are packed 32 to a word: bit 46 is bit 14 of word 1. With 60 words the valid range is 0 to
// 1919, and a larger number changes nothing.
void KDPlayer::SetCivFlag(uint32_t inBit, bool inOn) {
  if (!ESVerify(inBit < kCivFlagWords * 32)) return;
  if (inOn) {
    mCivFlags[inBit / 32] |= 1u << (inBit % 32);
  } else {
    mCivFlags[inBit / 32] &= ~(1u << (inBit % 32));
  }
}

bool KDPlayer::IsLocalPlayer() const { return gWorld.GetLocalPlayer() == this; }

// The direction matters: the search is in the other player's list, so true means this player sees
// what inOther sees, not the reverse.
bool KDPlayer::SharesVisionOf(const KDPlayer* inOther) const {
  return inOther != nullptr &&
         std::find(inOther->mVisionSharers.begin(), inOther->mVisionSharers.end(), this) != inOther->mVisionSharers.end();
}

// -------------------------------------------------------- sync and dumps
void KDPlayer::GetChecksum(ESChecksum& ioChecksum) const {
  RTSPlayer::GetChecksum(ioChecksum);
  if (mTechTree != nullptr) mTechTree->AddToChecksum(ioChecksum);
  // Summing in unsigned arithmetic lets a negative amount or an overflow wrap the same way on
  // every machine.
  uint32_t theValue = static_cast<uint32_t>(mPopulation);
  for (int32_t theAmount : mResources) theValue += static_cast<uint32_t>(theAmount);
  ioChecksum.AddChecksum("KDPlayer", theValue);
}

namespace {

/// The tree's technologies in the order the sync value and the dump walk
/// them, each with its node (null when the tree has no record of the id).
std::vector<const KDTechTreeNode*> CollectTechNodes(const KDTechTree* inTree) {
  std::vector<const KDTechTreeNode*> theNodes;
  if (inTree == nullptr) return theNodes;
  std::vector<int32_t> theIDs;
  inTree->CollectTechIDs(theIDs);
  theNodes.reserve(theIDs.size());
  // An id without a record stays in the list as null, so the list's size counts ids, and callers
  // must test each entry.
  for (int32_t theID : theIDs) theNodes.push_back(inTree->GetDatabaseRecord(theID));
  return theNodes;
}

void AppendUnitLines(std::string& ioText, const std::vector<KDComplexUnit*>& inMembers) {
  char theLine[96];
  for (size_t i = 0; i < inMembers.size(); ++i) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Unit #%d has an id of %d(%08x)\n", static_cast<int>(i),
                  static_cast<int>(inMembers[i]->mUnitID), inMembers[i]->mUnitID);
    ioText += theLine;
  }
}

}  // namespace

// Towns, allies, one-time technologies, notices, active groups, the default behavior and waiting
// batches count on every call; technologies, selection and air traffic only when their bit is set
// in inFlags. Machines must therefore pass the same flags for their values to be comparable.
int32_t KDPlayer::GetSyncValue(uint32_t inFlags) const {
  uint32_t theSum = GetTownAndHerdSyncValue();
  // The weight makes the order of the list count: allies 2 and 5 give 2*1 + 5*2 = 12, while 5 and
  // 2 give 5*1 + 2*2 = 9.
  for (size_t i = 0; i < mAllies.size(); ++i) theSum += mAllies[i]->mNumber * static_cast<uint32_t>(i + 1);
  for (const KDPOneTimeUseTech& theTech : mOneTimeTechs) {
    theSum += static_cast<uint32_t>(theTech.mTechnologyID) + static_cast<uint32_t>(theTech.mUses);
  }
  theSum += mEvents.GetChecksum();
  if ((inFlags & kSyncTechnologies) != 0) {
    const std::vector<const KDTechTreeNode*> theNodes = CollectTechNodes(mTechTree.get());
    theSum += static_cast<uint32_t>(theNodes.size());
    for (const KDTechTreeNode* theNode : theNodes) {
      if (theNode == nullptr) continue;
      // A node adds 0 to 3, one for each state that holds.
      theSum += (theNode->mIsResearched == 1 ? 1u : 0u) + (theNode->CanResearch() ? 1u : 0u) +
                (theNode->IsObsolete() ? 1u : 0u);
    }
  }
  if ((inFlags & kSyncSelection) != 0 && mSelection != nullptr) {
    for (const KDComplexUnit* theUnit : mSelection->GetMembers()) theSum += theUnit->mUnitID * mNumber;
    // Reset fills all ten slots, so the groups are used without a null test. The weight is the
    // number plus one, so that group 0 counts too: unit 40 adds 40 in group 0 and 160 in group 3.
    for (const KDSavedGroupRef& theGroup : mSavedGroups) {
      for (const KDComplexUnit* theUnit : theGroup->GetMembers()) theSum += theUnit->mUnitID * static_cast<uint32_t>(theGroup->GetNumber() + 1);
    }
  }
  if ((inFlags & kSyncAirTraffic) != 0) {
    for (const auto& theControl : mAirTrafficControl) {
      if (theControl != nullptr) theSum += static_cast<uint32_t>(theControl->GetChecksum());
    }
  }
  // Groups under orders: their members, order and final-repath state.
  for (size_t i = 0; i < mActiveGroups.size(); ++i) {
    const KDActiveGroup& theGroup = *mActiveGroups[i];
    // Order action 7 in the second group, with its final repath done, adds 7*2 + 1 = 15. The
    // members below are added without a weight, so their order inside the group does not count.
    theSum += static_cast<uint32_t>(theGroup.GetOrderAction()) * static_cast<uint32_t>(i + 1) + (theGroup.IsFinalRepathDone() ? 1u : 0u);
    for (const KDComplexUnit* theUnit : theGroup.GetMembers()) theSum += theUnit->mUnitID;
  }
  theSum += static_cast<uint32_t>(mDefaultBehavior);
  // Granted unit batches waiting to come out: which classes, in which batch.
  for (size_t i = 0; i < mPreloadQueue.size(); ++i) {
    // Classes 12 and 30 in the second batch add (12 + 30) * 2 = 84.
    for (int32_t theClassID : mPreloadQueue[i]) theSum += static_cast<uint32_t>(theClassID) * static_cast<uint32_t>(i + 1);
  }
  // The sum is kept unsigned so that overflow wraps instead of being undefined; only the finished
  // value becomes signed.
  return static_cast<int32_t>(theSum);
}

// The flags argument is ignored: technologies, selection and air traffic are written even when the
// sync value left them out. Text is appended, so whatever ioText already holds stays.
void KDPlayer::DumpOOSInformation(std::string& ioText, uint32_t) const {
  char theLine[160];
  DumpTownsAndHerds(ioText);
  for (size_t i = 0; i < mAllies.size(); ++i) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Allied Player %6d is player number:    %6d\n",
                  static_cast<int>(i), static_cast<int>(mAllies[i]->mNumber));
    ioText += theLine;
  }
  for (const KDPOneTimeUseTech& theTech : mOneTimeTechs) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  One Time Use Tech ID:    %6d\n", theTech.mTechnologyID);
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  One Time Use Count:    %6d\n", theTech.mUses);
    ioText += theLine;
  }
  const std::vector<const KDTechTreeNode*> theNodes = CollectTechNodes(mTechTree.get());
  // This counts ids, including those without a record, which the loop below skips; the number can
  // be larger than the count of nodes listed.
  std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Number of Nodes:    %6d\n", static_cast<int>(theNodes.size()));
  ioText += theLine;
  for (const KDTechTreeNode* theNode : theNodes) {
    if (theNode == nullptr) continue;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Node %d is Researched:    %6d\n", theNode->GetID(),
                  theNode->mIsResearched == 1 ? 1 : 0);
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Node %d is Available:    %6d\n", theNode->GetID(),
                  theNode->CanResearch() ? 1 : 0);
    ioText += theLine;
  }
  mEvents.DumpOOSInformation(ioText);
  if (mSelection != nullptr) {
    const auto& theMembers = mSelection->GetMembers();
    std::snprintf(theLine, sizeof theLine,
                  "\nOUT OF SYNCH DUMP:  **************  Selected Group Count: %d  *************\n",
                  static_cast<int>(theMembers.size()));
    ioText += theLine;
    AppendUnitLines(ioText, theMembers);
  }
  std::snprintf(theLine, sizeof theLine, "\nOUT OF SYNCH DUMP:  **************  Active Group Count: %d  *************\n",
                static_cast<int>(mActiveGroups.size()));
  ioText += theLine;
  for (size_t i = 0; i < mActiveGroups.size(); ++i) {
    const auto& theMembers = mActiveGroups[i]->GetMembers();
    std::snprintf(theLine, sizeof theLine, "\nOUT OF SYNCH DUMP:  Active Group #%d has a unit count of %d\n",
                  static_cast<int>(i), static_cast<int>(theMembers.size()));
    ioText += theLine;
    AppendUnitLines(ioText, theMembers);
  }
  for (const auto& theControl : mAirTrafficControl) {
    if (theControl != nullptr) theControl->DumpOOSInformation(ioText);
  }
  std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Default Behavior:    %6d\n", mDefaultBehavior);
  ioText += theLine;
  for (size_t i = 0; i < mPreloadQueue.size(); ++i) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Unit Batch %d has %d units:", static_cast<int>(i),
                  static_cast<int>(mPreloadQueue[i].size()));
    ioText += theLine;
    // The ids go straight to the string because a batch has no fixed length and could outgrow
    // theLine.
    for (int32_t theClassID : mPreloadQueue[i]) ioText += " " + std::to_string(theClassID);
    ioText += "\n";
  }
}
