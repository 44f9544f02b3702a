// The Instructions tab and its "///" find text.
#include "kadrel/editor/KDSEInstructions.h"

#include <limits>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEIEExportImport.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Builds the controls of one editor tab and moves text between them and the scenario manager's
// description. The constructor makes the folders and controls and hands the controls to the form;
// Refresh copies the description into the boxes, and Commit copies the boxes back. Without a
// scenario manager both do nothing. The instructions box also has an Enter event that parses its
// text with KDSEFindTextNumbers and replaces it with string-table texts, which reach the
// description at the next Commit.
constexpr UIColour kSIText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kSIBack{0.0f, 0.0f, 0.0f, 0.4f};
constexpr uint32_t kSINameLength = 256;
/// The instructions have no length limit of their own; this bounds memory.
constexpr uint32_t kSIInstructionsLength = 1u << 20;

/// The scenario folder and the two briefing media folders below the start-up directory.
constexpr const char* kSIScenarioFolder = "data/Scenarios/";
constexpr const char* kSISoundFolder = "data/Sounds/";
constexpr const char* kSIMovieFolder = "data/Movies/";

/// Makes the folder when missing (reported when that fails) and a search path for it.
FSPath* MakeFolder(const char* inFolder, int inLine, const char* inCheck) {
  FSFileSpec theSpec("", gStartupDirectory + inFolder, "");
  if (theSpec.CreateDirectory() != keseOK) ESVerifyFailed("Kadrel\\Scenario Editor\\KDSEInstructions", inLine, inCheck);
  // The path is returned even when the folder could not be made, so the caller gets an object
  // either way. It carries one reference, which the tab's destructor drops.
  return new FSPath("", gStartupDirectory + inFolder);
}

UIControlRecord Record(uint32_t inID, uint32_t inType, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kSIText;
  theRecord.mBackColour = kSIBack;
  return theRecord;
}

std::string TabText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

// Points into the manager's own description, so what Commit writes takes effect at once; null
// while the world has no scenario manager.
KDPScenarioDescription* Description() {
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  return theManager != nullptr ? &theManager->mDescription : nullptr;
}

/// A name the box's folder does not list is still shown, so that Commit keeps it.
void SelectOrShow(KDUIFileComboBox* inBox, const UWideString& inName) {
  if (inBox == nullptr) return;
  const std::string theName = inName.ToUTF8();
  // A non-zero answer means the name was not selected. An empty name is not forced into the box.
  if (inBox->SelectFile(theName) != 0 && !theName.empty()) inBox->SetShownText(theName);
}
}  // namespace

bool KDSEFindTextNumbers(const std::string& inText, std::vector<uint32_t>& outNumbers) {
  outNumbers.clear();
  // Text shorter than three characters fails this comparison as well, so the loop below can start
  // at 3.
  if (inText.compare(0, 3, "///") != 0) return false;
  uint64_t theNumber = 0;
  // Tells the number zero from no number at all: "///0," yields 0, while "///,," yields nothing.
  bool thePending = false;
  const auto Flush = [&] {
    if (thePending) outNumbers.push_back(static_cast<uint32_t>(theNumber));
    theNumber = 0;
    thePending = false;
  };
  for (size_t i = 3; i < inText.size(); ++i) {
    const char theCharacter = inText[i];
    if (theCharacter >= '0' && theCharacter <= '9') {
      // Clamping after every digit keeps the 64-bit product from overflowing, since the largest
      // 32-bit value times ten plus nine still fits.
      theNumber = theNumber * 10 + static_cast<uint64_t>(theCharacter - '0');
      // A long run of digits names no string: it stays at the largest value.
      if (theNumber > std::numeric_limits<uint32_t>::max()) theNumber = std::numeric_limits<uint32_t>::max();
      thePending = true;
    } else if (theCharacter == ',') {
      Flush();
    } else if (theCharacter != '\n' && theCharacter != '\r') {
      // Line ends do not come here, and they do not split a number either: "12", a line end and
      // "34" make 1234.
      break;
    }
  }
  // The last number has no comma after it, so it is added here, also when the walk broke off:
  // "///12,7x9" gives 12 and 7.
  Flush();
  return true;
}

