// The save screen's events and the file lists' filling.
#include "kadrel/ui/KDUIESaveLoadEvents.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/es/ESDebugOut.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kSLEmptyNameString = 10015, kSLRefusedNameString = 10049, kSLOverwriteString = 10051;
constexpr uint32_t kSLNoLineString = 10080, kSLDeleteString = 10013;
constexpr uint32_t kSLOptionsMenuForm = 28;
constexpr uint32_t kSLCentred = 2;

bool sSaveIssued = false;  ///< presentation: interface thread only

KDSaveChannel sHostChannel;
KDSaveChannel* sChannel = &sHostChannel;  ///< interface thread only

/// A folder given with "\" separators as a path below the start-up directory.
std::string StartupPath(const std::string& inFolder) {
  std::string thePath = inFolder;
  for (char& theCharacter : thePath) {
    if (theCharacter == '\\') theCharacter = '/';
  }
  return gStartupDirectory + thePath;
}

template <typename T>
T* FormControl(uint32_t inForm, uint32_t inControl) {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inForm) : nullptr;
  return theForm != nullptr ? dynamic_cast<T*>(theForm->GetControlByID(inControl)) : nullptr;
}

void ShowMessage(uint32_t inString) { KDShowMessageBox(KDGetString(inString).ToUTF8()); }

/// The save message waiting for the answer to the overwrite question.
void SendSave(void* inData) {
  auto* const theMessage = static_cast<KDMLoadOrSaveGame*>(inData);
  ESResult theResult = keseOK;
  {
    KDWorldReadRelease theRelease(gWorld.GetLock());
    theResult = sChannel->SendToAllAndWait(*theMessage);
  }
  theMessage->Dereference();
  if (theResult != keseOK) ESDebugOut("KDUIESLESaveFile: the save was not answered by every machine (%d)\n", theResult);
  sSaveIssued = true;
}

void DeleteSelected(void* inList) { static_cast<UIFileListBox*>(inList)->DeleteSelectedFile(); }

void DropSave(void* inData) { static_cast<KDMLoadOrSaveGame*>(inData)->Dereference(); }

bool FileExists(const std::string& inPath) {
  std::error_code theError;
  return std::filesystem::is_regular_file(inPath, theError);
}

}  // namespace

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
  if (theHost == nullptr) return keseNotInitialized;
  return theHost->SendToAllAndWait(&inMessage, kkdslSaveWait, kkdslSaveRetries);
}

void KDSetSaveChannel(KDSaveChannel* inChannel) { sChannel = inChannel != nullptr ? inChannel : &sHostChannel; }
void KDAskToDeleteSelectedFile(UIFileListBox* inList) {
  int32_t theIndex = 0;
  if (inList == nullptr || inList->GetCurrentSelection(theIndex) != 0) {
    ShowMessage(kSLNoLineString);
  } else if (KDUIManager* const theManager = KDGetUIManager(); theManager != nullptr) {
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
  if (theManager->GetScenarioEditorActive() || !theManager->IsFormVisible(kSLOptionsMenuForm)) {
    theManager->Push(theForm, true);
  } else {
    theManager->SwapForm(theForm, true);
  }
  if (auto* const theList = dynamic_cast<UIFileListBox*>(theForm->GetControlByID(kkdslFileListControl))) {
    const UWideString& theRemembered =
        theManager->GetScenarioEditorActive() ? gPreferences.GetData().mLastScenarioFile : gPreferences.GetData().mLastGameFile;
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
  if (theList != nullptr && theName != nullptr && theList->GetCurrentSelection(theIndex) == 0) {
    theName->SetText(theList->GetLine(static_cast<uint32_t>(theIndex)));
  }
  return kuieDone;
}

int32_t KDUIESLESaveFile::ProcessEvent(UIForm*, uintptr_t) {
  if (sSaveIssued) return kuieDone;
  auto* const theBox = FormControl<UIEditBox>(kkdslSaveForm, kkdslNameControl);
  const std::string theName = theBox != nullptr ? theBox->GetText(0) : std::string();
  if (theName.empty()) {
    ShowMessage(kSLEmptyNameString);
    return kuieDone;
  }
  // The name is joined to the saved-games folder on every machine: one that
  // names a folder, a drive or a stream is refused before anything is done.
  if (!KDIsPlainFileName(UWideString(theName))) {
    ShowMessage(kSLRefusedNameString);
    return kuieDone;
  }
  KDUIManager* const theManager = KDGetUIManager();
  const bool theEditor = theManager != nullptr && theManager->GetScenarioEditorActive();
  if (!theEditor && gWorld.mGameInProgress) {
    gPreferences.GetData().mLastGameFile = UWideString(theName);
    const uint32_t theRequest = sChannel->GetRequestValue();
    if (!sChannel->IsHost() || theRequest == 0) return kuieDone;
    auto* const theMessage =
        new KDMLoadOrSaveGame(UWideString(mFolder + theName + mExtension), TMGetTime(), false, false, theRequest, false);
    if (!FileExists(gStartupDirectory + "data/Saved Games/" + theName + mExtension)) {
      SendSave(theMessage);
    } else if (theManager != nullptr) {
      theManager->CreateQuestionBox(KDGetString(kSLOverwriteString).ToUTF8(), kSLCentred, theMessage, SendSave, DropSave,
                                    nullptr, nullptr);
    } else {
      DropSave(theMessage);
    }
    return kuieDone;
  }
  // A scenario is saved by the editor's save action, which comes with the
  // scenario editor.
  gPreferences.GetData().mLastScenarioFile = UWideString(theName);
  ESDebugOut("KDUIESLESaveFile: the scenario editor's save is not in this build (\"%s%s\")\n", theName.c_str(),
             mExtension.c_str());
  return kuieDone;
}

int32_t KDUIESLECancelSave::ProcessEvent(UIForm*, uintptr_t) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  return kuieDone;
}
