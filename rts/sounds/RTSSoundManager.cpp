// The sound-definition cache.
#include "rts/sounds/RTSSoundManager.h"

#include <cstdio>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "rts/sounds/RTSSound.h"

// Maps names to definitions, holding one reference on each, and reads a definition's file when its
// name is first asked for. GetSound adds no reference for the caller, so a user must add its own;
// RTSSound::Release later relies on that count to tell when only the cache is left and calls
// Remove.
RTSSoundManager* gSoundDefinitionManager = nullptr;
RTSSoundManager* RTSSoundManager::sInstance = nullptr;

RTSSoundManager::RTSSoundManager(FSPath* inDataPath) : mDataPath(inDataPath) {
  if (mDataPath != nullptr) mDataPath->AddReference();
  sInstance = this;
}

// The instance pointer is cleared only if it is still this manager, since a newer one may have
// taken its place.
RTSSoundManager::~RTSSoundManager() {
  ClearAll();
  if (sInstance == this) sInstance = nullptr;
  if (mDataPath != nullptr) mDataPath->Dereference();
}

// The lock is held while the file is read, so two threads asking for the same name can't both
// create it. Failures are not cached, so the next request tries the file again.
RTSSound* RTSSoundManager::GetSound(const UWideString& inName) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  const auto theFound = mSounds.find(inName);
  if (theFound != mSounds.end()) return theFound->second;
  if (mDataPath == nullptr) return nullptr;
  FSFileSpec* theFile = nullptr;
  if (mDataPath->FindFile("sounds\\" + inName.ToUTF8() + ".sdf", theFile) != keseOK || theFile == nullptr) {
    delete theFile;
    return nullptr;
  }
  auto* theSound = new RTSSound();
  const int theResult = theSound->ReadFile(*theFile);
  delete theFile;
  if (theResult != kRTSResultOK) {
    theSound->Dereference();
    return nullptr;
  }
  // The reference the definition was created with becomes the cache's.
  mSounds.emplace(inName, theSound);
  return theSound;
}

bool RTSSoundManager::FindName(const RTSSound* inSound, UWideString& outName) const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (const auto& [theName, theSound] : mSounds) {
    if (theSound == inSound) {
      outName = theName;
      return true;
    }
  }
  return false;
}

// Searches by address and reads inSound only after a match, so a pointer that is not cached is
// never followed.
int RTSSoundManager::Remove(RTSSound* inSound) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto theEntry = mSounds.begin(); theEntry != mSounds.end(); ++theEntry) {
    if (theEntry->second != inSound) continue;
    if (inSound->GetReferenceCount() != 1) return kRTSResultInUse;
    mSounds.erase(theEntry);
    inSound->Dereference();
    return kRTSResultOK;
  }
  return kRTSResultNotFound;
}

void RTSSoundManager::ClearAll() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto& theEntry : mSounds) theEntry.second->Dereference();
  mSounds.clear();
}

uint32_t RTSSoundManager::GetCachedCount() const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  return static_cast<uint32_t>(mSounds.size());
}

std::string RTSSoundManager::DumpUsed() const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  std::string theReport;
  for (const auto& [theName, theSound] : mSounds) {
    // Leaves out the cache's own reference. The next line takes the users' lock inside the map's
    // lock, so code holding the users' lock must not call into this manager.
    const int32_t theUsers = theSound->GetReferenceCount() - 1;
    const int32_t theSampleUsers = theSound->GetUserCount();
    if (theUsers <= 0 && theSampleUsers == 0) continue;
    char theLine[256];
    std::snprintf(theLine, sizeof theLine, "sound \"%s\": users %d, sample uses %d\n", theName.ToUTF8().c_str(),
                  static_cast<int>(theUsers), static_cast<int>(theSampleUsers));
    theReport += theLine;
  }
  return theReport;
}
