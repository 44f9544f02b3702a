// The save screen's events and the file lists' filling.
#include "kadrel/ui/KDUIESaveLoadEvents.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kSLEmptyNameString = 10015, kSLRefusedNameString = 10049, kSLOverwriteString = 10051;
constexpr uint32_t kSLNoLineString = 10080, kSLDeleteString = 10013;
constexpr uint32_t kSLOptionsMenuForm = 28;
constexpr uint32_t kSLPasswordPromptString = 10069, kSLWrongPasswordString = 30413;
constexpr uint32_t kSLEditorLabelA = 24, kSLEditorLabelB = 20, kSLEditorInformationButton = 28;
constexpr uint32_t kSLEditorTextA = 7080, kSLEditorTextB = 7081;
constexpr uint32_t kSLSaveFailedString = 10050;

KDUIESLELoadFile* sPendingPassword = nullptr;  ///< one reference held; interface thread

// The prompt's answer. The static is emptied first, so the check runs with no prompt recorded as
// pending, and the reference is dropped only after CheckPassword has used the object. A null
// answer counts as empty text, which can't match because a prompt is made only for a password that
// isn't empty.
void CheckPendingPassword(void* inTyped) {
  KDUIESLELoadFile* const thePending = sPendingPassword;
  sPendingPassword = nullptr;
  if (thePending == nullptr) return;
  thePending->CheckPassword(inTyped != nullptr ? *static_cast<std::string*>(inTyped) : std::string());
  thePending->Dereference();
}

// Changes only the ASCII letters A to Z, whatever the locale; the bytes of other UTF-8 characters
// pass through untouched.
std::string LowerCase(std::string inText) {
  for (char& theCharacter : inText) {
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  return inText;
}

/// The selected line of inForm's file list (control 4).
bool ChosenLine(UIForm* inForm, std::string& outLine) {
  auto* const theList =
      inForm != nullptr ? dynamic_cast<UIFileListBox*>(inForm->GetControlByID(kkdslFileListControl)) : nullptr;
  int32_t theIndex = 0;
  // GetCurrentSelection answers 0 when a line is selected. On failure outLine is left as it was,
  // so callers must test the result.
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return false;
  outLine = theList->GetLine(static_cast<uint32_t>(theIndex));
  return true;
}

/// The remembered file a load sets: the scenario outside a game in the
/// editor, else the saved game.
UWideString& RememberedFile() {
  // Returned by reference because LoadNow assigns through it, while the load screen only reads it
  // to preselect a line. A game in progress always selects the saved game's entry, even with the
  // editor active.
  KDUIManager* const theManager = KDGetUIManager();
  const bool theEditor = theManager != nullptr && theManager->GetScenarioEditorActive();
  return !gWorld.mGameInProgress && theEditor ? gPreferences.GetData().mLastScenarioFile
                                              : gPreferences.GetData().mLastGameFile;
}

/// Opens form 4 in editor mode or not.
class KDUIESLOpenLoadScreen : public KDUINamedEvent {
 public:
  explicit KDUIESLOpenLoadScreen(bool inEditor) : mEditor(inEditor) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t) override {
    // Outside the editor the form keeps the labels and the information button it already has.
    if (!mEditor || inForm == nullptr) return kuieDone;
    const std::pair<uint32_t, uint32_t> kLabels[] = {{kSLEditorLabelA, kSLEditorTextA}, {kSLEditorLabelB, kSLEditorTextB}};
    for (const auto& [theControl, theString] : kLabels) {
      if (auto* const theLabel = dynamic_cast<UITextLabel*>(inForm->GetControlByID(theControl))) {
        theLabel->SetText(KDGetString(theString).ToUTF8());
      }
    }
    // The event is given this form, so it reads the selection from this form's list whatever form
    // it is later called with.
    SetControlTriggerEvent(inForm->GetControlByID(kSLEditorInformationButton), kuitrReleased,
                           new KDUIESLEGetInfo(".scn", "Scenarios\\", inForm));
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIESLOpenLoadScreen"; }

 private:
  bool mEditor;
};
constexpr uint32_t kSLCentred = 2, kSLLeftAligned = 1;
constexpr uint32_t kSLUnreadableString = 7153;

// Set once a save has been sent or a scenario written, and cleared when the save screen is opened
// or activated again. While it is set, KDUIESLESaveFile ignores further presses, so one visit to
// the screen gives one save.
bool sSaveIssued = false;  ///< presentation: interface thread only

KDSaveChannel sHostChannel;
// Never null: KDSetSaveChannel puts the host channel back when it is given null, so callers use
// the pointer untested.
KDSaveChannel* sChannel = &sHostChannel;  ///< interface thread only

/// A folder given with "\" separators as a path below the start-up directory.
std::string StartupPath(const std::string& inFolder) {
  // "Saved Games\" becomes "Saved Games/" after the start-up directory. The two are joined without
  // a separator, so gStartupDirectory has to end in one.
  std::string thePath = inFolder;
  for (char& theCharacter : thePath) {
    if (theCharacter == '\\') theCharacter = '/';
  }
  return gStartupDirectory + thePath;
}

// Gives null alike for a missing manager, form or control and for a control of another type, so
// callers need only one test.
template <typename T>
T* FormControl(uint32_t inForm, uint32_t inControl) {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inForm) : nullptr;
  return theForm != nullptr ? dynamic_cast<T*>(theForm->GetControlByID(inControl)) : nullptr;
}

