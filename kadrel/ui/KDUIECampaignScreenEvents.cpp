// The custom campaign chooser and the campaign scenario selection.
#include "kadrel/ui/KDUIECampaignScreenEvents.h"

#include <algorithm>
#include <set>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIECampaignPickerEvents.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"

namespace {
/// The events' ids; they are made here, not by the form database.
enum : uint32_t {
  // Both screens share one event class whose ProcessEvent tells events apart by id alone, so the
  // ids of the chooser (kCC) and of the campaign screen (kCS) must not overlap.
  kCCOpen = 1,
  kCCClose,
  kCCSelect,
  kCCOk,
  kCCCancel,
  kCCPleaseWait,
  kCSOpen,
  kCSClose,
  kCSActivate,
  kCSSelectCampaign,
  kCSSelectScenario,
  kCSSelectDifficulty,
  kCSStart,
  kCSBack,
};

// Form 34's controls.
enum : uint32_t { kCCDescription = 1, kCCList = 2, kCCCancelButton = 3, kCCOkButton = 4 };
// Form 33's controls.
enum : uint32_t {
  kCSList = 2,
  kCSDescription = 4,
  kCSModeControl = 5,
  kCSDifficulty = 6,
  kCSStartButton = 7,
  kCSBackButton = 8,
  kCSCampaigns = 9,
};
// The order matters: the line index in the difficulty list is stored as mDifficultyLevel, so the
// first string stands for level 0 and the last for level 2.
constexpr uint32_t kCSDifficultyStrings[] = {30269, 30248, 30270};
constexpr uint32_t kCSNoDescriptionString = 7124;
constexpr const char* kCSProfile = "default";
/// Form 33's backgrounds: the menu scene, and the campaign's map picture
/// made at a refresh (id -2).
constexpr uint32_t kCSSceneBackground = 150;
constexpr uint32_t kCSMapBackground = 0xFFFFFFFEu;
constexpr const char* kCSScenarioExtension = ".scn";

/// Presentation: the lines of form 33's list as last filled.
std::vector<KDCSSLine> sCSLines;

// Turns a bare campaign name, as the manager keeps it, into the package path by joining the
// folder, the name and the extension with nothing added between them.
UWideString CSPackagePath(const UWideString& inCampaign) {
  return UWideString(kkdCampaignsFolder) + inCampaign + UWideString(kkdCampaignArchiveExtension);
}

UIEvent* CSMake(const char* inClass, uint32_t inID, UIForm* inForm = nullptr) {
  return new KDUIECampaignScreenEvent(inClass, inID, inForm);
}

KDUIManager* CSManager() { return KDGetUIManager(); }

void CSPopTopAfterBox(void*) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
}

// Used when a screen has nothing left to show. The pop is handed to the box as its callback and is
// not posted here. Without an interface manager there is neither a box nor a pop.
void CSShowBoxThenPop(const std::string& inText) {
  if (KDUIManager* const theManager = CSManager()) theManager->CreateMessageBox(inText, 2, nullptr, &CSPopTopAfterBox, true, nullptr);
}

bool CSContains(const std::vector<UWideString>& inNames, const UWideString& inName) {
  return std::find(inNames.begin(), inNames.end(), inName) != inNames.end();
}

// ---- Form 34.

void CSChooserSelect(UIForm& ioForm) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCCList);
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return;
  const UWideString theName(theList->GetLine(static_cast<uint32_t>(theIndex)));
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  UWideString theError, theShown;
  // A readable package puts its name, description and required civilization into the shared
  // manager, which is how the choice reaches form 33. A failed read clears all three, so an
  // earlier choice cannot stay behind, and shows the read's error in place of the description.
  if (theManager->mCampaign.ReadFromArchive(CSPackagePath(theName), theError, false)) {
    theShown = theManager->mCampaign.GetCampaignDescription();
    theManager->mDescription = theShown;
    theManager->mPackageName = theName;
    theManager->mRequiredCivName = theManager->mCampaign.GetRequiredCivName();
  } else {
    theShown = theError;
    theManager->mPackageName = UWideString();
    theManager->mRequiredCivName = UWideString();
    theManager->mDescription = UWideString();
  }
  if (auto* const theText = ioForm.GetControl<UITextLabel>(kCCDescription)) {
    theText->SetText("");
    theText->AppendText(theShown.ToUTF8(), false);
  }
}

