// The recorded-game screen's events and the start of a playback.
#include "kadrel/ui/KDUIERecordedGameEvents.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameSetupBlock.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIEReplayControls.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kRRGNoSelectionString = 10080;

/// Event ids of this screen; the database gives 253 to 256.
enum : uint32_t {
  kRRGOpen = 21,
  kRRGLoadScreen = 1000,
  kRRGLoad = 253,
  kRRGLoadAgain = 254,
  kRRGCancel = 255,
  kRRGDelete = 256,
};

UIFileListBox* RRGListOf(UIForm* inForm) {
  return inForm != nullptr ? dynamic_cast<UIFileListBox*>(inForm->GetControlByID(kkdrrgFileListControl)) : nullptr;
}

void RRGOpen(UIForm* inForm) {
  if (inForm == nullptr) return;
  // The list's selection shows the chosen file's details as the saved-game
  // list does.
  SetControlTriggerEvent(RRGListOf(inForm), kuitrChanged, KDCreateSavedGameListEvent(inForm, 258));
  if (UIControl* const theText = inForm->GetControlByID(kkdrrgInformationControl)) theText->SetDisplayMode(0);
  // The list is filled once the form is up.
  auto* const theFill = new KDUIERecordedGameEvent("KDUIERRGELoadScreen", kRRGLoadScreen, inForm);
  if (gUserInterfaceThread == nullptr || gUserInterfaceThread->PostEvent(theFill, 0) != keseOK) {
    theFill->ProcessEvent(inForm, 0);
  }
  theFill->Dereference();
}

void RRGLoad(UIForm* inForm) {
  UIFileListBox* const theList = RRGListOf(inForm);
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) {
    KDShowMessageBox(KDGetString(kRRGNoSelectionString).ToUTF8());
    return;
  }
  KDStartRecordedGame(theList->GetLine(static_cast<uint32_t>(theIndex)) + kkdrrgExtension);
}
}  // namespace

int32_t KDUIERecordedGameEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* const theForm = mForm != nullptr ? mForm : inForm;
  switch (mID) {
    case kRRGOpen: RRGOpen(theForm); break;
    case kRRGLoadScreen:
      if (UIFileListBox* const theList = RRGListOf(theForm)) KDFillFileList(*theList, kkdrrgExtension, kkdrrgListFolder, "");
      break;
    case kRRGLoad:
    case kRRGLoadAgain: RRGLoad(theForm); break;
    case kRRGCancel:
      if (gUIManager != nullptr) gUIManager->Pop(true);
      break;
    case kRRGDelete: KDAskToDeleteSelectedFile(RRGListOf(theForm)); break;
    default: break;
  }
  return kuieDone;
}

UIEvent* KDCreateRecordedGameEvent(UIForm* inForm, uint32_t inID) {
  switch (inID) {
    case kRRGLoad:
    case kRRGLoadAgain: return new KDUIERecordedGameEvent("KDUIERRGELoadFile", inID, inForm);
    case kRRGCancel: return new KDUIERecordedGameEvent("KDUIERRGECancel", inID, inForm);
    case kRRGDelete: return new KDUIERecordedGameEvent("KDUIESLEDeleteFile", inID, inForm);
    default: return nullptr;
  }
}

UIEvent* KDCreateRecordedGameOpenEvent() { return new KDUIERecordedGameEvent("KDUIERRGEOpen", kRRGOpen); }

bool KDStartRecordedGame(const std::string& inFileName, bool inPlayAgain) {
  const UWideString theName(inFileName);
  FSFileSpec theSpec;
  if (!KDIsPlainFileName(theName) || KDFindFileInDataPath(theName, UWideString(kkdrrgFolder), theSpec) != keseOK) {
    ESDebugOut("KDStartRecordedGame: no recording \"%s\"\n", inFileName.c_str());
    return false;
  }
  // The recording must be one this program can play: its version and, for
  // a scenario, the scenario it was made on.
  KDGameOptions theRecorded;
  uint32_t theSeed = 0;
  UWideString theError;
  if (!KDReadRecordingSetUp(theName, theRecorded, theSeed, theError)) {
    ESDebugOut("KDStartRecordedGame: \"%s\" cannot be played back: %s\n", inFileName.c_str(), theError.ToUTF8().c_str());
    if (!theError.IsEmpty()) KDShowMessageBox(theError.ToUTF8());
    return false;
  }
  // The playback reads the file itself: it must be a file of the disk, not
  // an archive's member.
  std::string theHostPath;
  if (theSpec.GetHostFile(theHostPath) != keseOK) {
    KDShowMessageBox(KDGetString(kkdslOpenFailed).ToUTF8());
    return false;
  }
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.ResetToDefaults();
    theOptions.mGameKind = kkdgoRecordedGame;
    theOptions.SetMapType(theName);
  }
  // A new playback starts with fog of war, at normal speed, following the
  // recording's own player.
  if (!inPlayAgain) KDGetReplaySettings() = KDReplaySettings{};
  KDLocalHost& theHost = KDGetLocalHost();
  if (!theHost.StartPlayback(theHostPath, gPreferences.GetData().mPlayerName)) {
    KDShowMessageBox(KDGetString(kkdslOpenFailed).ToUTF8());
    return false;
  }
  ESDebugOut("KDStartRecordedGame: \"%s\" plays back on this machine\n", inFileName.c_str());
  auto* const theStart = new KDMStartLoading(1, 0, nullptr);
  theHost.Send(theStart);
  theStart->Dereference();
  return true;
}
