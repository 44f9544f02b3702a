// The quick save and quick load action.
#include "kadrel/ui/KDAQuickSaveLoad.h"

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/ui/KDUIScreenEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// The player id a pause of the host's own asks for.
constexpr uint8_t kQSHostPausePlayer = 254;

KDQuickSaveLoadLink sQuickGameLink;
KDQuickSaveLoadLink* sQuickLink = &sQuickGameLink;
}  // namespace

bool KDQuickSaveLoadLink::IsPaused() const {
  auto* theServer = dynamic_cast<KDServer*>(gCommunications);
  return theServer != nullptr && theServer->IsPaused();
}

bool KDQuickSaveLoadLink::IsServer() const { return gCommunications != nullptr && gCommunications->IsServer(); }

void KDQuickSaveLoadLink::Pause(bool inPause) {
  auto* theServer = dynamic_cast<KDServer*>(gCommunications);
  if (theServer == nullptr) return;
  if (inPause) {
    theServer->PauseGame(kQSHostPausePlayer);
  } else {
    theServer->ResumeGame();
  }
}

void KDAQuickSaveLoad::SetLink(KDQuickSaveLoadLink* inLink) { sQuickLink = inLink != nullptr ? inLink : &sQuickGameLink; }
KDQuickSaveLoadLink& KDAQuickSaveLoad::GetLink() { return *sQuickLink; }

KDAQuickSaveLoad::KDAQuickSaveLoad(const UWideString& inExtension) : KDAction(false), mExtension(inExtension) {}

KDAQuickSaveLoad::~KDAQuickSaveLoad() = default;

UWideString KDAQuickSaveLoad::GetFileName() const { return UWideString("KDQuickSave") + mExtension; }

void KDAQuickSaveLoad::Perform() {
  const bool thePaused = sQuickLink->IsPaused();
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostRefreshGameStatus();
  float theVolume = 1.0f;
  if (gSoundManager != nullptr) {
    theVolume = gSoundManager->GetMasterVolume();
    gSoundManager->SetMasterVolume(0.0f);
  }
  const bool thePauses = !thePaused && sQuickLink->IsServer();
  if (thePauses) {
    sQuickLink->Pause(true);
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(true);
  }
  mLastResult = keseOK;
  mLastError.Clear();
  if (mLoad != 0) {
    Load();
  } else {
    Save();
  }
  if (thePauses) {
    sQuickLink->Pause(false);
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPauseGameScreenMedia(false);
  }
  // The reader and writer set the volume of their own pause back to what
  // they found (0 here): the action's own value is put back last.
  if (gSoundManager != nullptr) gSoundManager->SetMasterVolume(theVolume);
}

void KDAQuickSaveLoad::Report(const UWideString& inText) {
  mLastError = inText;
  KDShowMessageBox(inText.ToUTF8());
}

void KDAQuickSaveLoad::Load() {
  UWideString theError;
  bool theChecked = false;
  mLastResult = KDLoadGameFile(GetFileName(), true, true, theError, &theChecked);
  if (mLastResult != keseOK) {
    const UWideString theText = theError.IsEmpty() ? KDGetString(kkdslOpenFailed) : theError;
    Report(theChecked ? AfterFailedRead(theText) : theText);
    return;
  }
  AfterSuccessfulLoad();
}

void KDAQuickSaveLoad::Save() {
  // Only a save that asked to write opens the file, so that an unasked one
  // never replaces the last quick save.
  if (mWrite == 0) return;
  mMemoryFile = std::make_unique<FSMemoryFile>(1024, true, 1000);
  auto theSpec = std::make_unique<FSFileSpec>();
  gLoadSaveErrorMessage.Clear();
  mLastResult = KDOpenGameFile(*theSpec, false, GetFileName(), UWideString());
  if (mLastResult == keseOK) mLastResult = KDWriteGameFile(GetFileName(), TMGetTime(), mMemoryFile, theSpec);
  // The designer must know that nothing was kept.
  if (mLastResult != keseOK) {
    Report(gLoadSaveErrorMessage.IsEmpty() ? KDGetString(kkdslSaveFailed) : gLoadSaveErrorMessage);
  }
  mMemoryFile.reset();
}
