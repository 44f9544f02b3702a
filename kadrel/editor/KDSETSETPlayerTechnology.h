// The player category's technology type editor (action 5): grants or takes
// away a civilization power (kind 0), a one-use technology (kind 1) or a
// technology of the tree (kinds 2 and 3). The lists are built from the
// template tree and the powers at the first layout and kept for the
// editor's life. Interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETPlayerTechnology : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  /// Builds the three lists (once).
  void BuildLists();
  /// Empties ioCombo and lists the items of kind inKind (none for a kind
  /// outside 0..3); selects the line of inValue, line 0 when no item is it.
  void FillItemCombo(int32_t inKind, KDSETSNameComboBox* ioCombo, int32_t inValue) const;
  /// The item list of kind inKind, or null.
  const std::vector<int32_t>* Items(int32_t inKind) const;
  /// The line text of technology inID in the kinds 2 and 3 list.
  static std::string TechnologyLine(int32_t inID);

  std::vector<int32_t> mTechnologies;       ///< kinds 2 and 3: technology ids
  std::vector<int32_t> mKind8Technologies;  ///< kind 1: one-use technology ids
  std::vector<int32_t> mPowers;             ///< kind 0: power positions (power id - 38)
  bool mListsBuilt = false;
};

/// The technology kind combo's change: the item combo lists the new kind's
/// items with its first line selected.
class KDSETSETPTAction : public UIEvent {
 public:
  KDSETSETPTAction(KDSETSETPlayerTechnology* inEditor, KDSETSNameComboBox* inKinds, KDSETSNameComboBox* inItems)
      : mEditor(inEditor), mKinds(inKinds), mItems(inItems) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETPlayerTechnology* mEditor;  ///< not owned
  KDSETSNameComboBox* mKinds;         ///< not owned
  KDSETSNameComboBox* mItems;         ///< not owned
};
