// The scenario text file's export and import.
#include "kadrel/editor/KDSEIEExportImport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr const char* kTextFileFolder = "data/Scenarios/";
// Message texts.
constexpr uint32_t kNoNameText = 10015;
constexpr uint32_t kReplaceText = 10018;
constexpr uint32_t kNotFoundText = 10019;
constexpr uint32_t kFailedText = 10024;
constexpr uint32_t kExportedText = 10025;
constexpr uint32_t kNewTextFileText = 10026;
constexpr uint32_t kImportedText = 10031;
constexpr uint32_t kImportQuestionText = 10032;
constexpr uint32_t kProblemsText = 10033;
constexpr uint32_t kBadVersionText = 10057;
/// The first line is read as the engine's line reads do: at most 511 bytes.
constexpr uint32_t kVersionLineBytes = 511;

std::string TextOf(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

void ShowMessage(const std::string& inText) {
  if (KDUIManager* theManager = KDGetUIManager()) theManager->CreateMessageBox(inText, 2, nullptr, nullptr, true, nullptr);
}

/// The action a question box's first button queues; held here until the box
/// closes, so that a box closed without an answer leaves nothing behind.
KDAction* sPendingTextAction = nullptr;

void SetPendingTextAction(KDAction* inAction) {
  if (sPendingTextAction != nullptr) sPendingTextAction->Dereference();
  sPendingTextAction = inAction;
}

void RunPendingTextAction(void*) {
  KDAction* theAction = sPendingTextAction;
  sPendingTextAction = nullptr;
  if (theAction != nullptr) KDSEQueueOwnAction(theAction);
}

void DropPendingTextAction(void*) { SetPendingTextAction(nullptr); }

void Ask(const std::string& inText, KDAction* inAction) {
  KDUIManager* theManager = KDGetUIManager();
  if (theManager == nullptr) {
    inAction->Dereference();
    return;
  }
  SetPendingTextAction(inAction);
  theManager->CreateQuestionBox(inText, 2, nullptr, RunPendingTextAction, DropPendingTextAction, nullptr, nullptr);
}

/// The text file the Instructions tab's box names; false (after telling
/// the designer) when the name is empty or would leave the scenario folder.
bool TextFileFromBox(FSFileSpec& outFile) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  auto* theTab = theForm != nullptr ? dynamic_cast<KDSEInstructions*>(theForm->GetTabGroup(kSETabInstructions)) : nullptr;
  std::string theName = theTab != nullptr && theTab->GetTextFileBox() != nullptr ? theTab->GetTextFileBox()->GetText(0)
                                                                                 : std::string();
  theName = theName.substr(0, theName.find('\n'));
  if (!KDSEIsTextFileName(theName)) {
    ShowMessage(TextOf(kNoNameText));
    return false;
  }
  outFile = FSFileSpec("", gStartupDirectory + kTextFileFolder, theName + kSETextFileExtension);
  return true;
}

}  // namespace

bool KDSEIsTextFileName(const std::string& inName) {
  // The name is joined to the scenario folder: a separator, a drive mark or
  // ".." would leave it, and a leading dot makes a hidden file.
  return !inName.empty() && inName.front() != '.' && KDIsPlainFileName(UWideString(inName));
}

int32_t KDSEIEExport::ProcessEvent(UIForm*, uintptr_t) {
  FSFileSpec theFile;
  if (!TextFileFromBox(theFile)) return kuieDone;
  const bool theExists = theFile.GetExists();
  if (!theExists) {
    KDSEQueueOwnAction(new KDSEIAExport(theFile));
  } else {
    Ask(TextOf(kReplaceText), new KDSEIAExport(theFile));
  }
  return theExists ? keseOK : keseFileNotFound;
}

int32_t KDSEIEImport::ProcessEvent(UIForm*, uintptr_t) {
  FSFileSpec theFile;
  if (!TextFileFromBox(theFile)) return kuieDone;
  const ESResult theResult = theFile.Open(kfsOpenRead);
  if (theResult != keseOK) {
    ShowMessage(TextOf(kNotFoundText));
    return theResult;
  }
  theFile.Close();
  Ask(TextOf(kImportQuestionText), new KDSEIAImport(theFile, 1));
  return keseOK;
}

