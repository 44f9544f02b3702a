// The campaign editor screen's events.
#include "kadrel/ui/KDUIECampaignEditorEvents.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignEditorBehavior.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"

namespace {
// The ids name the events and also serve as the steps run after a question or a save (CEdRunStep).
// A step of 0 means that nothing follows, so no id may be 0.
enum : uint32_t {
  kCEdOpen = 16,
  kCEdClose = 17,
  kCEdAddScenario = 190,
  kCEdDelete = 191,
  kCEdNameChanged = 192,
  kCEdSave = 193,
  kCEdSelected = 194,
  kCEdMoveUp = 195,
  kCEdMoveDown = 196,
  kCEdRemoveScenario = 197,
  kCEdMainScreen = 198,
  kCEdScenarioEditor = 199,
  kCEdPasswordEntered = 200,
  kCEdPasswordConfirmed = 201,
  kCEdNew = 202,
};

// Form 24's controls.
enum : uint32_t {
  // Author, e-mail, description, background and civilization each have an editable control and a
  // label that shows the same value; CEdRefresh fills both.
  kCEdName = 2,
  kCEdAuthor = 3,
  kCEdEmail = 7,
  kCEdCampaigns = 10,
  kCEdDescription = 11,
  kCEdAvailable = 14,
  kCEdFiles = 15,
  kCEdAuthorLabel = 25,
  kCEdEmailLabel = 26,
  kCEdDescriptionLabel = 27,
  kCEdPassword = 35,
  kCEdScenarios = 40,
  kCEdBackground = 44,
  kCEdBackgroundLabel = 45,
  kCEdCivilization = 47,
  kCEdCivilizationLabel = 48,
};
// CEdRefreshLock enables one of these two groups and disables the other, depending on whether the
// password was accepted.
constexpr uint32_t kCEdEditingGroup = 1;
constexpr uint32_t kCEdLockedGroup = 2;
constexpr uint32_t kCEdCentred = 2;
constexpr int32_t kCEdNotHandled = 1;
constexpr int32_t kCEdStopped = 3;

/// A guarded step waiting for the answer to its question; the box's data
/// is the form. Presentation, interface thread.
struct CEdPending {
  // mStep is an event id, with 0 for none. mReselect is the text of the campaign line chosen when
  // the question was asked, empty without one.
  uint32_t mStep = 0;
  std::string mReselect;
};
// There is one slot, so one guarded question can wait at a time. Both answers and the screen's
// opening clear it.
CEdPending sCEdPending;

KDCampaignEditorBehavior& CEdModel() { return gCampaignEditorBehavior; }

// The model's text may be a reference to a string; the controls show what it resolves to.
std::string CEdResolved(const UWideString& inText) {
  std::string theText;
  KDResolveStringReference(inText.ToUTF8(), theText);
  return theText;
}

std::string CEdLower(std::string inText) {
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // bytes of a UTF-8 name can be where char is signed.
  std::transform(inText.begin(), inText.end(), inText.begin(), [](unsigned char inChar) { return std::tolower(inChar); });
  return inText;
}

// Has the form of a message box completion, so it can be handed to CEdMessage as well as called
// directly. The pop is posted, not done on the spot.
void CEdPopOne(void*) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
}

void CEdMessage(const UWideString& inText, KDUIManager::Completion inThen = nullptr) {
  // Without a manager the text is dropped and inThen does not run.
  if (KDUIManager* const theManager = KDGetUIManager()) {
    theManager->CreateMessageBox(inText.ToUTF8(), kCEdCentred, nullptr, inThen, true, nullptr);
  }
}

void CEdSetEdit(UIForm& ioForm, uint32_t inID, const std::string& inText) {
  if (auto* const theBox = ioForm.GetControl<UIEditBox>(inID)) theBox->SetText(inText);
}

void CEdSetLabel(UIForm& ioForm, uint32_t inID, const std::string& inText) {
  if (auto* const theLabel = ioForm.GetControl<UITextLabel>(inID)) theLabel->SetText(inText);
}

