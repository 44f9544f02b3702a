// Reading a saved game into the game state: the header, then every section
// by its tag, with the players applied and the objects that need their
// pointers repaired listed for game start.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"

class FSFile;
class FSMemoryFile;
class FSPersistent;
class KDGameState;
class KDPPlayerHelper;
class KDPlayer;

inline constexpr const char* kkdsgStatusLoadCorrupt = "Load game file is corrupt.";

class KDGameLoader {
 public:
  explicit KDGameLoader(KDGameState& ioState) : mState(ioState) {}

  /// Reads a whole file (opened here when closed) and closes it.
  bool ReadFile(FSFile& ioFile);
  /// Under the state's write lock: resets it, restores the header with
  /// (2, 25), copies its pair and options and reads every section. Any
  /// failure shows "Load game file is corrupt." and leaves the state reset.
  bool ReadFromMemory(FSMemoryFile& inFile);
  /// The sections of the id list in order; the first failure ends the walk.
  ESResult ReadSections(const std::vector<uint32_t>& inIDs, FSMemoryFile& inFile);
  /// One chunk and its object. A tag outside 1 to 13, tag 9, or a tag with
  /// no prototype is kkdsgBadSection.
  /// ioBudget: the bytes the file's sections may still inflate to; the
  /// section's uncompressed size is taken from it.
  ESResult ReadSection(FSMemoryFile& inFile, uint32_t& ioBudget, FSPersistent*& outObject);
  /// Hands the helper's players over (kkdsgNoPlayers without any).
  ESResult ApplyPlayers(KDPPlayerHelper& ioHelper);

  /// The code of the last failed read (0 after success).
  ESResult GetLastResult() const { return mLastResult; }

 private:
  ESResult TakeSection(std::unique_ptr<FSPersistent> inObject);

  KDGameState& mState;
  ESResult mLastResult = keseOK;
};

/// Load progress of sections, 0.1 to 0.5: reported through this function
/// when the user interface installs one.
using KDLoadProgressReport = void (*)(float inFraction);
void KDSetLoadProgressReport(KDLoadProgressReport inReport);
/// Shows "Load game file is corrupt." when a read fails (same form as the
/// save job's status report).
void KDSetLoadStatusReport(void (*inReport)(const char* inStatusText, uint32_t inMessageStringID));
