// The editor's Instructions tab (tab 6, full-screen, entity group 7): the
// scenario's name, instructions and briefing image (and, hidden, the
// briefing movie and sound), and the name of the scenario's text file.
// Refresh reads them from the scenario manager's description; Commit and
// leaving the tab write them back. Typing "///" and string-table numbers
// into the instructions and pressing Enter fills them from the string table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class FSPath;
class KDUIFileComboBox;
class UIButton;
class UIEditBox;
class UITextLabel;

/// The entity group of the tab's controls.
inline constexpr uint32_t kSEInstructionsGroup = 7;

/// The numbers of a "///" find text: false when inText does not start with
/// "///". Digits make a number, "," ends one, line ends are passed over,
/// anything else ends the walk; a number past the 32-bit range is kept as
/// the largest value (no such string). Empty numbers are skipped.
bool KDSEFindTextNumbers(const std::string& inText, std::vector<uint32_t>& outNumbers);

/// The instructions box's Enter: a "///" text becomes the texts of its numbers.
class KDSEEFindText : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEEFindText"; }
};

class KDSEInstructions : public KDUIFSEMainGroup {
 public:
  explicit KDSEInstructions(KDUIFScenarioEditor* inForm);
  ~KDSEInstructions() override;

  void Deactivate() override { Commit(); }
  void Refresh() override;
  void Activate() override;
  void Commit() override;

  UIEditBox* GetScenarioNameBox() const { return mScenarioNameBox; }
  UIEditBox* GetInstructionsBox() const { return mInstructionsBox; }
  UIEditBox* GetTextFileBox() const { return mTextFileBox; }
  KDUIFileComboBox* GetBriefingImageBox() const { return mBriefingImageBox; }
  KDUIFileComboBox* GetBriefingMovieBox() const { return mBriefingMovieBox; }
  KDUIFileComboBox* GetBriefingSoundBox() const { return mBriefingSoundBox; }

 private:
  // Controls: owned by the engine form once added.
  UITextLabel* mImageLabel = nullptr;
  KDUIFileComboBox* mBriefingImageBox = nullptr;
  UITextLabel* mMovieLabel = nullptr;
  KDUIFileComboBox* mBriefingMovieBox = nullptr;
  UITextLabel* mSoundLabel = nullptr;
  KDUIFileComboBox* mBriefingSoundBox = nullptr;
  UITextLabel* mInstructionsLabel = nullptr;
  UIEditBox* mInstructionsBox = nullptr;
  UITextLabel* mScenarioNameLabel = nullptr;
  UIEditBox* mScenarioNameBox = nullptr;
  UIButton* mImportButton = nullptr;
  UIButton* mExportButton = nullptr;
  UITextLabel* mTextFileLabel = nullptr;
  UIEditBox* mTextFileBox = nullptr;
  FSPath* mScenarioFolder = nullptr;  ///< one reference each
  FSPath* mMovieFolder = nullptr;
  FSPath* mSoundFolder = nullptr;
};