/// The background box's lines: string 20009 for no picture, then the
/// scenario folder's pictures with their extension, as the package names them.
void CEdFillBackgrounds(UIListBoxBase& ioBox) {
  ioBox.DeleteAllEntries();
  ioBox.AppendLine(KDGetString(kkdsNoFileEntry).ToUTF8());
  // The set merges the two searches: where file names ignore case, both patterns find the same
  // files, and each must be listed once. It also sorts them.
  std::set<std::string> theNames;
  FSPath theFolder("", gStartupDirectory + kkdDataFolder + kkdScenariosFolder);
  theFolder.ListFiles("*.jpg", theNames);
  theFolder.ListFiles("*.JPG", theNames);
  for (const std::string& theName : theNames) ioBox.AppendLine(theName);
  ioBox.SetCurrentSelection(0);
}

void CEdRefreshBackground(UIForm& ioForm) {
  auto* const theBox = ioForm.GetControl<UIListBoxBase>(kCEdBackground);
  if (theBox == nullptr) return;
  const std::string thePicture = CEdModel().GetBackgroundImage().ToUTF8();
  const std::string theWanted = CEdLower(thePicture);
  for (uint32_t i = 1; !theWanted.empty() && i < theBox->GetLineCount(); ++i) {
    if (CEdLower(theBox->GetLine(i)) == theWanted) {
      theBox->SetCurrentSelection(static_cast<int32_t>(i));
      CEdSetLabel(ioForm, kCEdBackgroundLabel, thePicture);
      return;
    }
  }
  CEdFillBackgrounds(*theBox);
  CEdSetLabel(ioForm, kCEdBackgroundLabel, "");
}

void CEdRefreshCampaignList(UIForm& ioForm) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdCampaigns);
  if (theList == nullptr) return;
  int32_t theSelected = -1;
  // The selection is kept by line number, not by name. After a deletion it lies on the line that
  // moved up; after an insertion it may lie on another campaign, which is why a guarded load
  // remembers the name.
  const bool theHad = theList->GetCurrentSelection(theSelected) == 0;
  theList->DeleteAllEntries();
  for (const UWideString& theName : CEdModel().GetCampaignFileNames()) theList->AppendLine(theName.ToUTF8());
  if (theHad) theList->SetCurrentSelection(theSelected);
}

void CEdRefreshScenarioList(UIForm& ioForm, uint32_t inID, const std::vector<KDCCScenario>& inScenarios) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(inID);
  if (theList == nullptr) return;
  int32_t theSelected = -1;
  // Kept by number here too: CEdMove sets the new line before it refreshes and relies on finding
  // it again.
  const bool theHad = theList->GetCurrentSelection(theSelected) == 0;
  theList->DeleteAllEntries();
  for (const KDCCScenario& theScenario : inScenarios) theList->AppendLine(KDCEScenarioDisplayText(theScenario));
  if (theHad) theList->SetCurrentSelection(theSelected);
}

void CEdRefreshFiles(UIForm& ioForm, uint32_t inFlag) {
  std::vector<UWideString> theNames;
  UWideString theError;
  const bool theCollected = CEdModel().CollectCampaignFiles(theNames, inFlag, theError);
  if (auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdFiles)) {
    theList->DeleteAllEntries();
    // The names collected before a failure are still shown; the message comes after them.
    for (const UWideString& theName : theNames) theList->AppendLine(theName.ToUTF8());
  }
  if (!theCollected) CEdMessage(theError);
}

void CEdRefreshLists(UIForm& ioForm, uint32_t inFileFlag) {
  CEdRefreshScenarioList(ioForm, kCEdAvailable, CEdModel().GetAvailableScenarios());
  CEdRefreshScenarioList(ioForm, kCEdScenarios, CEdModel().GetCampaignScenarios());
  CEdRefreshFiles(ioForm, inFileFlag);
}

void CEdRefreshLock(UIForm& ioForm) {
  const bool theUnlocked = CEdModel().IsPasswordAccepted();
  ioForm.SetEntityGroupEnabled(kCEdEditingGroup, theUnlocked);
  ioForm.SetEntityGroupEnabled(kCEdLockedGroup, !theUnlocked);
}

