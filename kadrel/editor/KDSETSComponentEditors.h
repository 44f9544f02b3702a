// The shared body of the trigger screen's named-entry editors: it lists the
// scenario manager's entries of its component, forwards the list
// operations and renames an entry through the screen's name box. The
// camera paths' editor builds on it.
// Interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/editor/KDSETSBaseObject.h"

class KDScenarioManager;

/// The shared body: the component tab decides which manager list is used.
class KDSETSNamedEntryEditor : public KDSETSBaseObject {
 public:
  KDSETSNamedEntryEditor(KDSETriggerScreen* inScreen, int32_t inComponent)
      : KDSETSBaseObject(inScreen), mComponent(inComponent) {}
  void SortAlphabetically() override;
  void MoveDown() override;
  void DeleteEntry() override;
  void Deactivate() override {}
  void DuplicateEntry() override;
  void GetEntryNames(std::vector<UWideString>& outNames) override;
  void Activate() override;
  void ReadControls() override;
  void HideControls() override {}
  void FillControls() override;
  void MoveUp() override;
  void NewEntry() override;
  void ShowControls() override {}

 protected:
  /// The selected entry's scenario index.
  int32_t ScenarioIndex() const;
  /// The name of the selected entry, or null when there is none.
  UWideString* SelectedName(KDScenarioManager& ioManager) const;

  int32_t mComponent;
};