void CSChooserOpen(UIForm& ioForm) {
  SetControlTriggerEvent(ioForm.GetControlByID(kCCList), kuitrChanged, CSMake("KDUIECCCESelectCampaign", kCCSelect));
  SetControlTriggerEvent(ioForm.GetControlByID(kCCCancelButton), kuitrReleased, CSMake("KDUIECCCECancel", kCCCancel));
  SetControlTriggerEvent(ioForm.GetControlByID(kCCOkButton), kuitrReleased, CSMake("KDUIECCCEOk", kCCOk));
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCCList);
  if (theList == nullptr) return;
  theList->DeleteAllEntries();
  for (const std::string& theName : KDListCustomCampaigns()) theList->AppendLine(theName);
  if (theList->GetLineCount() > 0) {
    // The selected campaign is loaded by a direct call, so the description and the manager are
    // filled even if setting the selection fires no change event.
    theList->SetCurrentSelection(0);
    CSChooserSelect(ioForm);
  } else {
    CSShowBoxThenPop(KDGetString(kkdcssNoCustomCampaignString).ToUTF8());
  }
}

void CSChooserOk() {
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  theManager->mShowAllScenarios = 0;
  UIForm* const theCampaignForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdcpCampaignForm) : nullptr;
  if (theCampaignForm == nullptr || gUserInterfaceThread == nullptr) return;
  KDInstallCampaignScenarioSelectEvents(*theCampaignForm);
  // The chooser goes; a notice without a button stands while the campaign
  // screen is swapped in and loads the campaign.
  gUserInterfaceThread->PostPopForm(nullptr, false);
  if (KDUIManager* const theUI = CSManager()) {
    if (UIForm* const theNotice =
            theUI->CreateMessageBox(KDGetString(kkdcpCampaignNoticeString).ToUTF8(), 2, nullptr, nullptr, false, nullptr)) {
      UIEvent* const theWait = CSMake("KDUIECCCEPleaseWaitFormOpen", kCCPleaseWait, theCampaignForm);
      // The swap to form 33 waits for the notice to open: the notice's open event carries the
      // campaign form, and ProcessEvent posts the swap. The local reference is dropped once the
      // notice has the event.
      theNotice->SetFormOpenEvent(theWait);
      theWait->Dereference();
      return;
    }
  }
  gUserInterfaceThread->PostPushForm(theCampaignForm, true);
}

// ---- Form 33.

/// The menu scene behind form 33, by the campaign's exact name.
std::string CSSceneName(const UWideString& inCampaign) {
  const std::string theName = inCampaign.ToUTF8();
  if (theName == "Stormcrest") return "3DUI_Maldrec";
  if (theName == "Tessu") return "3DUI_TESSU";
  if (theName == "Grevane") return "3DUI_Grevane";
  return "3DUI_NOTmain";
}

/// Puts the campaign's map picture over the menu scene when the package
/// holds it; without it the scene stays.
void CSShowMapPicture(UIForm& ioForm, const KDCampaign& inCampaign) {
  if (inCampaign.GetBackgroundImage().IsEmpty() || gDataPath == nullptr) return;
  const std::string thePicture =
      std::string(kkdScenariosFolder) + kkdCampaignPackedPrefix + inCampaign.GetBackgroundImage().ToUTF8();
  FSFileSpec theFile;
  // The picture name comes from the campaign package, so it has to pass as a contained relative
  // name before it is looked up. Leaving on either failure changes nothing on the form, and the
  // scene CSRefresh has just shown stays visible.
  if (!KDIsContainedRelativeName(UWideString(thePicture)) || gDataPath->FindFile(thePicture, theFile) != keseOK) return;
  KDUIBMapBackground::AddToForm(ioForm, kCSMapBackground, thePicture);
  if (UIBackground* const theScene = ioForm.GetBackgroundByID(kCSSceneBackground)) theScene->SetShown(false);
}

