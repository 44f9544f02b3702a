// Sound definitions: the ".sdf" file and the use-counted sample.
#include "rts/sounds/RTSSound.h"


#include "engine/fs/FSFile.h"
#include "engine/se/SESoundManager.h"
#include "engine/ts/TSCriticalSection.h"
#include "rts/sounds/RTSLoadingWait.h"
#include "rts/sounds/RTSSoundManager.h"

// Reads and writes the file form of a sound definition and shares one loaded sample among its
// users. Two counts run side by side: the reference count keeps the definition alive, while the
// user count keeps the sample loaded. This lock is shared by all definitions, so the media load
// runs outside it, with mLoading telling later users to wait.
TSCriticalSection RTSSound::sUsersLock;

// Also clears the user count and sample ID without unloading anything, so it may only run while
// nobody uses the sample.
void RTSSound::SetDefaults() {
  mSampleName = UWideString();
  mVolume = 1.0f;
  mSampleID = -1;
  mLoadCount = 1;
  mCategory = 0;
  mReserved = 0;
  mUserCount = 0;
  mLooping = 0;
  mSecondFlag = 0;
  mLoading = 0;
}

// The first failing read stops the chain and its result is returned, with the fields read so far
// kept. Version 0 ends before mSecondFlag, which then keeps its default of 0.
int RTSSound::ReadFile(FSBasicFile& inFile) {
  SetDefaults();
  uint32_t theMagic = 0, theVersion = 0;
  if (inFile.Read(theMagic) != keseOK || theMagic != kRTSSoundMagic) return kRTSResultMalformed;
  if (inFile.Read(theVersion) != keseOK || theVersion > kRTSSoundLastVersion) return kRTSResultMalformed;
  ESResult theResult = mSampleName.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mVolume);
  if (theResult == keseOK) theResult = inFile.Read(mLoadCount);
  if (theResult == keseOK) theResult = inFile.Read(mCategory);
  if (theResult == keseOK) theResult = inFile.Read(mReserved);
  if (theResult == keseOK) theResult = inFile.Read(mLooping);
  if (theResult == keseOK && theVersion >= 1) theResult = inFile.Read(mSecondFlag);
  return static_cast<int>(theResult);
}

// A file the caller had open stays open; only one opened here is closed. A close error is reported
// only if the read itself succeeded.
int RTSSound::ReadFile(FSFile& inFile) {
  bool theOpened = false;
  if (inFile.GetIsOpen()) {
    if (inFile.GetOpenMode() != kfsOpenRead) {
      SetDefaults();
      return kRTSResultMalformed;
    }
  } else {
    const ESResult theOpen = inFile.Open(kfsOpenRead);
    if (theOpen != keseOK) {
      SetDefaults();
      return static_cast<int>(theOpen);
    }
    theOpened = true;
  }
  // The cast selects the stream overload; without it this function would call itself.
  int theResult = ReadFile(static_cast<FSBasicFile&>(inFile));
  if (theOpened) {
    const ESResult theClose = inFile.Close();
    if (theResult == kRTSResultOK) theResult = static_cast<int>(theClose);
  }
  return theResult;
}

// The version is checked before anything is written. The field order must match ReadFile.
ESResult RTSSound::WriteFile(FSBasicFile& outFile, uint32_t inVersion) const {
  if (inVersion > kRTSSoundLastVersion) return keseUnsupported;
  ESResult theResult = outFile.Write(kRTSSoundMagic);
  if (theResult == keseOK) theResult = outFile.Write(inVersion);
  if (theResult == keseOK) theResult = mSampleName.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mVolume);
  if (theResult == keseOK) theResult = outFile.Write(mLoadCount);
  if (theResult == keseOK) theResult = outFile.Write(mCategory);
  if (theResult == keseOK) theResult = outFile.Write(mReserved);
  if (theResult == keseOK) theResult = outFile.Write(mLooping);
  if (theResult == keseOK && inVersion >= 1) theResult = outFile.Write(mSecondFlag);
  return theResult;
}


int32_t RTSSound::GetUserCount() const {
  TSCriticalSectionGuard theGuard(sUsersLock);
  return mUserCount;
}

int RTSSound::AcquireSample(SESoundManager* inSoundManager) {
  sUsersLock.Enter();
  if (mUserCount > 0) {
    // Counted before the wait, so that a release by the first user cannot unload the sample
    // meanwhile.
    ++mUserCount;
    sUsersLock.Leave();
    RTSWaitWhileLoading(sUsersLock, mLoading);
    // The first user's load may have failed: say so, rather than answer
    // success for a sample that is not there.
    TSCriticalSectionGuard theGuard(sUsersLock);
    return mSampleID == -1 ? kRTSResultNotFound : kRTSResultOK;
  }
  // Count and flag change under one hold of the lock, so a second user can't see the count without
  // the load in progress. After a failed load, later users get the failure without a new attempt
  // until the count is back at 0.
  mUserCount = 1;
  mLoading = 1;
  sUsersLock.Leave();
  int32_t theID = -1;
  if (inSoundManager != nullptr &&
      inSoundManager->Load(mSampleName.ToUTF8(), mCategory, mLoadCount, theID) != keseOK)
    theID = -1;
  TSCriticalSectionGuard theGuard(sUsersLock);
  mSampleID = theID;
  mLoading = 0;
  return theID == -1 ? kRTSResultNotFound : kRTSResultOK;
}

int RTSSound::ReleaseSample(SESoundManager* inSoundManager) {
  // Waits so that mSampleID is final before it is unloaded. A call with no users left changes
  // nothing.
  RTSWaitWhileLoading(sUsersLock, mLoading);
  TSCriticalSectionGuard theGuard(sUsersLock);
  if (mUserCount == 1) {
    mUserCount = 0;
    if (mSampleID != -1 && inSoundManager != nullptr) inSoundManager->Unload(mSampleID);
    mSampleID = -1;
  } else if (mUserCount > 1) {
    --mUserCount;
  }
  return kRTSResultOK;
}

int RTSSound::Release() {
  const int32_t theCount = GetReferenceCount();
  if (theCount > 2) {
    Dereference();
    return kRTSResultOK;
  }
  // Two references mean the caller's and the cache's. The caller's goes first because Remove
  // accepts only a count of 1, and no member is touched after Remove, which may have given up the
  // last reference.
  if (theCount == 2) {
    Dereference();
    if (RTSSoundManager* theManager = RTSSoundManager::GetInstance()) theManager->Remove(this);
    return kRTSResultOK;
  }
  return theCount;
}
