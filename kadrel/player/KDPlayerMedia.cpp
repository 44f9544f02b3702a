// A player's holds on unit-class media, the media sets that keep every unit's
// media loaded through a change, the queue of granted unit batches and the
// grant generator that fills it.
#include <algorithm>
#include <cmath>

#include "engine/um/UMFloatingPoint.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDMedia.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Holds the media of unit classes for a player through counted references and fills the queue of
// granted unit batches. Load and unload requests go to gUnitClassDataRouter when there is one and
// otherwise straight to the KDHandle functions, which call the player's Preload and Release
// methods or the technology node. KDApplyTechGrant draws a batch for a value, posts one load per
// class and queues the batch; dropping, changing or rerolling a batch posts the matching unloads.
// Loads and unloads of a class must balance, or its media stay held too long or go too early.
constexpr uint32_t kLoadEverything = 0x7F;

template <class T>
void AddOnce(std::vector<T>& ioList, const T& inItem) {
  if (std::find(ioList.begin(), ioList.end(), inItem) == ioList.end()) ioList.push_back(inItem);
}

/// Rounds a total up to a whole hundred: ceil(total x 0.01) x 100.
int32_t ToWholeHundred(int32_t inTotal) {
  // A total of 250 becomes 2.5, is rounded up to 3 and gives 300; a total of 0 stays 0.
  return UMTruncateToInt32(std::ceil(static_cast<float>(inTotal) * 0.01f)) * 100;
}
}  // namespace

// ---------------------------------------------------------------- posts
void KDPostLoadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, int32_t inValue) {
  // inValue reaches only the router; the direct path has no use for it.
  if (gUnitClassDataRouter != nullptr) {
    gUnitClassDataRouter->PostLoadUnitClassData(inPlayerNumber, inClassID, inValue);
  } else {
    KDHandleUnitClassData(inPlayerNumber, inClassID, true);
  }
}

void KDPostUnloadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID) {
  if (gUnitClassDataRouter != nullptr) {
    gUnitClassDataRouter->PostUnloadUnitClassData(inPlayerNumber, inClassID);
  } else {
    KDHandleUnitClassData(inPlayerNumber, inClassID, false);
  }
}

// One load takes two separate holds, on the class media and on its technology media, and the
// unload must give back both. A player number without a player is ignored.
void KDHandleUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, bool inLoad) {
  KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayerNumber);
  if (thePlayer == nullptr) return;
  if (inLoad) {
    thePlayer->PreloadUnitClass(inClassID);
    thePlayer->PreloadUnitClassTechMedia(inClassID);
  } else {
    thePlayer->ReleaseUnitClass(inClassID);
    thePlayer->ReleaseUnitClassTechMedia(inClassID);
  }
}

void KDUnitClassDataRouter::PostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) {
  // Acts at once, through the same handler that is used when there is no router.
  KDHandleTechnologyData(inPlayerNumber, inTechnologyID, true);
}

void KDUnitClassDataRouter::PostUnloadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) {
  KDHandleTechnologyData(inPlayerNumber, inTechnologyID, false);
}

void KDPostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) {
  if (gUnitClassDataRouter != nullptr) {
    gUnitClassDataRouter->PostLoadTechnologyData(inPlayerNumber, inTechnologyID);
  } else {
    KDHandleTechnologyData(inPlayerNumber, inTechnologyID, true);
  }
}

void KDPostUnloadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) {
  if (gUnitClassDataRouter != nullptr) {
    gUnitClassDataRouter->PostUnloadTechnologyData(inPlayerNumber, inTechnologyID);
  } else {
    KDHandleTechnologyData(inPlayerNumber, inTechnologyID, false);
  }
}

void KDHandleTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID, bool inLoad) {
  KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayerNumber);
  // A request for a missing player, tech tree or technology is dropped without effect.
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return;
  KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(inTechnologyID);
  if (theNode == nullptr) return;
  if (inLoad) {
    theNode->PreloadMedia(*thePlayer);
  } else {
    theNode->UnloadMedia(*thePlayer);
  }
}