// Overwrites what was typed with the model's values, so a caller that wants to keep the typed text
// runs CEdReadControls first. The password box is not written here; CEdNew and CEdLoad clear it
// themselves.
void CEdRefresh(UIForm& ioForm, uint32_t inFileFlag) {
  const KDCampaignEditorBehavior& theModel = CEdModel();
  CEdSetEdit(ioForm, kCEdName, CEdResolved(theModel.GetCampaignName()));
  CEdSetEdit(ioForm, kCEdAuthor, theModel.GetAuthorName().ToUTF8());
  CEdSetLabel(ioForm, kCEdAuthorLabel, theModel.GetAuthorName().ToUTF8());
  CEdSetEdit(ioForm, kCEdEmail, theModel.GetAuthorEmail().ToUTF8());
  CEdSetLabel(ioForm, kCEdEmailLabel, theModel.GetAuthorEmail().ToUTF8());
  CEdRefreshBackground(ioForm);
  const std::string theCivilization = CEdResolved(theModel.GetRequiredCivName());
  CEdSetEdit(ioForm, kCEdCivilization, theCivilization);
  CEdSetLabel(ioForm, kCEdCivilizationLabel, theCivilization);
  const std::string theDescription = CEdResolved(theModel.GetCampaignDescription());
  CEdSetEdit(ioForm, kCEdDescription, theDescription);
  CEdSetLabel(ioForm, kCEdDescriptionLabel, theDescription);
  CEdRefreshCampaignList(ioForm);
  CEdRefreshLists(ioForm, inFileFlag);
  CEdRefreshLock(ioForm);
}

/// Copies the editable controls into the campaign; false at the first one
/// missing (nothing after it is read).
bool CEdReadControls(UIForm& ioForm) {
  // The model is written control by control, so after a false result the fields read before the
  // missing control have already changed.
  KDCampaignEditorBehavior& theModel = CEdModel();
  auto* const theName = ioForm.GetControl<UIEditBox>(kCEdName);
  if (theName == nullptr) return false;
  theModel.SetCampaignName(UWideString(theName->GetText(0)));
  auto* const theDescription = ioForm.GetControl<UIEditBox>(kCEdDescription);
  if (theDescription == nullptr) return false;
  theModel.SetCampaignDescription(UWideString(theDescription->GetText()));
  auto* const theAuthor = ioForm.GetControl<UIEditBox>(kCEdAuthor);
  if (theAuthor == nullptr) return false;
  theModel.SetAuthorName(UWideString(theAuthor->GetText(0)));
  auto* const theEmail = ioForm.GetControl<UIEditBox>(kCEdEmail);
  if (theEmail == nullptr) return false;
  theModel.SetAuthorEmail(UWideString(theEmail->GetText(0)));
  auto* const thePassword = ioForm.GetControl<UIEditBox>(kCEdPassword);
  if (thePassword == nullptr) return false;
  theModel.SetEnteredPassword(UWideString(thePassword->GetText()));
  auto* const theCivilization = ioForm.GetControl<UIEditBox>(kCEdCivilization);
  if (theCivilization == nullptr) return false;
  theModel.SetRequiredCivName(UWideString(theCivilization->GetText()));
  auto* const theBackground = ioForm.GetControl<UIListBoxBase>(kCEdBackground);
  if (theBackground == nullptr) return false;
  int32_t theLine = 0;
  // Line 0 stands for no picture.
  const bool thePicked = theBackground->GetCurrentSelection(theLine) == 0 && theLine > 0;
  theModel.SetBackgroundImage(thePicked ? UWideString(theBackground->GetLine(static_cast<uint32_t>(theLine)))
                                        : UWideString());
  return true;
}

std::string CEdEditText(UIForm& ioForm, uint32_t inID) {
  auto* const theBox = ioForm.GetControl<UIEditBox>(inID);
  return theBox != nullptr ? theBox->GetText(0) : std::string();
}