void ShowSaveLoadMessage(uint32_t inString) { KDShowMessageBox(KDGetString(inString).ToUTF8()); }

/// The save message waiting for the answer to the overwrite question.
void SendSave(void* inData) {
  // Takes over the caller's reference to the message and releases it when the sending is done,
  // whatever the result.
  auto* const theMessage = static_cast<KDMLoadOrSaveGame*>(inData);
  ESResult theResult = keseOK;
  {
    // The inner scope limits the release of the world's read lock to the wait itself; it ends
    // before the result is reported.
    KDWorldReadRelease theRelease(gWorld.GetLock());
    theResult = sChannel->SendToAllAndWait(*theMessage);
  }
  if (theResult != keseOK) {
    ESDebugOut("KDUIESLESaveFile: the save was not answered by every machine (%d)\n", theResult);
  } else {
    ESDebugOut("KDMLoadOrSaveGame: \"%s\" saved on every machine\n", theMessage->mFileName.ToUTF8().c_str());
  }
  theMessage->Dereference();
  // Set on either result, since the message has gone out by now.
  sSaveIssued = true;
}

void DeleteSelected(void* inList) { static_cast<UIFileListBox*>(inList)->DeleteSelectedFile(); }

// The "no" side of the overwrite question. Exactly one of SendSave and DropSave must run for a
// message: each releases the one reference made with it, so running both would release it twice
// and running neither would leak it.
void DropSave(void* inData) { static_cast<KDMLoadOrSaveGame*>(inData)->Dereference(); }

bool FileExists(const std::string& inPath) {
  std::error_code theError;
  // The overload with an error code doesn't throw: a missing or unreachable path gives false, and
  // so does a folder of that name.
  return std::filesystem::is_regular_file(inPath, theError);
}

}  // namespace

// Extension and search path are set before CreateEntries, which builds the lines from them. The
// remembered name is then selected again, or the first line if it is gone; an empty list stays
// without a selection.
void KDFillFileList(UIFileListBox& ioList, const std::string& inExtension, const std::string& inFolder,
                    const std::string& inRemembered) {
  ioList.AddExtension(inExtension);
  ioList.SetSearchPaths({StartupPath(inFolder)});
  ioList.CreateEntries(true);
  int32_t theIndex = 0;
  if (ioList.FindString(inRemembered, theIndex)) {
    ioList.ChangeSelectionIndex(theIndex, true);
  } else if (ioList.GetLineCount() > 0) {
    ioList.ChangeSelectionIndex(0, true);
  }
}

