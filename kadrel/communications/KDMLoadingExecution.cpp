// What the loading and saving messages do when they run: the three loading
// steps, load progress and the saves and loads every machine takes together.
#include "kadrel/communications/KDMLoadingMessages.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"

namespace {
KDServer* Host() { return dynamic_cast<KDServer*>(gCommunications); }
/// Whether a loading answer may name inResponder: its own sender, or the
/// host standing in for a machine that left.
bool MayAnswerFor(const KDServer& inHost, uint8_t inSource, uint8_t inResponder) {
  return inResponder == inSource || (inSource == kNEAddressServer && inHost.IsStoodIn(inResponder));
}
UWideString LastSaveLoadError() {
  return gKDGameServices.mLastSaveLoadError != nullptr ? gKDGameServices.mLastSaveLoadError() : UWideString();
}
}  // namespace

void KDMStartLoading::Execute() {
  if (!KDIsFromHost(*this) || gCommunications == nullptr) return;
  // The synchronized generator never runs from 0.
  gCommunications->mSeed = mSeed == 0 ? 1 : mSeed;
  ESDebugOut("KDMStartLoading: loading for %u players, seed %u\n", unsigned{mPlayerCount}, gCommunications->mSeed);
  if (gPhysicsThread != nullptr) gPhysicsThread->SeedRandom(gCommunications->mSeed);
  gCommunications->mPlayerCount = mPlayerCount;
  gCommunications->mGameRunning = mPlayerCount > 1;
  gWorld.mMultiplayerSession = gCommunications->mGameRunning;
  if (KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSWriteLockGuard theGuard(*theOptions->GetLock());
    theOptions->mLockSpeed = mPlayerCount > 1 ? 1 : 0;
  }
  bool theRecords = false;
  if (const KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSReadLockGuard theGuard(*theOptions->GetLock());
    // A saved game goes on in no recording, and a playback is no new one.
    theRecords = theOptions->mRecordGame != 0 && theOptions->mGameKind != 2 && theOptions->mGameKind != kkdgoRecordedGame;
  }
  if (theRecords) {
    const std::time_t theNow = std::time(nullptr);
    std::tm theLocal{};
    localtime_r(&theNow, &theLocal);
    // The language's words begin the name; being joined to the folder, they
    // may name no folder of their own.
    std::string theWords =
        gKDGameServices.mRecordingNameText != nullptr ? gKDGameServices.mRecordingNameText().ToUTF8() : std::string();
    theWords = KDPhysics::MakeBareName(theWords);
    if (theWords.empty()) theWords = "Recorded Game";
    char theName[160];
    std::snprintf(theName, sizeof theName, "%.100s %4d.%02d.%02d - %02dh.%02dm.%02ds%s", theWords.c_str(),
                  theLocal.tm_year + 1900, theLocal.tm_mon + 1, theLocal.tm_mday, theLocal.tm_hour, theLocal.tm_min,
                  theLocal.tm_sec, ".kdr");
    const std::filesystem::path theFolder = std::filesystem::path(gCommunications->mStartupDirectory) / "data" / "Saved Games";
    std::error_code theError;
    std::filesystem::create_directories(theFolder, theError);
    std::vector<uint8_t> theSetUp;
    if (gKDGameServices.mMakeRecordingSetUp != nullptr &&
        !gKDGameServices.mMakeRecordingSetUp(gCommunications->mSeed, theSetUp)) {
      theSetUp.clear();
    }
    if (gCommunications->PrepareRecordFile((theFolder / theName).string(), theSetUp)) {
      ESDebugOut("KDMStartLoading: the game is recorded as \"%s\"\n", theName);
    }
  }
  KDPostToInterface({kkdipLoad, mPlayerCount, static_cast<int32_t>(gCommunications->mSeed)});
}

void KDMStartLoadingResponse::Execute() {
  KDServer* const theHost = Host();
  if (theHost == nullptr || !MayAnswerFor(*theHost, mSource, mResponderID)) return;
  theHost->HandleStartLoadingResponse(mResponderID, mPlayerNumber, mSlotIndex);
}

void KDMLoadPercent::Execute() { KDPostToInterface({kkdipLoadPercent, mPlayer, mPercent > 100 ? 100 : (mPercent < 0 ? 0 : mPercent)}); }

