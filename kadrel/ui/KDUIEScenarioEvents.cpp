// The scenario list's and the scenario-information screen's events, and the
// scenario start.
#include "kadrel/ui/KDUIEScenarioEvents.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/se/SESoundManager.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/core/KDSoundServices.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDRequestServerPause.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Each id picks a branch of ProcessEvent; an id without its own case there goes on to ListEvent.
// KDCreateScenarioEvent and KDCreateScenarioFormEvent accept separate subsets, and kSISoundOver is
// in neither: the kSIMovie step makes that event itself.
enum : uint32_t {
  kSIOpen = 7,
  kSIClose = 10,
  kSIListOpen = 12,
  kSIBack = 94,
  kSIBriefing = 95,
  kSIHints = 96,
  kSIHistory = 97,
  kSIMap = 98,
  kSIMovie = 99,
  kSIStart = 100,
  kSIListLoad = 101,
  kSIListLoadAgain = 102,
  kSIListCancel = 103,
  kSIListDelete = 104,
  kSISoundOver = 1100,
};
constexpr uint32_t kSIBriefingTitle = 7075, kSIHistoryTitle = 7076, kSIHintsTitle = 7077;
constexpr uint32_t kSIUnreadableString = 7153, kSIPasswordString = 10070;
constexpr const char* kSIScenarioExtension = ".scn";
constexpr const char* kSIScenarioFolder = "Scenarios\\";
constexpr uint32_t kSINarrationCategory = 49;
constexpr uint32_t kSICloseRest = 500;  ///< ms

// Play handle of the narration, -1 for none. StartNarration stores it only when the sound really
// started, and StopNarration needs it to end the sound, so it must not be overwritten while a
// narration plays.
int32_t sNarrationSound = -1;

UIForm* InformationForm() { return gUIManager != nullptr ? gUIManager->GetFormByID(kkdsiInformationForm) : nullptr; }

// A null form or an id the form does not have is passed over, so callers need not check either.
void ShowControl(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* const theControl = inForm != nullptr ? inForm->GetControlByID(inID) : nullptr) {
    theControl->SetDisplayMode(inShown ? 1 : 0);
  }
}

void ShowBackground(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIBackground* const theBackground = inForm != nullptr ? inForm->GetBackgroundByID(inID) : nullptr) {
    theBackground->SetShown(inShown);
  }
}

UITextLabel* Label(UIForm* inForm, uint32_t inID) {
  return inForm != nullptr ? dynamic_cast<UITextLabel*>(inForm->GetControlByID(inID)) : nullptr;
}

// Uses up the caller's reference: the event is dereferenced whether or not there is an interface
// thread to post it to, so the caller must not touch it afterwards.
void Post(UIEvent* inEvent) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEvent(inEvent, 0);
  inEvent->Dereference();
}

void ShowString(uint32_t inString) { KDShowMessageBox(KDGetString(inString).ToUTF8()); }

// inTitle chooses the text as well as the heading: hints and history have their own titles, and
// any other title shows the instructions. inBriefing controls only the scrolling.
void TextPage(UIForm* inForm, uint32_t inTitle, bool inBriefing) {
  if (UITextLabel* const theTitle = Label(inForm, kkdsiTitleControl)) {
    theTitle->SetText(KDGetString(inTitle).ToUTF8());
    theTitle->SetDisplayMode(1);
  }
  // The Map page hides this panel and the title, so each text page has to show them again.
  ShowBackground(inForm, kkdsiTextBackground, true);
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  const KDPScenarioDescription& theDescription = theManager->mDescription;
  const UWideString& theText = inTitle == kSIHintsTitle     ? theDescription.mHints
                               : inTitle == kSIHistoryTitle ? theDescription.mHistory
                                                            : theDescription.mInstructions;
  if (UITextLabel* const theArea = Label(inForm, kkdsiTextControl)) {
    const std::string theLines = theText.ToUTF8();
    theArea->SetText(theLines);
    // Back in a running game the briefing opens at its end, where a
    // scenario's new text was added.
    const bool theToEnd = inBriefing && theManager->mScrollToEnd != 0 && !theLines.empty();
    theArea->SetStartingDisplayLine(
        theToEnd ? static_cast<uint32_t>(std::count(theLines.begin(), theLines.end(), '\n')) : 0);
  }
  // The request to scroll holds for one briefing; pressing the button again shows the text from
  // its top. Hints and history leave the request standing.
  if (inBriefing) theManager->mScrollToEnd = 0;
}