bool KDSaveChannel::IsHost() const { return gCommunications != nullptr && gCommunications->IsServer(); }

// The simulation's executed ticks, as the host's own saves number them.
uint32_t KDSaveChannel::GetRequestValue() const {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  return theHost != nullptr ? theHost->GetPhysicsTick() : 0;
}

ESResult KDSaveChannel::SendToAllAndWait(KDMLoadOrSaveGame& inMessage) {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  // Only a KDServer can send to every machine, so any other kind of communications object is
  // answered with an error instead of a wait.
  if (theHost == nullptr) return keseNotInitialized;
  return theHost->SendToAllAndWait(&inMessage, kkdslSaveWait, kkdslSaveRetries);
}

bool KDSaveChannel::IsClientInGame() const {
  return gCommunications != nullptr && gCommunications->IsClient() && gCommunications->mTicksReceived != 0;
}

bool KDSaveChannel::IsMultiplayer() const { return gCommunications != nullptr && gCommunications->mPlayerCount > 1; }

KDSaveChannel& KDGetSaveChannel() { return *sChannel; }

// The channel isn't taken over or deleted here: the caller keeps it alive until another one, or
// null, is set.
void KDSetSaveChannel(KDSaveChannel* inChannel) { sChannel = inChannel != nullptr ? inChannel : &sHostChannel; }
void KDAskToDeleteSelectedFile(UIFileListBox* inList) {
  int32_t theIndex = 0;
  if (inList == nullptr || inList->GetCurrentSelection(theIndex) != 0) {
    ShowSaveLoadMessage(kSLNoLineString);
  } else if (KDUIManager* const theManager = KDGetUIManager(); theManager != nullptr) {
    // The list travels to DeleteSelected as a bare pointer, so it has to exist until the question
    // is answered. The line deleted is the one selected at that moment, not necessarily the one
    // selected when the question was asked.
    theManager->CreateQuestionBox(KDGetString(kSLDeleteString).ToUTF8(), kSLCentred, inList, DeleteSelected, nullptr,
                                  nullptr, nullptr);
  }
}

bool KDGetSaveIssued() { return sSaveIssued; }
void KDSetSaveIssued(bool inIssued) { sSaveIssued = inIssued; }

int32_t KDUIESLSaveScreen::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* const theManager = KDGetUIManager();
  UIForm* const theForm = theManager != nullptr ? theManager->GetFormByID(kkdslSaveForm) : nullptr;
  if (theForm == nullptr) return kuieDone;
  // The save form replaces the options menu if that is showing outside the editor; in other cases
  // it is pushed on top, so closing it uncovers the form below.
  if (theManager->GetScenarioEditorActive() || !theManager->IsFormVisible(kSLOptionsMenuForm)) {
    theManager->Push(theForm, true);
  } else {
    theManager->SwapForm(theForm, true);
  }
  if (auto* const theList = dynamic_cast<UIFileListBox*>(theForm->GetControlByID(kkdslFileListControl))) {
    const UWideString& theRemembered =
        theManager->GetScenarioEditorActive() ? gPreferences.GetData().mLastScenarioFile : gPreferences.GetData().mLastGameFile;
    // Done on every opening, so files written since the last visit are listed.
    KDFillFileList(*theList, mExtension, mFolder, theRemembered.ToUTF8());
  }
  sSaveIssued = false;
  return kuieDone;
}

int32_t KDUIESLEActivateForm::ProcessEvent(UIForm*, uintptr_t) {
  sSaveIssued = false;
  return kuieDone;
}

