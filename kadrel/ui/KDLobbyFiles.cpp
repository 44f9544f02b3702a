// The lobby's file road: a saved game or scenario chosen on form 4 becomes
// the set-up, goes to every joined human and has the players fitted into
// its slots; or nothing changes at all.
#include <string>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSavedGamePlayers.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyOnline.h"
#include "kadrel/ui/KDLobbyOptions.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
// Turns a file picked in the load form into the shared game set-up, and handles that form's open,
// load and cancel events. Opening hangs new events on the load button, the list and the cancel
// button, each carrying the game kind and the kind to go back to. Loading goes through
// KDLobbyLoadGameFile, which reads and checks the header, fits the players on a copy of the slots,
// and only then takes the write lock to start the transfers and change the set-up. The messages
// are built under that lock and sent after it is released. KDLobbyCheckLoadedFile asks the same
// fit question but only returns text.
constexpr uint32_t kLobbyFileForm = 4;
constexpr uint32_t kLobbyFileListControl = 4;
constexpr uint32_t kLobbyFileLoadButton = 1;
constexpr uint32_t kLobbyFileCancelButton = 2;
constexpr uint32_t kLobbyFileTitle = 6;
constexpr uint32_t kLobbyFileSavedOnly = 8;
// Put into the title control only when the form opens for scenarios; for saved games the form
// keeps the title it has.
constexpr uint32_t kLobbyFileScenarioTitle = 7082;
/// Our own text for players that do not fit a file's slots.
constexpr uint32_t kLobbyFileNoFit = 31720;

void LobbyFileMessage(uint32_t inID) { KDShowMessageBox(KDGetString(inID).ToUTF8()); }

/// The fit reasons as one message, each followed by a line break; empty
/// when the set-up's players fit the file.
std::string LobbyFileFitMessage(const KDGameOptions& inFile, const KDGameOptions::PlayerSlots& inSlots, int32_t inKind,
                                uint32_t inPlayerCount) {
  std::vector<UWideString> theReasons;
  // The count is widened to 64 bits before 1 is taken off, so a count of 0 becomes -1 and does not
  // wrap to 4294967295; a count of 5 becomes 4.
  if (KDLoadGamePlayersForSetup(inFile, inSlots, inKind, theReasons, static_cast<int64_t>(inPlayerCount) - 1)) {
    return std::string();
  }
  std::string theMessage;
  for (const UWideString& theReason : theReasons) theMessage += theReason.ToUTF8() + "\n";
  return theMessage;
}

/// Sends inMessage to every machine; the caller's reference is used up.
void LobbyFileSend(KDMessage* inMessage) {
  if (gCommunications != nullptr) gCommunications->SendLocalInput(inMessage, 255);
  // Runs whether or not there was a connection to send on, so the message is given up on both
  // paths.
  inMessage->Dereference();
}

// Any kind other than kkdlgSavedGame counts as a scenario, here and in the two helpers below, so a
// third kind would need a change in all of them.
const char* LobbyFileFolder(int32_t inKind) { return inKind == kkdlgSavedGame ? "Saved Games\\" : "Scenarios\\"; }
// The list is filled from the path with the data prefix, while the file search gets the folder
// without it. Both must go on naming the same folder, or the list would offer files the search
// cannot find.
const char* LobbyFileListFolder(int32_t inKind) {
  return inKind == kkdlgSavedGame ? "data\\Saved Games\\" : "data\\Scenarios\\";
}
const char* LobbyFileExtension(int32_t inKind) { return inKind == kkdlgSavedGame ? ".kds" : ".scn"; }
}  // namespace