/// The full-screen map picture: the same picture keeps its background (and
/// its loaded tiles); another, or none, replaces it.
void ShowMapPicture(UIForm* inForm, bool inFound, const std::string& inName) {
  // A background with the same picture name is left untouched. Otherwise the old one is removed
  // before a new one is made under the same id, so the form does not hold two map backgrounds.
  if (inForm == nullptr) return;
  if (const UIBackground* const theOld = inForm->GetBackgroundByID(kkdsiMapBackground)) {
    if (theOld->GetPicture() == inName) return;
    inForm->RemoveBackground(kkdsiMapBackground);
  }
  if (!inFound || gUIManager == nullptr) return;
  UIBackgroundRecord theRecord;
  theRecord.mID = kkdsiMapBackground;
  theRecord.mPicture = inName;
  theRecord.mType = KDUIBMapBackground::kBackgroundType;
  UIBackground* const theBackground = gUIManager->CreateBackground(theRecord, inForm);
  if (theBackground == nullptr) return;
  // Events run under the manager's lock, which the drawing takes too; the
  // form has opened its own backgrounds already, so this one opens here.
  // The text's panel stays over the map, which the Map page shows alone.
  inForm->AddBackground(theBackground, inForm->GetBackgroundByID(kkdsiTextBackground));
  theBackground->LoadBackground();
  theBackground->Open();
}

// May be called when nothing plays: the handle is -1 then and the sound manager is not asked.
// Clearing it afterwards keeps a later call from stopping the same handle twice.
void StopNarration() {
  if (sNarrationSound != -1 && gSoundManager != nullptr) gSoundManager->Stop(sNarrationSound, false);
  sNarrationSound = -1;
}

/// The narration (when the scenario has one) and then the briefing.
void StartNarration(UIForm* inForm) {
  // An earlier narration must end first, since its handle is about to be replaced and it could no
  // longer be stopped from here.
  StopNarration();
  if (inForm != nullptr) inForm->SetEntityGroupEnabled(kkdsiNarrationGroup, true);
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  // GetSoundFile is dereferenced below without a check, so it may be reached only after the lookup
  // has succeeded.
  if (theManager->LookUpSound()) {
    int32_t theSample = -1;
    int32_t thePlay = -1;
    // A one-shot sound: the sound manager lets go of it once it has played.
    if (KDPlaySoundFile(theManager->GetSoundFile()->GetFileName(), kSINarrationCategory, theSample, thePlay, true,
                        1.0f, true)) {
      sNarrationSound = thePlay;
    }
  }
  // Posted in every case, so a missing narration, or one that fails to play, still leads to the
  // briefing.
  Post(new KDUIEScenarioEvent("KDUIESIEBriefing", kSIBriefing, inForm));
}