// Rebuilds form 33 from mPackageName: it empties the controls, reads and checks the package, then
// fills the scenario list from the campaign and the saved progress. An inExpectedChecksum of 0
// skips the checksum test, and a false inReloadBackground leaves the menu scene without the map
// picture. If the package is unreadable, refused or not found, a box is shown and the list stays
// empty.
void CSRefresh(UIForm& ioForm, uint32_t inExpectedChecksum, bool inReloadBackground) {
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  KDSetDataSearchPath();
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCSList);
  if (theList != nullptr) theList->DeleteAllEntries();
  // The list and sCSLines are emptied together because line i of the list is entry i of sCSLines.
  // After an early return both are empty and CSSelectedScenario finds nothing.
  sCSLines.clear();
  if (auto* const theLevels = ioForm.GetControl<UIListBoxBase>(kCSDifficulty)) {
    theLevels->DeleteAllEntries();
    for (uint32_t theString : kCSDifficultyStrings) theLevels->AppendLine(KDGetString(theString).ToUTF8());
  }
  {
    // The lock covers just the removal of the previous map picture. The scene that
    // CSShowMapPicture may have hidden is shown again right after.
    KDUILockGuard theGuard(ioForm.GetManager());
    ioForm.RemoveBackground(kCSMapBackground);
  }
  if (UIBackground* const theScene = ioForm.GetBackgroundByID(kCSSceneBackground)) theScene->SetShown(true);
  const UWideString thePath = CSPackagePath(theManager->mPackageName);
  const std::string theQuoted = "\n\"" + thePath.ToUTF8() + "\"";
  UWideString theError;
  if (!theManager->mCampaign.ReadFromArchive(thePath, theError, false)) {
    CSShowBoxThenPop(theError.ToUTF8() + theQuoted);
    return;
  }
  bool theRefused = false;
  if (inExpectedChecksum != 0) {
    theManager->UpdateChecksum();
    theRefused = !KDAcceptCampaignChecksum(inExpectedChecksum, theManager->mChecksum);
  }
  FSFileSpec thePackage;
  if (theRefused || gDataPath == nullptr || gDataPath->FindFile(thePath.ToUTF8(), thePackage) != keseOK) {
    CSShowBoxThenPop(KDGetString(kkdsCampaignNotFound).ToUTF8() + theQuoted);
    return;
  }
  auto* const theArchive = new FSArchive(thePackage);
  if (theArchive->Open() == keseOK) KDSetSoundSearchPath(theArchive);
  theArchive->Dereference();
  if (inReloadBackground) CSShowMapPicture(ioForm, theManager->mCampaign);

  const std::vector<KDCCScenario> theScenarios = theManager->mCampaign.GetScenarios();
  // Progress is looked up with the package's checksum as well as its name. The cast keeps the 32
  // bits, so a value above 2147483647 is passed as a negative number.
  const auto theChecksum = static_cast<int32_t>(KDGetCampaignPackageChecksum(thePath));
  KDCampaignProgress theProgress;
  std::vector<UWideString> theCompleted;
  // If no progress can be read, theCompleted stays empty and, unless all scenarios are shown, the
  // list offers just the first scenario.
  if (theProgress.Read(UWideString(kCSProfile), theManager->mPackageName, theChecksum) == keseOK) {
    theCompleted = theProgress.GetScenarioNames();
  }
  int32_t theSelected = 0;
  sCSLines = KDMakeCampaignScenarioLines(theScenarios, theCompleted, theManager->mShowAllScenarios != 0,
                                         " " + KDGetString(kkdcssCompletedString).ToUTF8(), theSelected);
  if (theList != nullptr) {
    for (const KDCSSLine& theLine : sCSLines) theList->AppendLine(theLine.mText);
    theList->SetCurrentSelection(theSelected);
  }
  if (auto* const theLevels = ioForm.GetControl<UIListBoxBase>(kCSDifficulty)) {
    theLevels->SetCurrentSelection(theManager->mDifficultyLevel);
  }
}

/// The selected line's scenario, or false without a selected line.
bool CSSelectedScenario(UIForm& ioForm, KDCCScenario& outScenario) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCSList);
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetLineCount() == 0 || theList->GetCurrentSelection(theIndex) != 0) return false;
  if (static_cast<size_t>(theIndex) >= sCSLines.size()) return false;
  const std::vector<KDCCScenario> theScenarios = KDGetCampaignFormManager()->mCampaign.GetScenarios();
  const uint32_t theScenario = sCSLines[static_cast<size_t>(theIndex)].mScenario;
  if (theScenario >= theScenarios.size()) return false;
  outScenario = theScenarios[theScenario];
  return true;
}

/// Finds and reads the scenario's file; false when either fails.
bool CSReadScenario(const KDCCScenario& inScenario, FSFileSpec& outFile, KDPSaveGameHeader& outHeader) {
  const std::string theName =
      std::string(kkdScenariosFolder) + kkdCampaignPackedPrefix + inScenario.mFileName.ToUTF8() + kCSScenarioExtension;
  if (!KDIsContainedRelativeName(UWideString(theName)) || gDataPath == nullptr ||
      gDataPath->FindFile(theName, outFile) != keseOK) {
    return false;
  }
  // The header is read only after a successful open, and the file is closed on success and failure
  // alike, so the caller gets it back closed.
  const bool theRead = outFile.Open(kfsOpenRead) == keseOK && outHeader.ReadFromFile(outFile) == keseOK;
  outFile.Close();
  return theRead;
}

