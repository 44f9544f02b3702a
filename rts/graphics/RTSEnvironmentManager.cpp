// The environment cache, the slots and their blend.
#include "rts/graphics/RTSEnvironmentManager.h"

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/sounds/RTSDefinitionResults.h"

// Reads environments by name, keeps them in a cache under a lock and blends the two chosen ones
// into a working one. SetEnvironment fetches through GetEnvironment and gives slot 1 or 2 its own
// reference and loaded resources; Blend then writes slot 0, which is created with the manager and
// never comes from the cache. Cache and slots hold separate references, so emptying one does not
// free what the other still holds.
RTSEnvironmentManager* gEnvironmentManager = nullptr;

RTSEnvironmentManager::RTSEnvironmentManager(FSPath* inDataPath) : mDataPath(inDataPath) {
  if (mDataPath != nullptr) mDataPath->AddReference();
  mSlots[0] = new RTSEnvironment();
}

RTSEnvironmentManager::~RTSEnvironmentManager() {
  for (RTSEnvironment*& theSlot : mSlots) {
    if (theSlot == nullptr) continue;
    theSlot->ReleaseResources();
    theSlot->Dereference();
    theSlot = nullptr;
  }
  ReleaseAll();
  if (mDataPath != nullptr) mDataPath->Dereference();
}

bool RTSEnvironmentManager::IsSafeName(const std::string& inName) {
  // Names come from maps and scenarios: one plain file name, nothing that
  // reaches another folder or volume.
  if (inName.empty() || inName.find_first_of("\\/:") != std::string::npos) return false;
  if (inName.find("..") != std::string::npos) return false;
  for (const char theChar : inName) {
    // The cast matters where char is signed: byte 0xC3 would be -61 there and be refused as a
    // control character.
    if (static_cast<unsigned char>(theChar) < 0x20) return false;
  }
  return true;
}

// The lock is held through the file read, so two threads asking for the same new name load it
// once. A caller that keeps the pointer beyond ReleaseAll needs its own reference.
RTSEnvironment* RTSEnvironmentManager::GetEnvironment(const std::string& inName) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  if (inName.empty()) return nullptr;
  const auto theFound = mEnvironments.find(inName);
  if (theFound != mEnvironments.end()) return theFound->second;
  if (mDataPath == nullptr || !IsSafeName(inName)) return nullptr;
  FSFileSpec* theFile = nullptr;
  if (mDataPath->FindFile("environments\\" + inName + ".env", theFile) != keseOK || theFile == nullptr) {
    delete theFile;
    return nullptr;
  }
  auto* const theEnvironment = new RTSEnvironment();
  const int theResult = theEnvironment->Load(*theFile);
  delete theFile;
  // A failed load is not cached, so the next request for the name tries the file again.
  if (theResult != kRTSResultOK) {
    theEnvironment->Dereference();
    return nullptr;
  }
  mEnvironments.emplace(inName, theEnvironment);
  return theEnvironment;
}

int RTSEnvironmentManager::SetEnvironment(uint32_t inSlot, const std::string& inName, GERasterizer* inRasterizer,
                                          GEModelManager* inModels, GETextureManager* inTextures,
                                          uint32_t inScreen) {
  if (inSlot == 0 || inSlot >= kSlotCount) return kRTSResultNotFound;
  RTSEnvironment* const theNew = GetEnvironment(inName);
  // Choosing the environment already in the slot skips the release and reload.
  if (theNew != mSlots[inSlot]) {
    if (mSlots[inSlot] != nullptr) {
      mSlots[inSlot]->ReleaseResources();
      mSlots[inSlot]->Dereference();
    }
    mSlots[inSlot] = theNew;
    if (theNew != nullptr) {
      theNew->LoadResources(inRasterizer, inModels, inTextures, inScreen);
      theNew->Reference();
    }
  }
  return theNew != nullptr ? kRTSResultOK : kRTSResultNotFound;
}

bool RTSEnvironmentManager::Blend() {
  RTSEnvironment* const theFirst = mSlots[1] != nullptr ? mSlots[1] : mSlots[2];
  RTSEnvironment* const theLast = mSlots[2] != nullptr ? mSlots[2] : mSlots[1];
  // With one slot filled, both ends are that environment; theFirst is null only when both slots
  // are empty, so this test covers theLast too.
  if (theFirst == nullptr) return false;
  return mSlots[0]->Interpolate(*theFirst, *theLast, mBlendFactor);
}

void RTSEnvironmentManager::ReleaseAll() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto& theEntry : mEnvironments) theEntry.second->Dereference();
  mEnvironments.clear();
}

uint32_t RTSEnvironmentManager::GetCachedCount() const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  return static_cast<uint32_t>(mEnvironments.size());
}
