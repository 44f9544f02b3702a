// The game effect container: its tick, removals, repair and saved form.
#include "kadrel/graphics/KDEffectManager.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/world/KDWorld.h"

// Keeps the running game effects in two structures at once: mEffects finds them by id, and the
// list from mFirstEffect gives the order in which they are walked. Each holds its own reference;
// AddEffect takes both and Erase gives both back. Effects with a duration also have their id in
// mExpiryQueues. Expired ids and those passed to QueueRemoval gather in mRemovalQueue, which
// Update drains before it updates the remaining effects.
uint32_t gNextGameEffectId = 0;

KDEffectManager* KDGetWorldEffectManager() {
  // Null when the slot is empty or holds another type, so callers must test it.
  return dynamic_cast<KDEffectManager*>(gWorld.mPerGameObjects[kkdpgEffectManager].get());
}

KDEffectManager::KDEffectManager() : FSPersistent(kkdcidEffects) {}

KDEffectManager::~KDEffectManager() { RemoveAllEffects(); }

// Id 0 stands for no effect. No reference is taken for the caller.
KDGameEffect* KDEffectManager::FindEffect(int32_t inID) const {
  if (inID == 0) return nullptr;
  const auto theFound = mEffects.find(inID);
  return theFound != mEffects.end() ? theFound->second : nullptr;
}

// Removal waits for the next drain in Update, which makes this the way to remove an effect while
// the list is being walked.
int KDEffectManager::QueueRemoval(int32_t inID) {
  mRemovalQueue.push_back(inID);
  return 0;
}

// A null effect or an id already present is ignored. New effects go to the front, so one added
// during Update's walk is first updated on the next tick. A duration of 0 means no expiry.
void KDEffectManager::AddEffect(KDGameEffect* inEffect, uint32_t inDuration) {
  if (inEffect == nullptr || mEffects.count(inEffect->mID) != 0) return;
  inEffect->Reference();
  mEffects[inEffect->mID] = inEffect;
  inEffect->Reference();
  inEffect->mNext = mFirstEffect;
  if (mFirstEffect != nullptr) {
    mFirstEffect->mPrevious = inEffect;
    mFirstEffect->mHead = false;
  }
  mFirstEffect = inEffect;
  inEffect->mHead = true;
  if (inDuration > 0) mExpiryQueues[inDuration].push_back(inEffect->mID);
}

void KDEffectManager::Unlink(KDGameEffect* inEffect) {
  if (!inEffect->IsLinked()) return;
  if (inEffect->mPrevious != nullptr) inEffect->mPrevious->mNext = inEffect->mNext;
  if (inEffect->mNext != nullptr) inEffect->mNext->mPrevious = inEffect->mPrevious;
  if (mFirstEffect == inEffect) {
    mFirstEffect = inEffect->mNext;
    if (mFirstEffect != nullptr) mFirstEffect->mHead = true;
  }
  inEffect->mNext = inEffect->mPrevious = nullptr;
  inEffect->mHead = false;
  // Comes last, as giving up the list's reference may free the effect if no other is held.
  inEffect->Dereference();
}

void KDEffectManager::Erase(int32_t inID) {
  const auto theFound = mEffects.find(inID);
  if (theFound == mEffects.end()) return;
  KDGameEffect* const theEffect = theFound->second;
  // The map's reference is still owed after this and keeps the effect alive through Unlink.
  mEffects.erase(theFound);
  Unlink(theEffect);
  theEffect->Dereference();
}

void KDEffectManager::RemoveAllEffects() {
  while (!mEffects.empty()) Erase(mEffects.begin()->first);
}

