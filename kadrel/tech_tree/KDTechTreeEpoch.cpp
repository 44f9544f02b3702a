// Epoch nodes: entering an epoch, availability from the previous epoch's
// requirement bits, the start-epoch helpers, obsolescence, copies and the
// epoch's saved mask.
#include "kadrel/tech_tree/KDTechTreeEpoch.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"

// Runs an epoch both as a node that is researched to enter it and as the owner of the technologies
// inside it. Requirement bits gathered in mEpochPrerequisiteMask open the epoch once the mask
// equals 31; ResearchByID then enters it, moves the tree's current epoch and tells the
// technologies. The nodes are owned by mTechnologies, while mCivTechnologies holds bare pointers
// to the same nodes, so the two must be emptied together. Without a tree pointer, research is
// refused and the availability steps that depend on the tree do nothing.
KDTechTreeEpoch::~KDTechTreeEpoch() { ReleaseNodes(); }

// Node data is freed by hand because clones share it and only the node with mOwnsData set may
// delete it. Resetting mData and mOwnsData at the end makes a second call harmless, which matters
// because the destructor calls this again.
void KDTechTreeEpoch::ReleaseNodes() {
  for (auto& [theID, theNode] : mTechnologies) {
    if (theNode->mOwnsData) delete theNode->mData;
  }
  mTechnologies.clear();
  for (auto& theList : mCivTechnologies) theList.clear();
  if (mOwnsData) delete mData;
  mData = nullptr;
  mOwnsData = false;
}

bool KDTechTreeEpoch::CanResearch() const { return mIsAvailable != 0 && mIsObsolete == 0 && mIsResearched == 0; }

// A human player waits the full time. A computer player, or a tree without a player, gets half,
// rounded down: 45 becomes 22.
int32_t KDTechTreeEpoch::GetResearchTime() const {
  const int32_t theTime = mData != nullptr ? mData->mResearchTime : 0;
  const KDPlayer* thePlayer = GetPlayer();
  return thePlayer != nullptr && thePlayer->IsHuman() ? theTime : theTime / 2;
}

int32_t KDTechTreeEpoch::GetCost(int32_t inResource, int32_t inLocation, float inMultiplier) const {
  // The surcharge depends on how far the tree has moved from its start epoch, not on this node's
  // id. With start epoch 3 and current epoch 4, d is 1 and the second-epoch factor applies;
  // without a tree d is 0.
  const int32_t d = mTechTree != nullptr ? mTechTree->mCurrentEpoch - mTechTree->mStartEpoch : 0;
  float theFactor = gTechCostRules.mEpochFactor;
  if (d == 0) theFactor *= gTechCostRules.mFirstEpochFactor;
  if (d == 1) theFactor *= gTechCostRules.mSecondEpochFactor;
  return KDTechTreeNode::GetCost(inResource, inLocation, inMultiplier * theFactor);
}

KDTechTreeNode* KDTechTreeEpoch::FindNode(int32_t inID) {
  if (inID == GetID() && mData != nullptr) return this;
  const auto theFound = mTechnologies.find(inID);
  return theFound != mTechnologies.end() ? theFound->second.get() : nullptr;
}

const KDTechTreeNode* KDTechTreeEpoch::FindNode(int32_t inID) const {
  return const_cast<KDTechTreeEpoch*>(this)->FindNode(inID);
}

void KDTechTreeEpoch::CollectTechIDs(std::vector<int32_t>& outIDs) const {
  for (const auto& [theID, theNode] : mTechnologies) outIDs.push_back(theID);
}

int32_t KDTechTreeEpoch::ResearchByID(int32_t inID, KDUnit* inUnit) {
  if (inID != GetID()) {
    KDTechTreeNode* theNode = FindNode(inID);
    return theNode != nullptr ? theNode->Research(inUnit) : kkdtrRefused;
  }
  // From here on the epoch itself is being entered. Its event list runs while mCurrentEpoch still
  // holds the old epoch, but ApplyObsoleteEpochs must come after the change because it compares
  // against the new value.
  if (mTechTree == nullptr || mData == nullptr) return kkdtrRefused;
  if (mIsResearched != 0) return kkdtrAlready;
  if (mIsAvailable == 0 || inID > mTechTree->mLastEpoch) return kkdtrRefused;
  mIsResearched = 1;
  for (auto& [theID, theNode] : mTechnologies) theNode->OnPrerequisiteResearched(inID);
  KDRunEvent(mData->mResearchEventList, static_cast<uint32_t>(mTechTree->mOwnerIndex), inID, mTechTree->GetPlayer(),
             inUnit);
  mTechTree->mCurrentEpoch = inID;
  mTechTree->ApplyObsoleteEpochs();
  mTechTree->NotifyChanged(true);
  mTechTree->NotifyResearched(inID);
  if (KDPlayer* const thePlayer = mTechTree->GetPlayer(); thePlayer != nullptr) thePlayer->OnEpochReached(inID);
  return kkdtrDone;
}