int32_t KDSEEFindText::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  auto* theTab = theForm != nullptr ? dynamic_cast<KDSEInstructions*>(theForm->GetTabGroup(kSETabInstructions)) : nullptr;
  UIEditBox* theBox = theTab != nullptr ? theTab->GetInstructionsBox() : nullptr;
  // Falls back on the control number that the constructor gives the instructions box; the two must
  // stay equal.
  if (theBox == nullptr && inForm != nullptr) theBox = inForm->GetControl<UIEditBox>(1107);
  if (theBox == nullptr) return kuieFailed;
  std::vector<uint32_t> theNumbers;
  // Ordinary instructions stay as they are, and the event still ends with kuieDone.
  if (!KDSEFindTextNumbers(theBox->GetText(0), theNumbers)) return kuieDone;
  std::string theResult;
  for (uint32_t theNumber : theNumbers) theResult += KDGetString(theNumber).ToUTF8();
  // Numbers that yield no text leave the typed text standing instead of emptying the box.
  if (!theResult.empty()) theBox->SetText(theResult);
  return kuieDone;
}

KDSEInstructions::KDSEInstructions(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  mScenarioFolder = MakeFolder(kSIScenarioFolder, 527, "theScenDirectory.CreateDirectory() == keseOK");
  mSoundFolder = MakeFolder(kSISoundFolder, 530, "theSoundsDirectory.CreateDirectory() == keseOK");
  mMovieFolder = MakeFolder(kSIMovieFolder, 533, "theMoviesDirectory.CreateDirectory() == keseOK");
  // Each control goes both to the form and to the tab's entity group; inShown tells whether it
  // starts visible. The movie and sound controls are added hidden but still take part in Refresh
  // and Commit.
  const auto Add = [this](UIControl* inControl, bool inShown) {
    mForm->AddDesignControl(inControl);
    mForm->AddToEntityGroup(inControl, kSEInstructionsGroup, inShown);
    return inControl;
  };
  const auto Label = [&](uint32_t inID, uint32_t inString, const UIRectangle& inPlace, bool inShown) {
    return static_cast<UITextLabel*>(Add(new UITextLabel(mForm, Record(inID, kuictTextLabel, TabText(inString)), inPlace), inShown));
  };
  const auto Edit = [&](uint32_t inID, uint32_t inLength, const UIRectangle& inPlace) {
    UIControlRecord theRecord = Record(inID, kuictEditBox, std::string());
    // The limit has to be in the record before the box is built from it.
    theRecord.mMaxLength = inLength;
    return static_cast<UIEditBox*>(Add(new UIEditBox(mForm, theRecord, inPlace), true));
  };
  // In the order of the control numbers the form counts.
  mImageLabel = Label(1100, 20543, UIRectangle{40, 400, 200, 20}, true);
  mMovieLabel = Label(1102, 20544, UIRectangle{280, 400, 200, 20}, false);
  mSoundLabel = Label(1104, 20545, UIRectangle{520, 400, 200, 20}, false);
  mInstructionsLabel = Label(1106, 20549, UIRectangle{40, 90, 300, 20}, true);
  mScenarioNameLabel = Label(1116, 30516, UIRectangle{40, 30, 300, 20}, true);
  mScenarioNameBox = Edit(1117, kSINameLength, UIRectangle{40, 52, 500, 22});
  mInstructionsBox = Edit(1107, kSIInstructionsLength, UIRectangle{40, 112, 720, 270});
  auto* theFind = new KDSEEFindText();
  mInstructionsBox->SetTriggerEvent(kuitrEntered, theFind);
  // The constructor gives up its own reference only after the box has been given the event; Wire
  // does the same for the buttons.
  theFind->Dereference();
  // The three file boxes differ in folder as well as pattern: images are looked for in the
  // scenario folder, movies and sounds in folders of their own.
  mBriefingImageBox = new KDUIFileComboBox(mForm, mScenarioFolder, "*.jpg", 1101, 40, 422, 200);
  Add(mBriefingImageBox, true);
  mBriefingMovieBox = new KDUIFileComboBox(mForm, mMovieFolder, "*.bik", 1103, 280, 422, 200);
  Add(mBriefingMovieBox, false);
  mBriefingSoundBox = new KDUIFileComboBox(mForm, mSoundFolder, "*.mp3", 1105, 520, 422, 200);
  Add(mBriefingSoundBox, false);
  UIControlRecord theImport = Record(1112, kuictButton, TabText(30471));
  mImportButton = static_cast<UIButton*>(Add(new UIButton(mForm, theImport, UIRectangle{40, 470, 120, 24}), true));
  UIControlRecord theExport = Record(1113, kuictButton, TabText(30472));
  mExportButton = static_cast<UIButton*>(Add(new UIButton(mForm, theExport, UIRectangle{170, 470, 120, 24}), true));
  mTextFileLabel = Label(1114, 30473, UIRectangle{310, 472, 150, 20}, true);
  mTextFileBox = Edit(1115, kSINameLength, UIRectangle{460, 470, 300, 22});
  const auto Wire = [](UIButton* inButton, UIEvent* inEvent) {
    inButton->SetTriggerEvent(kuitrReleased, inEvent);
    inEvent->Dereference();
  };
  Wire(mImportButton, new KDSEIEImport());
  Wire(mExportButton, new KDSEIEExport());
}