// ------------------------------------------------------ class media holds
void KDPlayer::PreloadUnitClass(int32_t inClassID) {
  KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade == nullptr) return;
  theUpgrade->AddMediaReference(this, kLoadEverything);
  // The class this one upgrades to is held as well, so its media are already referenced when the
  // upgrade comes. An id of 0 means that there is none.
  const int32_t theNext = GetUnitUpgradeClass(&theUpgrade->GetClass());
  if (KDUnitClassUpgrade* theNextUpgrade = theNext != 0 ? GetClassUpgrade(theNext) : nullptr) {
    theNextUpgrade->AddMediaReference(this, kLoadEverything);
  }
}

void KDPlayer::ReleaseUnitClass(int32_t inClassID) {
  KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade == nullptr) return;
  theUpgrade->RemoveMediaReference(this);
  // The next class is looked up afresh, so the holds balance as long as GetUnitUpgradeClass gives
  // the same answer as it did at the preload.
  const int32_t theNext = GetUnitUpgradeClass(&theUpgrade->GetClass());
  if (KDUnitClassUpgrade* theNextUpgrade = theNext != 0 ? GetClassUpgrade(theNext) : nullptr) {
    theNextUpgrade->RemoveMediaReference(this);
  }
}

void KDPlayer::PreloadUnitClassTechMedia(int32_t inClassID) {
  // Technology media have a count of their own and, unlike the class media, are not held for the
  // upgrade class.
  if (KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID)) theUpgrade->AddTechMediaReference(this);
}

void KDPlayer::ReleaseUnitClassTechMedia(int32_t inClassID) {
  if (KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID)) theUpgrade->RemoveTechMediaReference(this);
}

void KDPlayer::AddMediaWarning(const char* inWhat, int32_t inClassID) {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  // The class name comes from the data: it is an argument, never the format.
  const UWideString theText =
      UWideString::Format("The unit %s%s might not have been preloaded for player %d - have a programmer verify this.\n",
                          theClass != nullptr ? theClass->mName.ToUTF8().c_str() : "", inWhat, static_cast<int>(mNumber));
  // The lock is taken only after the text is built, so it covers nothing but the change to the
  // shared list.
  TSCriticalSectionGuard theGuard(mMediaWarningLock);
  mMediaWarnings.push_back(theText);
}

std::vector<UWideString> KDPlayer::GetMediaWarnings() const {
  TSCriticalSectionGuard theGuard(mMediaWarningLock);
  // The return value is copied while the lock is held, so the caller can read it while further
  // warnings come in.
  return mMediaWarnings;
}

KDUnitClassUpgrade* KDPlayer::GetPreloadedUnitClassEntry(int32_t inClassID) {
  KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  // A use count of 0 only records a warning; the entry is returned all the same. An unknown class
  // gives null and no warning.
  if (theUpgrade != nullptr && theUpgrade->GetMediaUseCount() == 0) {
    AddMediaWarning("", inClassID);
  }
  return theUpgrade;
}

KDUnitClassUpgrade* KDPlayer::GetPreloadedUnitClassButtonsEntry(int32_t inClassID) {
  KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade != nullptr && theUpgrade->GetTechMediaUseCount() == 0) {
    AddMediaWarning(" BUTTONS", inClassID);
  }
  return theUpgrade;
}

bool KDPlayer::RemoveMedia(const KDMedia* inMedia) {
  const auto theIt = std::find(mMedia.begin(), mMedia.end(), inMedia);
  if (theIt == mMedia.end()) return false;
  mMedia.erase(theIt);
  return true;
}

// ------------------------------------------------------------ media sets
void KDPlayer::AcquireMediaSet(KDUpgradeMediaSet& ioSet) {
  KDUpgradeMediaSet theFound;
  // theFound gathers across all the units, so units of the same class can bring the same members
  // again; they are sorted out below.
  ForEachOwnUnit([&](KDUnit& ioUnit) {
    KDUnitClassUpgrade* theUpgrade = ioUnit.mUnitClass != nullptr ? GetClassUpgrade(ioUnit.mUnitClass->mClassID) : nullptr;
    if (theUpgrade == nullptr) return;
    theUpgrade->CollectMedia(this, theFound);
    theUpgrade->ApplyToUnit(this, theFound);
  });
  // Each member once, in the order first met.
  for (int32_t theTemplate : theFound.mAreaEffectTemplates) AddOnce(ioSet.mAreaEffectTemplates, theTemplate);
  for (KDGraphicObject* theObject : theFound.mGraphicObjects) AddOnce(ioSet.mGraphicObjects, theObject);
  for (KDButtonObject* theButton : theFound.mButtons) AddOnce(ioSet.mButtons, theButton);
  if (gUpgradeServices != nullptr) {
    // Media are acquired for everything in ioSet, including whatever was in it on entry. The set
    // should therefore come in empty, because ReleaseMediaSet gives each member back just once.
    for (int32_t theTemplate : ioSet.mAreaEffectTemplates) gUpgradeServices->AcquireAreaEffectMedia(theTemplate);
  }
  for (KDGraphicObject* theObject : ioSet.mGraphicObjects) {
    if (theObject != nullptr) theObject->AcquireMedia();
  }
  for (KDButtonObject* theButton : ioSet.mButtons) {
    if (theButton != nullptr) theButton->AcquireTextures();
  }
}