void KDMLoadMainScreen::Execute() {
  if (!KDIsFromHost(*this)) return;
  // A scenario, or a campaign's scenario (its set-up names the campaign),
  // may show its briefing and wait for a key before the game screen.
  bool theBriefed = false;
  if (const KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSReadLockGuard theGuard(*theOptions->GetLock());
    theBriefed = theOptions->mGameKind == 1 || (!theOptions->mText1.IsEmpty() && theOptions->mText1Valid != 0);
  }
  const bool theRunning = gCommunications != nullptr && gCommunications->mGameRunning && gWorld.mGameInProgress;
  KDPostToInterface({!theRunning && theBriefed ? kkdipPreGameScreen : kkdipShowMainScreen});
}

void KDMLoadMainScreenResponse::Execute() {
  KDServer* const theHost = Host();
  if (theHost == nullptr || !MayAnswerFor(*theHost, mSource, mResponderID)) return;
  theHost->HandleLoadMainScreenResponse(mResponderID, mPlayerNumber);
}

void KDMLoadOrSaveGame::Execute() {
  if (gCommunications == nullptr) return;
  const std::string theBare = KDPhysics::MakeBareName(mFileName.ToUTF8());
  if (theBare.empty()) return;
  KDServer* const theHost = Host();
  if (mLoad) {
    // Only the host's own request loads, and only before the game runs.
    if (theHost == nullptr || !KDIsFromHost(*this) || theHost->IsGameRunning()) return;
    const ESResult theResult =
        gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString(theBare)) : keseNotInitialized;
    if (theResult != keseOK) {
      KDPostToInterface({kkdipMessageBox, kkdsLoadingTheGame, static_cast<int32_t>(theResult), UWideString(theBare),
                         LastSaveLoadError()});
    }
    auto* theResponse = new KDMLoadOrSaveGameResponse(mWaitID);
    theResponse->mSource = kNEAddressServer;
    theHost->LogResponse(*theResponse);
    theResponse->Dereference();
    return;
  }
  if (theHost != nullptr && theHost->mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack) return;
  if (gPhysicsThread == nullptr) return;
  Reference();  // the simulation holds it until it is queued
  gPhysicsThread->PostSaveGameObject(this);
}

ESResult KDMLoadOrSaveGame::PerformSave() {
  const std::string theBare = KDPhysics::MakeBareName(mFileName.ToUTF8());
  if (theBare.empty()) return keseInvalidName;
  if (mAutosave && gKDGameServices.mPruneAutosaves != nullptr) gKDGameServices.mPruneAutosaves();
  const ESResult theResult =
      gKDGameServices.mSaveGame != nullptr ? gKDGameServices.mSaveGame(UWideString(theBare), mTime) : keseNotInitialized;
  if (theResult != keseOK) {
    KDPostToInterface({kkdipMessageBox, kkdsSavingTheGame, static_cast<int32_t>(theResult), UWideString(theBare),
                       LastSaveLoadError()});
  } else {
    ESDebugOut("KDMLoadOrSaveGame: the game is saved as \"%s\"\n", theBare.c_str());
  }
  if (theResult == keseOK && gCommunications != nullptr && gCommunications->IsServer() && !mSave) KDPostToInterface({kkdipSaved});
  // Every machine answers, so that the sender's wait ends.
  if (gCommunications != nullptr) {
    auto* theResponse = new KDMLoadOrSaveGameResponse(mWaitID);
    if (KDServer* const theHost = Host(); theHost != nullptr) {
      theResponse->mSource = kNEAddressServer;
      theHost->LogResponse(*theResponse);
    } else {
      gCommunications->SendLocalInput(theResponse, kNEAddressServer);
    }
    theResponse->Dereference();
  }
  return theResult;
}

void KDMLoadUnitData::Execute() {
  KDPlayer* const theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mHackUnitClassID == mUnitClassID) return;
  // Every player holds the media of the class any player may place; an id
  // without a class (2049 is none) holds nothing.
  if (KDGetUnitClass(theSender->mHackUnitClassID) != nullptr) {
    for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
      if (gWorld.GetKDPlayer(i) != nullptr) KDPostUnloadUnitClassData(i, theSender->mHackUnitClassID);
    }
  }
  theSender->mHackUnitClassID = mUnitClassID;
  if (KDGetUnitClass(mUnitClassID) != nullptr) {
    for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
      if (gWorld.GetKDPlayer(i) != nullptr) KDPostLoadUnitClassData(i, mUnitClassID, 0);
    }
  }
}