void KDTechTreeEpoch::MakeAvailable() {
  mEpochPrerequisiteMask = kCompleteMask;
  mIsAvailable = 1;
  mIsObsolete = 0;
  if (mTechTree != nullptr) mTechTree->NotifyChanged(false);
  const bool theIgnore = mTechTree != nullptr && mTechTree->mIgnoreCivilization != 0;
  for (auto& [theID, theNode] : mTechnologies) {
    // MakeAvailableNow clears the obsolete mark, so an obsolete technology has to be passed over
    // or it would come back to life.
    if (theNode->mIsObsolete != 0) continue;
    if (theNode->HasFlag(kkdtfGrantedWithEpoch) &&
        (theNode->mCivilizationMet != 0 || theNode->mData->mCivilizations.test(kkdttEveryCivilizationBit) || theIgnore)) {
      theNode->MakeAvailableNow();
    } else {
      // Being told the epoch's id sets bit 1 of the technology's mask, so it still waits for its
      // other prerequisites and its civilization.
      theNode->OnPrerequisiteResearched(GetID());
    }
  }
}

void KDTechTreeEpoch::ResetForResearch() {
  if (mTechTree == nullptr || GetID() <= mTechTree->mCurrentEpoch || GetID() > mTechTree->mLastEpoch) return;
  mIsResearched = 0;
  mIsObsolete = 0;
  CheckAvailable();
}

void KDTechTreeEpoch::CheckAvailable() {
  // An incomplete mask leaves the epoch as it is. The technologies are told even when the epoch
  // was open already; that is harmless, since the same bit is set again and available nodes return
  // at once.
  if (mTechTree == nullptr || GetID() > mTechTree->mLastEpoch || mEpochPrerequisiteMask != kCompleteMask) return;
  if (mIsAvailable == 0) {
    mIsAvailable = 1;
    mTechTree->NotifyChanged(false);
  }
  for (auto& [theID, theNode] : mTechnologies) theNode->OnPrerequisiteResearched(GetID());
}

void KDTechTreeEpoch::AddPrerequisiteBits(int32_t inBits) {
  // Bits count just for the epoch directly after the current one, so a late research in an older
  // epoch adds nothing. A mask of 15 that receives 16 becomes 31 and opens the epoch; its
  // technologies hear of it when ResearchByID enters it.
  if (mTechTree == nullptr || GetID() != mTechTree->mCurrentEpoch + 1) return;
  mEpochPrerequisiteMask |= inBits;
  if (mEpochPrerequisiteMask == kCompleteMask && mIsAvailable == 0) {
    mIsAvailable = 1;
    mTechTree->NotifyChanged(false);
  }
}

void KDTechTreeEpoch::ResearchSelf() {
  // MakeAvailable forces the mask to 31, so missing requirement bits do not stop this path, but
  // ResearchByID still refuses an epoch beyond the tree's last.
  if (mIsAvailable == 0) MakeAvailable();
  ResearchByID(GetID(), nullptr);
}

void KDTechTreeEpoch::ResearchFreeTechnologies(bool inAll) {
  ResearchSelf();
  const bool theIgnore = mTechTree != nullptr && mTechTree->mIgnoreCivilization != 0;
  for (auto& [theID, theNode] : mTechnologies) {
    if (!inAll && !theNode->HasFlag(kkdtfFreeWithEarlierEpoch)) continue;
    // Research refuses a node that is not available, so a technology of a foreign civilization is
    // left alone here unless something else opened it before or the tree ignores civilizations.
    if (theNode->mCivilizationMet != 0 || theIgnore) theNode->MakeAvailableNow();
    theNode->Research(nullptr);
  }
}

void KDTechTreeEpoch::ResearchKind(int32_t inKind) {
  const int32_t theStart = mTechTree != nullptr ? mTechTree->mStartEpoch : 0;
  for (auto& [theID, theNode] : mTechnologies) {
    if (theNode->GetKind() != inKind) continue;
    if (theNode->HasFlag(kkdtfOnlyFromStartEpoch) && theNode->mEpoch < theStart) continue;
    theNode->Research(nullptr);
  }
}

void KDTechTreeEpoch::MakeObsoleteByID(int32_t inID) {
  if (inID != GetID()) {
    if (KDTechTreeNode* theNode = FindNode(inID)) theNode->SetObsolete(1);
    return;
  }
  // An epoch the tree has already reached cannot become obsolete. The mark is set before the event
  // list runs, so a call that leads back here ends at this test.
  if (mIsObsolete != 0 || mTechTree == nullptr || mTechTree->mCurrentEpoch >= GetID()) return;
  mIsObsolete = 1;
  if (mData != nullptr) {
    KDRunEvent(mData->mObsoleteEventList, static_cast<uint32_t>(mTechTree->mOwnerIndex), inID, mTechTree->GetPlayer(),
               nullptr);
  }
  mTechTree->NotifyChanged(false);
}

