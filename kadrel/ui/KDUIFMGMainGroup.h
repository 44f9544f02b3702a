// The game form's command panel: which page it shows (the current object's
// commands or the civilization technology page) and its refresh request.
// The panel's buttons, counts and status box are not built yet: the panel
// shows no object. Interface thread and the form's data copy (graphics
// thread), under the UI manager's lock.
#pragma once

#include <cstdint>

class KDUIFMainGame;

class KDUIFMGMainGroup {
 public:
  explicit KDUIFMGMainGroup(KDUIFMainGame&) {}
  /// The panel is rebuilt at its next update.
  void RequestRefresh() { mRefreshRequested = true; }
  /// Rebuilds the panel when asked; counts the rebuilds.
  void Update();
  /// The object shown is no longer the selection's.
  bool IsCurrentObjectStale() const { return false; }
  bool GetCivTechPage() const { return mCivTechPage != 0; }
  void SetCivTechPage(bool inShown) { mCivTechPage = inShown ? 1 : 0; }
  uint32_t GetRebuildCount() const { return mRebuilds; }

 private:
  uint8_t mCivTechPage = 0;  ///< 0: the object's commands; 1: the civilization page
  bool mRefreshRequested = false;
  uint32_t mRebuilds = 0;
};