void KDPlayer::ReleaseMediaSet(KDUpgradeMediaSet& ioSet) {
  if (gUpgradeServices != nullptr) {
    for (int32_t theTemplate : ioSet.mAreaEffectTemplates) gUpgradeServices->ReleaseAreaEffectMedia(theTemplate);
  }
  for (KDButtonObject* theButton : ioSet.mButtons) {
    if (theButton != nullptr) theButton->ReleaseTextures();
  }
  for (KDGraphicObject* theObject : ioSet.mGraphicObjects) {
    if (theObject != nullptr) theObject->ReleaseMedia();
  }
  // Emptying the set makes a second release harmless and leaves it ready for the next acquire.
  ioSet = KDUpgradeMediaSet{};
}

// ----------------------------------------------------------- unit batches
bool KDPlayer::GetFirstUnitBatch(std::vector<int32_t>& outBatch) const {
  // An empty queue leaves outBatch untouched. Otherwise the caller gets a copy and the batch stays
  // queued until PopUnitBatch or DropUnitBatch removes it.
  if (mPreloadQueue.empty()) return false;
  outBatch = mPreloadQueue.front();
  return true;
}

// Removes the batch but not its media holds; DropUnitBatch is the one that gives those back too.
void KDPlayer::PopUnitBatch(bool inFromFront) {
  if (mPreloadQueue.empty()) return;
  inFromFront ? mPreloadQueue.pop_front() : mPreloadQueue.pop_back();
}

void KDPlayer::DropUnitBatch(bool inFromFront) {
  if (mPreloadQueue.empty()) return;
  // The batch is copied, so the loop does not depend on the queue while the releases run.
  const std::vector<int32_t> theBatch = inFromFront ? mPreloadQueue.front() : mPreloadQueue.back();
  for (int32_t theClassID : theBatch) {
    // While the world is torn down nothing is posted any more: the holds
    // go at once.
    if (gWorld.mClearing) {
      ReleaseUnitClass(theClassID);
      ReleaseUnitClassTechMedia(theClassID);
    } else {
      KDPostUnloadUnitClassData(mNumber, theClassID);
    }
  }
  PopUnitBatch(inFromFront);
}

void KDPlayer::ReplaceClassInUnitBatches(int32_t inOldClassID, int32_t inNewClassID) {
  if (inOldClassID == inNewClassID) return;
  for (std::vector<int32_t>& theBatch : mPreloadQueue) {
    for (int32_t& theClassID : theBatch) {
      // Each occurrence of a class has its own hold, so each one swaps it: a batch with class 5
      // twice, changed to 7, posts two unloads of 5 and two loads of 7.
      if (theClassID != inOldClassID) continue;
      theClassID = inNewClassID;
      KDPostUnloadUnitClassData(mNumber, inOldClassID);
      KDPostLoadUnitClassData(mNumber, inNewClassID, 0);
    }
  }
}

void KDPlayer::RerollUnitBatches() {
  std::vector<int32_t> theTotals;
  // The queue is emptied completely before anything new is granted, so the batches made below are
  // not rerolled in their turn.
  while (!mPreloadQueue.empty()) {
    const std::vector<int32_t> theBatch = mPreloadQueue.front();
    int32_t theTotal = 0;
    for (int32_t theClassID : theBatch) {
      KDPostUnloadUnitClassData(mNumber, theClassID);
      // The batch is valued at the costs that hold now, not at the value it was first granted for.
      theTotal += KDUnitClassTotalCost(*this, theClassID);
    }
    theTotals.push_back(theTotal);
    mPreloadQueue.pop_front();
  }
  // One grant is made per old batch, in the old order: a batch worth 1210 is drawn again for 1300.
  // A batch worth 0 gets no successor, since KDApplyTechGrant turns down a value of 0.
  for (int32_t theTotal : theTotals) KDApplyTechGrant(*this, ToWholeHundred(theTotal));
}