// Looks up the scenario's media, fits the controls to what was found and then posts the first
// page. Before a game that is the movie step, which leads on to the narration and the briefing;
// with mInGame or mChosenInGame set it is the briefing at once.
void OpenInformation(UIForm* inForm) {
  // kSIClose has already stopped the sound when the screen closed, so the opening only forgets the
  // handle.
  sNarrationSound = -1;
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  const bool thePicture = theManager->LookUpPicture();
  const bool theMovie = theManager->LookUpMovie();
  const bool theSound = theManager->LookUpSound();
  ShowMapPicture(inForm, thePicture, theManager->GetPictureDataName());
  ShowBackground(inForm, kkdsiHiddenBackground, false);
  ShowControl(inForm, kkdsiPictureControl, thePicture);
  ShowControl(inForm, kkdsiMediaControl, theMovie || theSound);
  // The start button shows only while mInGame is 0; Start would do nothing for it in a running
  // game anyway, unless mChosenInGame is set.
  ShowControl(inForm, kkdsiStartControl, theManager->mInGame == 0);
  UIEvent* theNext = nullptr;
  if (theManager->mInGame != 0 || theManager->mChosenInGame != 0) {
    // Must be set before the briefing event runs, as TextPage reads and clears it.
    if (theManager->mInGame != 0) theManager->mScrollToEnd = 1;
    theNext = new KDUIEScenarioEvent("KDUIESIEBriefing", kSIBriefing, inForm);
  } else {
    theNext = new KDUIEScenarioEvent("KDUIESIEMovie", kSIMovie, inForm);
  }
  if (!theManager->HasSomethingToShow()) {
    // Nothing to read or see: the game starts at the framework's next
    // update, without the screen being used.
    theNext->Dereference();
    UIEvent* const theStart = KDCreateScenarioStartEvent();
    if (gUIManager != nullptr) gUIManager->QueuePendingEvent(theStart, inForm, 0);
    theStart->Dereference();
    return;
  }
  Post(theNext);
}

// Chooses the way out from the form manager's flags. mInGame wins over the others and pops the
// form; mChosenInGame swaps to the main game form, even with mCampaign set; mCampaign alone pops;
// with none set the scenario list comes back.
void Back(UIForm* inForm) {
  ShowControl(inForm, kkdsiTitleControl, false);
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  if (gUserInterfaceThread == nullptr) return;
  if (theManager->mInGame != 0 || (theManager->mChosenInGame == 0 && theManager->mCampaign != 0)) {
    gUserInterfaceThread->PostPopForm(nullptr, true);
  } else if (theManager->mChosenInGame != 0) {
    KDUIManager* const theUI = KDGetUIManager();
    if (theUI != nullptr && theUI->GetMainGameForm() != nullptr) {
      gUserInterfaceThread->PostSwapForm(theUI->GetMainGameForm(), true);
    }
  } else if (gUIManager != nullptr) {
    gUserInterfaceThread->PostSwapForm(gUIManager->GetFormByID(kkdsiScenarioListForm), true);
  }
}