int32_t KDUIESLDisplayNewFile::ProcessEvent(UIForm*, uintptr_t) {
  auto* const theList = FormControl<UIFileListBox>(kkdslSaveForm, kkdslFileListControl);
  auto* const theName = FormControl<UIEditBox>(kkdslSaveForm, kkdslNameControl);
  int32_t theIndex = 0;
  // Copies the selected line into the name box. The save event reads the box and not the list, so
  // picking a line and then editing the text saves under the edited name.
  if (theList != nullptr && theName != nullptr && theList->GetCurrentSelection(theIndex) == 0) {
    theName->SetText(theList->GetLine(static_cast<uint32_t>(theIndex)));
  }
  return kuieDone;
}

// Two ways to save share the checks on the name. A game in progress outside the editor is saved by
// a message to all machines, sent by the host only; anything else goes to the scenario editor's
// hook, which writes the file before returning.
int32_t KDUIESLESaveFile::ProcessEvent(UIForm*, uintptr_t) {
  if (sSaveIssued) return kuieDone;
  // Worked out again at each press, because the same event serves the editor and the game and the
  // mode can change in between.
  if (mByMode) {
    const KDUIManager* const theUI = KDGetUIManager();
    const bool theEditorMode = theUI != nullptr && theUI->GetScenarioEditorActive();
    mExtension = theEditorMode ? ".scn" : ".kds";
    mFolder = theEditorMode ? "data\\Scenarios\\" : "";
  }
  auto* const theBox = FormControl<UIEditBox>(kkdslSaveForm, kkdslNameControl);
  // A missing edit box is treated like an empty name and gets the same message.
  const std::string theName = theBox != nullptr ? theBox->GetText(0) : std::string();
  if (theName.empty()) {
    ShowSaveLoadMessage(kSLEmptyNameString);
    return kuieDone;
  }
  // The name is joined to the saved-games folder on every machine: one that
  // names a folder, a drive or a stream is refused before anything is done.
  if (!KDIsPlainFileName(UWideString(theName))) {
    ShowSaveLoadMessage(kSLRefusedNameString);
    return kuieDone;
  }
  KDUIManager* const theManager = KDGetUIManager();
  const bool theEditor = theManager != nullptr && theManager->GetScenarioEditorActive();
  if (!theEditor && gWorld.mGameInProgress) {
    gPreferences.GetData().mLastGameFile = UWideString(theName);
    const uint32_t theRequest = sChannel->GetRequestValue();
    // Nothing is allocated yet, so leaving here needs no clean-up. A request of 0 means there is
    // no tick to number the save by.
    if (!sChannel->IsHost() || theRequest == 0) return kuieDone;
    auto* const theMessage =
        new KDMLoadOrSaveGame(UWideString(mFolder + theName + mExtension), TMGetTime(), false, false, theRequest, false);
    // Looks only at this machine's disk, under the fixed saved-games folder rather than mFolder:
    // the name "Siege" with ".kds" is looked for as "data/Saved Games/Siege.kds" below the
    // start-up directory.
    if (!FileExists(gStartupDirectory + "data/Saved Games/" + theName + mExtension)) {
      SendSave(theMessage);
    } else if (theManager != nullptr) {
      // Both answers have a callback, so the message's reference is released whichever is chosen.
      theManager->CreateQuestionBox(KDGetString(kSLOverwriteString).ToUTF8(), kSLCentred, theMessage, SendSave, DropSave,
                                    nullptr, nullptr);
    } else {
      // With no manager there is nobody to ask, so the existing file is kept and the message is
      // released unsent.
      DropSave(theMessage);
    }
    return kuieDone;
  }
  // A scenario is written by the editor, at once; the screen closes only
  // when the file is whole, and the editor hears whether it was.
  gPreferences.GetData().mLastScenarioFile = UWideString(theName);
  const KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  if (theHooks.mSaveScenario == nullptr) {
    ESDebugOut("KDUIESLESaveFile: no scenario editor to save \"%s%s\"\n", theName.c_str(), mExtension.c_str());
    return kuieDone;
  }
  if (theHooks.mSaveScenario(theName, mExtension, mFolder) != keseOK) {
    // The shared error text is preferred when one is set, as it can be more specific than the
    // general failure string.
    const UWideString theText = gLoadSaveErrorMessage.IsEmpty() ? KDGetString(kSLSaveFailedString) : gLoadSaveErrorMessage;
    KDShowMessageBox(theText.ToUTF8());
    return kuieDone;
  }
  // Reached only after a successful write. A failed one leaves the flag clear and the screen open,
  // so the player can try again.
  sSaveIssued = true;
  if (theHooks.mSaveScreenClosed != nullptr) theHooks.mSaveScreenClosed(true);
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  return kuieDone;
}