bool CEdHasUnsavedChanges(UIForm& ioForm) {
  const KDCampaignEditorBehavior& theModel = CEdModel();
  // Without the accepted password the editing controls are disabled, so there is nothing to save.
  if (!theModel.IsPasswordAccepted()) return false;
  // Typed text reaches the model through CEdReadControls, so the model's own flag does not know of
  // it yet and the boxes are compared as well.
  return theModel.GetIsModified() || CEdEditText(ioForm, kCEdName) != theModel.GetCampaignName().ToUTF8() ||
         CEdEditText(ioForm, kCEdAuthor) != theModel.GetAuthorName().ToUTF8() ||
         CEdEditText(ioForm, kCEdEmail) != theModel.GetAuthorEmail().ToUTF8() ||
         !theModel.IsEnteredPassword(UWideString(CEdEditText(ioForm, kCEdPassword)));
}

/// The package file of control 10's selected line; false without one.
bool CEdSelectedFile(UIForm& ioForm, UWideString& outFile) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdCampaigns);
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return false;
  // The list shows names without the extension: the line "Rome" gives the file "Rome" plus the
  // archive extension.
  outFile = UWideString(theList->GetLine(static_cast<uint32_t>(theIndex)) + kkdCampaignArchiveExtension);
  return true;
}

int32_t CEdNew(UIForm& ioForm) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdCampaigns);
  if (theList == nullptr) return kCEdStopped;
  // The model goes first: when it refuses, its result is returned and the screen stays as it was.
  const ESResult theResult = CEdModel().NewCampaign();
  if (theResult != keseOK) return static_cast<int32_t>(theResult);
  // Must come before the refresh, which would otherwise keep a line selected that does not belong
  // to the new campaign.
  theList->SetCurrentSelection(-1);
  CEdSetEdit(ioForm, kCEdPassword, "");
  CEdRefresh(ioForm, 1);
  return kuieDone;
}

int32_t CEdLoad(UIForm& ioForm) {
  UWideString theFile;
  if (!CEdSelectedFile(ioForm, theFile)) return kCEdStopped;
  UWideString theError;
  if (CEdModel().Load(theFile, theError)) {
    // The password typed for the campaign before must not stay in the box.
    CEdSetEdit(ioForm, kCEdPassword, "");
    CEdRefresh(ioForm, 0);
    return kuieDone;
  }
  CEdMessage(theError);
  // After a failed load the screen shows a new campaign instead of what was loaded so far. The
  // result is the same as for no selection.
  CEdNew(ioForm);
  return kCEdStopped;
}

int32_t CEdRunStep(UIForm& ioForm, uint32_t inStep) {
  switch (inStep) {
    case kCEdSelected: return CEdLoad(ioForm);
    case kCEdNew: return CEdNew(ioForm);
    case kCEdMainScreen:
      // Posted, so that it follows a pop already posted for the save notice.
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
      return kuieDone;
    case kCEdScenarioEditor:
      if (KDUIManager* const theManager = KDGetUIManager()) {
        theManager->CreateScenarioEditorForm();
        theManager->StartEditorSession();
      }
      return kuieDone;
    default: return kuieDone;
  }
}

/// Shows the please-wait notice and posts the save's second half, which
/// runs inThen after a good save.
void CEdStartSave(UIForm& ioForm, uint32_t inThen, const std::string& inReselect) {
  if (KDUIManager* const theManager = KDGetUIManager()) {
    // This notice has no completion; the save's second half takes it away with CEdPopOne.
    theManager->CreateMessageBox(KDGetString(kkdcePleaseWaitString).ToUTF8(), kCEdCentred, nullptr, nullptr, false,
                                 nullptr);
  }
  // The event carries the form itself, because PostEvent is given none.
  auto* const theContinued = new KDUIECECampaignSaveContinued(&ioForm, inThen, inReselect);
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostEvent(theContinued, 0);
  } else {
    // Without the interface thread there is no queue, and the second half runs at once.
    theContinued->ProcessEvent(&ioForm, 0);
  }
  theContinued->Dereference();
}

