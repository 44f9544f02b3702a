// One of the Players tab's two technology lists: the allowed nodes (340) or
// the disabled nodes (341) of the current player's tree. It keeps the node
// id beside each line, sorts by epoch or by name, moves a range of its nodes
// to the other state with the tree's cascade, and each frame marks the
// lines that would move along with the selected one. Interface thread
// (CopyData: graphics thread, manager lock held).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"

class KDTechTree;

inline constexpr uint32_t kSEAllowedTechList = 340, kSEDisabledTechList = 341;
inline constexpr uint32_t kSEGroupByEpochBox = 350, kSETechNamesRadio = 333;

class KDSEUITechListBox : public UIListBox {
 public:
  KDSEUITechListBox(UIForm* inForm, uint32_t inID, const UIRectangle& inRectangle);

  void Clear();
  void AddTech(int32_t inID) { mTechIDs.push_back(inID); }
  /// Sorts the ids by the form's epoch box and name radio and rebuilds the
  /// lines; civilization-specific nodes get their civilization's name
  /// unless inNoCivilizationSuffix.
  void Rebuild(bool inNoCivilizationSuffix);
  /// Moves the nodes of lines inFirst..inLast to the other state on the
  /// current player's tree, refills both lists and keeps a selection.
  void MoveTechs(int32_t inFirst, int32_t inLast);
  /// The per-frame highlight: rows (relative to the first visible line)
  /// whose nodes of inTree (the current player's) would move with the
  /// selected node.
  void UpdateHighlight(const KDTechTree* inTree);
  void CopyData(UIDrawList& outItems) const override;

  void SetFirstVisibleLine(int32_t inLine);
  int32_t GetFirstVisibleLine() const { return mFirstVisible; }
  uint32_t GetVisibleLineCount() const;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

  const std::vector<int32_t>& GetTechIDs() const { return mTechIDs; }
  const std::vector<int32_t>& GetHighlightRows() const { return mHighlightRows; }
  /// The line of node inID, or -1.
  int32_t FindLine(int32_t inID) const;
  /// Selects the line and scrolls it into view.
  void SelectLine(int32_t inLine);
  bool IsAllowedList() const { return GetID() == kSEAllowedTechList; }

  /// The text of a node's line as Rebuild writes it.
  static std::string LineText(int32_t inID, bool inByEpoch, bool inTechNames, bool inNoCivilizationSuffix);
  /// The name a node sorts by: its technology name or its class's full name.
  static std::string SortName(int32_t inID, bool inTechNames);

 private:
  std::vector<int32_t> mTechIDs;        ///< one per line, in line order after Rebuild
  std::vector<int32_t> mHighlightRows;  ///< rebuilt every frame
  int32_t mFirstVisible = 0;
};