KDSEInstructions::~KDSEInstructions() {
  // The controls are the engine form's; the folders are this tab's.
  for (FSPath* theFolder : {mScenarioFolder, mSoundFolder, mMovieFolder}) {
    if (theFolder != nullptr) theFolder->Dereference();
  }
}

void KDSEInstructions::Activate() {
  // Only the file boxes are refreshed on activation; the description's texts are left to Refresh.
  for (KDUIFileComboBox* theBox : {mBriefingImageBox, mBriefingMovieBox, mBriefingSoundBox}) theBox->Refresh(false);
}

void KDSEInstructions::Refresh() {
  const KDPScenarioDescription* theDescription = Description();
  if (theDescription == nullptr) return;
  SelectOrShow(mBriefingImageBox, theDescription->mPicture);
  SelectOrShow(mBriefingMovieBox, theDescription->mMovie);
  SelectOrShow(mBriefingSoundBox, theDescription->mSound);
  mInstructionsBox->SetText(theDescription->mInstructions.ToUTF8());
  std::string theTextFile;
  if (KDScenarioManager* theManager = gWorld.GetScenarioManager(); theManager != nullptr) {
    const std::string theName = theManager->mTextFilePath.ToUTF8();
    // Only a name that stays in the scenario folder is looked at there.
    if (theName.size() > 4 && KDSEIsTextFileName(theName)) {
      FSFileSpec theSpec("", gStartupDirectory + kSIScenarioFolder, theName);
      // Opening for reading serves as the test that the file is there; when it fails, the box is
      // set to empty text.
      if (theSpec.Open(kfsOpenRead) == keseOK) {
        theSpec.Close();
        // Cuts the last four characters, so a nine-character name keeps five. The size test above
        // makes sure at least one is left.
        theTextFile = theName.substr(0, theName.size() - 4);
      }
    }
  }
  mTextFileBox->SetText(theTextFile);
  mScenarioNameBox->SetText(theDescription->mScenarioName.ToUTF8());
}

void KDSEInstructions::Commit() {
  KDPScenarioDescription* theDescription = Description();
  if (theDescription == nullptr) return;
  // All five fields are overwritten, even with empty text, so Refresh has to fill the boxes before
  // the first Commit or the description's values are lost.
  theDescription->mScenarioName = UWideString(mScenarioNameBox->GetText(0));
  theDescription->mPicture = UWideString(mBriefingImageBox->GetShownText());
  theDescription->mMovie = UWideString(mBriefingMovieBox->GetShownText());
  theDescription->mSound = UWideString(mBriefingSoundBox->GetShownText());
  theDescription->mInstructions = UWideString(mInstructionsBox->GetText(0));
}