void CEdAnsweredYes(void* inForm) {
  if (inForm == nullptr) return;
  auto& theForm = *static_cast<UIForm*>(inForm);
  const CEdPending thePending = sCEdPending;
  // Taken out and cleared before the save starts, so that a question asked later finds the slot
  // empty.
  sCEdPending = {};
  CEdStartSave(theForm, thePending.mStep, thePending.mReselect);
}

void CEdAnsweredNo(void* inForm) {
  if (inForm == nullptr) return;
  const uint32_t theStep = sCEdPending.mStep;
  sCEdPending = {};
  // Nothing was saved, so the campaign list has not changed and mReselect is not needed.
  CEdRunStep(*static_cast<UIForm*>(inForm), theStep);
}

/// Runs inStep at once, or asks first whether to save the changes.
int32_t CEdGuarded(UIForm& ioForm, uint32_t inStep, uint32_t inQuestion) {
  KDUIManager* const theManager = KDGetUIManager();
  // Without a manager nobody can be asked, and the step runs with the changes dropped.
  if (!CEdHasUnsavedChanges(ioForm) || theManager == nullptr) return CEdRunStep(ioForm, inStep);
  sCEdPending = {inStep, std::string()};
  // The save may add a line before the chosen one: the load after it finds
  // the chosen campaign by its name.
  if (auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdCampaigns)) {
    int32_t theIndex = 0;
    if (theList->GetCurrentSelection(theIndex) == 0) sCEdPending.mReselect = theList->GetLine(static_cast<uint32_t>(theIndex));
  }
  // The form travels as the box's data; the step and the name wait in sCEdPending, so the slot
  // must be filled before this call.
  theManager->CreateQuestionBox(KDGetString(inQuestion).ToUTF8(), kCEdCentred, &ioForm, &CEdAnsweredYes,
                                &CEdAnsweredNo, nullptr, nullptr);
  return kuieDone;
}

void CEdDeleteConfirmed(void* inForm) {
  if (inForm == nullptr) return;
  auto& theForm = *static_cast<UIForm*>(inForm);
  UWideString theFile, theError;
  // The selection is read again here, since the question was given the form and not the file.
  if (!CEdSelectedFile(theForm, theFile)) return;
  if (!CEdModel().DeleteCampaignFile(theFile, theError)) {
    CEdMessage(theError);
    return;
  }
  // The line that took the deleted one's place is loaded; past the end
  // there is none and a new campaign starts.
  CEdRefresh(theForm, 1);
  if (CEdLoad(theForm) == kCEdStopped && !CEdSelectedFile(theForm, theFile)) CEdNew(theForm);
}

int32_t CEdDelete(UIForm& ioForm) {
  UWideString theFile;
  KDUIManager* const theManager = KDGetUIManager();
  if (theManager == nullptr) return kuieDone;
  // Checked before asking, so that the player does not confirm a deletion with nothing selected.
  if (!CEdSelectedFile(ioForm, theFile)) {
    CEdMessage(KDGetString(kkdceNothingSelectedString));
    return kuieDone;
  }
  theManager->CreateQuestionBox(KDGetString(kkdceDeleteQuestionString).ToUTF8(), kCEdCentred, &ioForm,
                                &CEdDeleteConfirmed, nullptr, nullptr, nullptr);
  return kuieDone;
}

int32_t CEdSelectedLine(UIForm& ioForm, uint32_t inID) {
  auto* const theList = ioForm.GetControl<UIListBoxBase>(inID);
  int32_t theIndex = -1;
  // -1 stands for a missing control as well as for no selection; the callers test for a negative
  // value before they cast to unsigned.
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return -1;
  return theIndex;
}

int32_t CEdAdd(UIForm& ioForm) {
  const int32_t theIndex = CEdSelectedLine(ioForm, kCEdAvailable);
  // The line number is the index in the model's list, because CEdRefreshScenarioList appends one
  // line per scenario in the same order.
  if (theIndex < 0 || !CEdModel().AddScenario(static_cast<uint32_t>(theIndex))) return kCEdNotHandled;
  // Refreshes the lists and not the whole form, so text typed but not yet read stays in the boxes.
  CEdRefreshLists(ioForm, 0);
  return kuieDone;
}

