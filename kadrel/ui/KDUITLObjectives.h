// The scenario objectives list of the game form (control type 1024): a
// label of headings and objectives, each objective after a done or open
// picture; the help line shows the hovered objective's help text and tells
// the scenario that the player has seen it. Interface thread, except
// CopyData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"
#include "kadrel/ui/KDAction.h"

class KDUITLObjectives : public UITextLabel, public KDUIHelpSource {
 public:
  static constexpr uint32_t kControlType = 1024;
  /// Font style bits of a done objective's text.
  static constexpr uint32_t kDoneStyle = 0x20;
  static constexpr const char* kDonePicture = "textures\\objective_completed";
  static constexpr const char* kOpenPicture = "textures\\objective_notcompleted";

  KDUITLObjectives(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);

  /// Appends inText (a scenario's text, shown literally): a heading when
  /// inObjective is negative, else objective inObjective after its picture,
  /// light blue unless inNormalColour, grey in the done style when done.
  void AddObjective(const std::string& inText, int32_t inObjective, bool inNormalColour, bool inCompleted);
  /// Empties the label and the line table.
  void DeleteArray();
  /// Follows the hovered line; the form's help line is rebuilt when the
  /// hovered objective changes.
  void MouseMove(const UIPoint& inPoint);
  int32_t GetHoveredObjective() const { return mHovered; }
  /// The objective of each text line, -1 for headings.
  const std::vector<int32_t>& GetLineObjectives() const { return mLineObjectives; }
  bool SetHelpString(std::string& outText) const override;

 private:
  // Presentation state of the interface thread; never saved.
  std::vector<int32_t> mLineObjectives;
  int32_t mHovered = -1;
};

/// Queued when an objective's help text was shown: the scenario's unread
/// mark of that objective for the local player goes, and the objectives
/// list is refreshed when there was one.
class KDAHelpTextDisplayedForObjective : public KDAction {
 public:
  explicit KDAHelpTextDisplayedForObjective(int32_t inObjective) : KDAction(false), mObjective(inObjective) {}
  void Perform() override;
  void Undo() override {}

 private:
  int32_t mObjective;
};