// The text shown is the campaign's description, not the scenario's; the header is read just to see
// that the scenario's file can be used. If it cannot, the old text and the old mScenarioName stay.
void CSSelectScenario(UIForm& ioForm) {
  KDCCScenario theScenario;
  if (!CSSelectedScenario(ioForm, theScenario)) return;
  FSFileSpec theFile;
  KDPSaveGameHeader theHeader;
  if (!CSReadScenario(theScenario, theFile, theHeader)) return;
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  if (auto* const theText = ioForm.GetControl<UITextLabel>(kCSDescription)) {
    theText->SetText(theManager->mDescription.IsEmpty() ? KDGetString(kCSNoDescriptionString).ToUTF8()
                                                        : theManager->mDescription.ToUTF8());
  }
  theManager->mScenarioName = KDCSSDisplayName(theScenario);
}

// CSStartScenario switches check boxes and buttons off through this, and the form's activate event
// switches them on again. Controls of other kinds are left alone.
void CSSetControlsEnabled(UIForm& ioForm, bool inEnabled) {
  for (uint32_t i = 0; i < ioForm.GetControlCount(); ++i) {
    UIControl* const theControl = ioForm.GetControlAt(i);
    if (auto* const theBox = dynamic_cast<UICheckBox*>(theControl)) theBox->SetEnabled(inEnabled);
    if (auto* const theButton = dynamic_cast<UIButton*>(theControl)) theButton->SetEnabled(inEnabled);
  }
}

void CSStartScenario(UIForm& ioForm) {
  KDCCScenario theScenario;
  // Without a line there is nothing to start; the form stays usable (Back).
  if (!CSSelectedScenario(ioForm, theScenario)) return;
  CSSetControlsEnabled(ioForm, false);
  auto theFile = std::make_unique<FSFileSpec>();
  KDPSaveGameHeader theHeader;
  if (!CSReadScenario(theScenario, *theFile, theHeader)) {
    CSShowBoxThenPop(KDGetString(kkdsCampaignNotFound).ToUTF8() + "\n\"" + theScenario.mFileName.ToUTF8() + "\"");
    return;
  }
  KDCampaignFormManager* const theCampaign = KDGetCampaignFormManager();
  // The checksum is brought up to date here because CSRefresh does not do so when its expected
  // value is 0.
  theCampaign->UpdateChecksum();
  theCampaign->mScenarioName = KDCSSDisplayName(theScenario);
  // Ownership of the file moves on with this call and leaves theFile null. It comes before the
  // start event is posted, so that the scenario's details are in place when that event runs.
  KDGiveCampaignScenarioInformation(theHeader.mScenarioDescription, std::move(theFile));
  if (gUserInterfaceThread != nullptr) {
    UIEvent* const theStart = KDCreateScenarioStartEvent();
    gUserInterfaceThread->PostEvent(theStart, 0);
    theStart->Dereference();
  }
}

// Relies on the manager being filled before form 33 opens. The refresh has to come before
// CSSelectScenario, which needs the filled list and sCSLines; after a failed refresh it finds no
// line and does nothing.
void CSCampaignOpen(UIForm& ioForm) {
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  if (auto* const theScene = dynamic_cast<KDUIB3DScene*>(ioForm.GetBackgroundByID(kCSSceneBackground))) {
    theScene->SetSceneName(CSSceneName(theManager->mPackageName));
  }
  const uint32_t theExpected = KDGetBuiltInCampaignNumber(theManager->mPackageName);
  for (uint32_t theID : {kCSDifficulty, kCSModeControl}) {
    if (UIControl* const theControl = ioForm.GetControlByID(theID)) theControl->SetDisplayMode(1);
  }
  UIEvent* const theActivate = CSMake("KDUIECSSEActivateEvent", kCSActivate);
  ioForm.SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  SetControlTriggerEvent(ioForm.GetControlByID(kCSCampaigns), kuitrChanged, CSMake("KDUIECSSESelectCampaign", kCSSelectCampaign));
  SetControlTriggerEvent(ioForm.GetControlByID(kCSList), kuitrChanged, CSMake("KDUIECSSESelectScenario", kCSSelectScenario));
  SetControlTriggerEvent(ioForm.GetControlByID(kCSDifficulty), kuitrChanged,
                         CSMake("KDUIECSSESelectDifficultyLevel", kCSSelectDifficulty));
  SetControlTriggerEvent(ioForm.GetControlByID(kCSStartButton), kuitrReleased, CSMake("KDUIECSSEStartScenario", kCSStart));
  SetControlTriggerEvent(ioForm.GetControlByID(kCSBackButton), kuitrReleased, CSMake("KDUIECSSEBack", kCSBack));
  CSRefresh(ioForm, theExpected, true);
  CSSelectScenario(ioForm);
}
}  // namespace

