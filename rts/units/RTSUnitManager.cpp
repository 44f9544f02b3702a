// The unit descriptor cache: see RTSUnitManager.h.
#include "rts/units/RTSUnitManager.h"

#include <memory>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "rts/units/RTSUnitDescriptor.h"

RTSUnitManager* gRTSUnitManager = nullptr;
RTSUnitManager* gUnitDescriptorManager = nullptr;

RTSUnitManager::RTSUnitManager(FSPath* inRootPath) : mRootPath(inRootPath) {
  if (mRootPath != nullptr) mRootPath->AddReference();
  gRTSUnitManager = this;
}

RTSUnitManager::~RTSUnitManager() {
  Clear();
  if (mRootPath != nullptr) mRootPath->Dereference();
  if (gRTSUnitManager == this) gRTSUnitManager = nullptr;
}

RTSUnitDescriptor* RTSUnitManager::GetDescriptor(const UWideString& inName, bool inShowBlood, bool inBloodFlag) {
  // The name comes from the data; the file search refuses one that would
  // leave the data folders.
  const std::string thePlain = "units\\" + inName.ToUTF8() + ".udf";
  const std::string theNoBlood = "units\\" + inName.ToUTF8() + "_nb.udf";
  TSCriticalSectionGuard theGuard(mCriticalSection);
  RTSUnitDescriptor* theDescriptor = nullptr;
  if (const auto theFound = mDescriptors.find(inName); theFound != mDescriptors.end()) {
    theDescriptor = theFound->second;
  } else if (mRootPath != nullptr) {
    FSFileSpec* theFile = nullptr;
    if (inShowBlood || mRootPath->FindFile(theNoBlood, theFile) != keseOK) mRootPath->FindFile(thePlain, theFile);
    if (theFile == nullptr) return nullptr;  // nothing stored: the next request searches again
    const std::unique_ptr<FSFileSpec> theOwnedFile(theFile);
    ++mFileLoads;
    theDescriptor = new RTSUnitDescriptor();
    if (theDescriptor->Load(*theFile) != keseOK) {
      theDescriptor->Dereference();
      return nullptr;
    }
    theDescriptor->mBloodFlag = inBloodFlag ? 1 : 0;
    mDescriptors.emplace(inName, theDescriptor);  // the cache's reference
  }
  // The caller's reference, taken before the lock is left so that a
  // concurrent last release cannot free the descriptor in between.
  if (theDescriptor != nullptr) theDescriptor->Reference();
  return theDescriptor;
}

ESResult RTSUnitManager::Remove(RTSUnitDescriptor* inDescriptor) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto theEntry = mDescriptors.begin(); theEntry != mDescriptors.end(); ++theEntry) {
    if (theEntry->second != inDescriptor) continue;
    if (inDescriptor->GetReferenceCount() != 1) return keseFailed;
    mDescriptors.erase(theEntry);
    inDescriptor->Dereference();
    return keseOK;
  }
  return keseNotFound;
}

void RTSUnitManager::Clear() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto& [theName, theDescriptor] : mDescriptors) theDescriptor->Dereference();
  mDescriptors.clear();
}

uint32_t RTSUnitManager::GetDescriptorCount() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  return static_cast<uint32_t>(mDescriptors.size());
}

uint32_t RTSUnitManager::GetFileLoadCount() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  return mFileLoads;
}