void KDEffectManager::Update(uint32_t inNow, uint32_t inTickMilliseconds) {
  mGoalMarkers.Update(inTickMilliseconds);
  if (KDTerrainEffectManager* const theTerrain = KDGetWorldTerrainEffectManager()) {
    theTerrain->Update(*this, inTickMilliseconds);
  }
  for (auto theQueue = mExpiryQueues.begin(); theQueue != mExpiryQueues.end();) {
    std::deque<int32_t>& theIDs = theQueue->second;
    size_t theRead = 0;
    for (; theRead < theIDs.size(); ++theRead) {
      const KDGameEffect* const theEffect = FindEffect(theIDs[theRead]);
      // Each queue holds ids of one duration in the order added, so the first unexpired one ends
      // the scan. With a duration of 500 and a start at 1000, the effect stays at 1499 and is
      // queued at 1500.
      if (theEffect != nullptr && inNow - theEffect->mStartTime < theQueue->first) break;
      QueueRemoval(theIDs[theRead]);
    }
    theIDs.erase(theIDs.begin(), theIDs.begin() + static_cast<std::ptrdiff_t>(theRead));
    theQueue = theIDs.empty() ? mExpiryQueues.erase(theQueue) : std::next(theQueue);
  }
  // An id without an effect stays queued. Nothing that Erase sets off may call QueueRemoval, since
  // that would change the container while it is being filtered.
  std::erase_if(mRemovalQueue, [this](int32_t inID) {
    if (inID == 0 || mEffects.count(inID) == 0) return false;
    Erase(inID);
    return true;
  });
  for (KDGameEffect* theEffect = mFirstEffect; theEffect != nullptr;) {
    // Read beforehand because Erase may free the effect.
    KDGameEffect* const theNext = theEffect->mNext;
    if (theEffect->Update() == KDGameEffect::kEnded) Erase(theEffect->mID);
    theEffect = theNext;
  }
}

void KDEffectManager::ReplaceUnit(KDUnit* inOld, KDUnit* inNew) {
  for (KDGameEffect* theEffect = mFirstEffect; theEffect != nullptr; theEffect = theEffect->mNext) {
    theEffect->ReplaceUnit(inOld, inNew);
  }
}

ESResult KDEffectManager::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  // The ids are copied because Erase changes mEffects during the loop.
  std::vector<int32_t> theIDs;
  for (const auto& [theID, theEffect] : mEffects) theIDs.push_back(theID);
  for (int32_t theID : theIDs) {
    const int theResult = mEffects.at(theID)->RepairPointers(inMajor, inMinor);
    // An effect that reports its end is dropped without failing the load; any other non-zero
    // result stops the repair and is returned.
    if (theResult == KDGameEffect::kEnded) {
      Erase(theID);
    } else if (theResult != 0) {
      return static_cast<ESResult>(theResult);
    }
  }
  return keseOK;
}

// Writes the next id and two counts of zero, the empty form of the lists that Restore reads.
ESResult KDEffectManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(gNextGameEffectId);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(0));
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(0));
  return theResult;
}

ESResult KDEffectManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theNext = 0, theValues = 0, theIDs = 0;
  ESResult theResult = inFile.Read(theNext);
  // These values are read and thrown away, only to reach the id list behind them. With 10 bytes
  // left, at most 10 / 4 = 2 entries are accepted.
  if (theResult == keseOK) theResult = inFile.Read(theValues);
  // Every count is bounded by what the section can still hold.
  if (theResult == keseOK && theValues > inFile.GetRemaining() / 4) theResult = keseCorruptData;
  for (uint32_t i = 0; theResult == keseOK && i < theValues; ++i) {
    uint32_t theSkipped = 0;
    theResult = inFile.Read(theSkipped);
  }
  if (theResult == keseOK) theResult = inFile.Read(theIDs);
  if (theResult == keseOK && theIDs > inFile.GetRemaining() / 4) theResult = keseCorruptData;
  std::vector<int32_t> theQueued;
  for (uint32_t i = 0; theResult == keseOK && i < theIDs; ++i) {
    int32_t theID = 0;
    theResult = inFile.Read(theID);
    if (theResult == keseOK && theID != 0) theQueued.push_back(theID);
  }
  // Nothing has been changed up to here, so a failed read leaves the manager and the id counter as
  // they were.
  if (theResult != keseOK) return theResult;
  gNextGameEffectId = theNext;
  mRemovalQueue.insert(mRemovalQueue.end(), theQueued.begin(), theQueued.end());
  return keseOK;
}
