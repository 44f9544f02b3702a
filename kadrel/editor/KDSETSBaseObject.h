// The interface of the trigger screen's component editors: one editor per
// component tab (triggers, conditions, effects, objects, areas, camera
// paths). The screen owns the six editors and forwards every list operation
// to the current one, which forwards it to the scenario manager's list of
// its component. Interface thread, inside the editor form's update and
// events (which hold the world write lock while the editor is open).
//
// Writing a new component editor:
// - derive from KDSETSBaseObject and give every pure operation;
// - make the editor's controls in the constructor, hidden, in the
//   component's entity group of the editor form (KDSETriggerScreen::
//   GetEditorGroup), and keep them owned by the form;
// - SortAlphabetically, MoveDown, DeleteEntry, DuplicateEntry, MoveUp and
//   NewEntry call the manager's operation of the component's list with the
//   scenario index of the selected entry (mCurrentIndex + the component's
//   offset; NewEntry with the index right after it); GetEntryNames appends
//   the manager's names of the listed entries in list order;
// - FillControls shows the selected entry (the screen has set
//   mCurrentIndex), ReadControls writes the controls back into it and runs
//   before every operation that leaves the entry; neither may trust an
//   index read from a scenario file: a reference with no entry shows as
//   nothing and is kept;
// - a chooser with nothing selected writes nothing: the stored value stays.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"

class KDSETriggerScreen;

class KDSETSBaseObject {
 public:
  explicit KDSETSBaseObject(KDSETriggerScreen* inScreen) : mScreen(inScreen) {}
  virtual ~KDSETSBaseObject() = default;
  KDSETSBaseObject(const KDSETSBaseObject&) = delete;
  KDSETSBaseObject& operator=(const KDSETSBaseObject&) = delete;

  /// Sorts the component's scenario list by name.
  virtual void SortAlphabetically() = 0;
  /// Every frame while the Triggers tab is current.
  virtual void Update() {}
  /// Swaps the selected entry with the next.
  virtual void MoveDown() = 0;
  /// Deletes the selected entry.
  virtual void DeleteEntry() = 0;
  /// The component tab or the Triggers tab is left.
  virtual void Deactivate() = 0;
  /// Copies the selected entry; the copy comes right after it.
  virtual void DuplicateEntry() = 0;
  /// Appends the listed entries' names in list order.
  virtual void GetEntryNames(std::vector<UWideString>& outNames) = 0;
  /// The component tab is shown: lay out and fill the editor's own lists.
  virtual void Activate() = 0;
  /// Writes the controls' values into the selected entry.
  virtual void ReadControls() = 0;
  virtual void HideControls() = 0;
  /// Shows the selected entry in the controls.
  virtual void FillControls() = 0;
  /// Swaps the selected entry with the previous.
  virtual void MoveUp() = 0;
  /// Makes a new entry right after the selected one.
  virtual void NewEntry() = 0;
  virtual void ShowControls() = 0;
  /// Every frame while an entry is selected.
  virtual void UpdateKeyboard() {}
  /// Every frame with the mouse over the map while an entry is selected.
  virtual void HandleMapMouse(const GE2DPoint& /*inMouse*/) {}
  /// Rebuilds an automatic name (one beginning with "<") from the entry's
  /// settings and refreshes its list line.
  virtual void ComposeName() {}

  KDSETriggerScreen* GetScreen() const { return mScreen; }

  // Presentation state, kept while the editor is open (also across visits
  // to other tabs).
  int32_t mCurrentIndex = 0;  ///< list line of the entry shown
  uint8_t mHasSelection = 0;  ///< a line is selected and its entry shown

 protected:
  KDSETriggerScreen* mScreen;  ///< not owned; outlives the editor
};
