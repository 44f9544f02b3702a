// The single-instance lock: a second copy of the program finds the lock held
// and leaves at once. A lock file held with flock for as long as the
// process keeps it; the system releases it when the process ends, however
// it ends.
#pragma once

#include <string>

#include "engine/es/ESResult.h"

class WINSingleInstance {
 public:
  WINSingleInstance() = default;
  ~WINSingleInstance() { Release(); }
  WINSingleInstance(const WINSingleInstance&) = delete;
  WINSingleInstance& operator=(const WINSingleInstance&) = delete;

  /// Takes the lock called inName (letters, digits, "_", "-", "." and not
  /// starting with "."; the game's is "CorvantaPresentsKadrel") in the file
  /// <folder>/<name>.lock, inFolder or GetDefaultFolder() when empty.
  /// keseOK: this process holds it now. keseAlreadyExists: another process
  /// holds it. keseInvalidName, keseOpenFailed: no lock could be taken.
  ESResult Acquire(const std::string& inName, const std::string& inFolder = "");
  /// Lets the lock go (the file stays, empty, for the next run).
  void Release();
  bool IsHeld() const { return mFile >= 0; }
  const std::string& GetPath() const { return mPath; }

  /// $XDG_RUNTIME_DIR when set, otherwise the user's configuration folder
  /// ($XDG_CONFIG_HOME/orvane or ~/.config/orvane).
  static std::string GetDefaultFolder();

 private:
  int mFile = -1;
  std::string mPath;
};