void KDSEIAExport::Perform() {
  if (mFile.Open(kfsOpenWrite) != keseOK) {
    ShowMessage(TextOf(kFailedText));
    return;
  }
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm != nullptr) theForm->CommitCurrentTab();
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  const std::string theVersion = "{Version_" + std::to_string(kSETextFileVersion) + "}\n\n";
  // The file is written beside the old one and replaces it only whole.
  if (theManager == nullptr || mFile.Write(theVersion.data(), static_cast<uint32_t>(theVersion.size())) != keseOK ||
      theManager->ExportText(mFile) != keseOK) {
    mFile.Discard();
    ShowMessage(TextOf(kFailedText));
    return;
  }
  if (mFile.Close() != keseOK) {
    ShowMessage(TextOf(kFailedText));
    return;
  }
  std::string theMessage = TextOf(kExportedText);
  const UWideString theName(mFile.GetFileName());
  if (theName != theManager->mTextFilePath) theMessage += "\n" + TextOf(kNewTextFileText);
  theManager->mTextFilePath = theName;
  ShowMessage(theMessage);
}

bool KDSEIAImport::ReadVersion(const std::string& inLine, uint32_t& outVersion) {
  static constexpr const char* kMark = "{Version_";
  const size_t theMark = inLine.find(kMark);
  if (theMark == std::string::npos) return false;
  const size_t theStart = theMark + std::char_traits<char>::length(kMark);
  const size_t theEnd = inLine.find('}', theStart);
  if (theEnd == std::string::npos) return false;
  // Read as a decimal integer (a sign, then digits; none is 0) and kept as
  // the unsigned value, so that a negative version is a large one.
  const std::string theText = inLine.substr(theStart, theEnd - theStart);
  size_t i = 0;
  bool theNegative = false;
  if (i < theText.size() && (theText[i] == '-' || theText[i] == '+')) theNegative = theText[i++] == '-';
  int64_t theValue = 0;
  for (; i < theText.size() && std::isdigit(static_cast<unsigned char>(theText[i])) != 0; ++i) {
    theValue = std::min<int64_t>(theValue * 10 + (theText[i] - '0'), INT64_C(1) << 40);
  }
  outVersion = static_cast<uint32_t>(static_cast<uint64_t>(theNegative ? -theValue : theValue));
  if (theValue > UINT32_MAX) outVersion = UINT32_MAX;
  return true;
}

void KDSEIAImport::Perform() {
  if (mFile.Open(kfsOpenRead) != keseOK || mFile.GetLength() == 0) {
    mFile.Close();
    ShowMessage(TextOf(kFailedText));
    return;
  }
  std::string theLine;
  char theCharacter = 0;
  while (theLine.size() < kVersionLineBytes && mFile.Read(&theCharacter, 1) == keseOK) {
    theLine += theCharacter;
    if (theCharacter == '\n') break;
  }
  uint32_t theVersion = 0;
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  if (!ReadVersion(theLine, theVersion) || theVersion > kSETextFileVersion || theManager == nullptr) {
    mFile.Close();
    ShowMessage(TextOf(kBadVersionText));
    return;
  }
  const ESResult theResult = theManager->ImportText(mFile, static_cast<int32_t>(theVersion), mCheck != 0);
  mFile.Close();
  if (theResult == keseOK) {
    ShowMessage(TextOf(kImportedText));
  } else if (mCheck != 0) {
    std::string theQuestion = TextOf(kProblemsText) + "\n\n";
    for (const UWideString& theProblem : theManager->mImportProblems) theQuestion += theProblem.ToUTF8() + "\n\n";
    Ask(theQuestion, new KDSEIAImport(mFile, 0));
  } else {
    // Taken as far as the texts fit; the designer hears that some did not.
    ShowMessage(TextOf(kFailedText));
  }
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->RefreshCurrentTab();
}