void KDGiveCampaignScenarioInformation(const KDPScenarioDescription& inDescription,
                                       std::unique_ptr<FSFileSpec> inFile) {
  KDPScenarioDescription theDescription = inDescription;
  const UWideString thePrefix(kkdCampaignPackedPrefix);
  // The prefix is added only to a name that is set. An empty name stays empty, since a bare prefix
  // would no longer read as having no file.
  if (!theDescription.mSound.IsEmpty()) theDescription.mSound = thePrefix + theDescription.mSound;
  if (!theDescription.mPicture.IsEmpty()) theDescription.mPicture = thePrefix + theDescription.mPicture;
  KDUISCIFormManager* const theInformation = KDUISCIFormManager::Get();
  theInformation->mDescription = theDescription;
  theInformation->SetScenarioFile(std::move(inFile));
  theInformation->mCampaign = 1;
  theInformation->mInGame = 0;
  theInformation->mChosenInGame = 0;
  theInformation->mDifficulty = KDGetCampaignFormManager()->mDifficultyLevel;
}

UWideString KDCSSDisplayName(const KDCCScenario& inScenario) {
  return inScenario.mTitle.IsEmpty() ? inScenario.mFileName : inScenario.mTitle;
}

// Works in two modes. With inShowAll every scenario gets a line; without it, the lines are
// completed scenarios followed by the next one to play, and later ones are held back. outSelected
// is at least 0 even when there are no lines.
std::vector<KDCSSLine> KDMakeCampaignScenarioLines(const std::vector<KDCCScenario>& inScenarios,
                                                   const std::vector<UWideString>& inCompleted, bool inShowAll,
                                                   const std::string& inSuffix, int32_t& outSelected) {
  std::vector<KDCSSLine> theLines;
  outSelected = 0;
  if (inShowAll) {
    int32_t theFirstOpen = -1;
    for (uint32_t k = 0; k < inScenarios.size(); ++k) {
      const bool theDone = CSContains(inCompleted, inScenarios[k].mFileName);
      theLines.push_back({KDCSSDisplayName(inScenarios[k]).ToUTF8() + (theDone ? inSuffix : std::string()), k});
      if (theFirstOpen < 0 && !CSContains(inCompleted, KDCSSDisplayName(inScenarios[k]))) {
        theFirstOpen = static_cast<int32_t>(k);
      }
    }
    // With nothing open the last line is chosen: three completed scenarios give 2, and no
    // scenarios give -1, raised to 0.
    outSelected = theFirstOpen >= 0 ? theFirstOpen : std::max(static_cast<int32_t>(theLines.size()) - 1, 0);
    return theLines;
  }
  const size_t theCount = inCompleted.size();
  for (size_t j = 0; j <= theCount && j < inScenarios.size(); ++j) {
    const auto theIndex = static_cast<uint32_t>(j);
    if (j == theCount) {
      theLines.push_back({KDCSSDisplayName(inScenarios[j]).ToUTF8(), theIndex});
      break;
    }
    const bool theMatches = std::any_of(inScenarios.begin(), inScenarios.end(), [&](const KDCCScenario& inScenario) {
      return inCompleted[j] == KDCSSDisplayName(inScenario);
    });
    // Each line keeps the scenario it stands for, so that a name left out
    // does not shift which scenario the later lines start.
    if (theMatches) theLines.push_back({KDCSSDisplayName(inScenarios[j]).ToUTF8() + inSuffix, theIndex});
  }
  outSelected = std::max(static_cast<int32_t>(theLines.size()) - 1, 0);
  return theLines;
}

// Expected values 0 and 1 accept any checksum. Any other value has to match exactly, so 5 accepts
// 5 and refuses 7.
bool KDAcceptCampaignChecksum(uint32_t inExpected, uint32_t inActual) {
  return inExpected == 0 || inExpected == 1 || inExpected == inActual;
}