int32_t CEdRemove(UIForm& ioForm) {
  const int32_t theIndex = CEdSelectedLine(ioForm, kCEdScenarios);
  if (theIndex < 0 || !CEdModel().RemoveScenario(static_cast<uint32_t>(theIndex))) return kCEdNotHandled;
  CEdRefreshLists(ioForm, 1);
  return kuieDone;
}

int32_t CEdMove(UIForm& ioForm, int32_t inOffset) {
  // Read first, because the full refresh below would replace the typed text with the model's older
  // values.
  const bool theRead = CEdReadControls(ioForm);
  const int32_t theIndex = CEdSelectedLine(ioForm, kCEdScenarios);
  if (!theRead || theIndex < 0) return kCEdNotHandled;
  // A scenario already at the end it moves towards stays, and so does the
  // selection with it.
  if (!CEdModel().MoveScenario(static_cast<uint32_t>(theIndex), inOffset)) return kCEdNotHandled;
  if (auto* const theList = ioForm.GetControl<UIListBoxBase>(kCEdScenarios)) theList->SetCurrentSelection(theIndex + inOffset);
  CEdRefresh(ioForm, 1);
  return kuieDone;
}

int32_t CEdPassword(UIForm& ioForm) {
  auto* const thePassword = ioForm.GetControl<UIEditBox>(kCEdPassword);
  // Taken before CEdReadControls, which stops at the first missing control and may not reach the
  // password; it is then set explicitly.
  const UWideString theText(thePassword != nullptr ? thePassword->GetText() : std::string());
  CEdReadControls(ioForm);
  CEdModel().SetEnteredPassword(theText);
  // The refresh ends with CEdRefreshLock, which opens or closes the editing controls according to
  // the password just set.
  CEdRefresh(ioForm, 1);
  return kCEdStopped;
}

void CEdOpen(UIForm& ioForm) {
  // The password is typed where others may see the screen.
  if (auto* const thePassword = ioForm.GetControl<UIEditBox>(kCEdPassword)) thePassword->SetMasked(true);
  // Filled before CEdNew, whose refresh looks for the campaign's picture among these lines.
  if (auto* const theBox = ioForm.GetControl<UIListBoxBase>(kCEdBackground)) CEdFillBackgrounds(*theBox);
  sCEdPending = {};
  // The model's lists must be current before CEdNew shows them.
  CEdModel().RefreshLists();
  CEdNew(ioForm);
}

// Also decides which ids exist: KDCreateCampaignEditorEvent makes no event for an id that gets
// null here. A new id needs a name here and a case in ProcessEvent.
const char* CEdClassName(uint32_t inID) {
  switch (inID) {
    case kCEdOpen: return "KDUIECEOpen";
    case kCEdClose: return "KDUIECEClose";
    case kCEdAddScenario: return "KDUIECEAddScenario";
    case kCEdDelete: return "KDUIECECampaignDelete";
    case kCEdNameChanged: return "KDUIECECampaignNameChanged";
    case kCEdSave: return "KDUIECECampaignSave";
    case kCEdSelected: return "KDUIECECampaignSelected";
    case kCEdMoveUp: return "KDUIECEMoveScenarioUp";
    case kCEdMoveDown: return "KDUIECEMoveScenarioDown";
    case kCEdRemoveScenario: return "KDUIECERemoveScenario";
    case kCEdMainScreen: return "KDUIECEMainScreen";
    case kCEdScenarioEditor: return "KDUIECEScenarioEditorOpen";
    case kCEdPasswordEntered:
    case kCEdPasswordConfirmed: return "KDUIECEPasswordEntered";
    case kCEdNew: return "KDUIECECampaignNew";
    default: return nullptr;
  }
}
}  // namespace