// Copies field by field so that the game kind, the map type and the player slots stay as they are;
// KDLobbyLoadGameFile sets those itself. The function takes no lock, so the caller must hold the
// set-up's write lock if ioSetup is the shared one.
void KDLobbyApplyFileOptions(KDGameOptions& ioSetup, const KDGameOptions& inFile) {
  ioSetup.mMapSize = inFile.mMapSize;
  ioSetup.mStartingResources = inFile.mStartingResources;
  ioSetup.SetStartingEpoch(inFile.mStartingEpoch, true);
  ioSetup.SetEndingEpoch(inFile.mEndingEpoch);
  ioSetup.mGameUnitLimit = inFile.mGameUnitLimit;
  ioSetup.mWondersForVictory = inFile.mWondersForVictory;
  ioSetup.mGameVariant = inFile.mGameVariant;
  ioSetup.mDifficultyLevel = inFile.mDifficultyLevel;
  ioSetup.mDifficultySlider = inFile.mDifficultySlider;
  ioSetup.mGameSpeed = inFile.mGameSpeed;
  ioSetup.mRecordGame = inFile.mRecordGame;
  ioSetup.mRevealMap = inFile.mRevealMap;
  ioSetup.mLockTeams = inFile.mLockTeams;
  ioSetup.mVictoryChangeAllowed = inFile.mVictoryChangeAllowed;
  // Cleared whatever the file holds, unlike the fields above.
  ioSetup.mFlagE = 0;
}

// Returns the text to show, or an empty string when the given slots fit the file. It shows no
// message box and leaves the set-up alone, so it can be asked at any time with a copy of the
// slots.
std::string KDLobbyCheckLoadedFile(int32_t inGameKind, const UWideString& inFileName,
                                   const KDGameOptions::PlayerSlots& inSlots) {
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(inFileName, UWideString(LobbyFileFolder(inGameKind)), theSpec) != keseOK) {
    return KDGetString(kkdlsFileMissing).ToUTF8();
  }
  KDPSaveGameHeader theHeader;
  // The header is read only if the file opened; either failure gives the same text.
  if (theSpec.Open(kfsOpenRead) != keseOK || theHeader.ReadFromFile(theSpec) != keseOK) {
    return KDGetString(kkdlsFileUnreadable).ToUTF8();
  }
  return LobbyFileFitMessage(theHeader.mGameOptions, inSlots, inGameKind, theHeader.mPlayerCount);
}