// Starts the chosen file in one of two ways: with mChosenInGame set, as a file load through the
// interface thread; otherwise by filling the world set-up options, starting the local host and
// sending it the loading message. Without a file, or with only mInGame set, nothing happens.
void Start() {
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  const FSFileSpec* const theFile = theManager->GetScenarioFile();
  if (theFile == nullptr) return;
  if (theManager->mChosenInGame != 0) {
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostLoadGameFile(*theFile);
    theManager->mChosenInGame = 0;
    return;
  }
  if (theManager->mInGame != 0) return;
  const std::string& theName = theFile->GetFileName();
  // Keeps what follows the last separator: "Scenarios\Foo.scn" gives "Foo.scn". Without a
  // separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string theBare = theName.substr(theName.find_last_of("/\\") + 1);
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    // The lock is held to the end of this block and released before the host is started and the
    // message sent.
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    // Has to come before the assignments below, which it would otherwise undo.
    theOptions.ResetToDefaults();
    if (theManager->mCampaign != 0) {
      KDCampaignFormManager* const theCampaign = KDGetCampaignFormManager();
      // A checksum of 0 counts as not yet computed; any other value is reused.
      if (theCampaign->mChecksum == 0) theCampaign->UpdateChecksum();
      theOptions.mGameKind = kkdgkCampaignScenario;
      theOptions.mDifficultyLevel = theManager->mDifficulty;
      theOptions.mDifficultySlider = KDSettingIndexToSliderValue(theManager->mDifficulty);
      theOptions.mText1 = theCampaign->mPackageName;
      theOptions.mText1Valid = 1;
      theOptions.mText2 = theCampaign->mScenarioName;
      theOptions.mText3 = theCampaign->mRequiredCivName;
      gCampaignInPlay = KDCampaignInPlay{theCampaign->mPackageName, theCampaign->mScenarioName,
                                         static_cast<int32_t>(theCampaign->mChecksum)};
    } else {
      // Clears what an earlier campaign left, so that a plain scenario does not run as part of it.
      gCampaignInPlay = KDCampaignInPlay{};
      theOptions.mGameKind = kkdgkScenario;
      // Drops the last four characters, the length of ".scn": "Foo.scn" is remembered as "Foo". A
      // name of four characters or fewer is remembered as empty. KDChooseScenario also stores the
      // name without its extension, and the list is given this value to select.
      gPreferences.GetData().mLastScenarioFile =
          UWideString(theBare.size() > 4 ? theBare.substr(0, theBare.size() - 4) : std::string());
    }
    theOptions.SetMapType(UWideString(theBare));
  }
  KDLocalHost& theHost = KDGetLocalHost();
  // When the host does not start, no loading message is sent, but the options and gCampaignInPlay
  // have already been changed.
  if (!theHost.Start(gPreferences.GetData().mPlayerName, true)) return;
  auto* const theStart = new KDMStartLoading(1, TMGetTime(), nullptr);
  ESDebugOut("KDMStartLoading: the scenario \"%s\" loads on this machine\n", theBare.c_str());
  theHost.Send(theStart);
  theStart->Dereference();
}

UIFileListBox* ScenarioList(UIForm* inForm) {
  return inForm != nullptr ? dynamic_cast<UIFileListBox*>(inForm->GetControlByID(kkdsiListControl)) : nullptr;
}

void ListEvent(uint32_t inID, UIForm* inForm) {
  UIFileListBox* const theList = ScenarioList(inForm);
  int32_t theIndex = 0;
  // GetCurrentSelection reports success with 0 and then theIndex counts. A null list makes this
  // false, so the load case can use theList without another check.
  const bool theSelected = theList != nullptr && theList->GetCurrentSelection(theIndex) == 0;
  switch (inID) {
    case kSIListOpen:
      if (theList != nullptr) {
        // KDFillFileList works below the start-up directory and so needs "data\Scenarios\", while
        // KDChooseScenario searches the data path and passes "Scenarios\" alone.
        KDFillFileList(*theList, kSIScenarioExtension, std::string("data\\") + kSIScenarioFolder,
                       gPreferences.GetData().mLastScenarioFile.ToUTF8());
      }
      break;
    case kSIListLoad:
    case kSIListLoadAgain:
      if (theSelected) KDChooseScenario(theList->GetLine(static_cast<uint32_t>(theIndex)));
      break;
    case kSIListCancel:
      if (gUIManager != nullptr) gUIManager->Pop(true);
      // A choice given up must not leave this flag set, or a later Start could take the load path
      // meant for a running game.
      KDUISCIFormManager::Get()->mChosenInGame = 0;
      break;
    case kSIListDelete: KDAskToDeleteSelectedFile(theList); break;
    default: break;
  }
}
}  // namespace