void KDPlayer::PostUnitBatchLoads() const {
  for (const std::vector<int32_t>& theBatch : mPreloadQueue) {
    // Adds one hold per queued class without asking whether one exists, so it is meant for batches
    // whose loads have not been posted yet.
    for (int32_t theClassID : theBatch) KDPostLoadUnitClassData(mNumber, theClassID, 0);
  }
}

// ------------------------------------------------------- grant generator
int32_t KDUnitClassTotalCost(const KDPlayer& inPlayer, int32_t inClassID) {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  // Missing data gives a cost of 0, which keeps the class out of the candidates in
  // KDApplyTechGrant.
  if (theClass == nullptr || inPlayer.mTechTree == nullptr) return 0;
  const KDTechTreeNode* theNode = inPlayer.mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
  if (theNode == nullptr || theNode->mData == nullptr) return 0;
  const int32_t theKey = theNode->mData->GetListValue(0);
  int32_t theTotal = 0;
  // Adds up the amounts of all resources as equals: 200 of one and 50 of another make 250.
  for (int32_t theResource = KDPlayer::kFirstResource; theResource <= KDPlayer::kLastResource; ++theResource) {
    theTotal += theNode->GetCost(theResource, theKey, 1.0f);
  }
  return theTotal;
}

void KDApplyTechGrant(KDPlayer& ioPlayer, int32_t inValue) {
  if (ioPlayer.mTechTree == nullptr || inValue <= 0) return;
  // The candidates: unit technologies the player can research now, in
  // technology-id order, each with its class's cost.
  std::vector<int32_t> theIDs;
  ioPlayer.mTechTree->CollectTechIDs(theIDs);
  // The sort gives the candidates a fixed order, so the same synchronized index means the same
  // class wherever the draw is repeated.
  std::sort(theIDs.begin(), theIDs.end());
  std::vector<std::pair<int32_t, int32_t>> theCandidates;  // (class id, cost)
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = ioPlayer.mTechTree->GetDatabaseRecord(theID);
    if (theNode == nullptr || theNode->mData == nullptr || !theNode->HasFlag(kkdtfUnitTechnology)) continue;
    if (!theNode->CanResearch() || ioPlayer.GetClassUpgrade(theNode->mData->mUnitClass) == nullptr) continue;
    const int32_t theCost = KDUnitClassTotalCost(ioPlayer, theNode->mData->mUnitClass);
    // A class that costs nothing would fit for ever, and the drawing loop below would not end.
    if (theCost > 0) theCandidates.emplace_back(theNode->mData->mUnitClass, theCost);
  }
  std::vector<int32_t> theBatch;
  int32_t theLeft = inValue;
  // Each pass draws among the classes the rest can still pay for, and a class may be drawn again.
  // With 300 to spend and costs of 100 and 250, drawing the 250 first leaves 50 and ends the
  // batch; drawing 100 first leaves 200, which allows two more of the 100.
  while (true) {
    std::vector<std::pair<int32_t, int32_t>> theFitting;
    for (const auto& theCandidate : theCandidates) {
      if (theCandidate.second <= theLeft) theFitting.push_back(theCandidate);
    }
    if (theFitting.empty()) break;
    // The draw takes the highest index, not the count; the break above makes sure that the list
    // has at least one entry.
    const auto& thePick = theFitting[KDPlayer::DrawSynchronizedIndex(theFitting.size() - 1)];
    theBatch.push_back(thePick.first);
    theLeft -= thePick.second;
  }
  if (theBatch.empty()) return;
  // One load is posted for each entry, repeated classes included, to match the one unload per
  // entry when the batch is dropped or rerolled.
  for (int32_t theClassID : theBatch) KDPostLoadUnitClassData(ioPlayer.mNumber, theClassID, 0);
  ioPlayer.QueueUnitBatch(theBatch);
}