int32_t KDUIESLECancelSave::ProcessEvent(UIForm*, uintptr_t) {
  // The editor is told false here, where a finished save tells it true, so it hears of the closing
  // either way.
  if (const KDScenarioEditorHooks& theEditor = KDGetScenarioEditorHooks(); theEditor.mSaveScreenClosed != nullptr) {
    theEditor.mSaveScreenClosed(false);
  }
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  return kuieDone;
}

int32_t KDUIECancel::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* const theManager = KDGetUIManager();
  if (theManager == nullptr) return kuieFailed;
  // Returns to whichever form lies behind the screen: the game's while one is in progress,
  // otherwise the editor's. A missing form is reported as failure and the display is left alone.
  UIForm* const theForm =
      gWorld.mGameInProgress ? theManager->GetMainGameForm() : theManager->GetScenarioEditorForm();
  if (theForm == nullptr) return kuieFailed;
  theManager->SwapForm(theForm, true);
  return kuieDone;
}

// Lent without an added reference, and null once the prompt has been answered; a caller mustn't
// release it or keep it.
KDUIESLELoadFile* KDGetPendingPasswordCheck() { return sPendingPassword; }

int32_t KDUIESLLoadScreen::ProcessEvent(UIForm*, uintptr_t) {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  // Loading from this screen is for one machine only: a host set up for several players and a
  // client in someone else's game both leave without opening it.
  const bool theSeveralMachines =
      (theHost != nullptr && theHost->mMultiplayerSetup) || (gCommunications != nullptr && gCommunications->IsClient());
  KDUIManager* const theManager = KDGetUIManager();
  UIForm* const theForm = theManager != nullptr ? theManager->GetFormByID(kkdslLoadForm) : nullptr;
  if (theSeveralMachines || theForm == nullptr) return kuieDone;
  const bool theEditor = theManager->GetScenarioEditorActive();
  if (!theEditor && theManager->IsFormVisible(kSLOptionsMenuForm)) theManager->Pop(true);
  UIEvent* const theOpen = new KDUIESLOpenLoadScreen(theEditor);
  // Installed before SwapForm so that it is in place when the form opens. The form keeps its own
  // reference, so the one from creation is released straight after.
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  theManager->SwapForm(theForm, true);
  auto* const theList = dynamic_cast<UIFileListBox*>(theForm->GetControlByID(kkdslFileListControl));
  if (theList == nullptr) return kuieDone;
  // Attached before the list is filled, so it is already there when KDFillFileList changes the
  // selection.
  SetControlTriggerEvent(theList, kuitrChanged, KDCreateSavedGameListEvent(theForm, 258));
  KDFillFileList(*theList, mExtension, mFolder, RememberedFile().ToUTF8());
  return kuieDone;
}