// Returns true only once the set-up is changed and the messages are sent. An empty name fails
// silently; the other failures show a message first. It takes the set-up's lock itself, first to
// read and later to write, so the caller must not hold it.
bool KDLobbyLoadGameFile(const std::string& inName, const char* inFolder, const char* inExtension, int32_t inKind) {
  if (inName.empty()) return false;
  const std::string theFileName = inName + inExtension;
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(UWideString(theFileName), UWideString(inFolder), theSpec) != keseOK) {
    LobbyFileMessage(kkdlsFileMissing);
    return false;
  }
  KDPSaveGameHeader theHeader;
  uint32_t theClosing = 0;
  int32_t theUnitMinimum = 0, theUnitMaximum = 0;
  // Only the minimum goes into the range check, which uses the unlimited value as its upper bound.
  KDLobbyUnitLimitRange(theUnitMinimum, theUnitMaximum);
  // Its options index the lobby's lists and texts on every machine: a file
  // whose values lie outside their ranges is refused before anything is sent.
  const bool theOpened = theSpec.Open(kfsOpenRead) == keseOK;
  // Each flag includes the one before it, so a failed step stops the later reads, and the first
  // false flag tells how far the file got.
  const bool theRead = theOpened && theHeader.ReadFromFile(theSpec) == keseOK;
  // The value read after the header must equal the header's save time. The same value is later
  // handed to the transfers.
  const bool theClosed = theRead && KDReadClosingValue(theSpec, theClosing) && theClosing == theHeader.mSaveTime;
  const bool theInRange =
      theClosed && KDLobbyFileOptionsInRange(theHeader.mGameOptions, theHeader.mPlayerCount, theUnitMinimum);
  if (!theInRange) {
    // The debug line names the earliest step that failed; the player sees one message for all four
    // cases.
    ESDebugOut("KDLobbyLoadGameFile: \"%s\" refused: %s\n", theFileName.c_str(),
               !theOpened ? "not opened" : !theRead ? "no header" : !theClosed ? "no closing value" : "options out of range");
    LobbyFileMessage(kkdlsFileUnreadable);
    return false;
  }
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  KDGameOptions::PlayerSlots theSlots;
  {
    // The slots are copied in this short block so that no lock is held while a message box is up.
    TSReadLockGuard theGuard(*theSetup.GetLock());
    theSlots = theSetup.mPlayerSlots;
  }
  // Asked before the slot matching, so the player reads the particular reasons where there are
  // some and the general text only if the matching fails.
  if (const std::string theReasons = LobbyFileFitMessage(theHeader.mGameOptions, theSlots, inKind, theHeader.mPlayerCount);
      !theReasons.empty()) {
    KDShowMessageBox(theReasons);
    return false;
  }
  // Fit the players on a copy first: a set-up that does not fit (two humans
  // of one name, say) is neither applied, sent nor transferred.
  if (!KDLobbyMatchFileSlots(theSlots, theHeader.mGameOptions.mPlayerSlots, theHeader.mPlayerCount, inKind)) {
    LobbyFileMessage(kLobbyFileNoFit);
    return false;
  }
  // The transfer reads the file through this host's own path, not the
  // game's folder text.
  std::string thePath;
  if (theSpec.GetHostFile(thePath) != keseOK) {
    LobbyFileMessage(kkdlsFileMissing);
    return false;
  }
  // Filled under the lock from the set-up as just written, and emptied into the network after the
  // lock is released.
  std::vector<KDMessage*> theMessages;
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    // The cast gives null when there is no connection or this machine is not the server, and then
    // no file is transferred.
    if (auto* theServer = dynamic_cast<KDServer*>(gCommunications)) {
      for (uint32_t s = 1; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
        // Reads the slots from before the load. The matching leaves each human at his own index,
        // so s means the same player in theSlots.
        if (!KDLobbySlot::IsHuman(theSetup.mPlayerSlots[s])) continue;
        const uint8_t thePlayer = theServer->LookUpPlayerIdOfSlot(s);
        // 255 means that no player id belongs to the slot.
        if (thePlayer == 255) continue;
        // A transfer from an earlier choice must end before the new file's transfer begins.
        theServer->AbortXfer(thePlayer);
        uint32_t theTransfer = 0;
        // The transfer's number goes into the copied slot and so travels with the player
        // information; 0 tells that no transfer was started. A failed start does not stop the
        // load.
        theSlots[s].mValueA = theServer->XferFileToClient(thePath, theClosing, thePlayer, theTransfer) == keseOK
                                  ? static_cast<int32_t>(theTransfer)
                                  : 0;
      }
    }
    theSetup.mGameKind = inKind;
    // The map type holds the file name with its extension: "Dawn" loaded as a scenario gives
    // "Dawn.scn".
    theSetup.SetMapType(UWideString(theFileName));
    KDLobbyApplyFileOptions(theSetup, theHeader.mGameOptions);
    // Must follow the transfer loop, which writes its numbers into this copy.
    theSetup.mPlayerSlots = theSlots;
    theMessages.push_back(new KDMFullGameOptions(theSetup, false));
    // Closed slots are sent too, after the options message, so every machine gets the full set of
    // slots.
    for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
      theMessages.push_back(KDMakeFullPlayerInformation(theSetup.mPlayerSlots[s], s));
    }
  }
  // LobbyFileSend uses up each reference, so the pointers must not be touched after this loop.
  for (KDMessage* theMessage : theMessages) LobbyFileSend(theMessage);
  return true;
}

// The name given to the base follows the action and the kind, with one name for both kinds of
// cancel. inPreviousKind is only carried along until a cancel puts it back.
KDUIELEFileList::KDUIELEFileList(Action inAction, int32_t inKind, int32_t inPreviousKind)
    : KDUIELobbyEvent(inAction == kOpen   ? (inKind == kkdlgSavedGame ? "KDUIELEOpenLoadSavedGame"
                                                                      : "KDUIELEOpenLoadScenarioGame")
                      : inAction == kLoad ? (inKind == kkdlgSavedGame ? "KDUIELELoadSavedGame"
                                                                      : "KDUIELELoadScenarioGame")
                                          : "KDUIELECancelLoad"),
      mAction(inAction),
      mKind(inKind),
      mPreviousKind(inPreviousKind) {}