std::vector<std::string> KDListCustomCampaigns() {
  std::set<std::string> theNames;
  FSPath theFolder("", gStartupDirectory + kkdDataFolder + kkdCampaignsFolder);
  theFolder.ListFiles(std::string("*") + kkdCampaignArchiveExtension, theNames);
  std::vector<std::string> theCampaigns;
  for (std::string theName : theNames) {
    // The name is cut when its last four characters, in lower case, equal the extension, so the
    // extension must be four characters long and in lower case. The size test keeps substr in
    // range and leaves a name that is nothing but an extension uncut.
    if (theName.size() > 4) {
      std::string theEnd = theName.substr(theName.size() - 4);
      // The unsigned char parameter matters: tolower is undefined for most negative values, which
      // a non-ASCII byte in a plain char can be.
      std::transform(theEnd.begin(), theEnd.end(), theEnd.begin(), [](unsigned char inChar) { return std::tolower(inChar); });
      if (theEnd == kkdCampaignArchiveExtension) theName.resize(theName.size() - 4);
    }
    if (KDGetBuiltInCampaignNumber(UWideString(theName)) == 0) theCampaigns.push_back(theName);
  }
  return theCampaigns;
}

// The reference is to the live vector: CSRefresh clears and refills it, so pointers to its lines
// do not outlast a refresh.
const std::vector<KDCSSLine>& KDGetCampaignScenarioLines() { return sCSLines; }

// Sets just the form's open and close events; the control events are set by CSCampaignOpen when
// the open event runs.
void KDInstallCampaignScenarioSelectEvents(UIForm& ioForm) {
  UIEvent* const theOpen = CSMake("KDUIECSSEFormOpen", kCSOpen);
  ioForm.SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  UIEvent* const theClose = CSMake("KDUIECSSEFormClose", kCSClose);
  ioForm.SetFormCloseEvent(theClose);
  theClose->Dereference();
}

void KDInstallCustomCampaignChooserEvents(UIForm& ioForm) {
  UIEvent* const theOpen = CSMake("KDUIECCCEFormOpen", kCCOpen);
  ioForm.SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  UIEvent* const theClose = CSMake("KDUIECCCEFormClose", kCCClose);
  ioForm.SetFormCloseEvent(theClose);
  theClose->Dereference();
}

int32_t KDUIECampaignScreenEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  // Cancel, back, please-wait and OK do not use inForm, so they are handled before the null test.
  if (mID == kCCCancel || mID == kCSBack) {
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
    return kuieDone;
  }
  if (mID == kCCPleaseWait) {
    // The form to swap in is mForm, the campaign screen given to the event when CSChooserOk made
    // it, and not inForm.
    if (gUserInterfaceThread != nullptr && mForm != nullptr) gUserInterfaceThread->PostSwapForm(mForm, true);
    return kuieDone;
  }
  if (mID == kCCOk) {
    CSChooserOk();
    return kuieDone;
  }
  if (inForm == nullptr) return kuieDone;
  switch (mID) {
    case kCCOpen: CSChooserOpen(*inForm); break;
    case kCCSelect: CSChooserSelect(*inForm); break;
    case kCSOpen: CSCampaignOpen(*inForm); break;
    case kCSActivate: CSSetControlsEnabled(*inForm, true); break;
    case kCSSelectCampaign:
      if (auto* const theList = inForm->GetControl<UIListBoxBase>(kCSCampaigns)) {
        int32_t theIndex = 0;
        if (theList->GetCurrentSelection(theIndex) == 0) {
          KDGetCampaignFormManager()->mPackageName = UWideString(theList->GetLine(static_cast<uint32_t>(theIndex)));
          CSRefresh(*inForm, 0, false);
        }
      }
      break;
    case kCSSelectScenario: CSSelectScenario(*inForm); break;
    case kCSSelectDifficulty:
      if (auto* const theLevels = inForm->GetControl<UIListBoxBase>(kCSDifficulty)) {
        int32_t theIndex = 0;
        if (theLevels->GetCurrentSelection(theIndex) == 0) {
          // The level is kept twice: in the manager for the scenario about to start, and in the
          // preferences as the last one chosen.
          KDGetCampaignFormManager()->mDifficultyLevel = theIndex;
          gPreferences.GetData().mLastDifficultyLevel = theIndex;
        }
      }
      break;
    case kCSStart: CSStartScenario(*inForm); break;
    // The close events of both forms end here and do nothing.
    default: break;
  }
  return kuieDone;
}