// Resolves the chosen file, then either loads it at once or leaves a password prompt behind and
// returns. In the second case the work goes on in CheckPendingPassword, CheckPassword and LoadNow,
// which rely on the name, folder and extension stored in the members here.
int32_t KDUIESLELoadFile::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (mByMode) {
    const KDUIManager* const theUI = KDGetUIManager();
    mScenarioMode = theUI != nullptr && theUI->GetScenarioEditorActive() && !gWorld.mGameInProgress;
    mExtension = mScenarioMode ? ".scn" : ".kds";
    // Relative to the data path that KDFindFileInDataPath searches, whereas the save event's
    // scenario folder starts with "data\".
    mFolder = mScenarioMode ? "Scenarios\\" : "Saved Games\\";
  }
  UIForm* const theForm = inForm != nullptr ? inForm : (gUIManager != nullptr ? gUIManager->GetFormByID(kkdslLoadForm) : nullptr);
  if (!ChosenLine(theForm, mChosenName)) {
    ShowSaveLoadMessage(kSLNoLineString);
    return kuieDone;
  }
  FSFileSpec theSpec;
  // List lines carry no extension, so it is added here: "Siege" is looked up as "Siege.kds" in the
  // saved games' folder.
  if (KDFindFileInDataPath(UWideString(mChosenName + mExtension), UWideString(mFolder), theSpec) != keseOK) {
    return kuieDone;
  }
  // The event object is used again for later files, so the password of the one before must not
  // carry over.
  mPassword.clear();
  if (mScenarioMode) {
    KDPSaveGameHeader theHeader;
    if (theSpec.Open(kfsOpenRead) == keseOK && theHeader.ReadFromFile(theSpec) == keseOK) {
      mPassword = theHeader.mGameOptions.mProtectedText.ToUTF8();
    }
    // Closed before loading goes on, since LoadNow looks the file up again with a file spec of its
    // own.
    theSpec.Close();
  }
  if (mPassword.empty()) {
    LoadNow();
    return kuieDone;
  }
  KDUIManager* const theManager = KDGetUIManager();
  if (theManager == nullptr) return kuieDone;
  // Only one prompt can be waiting; the event of an earlier unanswered one gives up its reference
  // before being replaced.
  if (sPendingPassword != nullptr) sPendingPassword->Dereference();
  // The answer arrives after this call has returned, so the extra reference keeps the event alive
  // until CheckPendingPassword drops it. The static is needed because the prompt's callback
  // receives only the typed text.
  Reference();
  sPendingPassword = this;
  theManager->CreatePromptBox(KDGetString(kSLPasswordPromptString).ToUTF8(), kSLCentred, CheckPendingPassword, 256, false);
  return kuieDone;
}

void KDUIESLELoadFile::CheckPassword(const std::string& inTyped) {
  // The case of ASCII letters doesn't matter: "CASTLE" opens a file protected with "Castle". Other
  // characters have to match byte for byte.
  if (inTyped == mPassword || LowerCase(inTyped) == LowerCase(mPassword)) {
    LoadNow();
  } else {
    ShowSaveLoadMessage(kSLWrongPasswordString);
  }
}

void KDUIESLELoadFile::LoadNow() {
  // Looked up afresh because a prompt may have stood open in the meantime and the file may be
  // gone.
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(UWideString(mChosenName + mExtension), UWideString(mFolder), theSpec) != keseOK) return;
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostLoadGameFile(theSpec);
  // Stored without its extension, in the form the list's lines have, so that KDFillFileList can
  // find it the next time.
  RememberedFile() = UWideString(mChosenName);
}

int32_t KDUIESLEGetInfo::ProcessEvent(UIForm* inForm, uintptr_t) {
  std::string theLine;
  // The form given at construction comes before the one the event is raised on, so the right list
  // is read even if the button sits elsewhere.
  if (!ChosenLine(mForm != nullptr ? mForm : inForm, theLine)) {
    ShowSaveLoadMessage(kSLNoLineString);
    return kuieDone;
  }
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(UWideString(theLine + mExtension), UWideString(mFolder), theSpec) != keseOK) return kuieDone;
  KDUIManager* const theManager = KDGetUIManager();
  KDGameInformationStyle theStyle;
  theStyle.mEditor = theManager != nullptr && theManager->GetScenarioEditorActive();
  std::string theText;
  // An unreadable header is said so rather than shown empty.
  if (!KDBuildGameInformation(theSpec, theStyle, theText)) theText = KDGetString(kSLUnreadableString).ToUTF8();
  KDShowMessageBox(theText, kSLLeftAligned);
  return kuieDone;
}
