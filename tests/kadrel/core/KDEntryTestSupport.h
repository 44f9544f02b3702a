// Support of the tests that run the program's entry: a registry of its own
// and a copy of the built sample game to run in.
#pragma once

#include <filesystem>

#include "engine/u/URegistry.h"

/// Registry files under inRoot/config, with a stored processor speed that
/// spares the auto-detection its timing loop.
inline void KDUseTestRegistry(const std::filesystem::path& inRoot) {
  std::filesystem::create_directories(inRoot / "config");
  URegistry::SetFolders((inRoot / "config").string(), (inRoot / "config" / "machine").string());
  URegistry theMachine;
  theMachine.CreateKey(kuRegistryLocalMachine, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  theMachine.WriteDWord("~MHz", 2000);
  theMachine.CloseKey();
}

/// Copies the built sample game (its data and string tables) to inRun, so
/// that a run's log and folders stay out of the build tree. False when the
/// sample data is not built.
inline bool KDCopySampleGame(const std::filesystem::path& inRun) {
  namespace fs = std::filesystem;
  const fs::path theGame = fs::path(ORVANE_BINARY_DIR) / "game";
  if (!fs::exists(theGame / "data" / "db" / "dbobjects.dat")) return false;
  fs::create_directories(inRun);
  fs::copy(theGame / "data", inRun / "data", fs::copy_options::recursive);
  fs::copy(theGame / "Language.txt", inRun / "Language.txt");
  fs::copy(theGame / "Language2.txt", inRun / "Language2.txt");
  return true;
}