void KDTechTreeEpoch::ApplyObsoleteEpoch() {
  if (mTechTree == nullptr) return;
  for (auto& [theID, theNode] : mTechnologies) {
    // The comparison is strict: a technology with obsolete epoch 5 stays usable throughout epoch 5
    // and is marked once the current epoch is 6.
    if (theNode->mIsObsolete == 0 && theNode->mObsoleteEpoch < mTechTree->mCurrentEpoch) theNode->SetObsolete(1);
  }
}

void KDTechTreeEpoch::NotifyPrerequisite(int32_t inID, int32_t inPrerequisiteID) {
  if (inID == GetID()) {
    // An epoch counts a satisfied prerequisite as the epoch-requirement bits
    // that technology gives for the tree's civilization (all five bits for
    // an epoch or a technology that gives none), so the epoch opens as if
    // that technology had been researched.
    int32_t theBits = kCompleteMask;
    const KDTechTreeNode* theNode = mTechTree != nullptr ? mTechTree->GetDatabaseRecord(inPrerequisiteID) : nullptr;
    const int32_t theCiv = mTechTree != nullptr ? mTechTree->mCivilization : 0;
    if (theNode != nullptr && !theNode->IsEpoch() && theCiv >= 1 && theCiv <= kkdttCivilizations &&
        theNode->mData->mCivEpochBits[static_cast<size_t>(theCiv - 1)] != 0) {
      theBits = theNode->mData->mCivEpochBits[static_cast<size_t>(theCiv - 1)];
    }
    const int32_t theOld = mEpochPrerequisiteMask;
    mEpochPrerequisiteMask |= theBits;
    // Comparing with the old mask lets CheckAvailable run just on the step that completes it, not
    // on repeated notices.
    if (mEpochPrerequisiteMask == kCompleteMask && theOld != kCompleteMask) CheckAvailable();
    return;
  }
  if (KDTechTreeNode* theNode = FindNode(inID)) theNode->OnPrerequisiteResearched(inPrerequisiteID);
}

void KDTechTreeEpoch::NotifyPrerequisiteAll(int32_t inID) {
  for (auto& [theID, theNode] : mTechnologies) theNode->OnPrerequisiteResearched(inID);
}

void KDTechTreeEpoch::MakeCivTechnologiesAvailable(uint32_t inList) {
  // List n belongs to civilization n + 1, as AddTechnology files them, so callers pass the
  // civilization number less one.
  if (inList >= kCivLists) return;
  for (KDTechTreeNode* theNode : mCivTechnologies[inList]) {
    if (theNode->mIsObsolete == 0) theNode->MakeAvailableNow();
  }
}

void KDTechTreeEpoch::SetCivTechnologiesOffered(uint32_t inList, int32_t inValue) {
  if (inList >= kCivLists) return;
  for (KDTechTreeNode* theNode : mCivTechnologies[inList]) theNode->SetOffered(inValue);
}

void KDTechTreeEpoch::CopyFromEpoch(const KDTechTreeEpoch& inOther) {
  // Copying onto itself would free the technologies before they could be read.
  if (&inOther == this) return;
  for (auto& [theID, theNode] : mTechnologies) {
    if (theNode->mOwnsData) delete theNode->mData;
  }
  mTechnologies.clear();
  for (auto& theList : mCivTechnologies) theList.clear();
  if (mOwnsData) delete mData;
  // CopyFrom overwrites mData and drops ownership, so owned data has to be deleted first. The
  // other epoch's data must outlive this copy.
  KDTechTreeNode::CopyFrom(inOther);
  mEpochValue1 = inOther.mEpochValue1;
  mEpochValue2 = inOther.mEpochValue2;
  mEpochPrerequisiteMask = inOther.mEpochPrerequisiteMask;
  mIsSettled = 0;
  for (const auto& [theID, theNode] : inOther.mTechnologies) {
    auto theCopy = std::make_unique<KDTechTreeNode>();
    theCopy->CopyFrom(*theNode);
    // CopyFrom does not carry the tree pointer over, so the clone is tied to this epoch's tree
    // before AddTechnology rebuilds the civilization lists with pointers to the clones.
    theCopy->mTechTree = mTechTree;
    AddTechnology(std::move(theCopy));
  }
}

// Reads the mask into the caller's variable and leaves mEpochPrerequisiteMask untouched; applying
// it is up to the caller.
ESResult KDTechTreeEpoch::Restore(FSBasicFile& inFile, int32_t& outMask) { return inFile.Read(outMask); }
ESResult KDTechTreeEpoch::Persist(FSBasicFile& ioFile) const { return ioFile.Write(mEpochPrerequisiteMask); }
