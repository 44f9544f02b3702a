// The scenario information screen's manager (form 19): what a scenario shows
// before and during its game, and whether the loaded game waits for a key
// before the game form. Until that screen is built it has nothing to show;
// the key wait is its one setting. Interface thread.
#pragma once

class KDUISCIFormManager {
 public:
  static KDUISCIFormManager& Get();
  /// Whether the loading screen waits for a key or click once loaded.
  bool GetWaitForKey() const { return mWaitForKey; }
  void SetWaitForKey(bool inWait) { mWaitForKey = inWait; }
  /// Text, media or objectives to show: none yet.
  bool HasSomethingToShow() const { return false; }
  void Reset() { mWaitForKey = false; }

 private:
  bool mWaitForKey = false;  ///< presentation
};
