// The component editors of the objects, areas and camera paths tabs of the
// trigger screen, in their least form: each lists the scenario manager's
// entries of its component, forwards the list operations and renames an
// entry through the screen's name box; the controls of each entry's
// settings come with the object, area and camera editors.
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

class KDSETSObject : public KDSETSNamedEntryEditor {
 public:
  explicit KDSETSObject(KDSETriggerScreen* inScreen);
};

class KDSETSArea : public KDSETSNamedEntryEditor {
 public:
  explicit KDSETSArea(KDSETriggerScreen* inScreen);
};

class KDSETSCamera : public KDSETSNamedEntryEditor {
 public:
  explicit KDSETSCamera(KDSETriggerScreen* inScreen);
};
