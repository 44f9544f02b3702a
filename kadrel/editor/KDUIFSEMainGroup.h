// The interface of the scenario editor's tabs: the form calls these on its
// current tab. Every base body does nothing, so a tab overrides only what it
// needs; a tab not built yet is a plain KDUIFSEMainGroup. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

class KDUIFScenarioEditor;

class KDUIFSEMainGroup {
 public:
  explicit KDUIFSEMainGroup(KDUIFScenarioEditor* inForm) : mForm(inForm) {}
  virtual ~KDUIFSEMainGroup() = default;
  KDUIFSEMainGroup(const KDUIFSEMainGroup&) = delete;
  KDUIFSEMainGroup& operator=(const KDUIFSEMainGroup&) = delete;

  /// Every frame while current (from the form's CopyData).
  virtual void Update() {}
  /// The tab stops being current.
  virtual void Deactivate() {}
  /// After the form drew its own background (current tab only).
  virtual void DrawBackground(GERectangle* /*inDirty*/) {}
  virtual void HideTabControls() {}
  /// Fills the tab's controls from the world and the scenario.
  virtual void Refresh() {}
  /// The tab becomes current (Refresh follows).
  virtual void Activate() {}
  /// Writes the tab's controls into the scenario and the world.
  virtual void Commit() {}
  virtual void ShowTabControls() {}
  virtual void AfterQuickLoad() {}
  virtual void BeforeQuickLoad() {}
  /// The mouse moved over no control.
  virtual void UpdateMouse(GE2DPoint* /*inMouse*/) {}
  /// A keyboard update while no control holds the focus.
  virtual void UpdateKeyboard() {}
  /// A translated key while no control holds the focus; true when used.
  virtual bool UpdateTranslatedKey(uint32_t /*inKey*/, uint32_t /*inValue*/) { return false; }

 protected:
  KDUIFScenarioEditor* mForm;  ///< not owned
};
