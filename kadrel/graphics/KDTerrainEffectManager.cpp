// The world's unit-following terrain effects: their tick, clearing and saved
// list of unit ids.
#include "kadrel/graphics/KDTerrainEffectManager.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

// The cast also gives null when the slot is empty or holds another type, so callers must check.
KDTerrainEffectManager* KDGetWorldTerrainEffectManager() {
  return dynamic_cast<KDTerrainEffectManager*>(gWorld.mPerGameObjects[kkdpgTerrainEffectManager].get());
}

// Written inside the world section, never as a section of its own.
KDTerrainEffectManager::KDTerrainEffectManager() : FSPersistent(kkdcidInvalid) {}

KDTerrainEffectManager::~KDTerrainEffectManager() { Clear(); }

// Gives back the reference each entry took in Track; restored entries have no unit. Leaves the
// effects alone, unlike Clear.
void KDTerrainEffectManager::ReleaseEntries() {
  for (Entry& theEntry : mEntries) {
    if (theEntry.mUnit != nullptr) theEntry.mUnit->Dereference();
  }
  mEntries.clear();
}

// Queues the effects by id first, then lets the units go. With no world effect manager there is
// nothing to queue, but the units are still released.
void KDTerrainEffectManager::Clear() {
  KDEffectManager* const theEffects = KDGetWorldEffectManager();
  for (const Entry& theEntry : mEntries) {
    if (theEffects != nullptr && theEffects->FindEffect(theEntry.mEffectID) != nullptr) {
      theEffects->QueueRemoval(theEntry.mEffectID);
    }
  }
  ReleaseEntries();
}

void KDTerrainEffectManager::Track(KDUnit& inUnit, int32_t inEffectID) {
  // Keeps the unit's memory valid after its death, so Update can still read its hit points.
  inUnit.Reference();
  mEntries.push_back(Entry{&inUnit, inUnit.mUnitID, inEffectID, 0.0f});
}

void KDTerrainEffectManager::Update(KDEffectManager& ioEffects, uint32_t inTickMilliseconds) {
  // A 50 ms tick turns the angle by 0.025 radians.
  const float theTurn = kTurnPerMillisecond * static_cast<float>(inTickMilliseconds);
  std::erase_if(mEntries, [&](Entry& ioEntry) {
    const bool theHasEffect = ioEffects.FindEffect(ioEntry.mEffectID) != nullptr;
    ioEntry.mAngle += theTurn;
    // An entry without a unit, as Restore makes them, counts as dead.
    const bool theDead = ioEntry.mUnit == nullptr || ioEntry.mUnit->mHitPoints <= 0;
    if (theDead && theHasEffect) ioEffects.QueueRemoval(ioEntry.mEffectID);
    if (!theDead && theHasEffect) return false;
    // Balances Track's reference just before the entry is erased.
    if (ioEntry.mUnit != nullptr) ioEntry.mUnit->Dereference();
    return true;
  });
}

// If a read fails partway, the entries read so far stay in the list; they hold no references.
ESResult KDTerrainEffectManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  Clear();
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Each id takes four bytes: a count the block cannot hold is a damaged
  // file, refused before anything is appended.
  if (theCount > kMaxSavedEntries || !inFile.CanHold(theCount, sizeof(uint32_t))) return keseCorruptData;
  for (uint32_t i = 0; i < theCount; ++i) {
    uint32_t theID = 0;
    theResult = inFile.Read(theID);
    if (theResult != keseOK) return theResult;
    mEntries.push_back(Entry{nullptr, theID, 0, 0.0f});
  }
  return keseOK;
}

ESResult KDTerrainEffectManager::RepairPointers(uint32_t, uint32_t) {
  // Clear isn't needed here: restored entries carry effect id 0 and no unit.
  ReleaseEntries();
  return keseOK;
}

// Writes the count first because Restore checks it before reading ids. A live unit's own id is
// preferred to the stored copy.
ESResult KDTerrainEffectManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mEntries.size()));
  for (size_t i = 0; theResult == keseOK && i < mEntries.size(); ++i) {
    theResult = outFile.Write(mEntries[i].mUnit != nullptr ? mEntries[i].mUnit->mUnitID : mEntries[i].mUnitID);
  }
  return theResult;
}