std::string KDCEScenarioDisplayText(const KDCCScenario& inScenario) {
  std::string theText = (inScenario.mTitle.IsEmpty() ? inScenario.mFileName : inScenario.mTitle).ToUTF8();
  const UWideString theWide(theText);
  // "Siege.SCN" becomes "Siege", whether it is a title or a file name. More than four characters
  // are required, so substr cannot start before the text and a bare ".scn" does not become an
  // empty line.
  if (theWide.GetLength() > 4 && CEdLower(theText.substr(theText.size() - 4)) == ".scn") theText.resize(theText.size() - 4);
  return theText;
}

int32_t KDUIECampaignEditorEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  // These two do nothing and are answered before a form is looked for.
  if (mID == kCEdClose || mID == kCEdNameChanged) return kuieDone;
  UIForm* const theForm = inForm != nullptr ? inForm : (gUIManager != nullptr ? gUIManager->GetFormByID(kkdceCampaignEditorForm) : nullptr);
  if (theForm == nullptr) return kCEdNotHandled;
  switch (mID) {
    case kCEdOpen: CEdOpen(*theForm); return kuieDone;
    case kCEdAddScenario: return CEdAdd(*theForm);
    case kCEdDelete: return CEdDelete(*theForm);
    // The player's own save: step 0, so nothing runs after it and nothing is reselected.
    case kCEdSave: CEdStartSave(*theForm, 0, std::string()); return kuieDone;
    // The list already shows the new selection when the question appears, while the model still
    // holds the campaign before it.
    case kCEdSelected: return CEdGuarded(*theForm, kCEdSelected, kkdceLoadQuestionString);
    case kCEdMoveUp: return CEdMove(*theForm, -1);
    case kCEdMoveDown: return CEdMove(*theForm, 1);
    case kCEdRemoveScenario: return CEdRemove(*theForm);
    case kCEdMainScreen: return CEdGuarded(*theForm, kCEdMainScreen, kkdceLeaveQuestionString);
    case kCEdScenarioEditor: return CEdGuarded(*theForm, kCEdScenarioEditor, kkdceLeaveQuestionString);
    case kCEdPasswordEntered:
    case kCEdPasswordConfirmed: return CEdPassword(*theForm);
    case kCEdNew: return CEdGuarded(*theForm, kCEdNew, kkdceNewQuestionString);
    default: return kCEdNotHandled;
  }
}

int32_t KDUIECECampaignSaveContinued::ProcessEvent(UIForm*, uintptr_t) {
  if (mForm == nullptr) return kCEdNotHandled;
  UIForm& theForm = *mForm;
  if (CEdReadControls(theForm)) {
    UWideString theError;
    // A failed save returns early, so the waiting step does not run and the player's changes are
    // not replaced by a load or a new campaign.
    if (!CEdModel().Save(theError)) {
      // The box's button takes the notice away once the box has gone.
      CEdMessage(theError, &CEdPopOne);
      return kuieDone;
    }
    CEdRefreshCampaignList(theForm);
  }
  CEdRefresh(theForm, 1);
  // Posted before the step runs: when the step is leaving for the main screen, the first pop takes
  // the notice and the second the editor.
  CEdPopOne(nullptr);
  if (mThen == kCEdSelected && !mReselect.empty()) {
    if (auto* const theList = theForm.GetControl<UIListBoxBase>(kCEdCampaigns)) {
      for (uint32_t i = 0; i < theList->GetLineCount(); ++i) {
        if (theList->GetLine(i) == mReselect) theList->SetCurrentSelection(static_cast<int32_t>(i));
      }
    }
  }
  // The changes are saved by now, so the step runs directly and not through CEdGuarded, which
  // would ask again.
  if (mThen != 0) CEdRunStep(theForm, mThen);
  return kuieDone;
}

// Returns null for an id without a class name; otherwise the caller gets a new event and the
// reference that comes with it.
UIEvent* KDCreateCampaignEditorEvent(uint32_t inID) {
  const char* const theName = CEdClassName(inID);
  return theName != nullptr ? new KDUIECampaignEditorEvent(theName, inID) : nullptr;
}