// Checks the file by reading its header, then records it as the choice and posts the start event.
// Nothing in the form manager or the preferences changes until every check has passed, so a
// refused file leaves the earlier choice in place. inName comes without its extension.
bool KDChooseScenario(const std::string& inName) {
  auto theSpec = std::make_unique<FSFileSpec>();
  if (KDFindFileInDataPath(UWideString(inName + kSIScenarioExtension), UWideString(kSIScenarioFolder), *theSpec) !=
      keseOK) {
    ShowString(kSIUnreadableString);
    return false;
  }
  KDPSaveGameHeader theHeader;
  // The header is read only if the file opened; the file is closed in both cases before the result
  // is looked at.
  const bool theRead = theSpec->Open(kfsOpenRead) == keseOK && theHeader.ReadFromFile(*theSpec) == keseOK;
  theSpec->Close();
  if (!theRead) {
    ShowString(kSIUnreadableString);
    return false;
  }
  // A scenario with protected text is refused here with a message; this function does not ask for
  // a password.
  if (!theHeader.mGameOptions.mProtectedText.IsEmpty()) {
    ShowString(kSIPasswordString);
    return false;
  }
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.mGameKind = kkdgkScenario;
  }
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  theManager->mDescription = theHeader.mScenarioDescription;
  // Ownership passes to the form manager and theSpec is null from here on. Start gets the file
  // back through GetScenarioFile.
  theManager->SetScenarioFile(std::move(theSpec));
  // Makes Start take the plain scenario branch. mChosenInGame is left as it is, since Start still
  // needs it to tell a load in a running game from a new start.
  theManager->mCampaign = 0;
  gPreferences.GetData().mLastScenarioFile = UWideString(inName);
  Post(KDCreateScenarioStartEvent());
  return true;
}

bool KDShowScenarioInformation() {
  UIForm* const theForm = InformationForm();
  const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
  if (gCommunications == nullptr || !gWorld.mGameInProgress || theForm == nullptr || theScenario == nullptr ||
      gUserInterfaceThread == nullptr) {
    return false;
  }
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  // A copy, so the folder put before the media names below does not reach the scenario's own
  // description and is not added a second time when the screen is opened again.
  theManager->mDescription = theScenario->mDescription;
  // A campaign's media lie in its own folder under "Scenarios\".
  if (const KDGameOptions* const theOptions = gWorld.mGameOptions;
      theOptions != nullptr && theOptions->mGameKind == kkdgkCampaignScenario && KDIsBareFileName(theOptions->mText1)) {
    const UWideString theFolder = theOptions->mText1 + UWideString("\\");
    KDPScenarioDescription& theDescription = theManager->mDescription;
    // With mText1 "Foo", picture "a.bmp" becomes "Foo\a.bmp". An empty name must stay empty: with
    // the folder in front it would no longer count as having no picture.
    if (!theDescription.mPicture.IsEmpty()) theDescription.mPicture = theFolder + theDescription.mPicture;
    if (!theDescription.mSound.IsEmpty()) theDescription.mSound = theFolder + theDescription.mSound;
  }
  // Objectives alone are reason enough to open the screen; with nothing at all the game is neither
  // paused nor covered.
  if (!theManager->HasSomethingToShow() && theManager->mDescription.mObjectives.empty()) return false;
  // Both flags must be set before the form is requested, because OpenInformation reads them to
  // hide the start button and go straight to the briefing.
  theManager->mInGame = 1;
  theManager->mChosenInGame = 0;
  ESDebugOut("KDShowScenarioInformation: the scenario's information opens over its game\n");
  KDRequestServerPause();
  // Posted at the game's begin, this runs outside the manager's lock.
  KDUILockGuard theGuard(gUIManager);
  // An open options menu is replaced by the screen; otherwise the screen goes on top of what is
  // showing.
  if (gUIManager->IsFormVisible(kkdsiOptionsMenuForm)) {
    gUserInterfaceThread->PostSwapForm(theForm, true);
  } else {
    gUserInterfaceThread->PostPushForm(theForm, true);
  }
  gUserInterfaceThread->PostPauseGameScreenMedia(true);
  return true;
}

