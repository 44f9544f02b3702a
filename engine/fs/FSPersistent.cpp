// Default persistent operations and the prototype registry.
#include "engine/fs/FSPersistent.h"

#include "engine/es/ESVerify.h"
#include "engine/fs/FSRestorable.h"

// Supplies the do-nothing defaults of both restorable interfaces and a locked, process-wide map
// from tag to prototype. RegisterPersistent fills the map, CreateInstance asks the prototype found
// for a new object, and Shutdown empties it.
void FSRestorable::GetChecksum(ESChecksum&) {}
ESResult FSRestorable::RepairPointers(uint32_t, uint32_t) { return keseOK; }

void FSPersistent::GetChecksum(ESChecksum&) {}
ESResult FSPersistent::RepairPointers(uint32_t, uint32_t) { return keseOK; }

FSPersistentList& FSPersistentList::Instance() {
  static FSPersistentList sInstance;
  return sInstance;
}

void FSPersistentList::Shutdown(bool) {
  FSPersistentList& theList = Instance();
  std::map<uint32_t, std::unique_ptr<FSPersistent>> thePrototypes;
  {
    std::lock_guard<std::mutex> theGuard(theList.mLock);
    // Leaves the list empty but usable, so prototypes may be registered again afterwards.
    thePrototypes.swap(theList.mPrototypes);
  }
  // Destroyed outside the lock: a prototype's destructor may use the list.
}

ESResult FSPersistentList::RegisterPersistent(FSPersistent* inPrototype) {
  // Takes ownership before any check, so each early return deletes the prototype.
  std::unique_ptr<FSPersistent> thePrototype(inPrototype);
  if (!ESVerify(thePrototype != nullptr)) return keseFailed;
  // The key is what the virtual GetTagID returns, which an override may make differ from mTagID.
  const uint32_t theTag = thePrototype->GetTagID();
  std::lock_guard<std::mutex> theGuard(mLock);
  if (!mPrototypes.emplace(theTag, std::move(thePrototype)).second) return keseAlreadyExists;
  return keseOK;
}

ESResult FSPersistentList::CreateInstance(uint32_t inTagID, FSPersistent*& outObject) const {
  outObject = nullptr;
  std::lock_guard<std::mutex> theGuard(mLock);
  const auto theFound = mPrototypes.find(inTagID);
  if (theFound == mPrototypes.end()) return keseNotFound;
  // Runs with the lock held, so a prototype's CreateInstance must not call back into the list.
  outObject = theFound->second->CreateInstance();
  return outObject != nullptr ? keseOK : keseOutOfMemory;
}

bool FSPersistentList::GetIsRegistered(uint32_t inTagID) const {
  std::lock_guard<std::mutex> theGuard(mLock);
  return mPrototypes.count(inTagID) != 0;
}

uint32_t FSPersistentList::GetCount() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  return static_cast<uint32_t>(mPrototypes.size());
}