int32_t KDUIELEFileList::ProcessEvent(UIForm* inForm, uintptr_t) {
  // An event fired without a form falls back on the file form known to the manager.
  UIForm* const theForm = inForm != nullptr ? inForm : (gUIManager != nullptr ? gUIManager->GetFormByID(kLobbyFileForm) : nullptr);
  if (theForm == nullptr) return kuieFailed;
  auto* theList = theForm->GetControl<UIFileListBox>(kLobbyFileListControl);
  switch (mAction) {
    case kOpen: {
      if (UIControl* theInfo = theForm->GetControlByID(kLobbyFileSavedOnly)) {
        theInfo->SetDisplayMode(mKind == kkdlgSavedGame ? 1 : 0);
      }
      if (theList != nullptr) {
        const KDPreferenceData& thePreferences = gPreferences.GetData();
        const std::string theRemembered = (mKind == kkdlgSavedGame ? thePreferences.mLastGameFile
                                                                   : thePreferences.mLastScenarioFile).ToUTF8();
        KDFillFileList(*theList, LobbyFileExtension(mKind), LobbyFileListFolder(mKind), theRemembered);
      }
      if (mKind == kkdlgScenario) {
        if (auto* theTitle = theForm->GetControl<UITextLabel>(kLobbyFileTitle)) {
          theTitle->SetText(KDGetString(kLobbyFileScenarioTitle).ToUTF8());
        }
      }
      // New events are made at each opening, so the buttons act on the kind the form was opened
      // for now.
      SetControlTriggerEvent(theForm->GetControlByID(kLobbyFileLoadButton), kuitrReleased,
                             new KDUIELEFileList(kLoad, mKind, mPreviousKind));
      SetControlTriggerEvent(theList, kuitrDoubleClicked, new KDUIELEFileList(kLoad, mKind, mPreviousKind));
      SetControlTriggerEvent(theForm->GetControlByID(kLobbyFileCancelButton), kuitrReleased,
                             new KDUIELEFileList(kCancel, mKind, mPreviousKind));
      return kuieDone;
    }
    case kLoad: {
      int32_t theLine = -1;
      // With no list or no line selected the form simply stays open.
      if (theList == nullptr || theList->GetCurrentSelection(theLine) != 0) return kuieDone;
      std::string theName = theList->GetLine(static_cast<uint32_t>(theLine));
      const std::string theExtension = LobbyFileExtension(mKind);
      // "Dawn.kds" has 8 characters and the extension 4, so the last 4 are compared and "Dawn" is
      // left. The length must be greater, not equal, so a line that is only the extension is never
      // cut to nothing.
      if (theName.size() > theExtension.size() &&
          theName.compare(theName.size() - theExtension.size(), theExtension.size(), theExtension) == 0) {
        theName.resize(theName.size() - theExtension.size());
      }
      // A refused file leaves the form open for another choice, and the remembered name is not
      // changed.
      if (!KDLobbyLoadGameFile(theName, LobbyFileFolder(mKind), theExtension.c_str(), mKind)) return kuieDone;
      (mKind == kkdlgSavedGame ? gPreferences.GetData().mLastGameFile : gPreferences.GetData().mLastScenarioFile) =
          UWideString(theName);
      if (mKind == kkdlgSavedGame) {
        // The hosted room lists the loaded game's type, and the map the
        // remembered options name: the file's own map is not at hand here.
        KDGameOptions& theSetup = KDGetWorldSetupOptions();
        // KDLobbyTellRoomKeys expects its caller to hold this lock. The guard ends with the block,
        // before the refresh below.
        TSReadLockGuard theGuard(*theSetup.GetLock());
        KDLobbyTellRoomKeys(theSetup, kkdlrkGameType | kkdlrkMap, gPreferences.GetData().mGameOptions.mMapType);
      }
      break;
    }
    case kCancel: {
      KDGameOptions& theSetup = KDGetWorldSetupOptions();
      TSWriteLockGuard theGuard(*theSetup.GetLock());
      // Puts back the kind the lobby had before the form was opened; the guard is gone again
      // before the lobby is refreshed.
      theSetup.mGameKind = mPreviousKind;
      break;
    }
  }
  // Loaded or cancelled: back to the lobby.
  theForm->SetFormOpenEvent(nullptr);
  // Holds this event through the pop and the refresh, since closing the form could give up the
  // reference that keeps it alive while this method still runs.
  Reference();
  // Pops only if the file form is still on top, so that no other form is closed in its place.
  if (gUIManager != nullptr && gUIManager->GetCurrentForm() == theForm) gUIManager->Pop(true);
  KDLobbyRefreshEverything(false);
  Dereference();
  return kuieDone;
}