int32_t KDUIEScenarioEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  // The event's own form comes first, then the one passed in, then the information form. The
  // result can still be null, which the page helpers accept.
  UIForm* const theForm = mForm != nullptr ? mForm : (inForm != nullptr ? inForm : InformationForm());
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  switch (mID) {
    case kSIOpen: OpenInformation(theForm); break;
    case kSIClose:
      // The flags are reset on closing, so the next opening does not take itself for one over a
      // running game. Back and Start read them earlier, while the screen is still in use.
      theManager->SetBriefingButtonsBlinking(false);
      theManager->mInGame = 0;
      theManager->mChosenInGame = 0;
      StopNarration();
      if (theForm != nullptr) theForm->RemoveBackground(kkdsiMapBackground);
      // A short rest once the screen lets go of its picture and narration,
      // before what comes next loads.
      std::this_thread::sleep_for(std::chrono::milliseconds(kSICloseRest));
      break;
    case kSIBack: Back(theForm); break;
    case kSIBriefing: TextPage(theForm, kSIBriefingTitle, true); break;
    case kSIHints: TextPage(theForm, kSIHintsTitle, false); break;
    case kSIHistory: TextPage(theForm, kSIHistoryTitle, false); break;
    case kSIMap:
      // Undoes what TextPage shows: without title, text and panel only the map picture is left.
      ShowControl(theForm, kkdsiTitleControl, false);
      if (UITextLabel* const theArea = Label(theForm, kkdsiTextControl)) theArea->SetText("");
      ShowBackground(theForm, kkdsiTextBackground, false);
      break;
    case kSIMovie:
      // A movie file found is not played; without one the narration starts.
      if (theManager->GetMovieFile() == nullptr) Post(new KDUIEScenarioEvent("KDUIESIESoundOver", kSISoundOver, theForm));
      break;
    case kSISoundOver: StartNarration(theForm); break;
    case kSIStart: Start(); break;
    // List events do not fall back on the information form, which is not the one holding the
    // scenario list; without a form ListEvent gets null and finds no list.
    default: ListEvent(mID, mForm != nullptr ? mForm : inForm); break;
  }
  return kuieDone;
}

// Makes the event for a control, or null for an id it does not know. Events of the information
// screen carry no form and find it when they run; those of the list keep inForm. The caller holds
// the new event's reference.
UIEvent* KDCreateScenarioEvent(UIForm* inForm, uint32_t inID) {
  switch (inID) {
    case kSIBack: return new KDUIEScenarioEvent("KDUIESIEBack", inID);
    case kSIBriefing: return new KDUIEScenarioEvent("KDUIESIEBriefing", inID);
    case kSIHints: return new KDUIEScenarioEvent("KDUIESIEHints", inID);
    case kSIHistory: return new KDUIEScenarioEvent("KDUIESIEHistory", inID);
    case kSIMap: return new KDUIEScenarioEvent("KDUIESIEMap", inID);
    case kSIMovie: return new KDUIEScenarioEvent("KDUIESIEMovie", inID);
    case kSIStart: return KDCreateScenarioStartEvent();
    case kSIListLoad:
    case kSIListLoadAgain: return new KDUIEScenarioEvent("KDUIESCLELoadFile", inID, inForm);
    case kSIListCancel: return new KDUIEScenarioEvent("KDUIESCLECancel", inID, inForm);
    case kSIListDelete: return new KDUIEScenarioEvent("KDUIESLEDeleteFile", inID, inForm);
    default: return nullptr;
  }
}

// The counterpart for a form's own opening and closing. No form is stored, so kSIListOpen fills
// the list of whatever form is passed to ProcessEvent.
UIEvent* KDCreateScenarioFormEvent(uint32_t inID) {
  switch (inID) {
    case kSIOpen: return new KDUIEScenarioEvent("KDUIESIEOpen", inID);
    case kSIClose: return new KDUIEScenarioEvent("KDUIESIEClose", inID);
    case kSIListOpen: return new KDUIEScenarioEvent("KDUIESCLEOpen", inID);
    default: return nullptr;
  }
}

int32_t KDGetNarrationSound() { return sNarrationSound; }

// Needs no form, since Start works from the form manager's state alone. The caller has to give up
// the reference, as Post does.
UIEvent* KDCreateScenarioStartEvent() { return new KDUIEScenarioEvent("KDUIESIEStart", kSIStart); }
