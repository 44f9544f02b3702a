// Reading a saved game into the loaded-game record: the header, then every
// section by its tag, with the players applied and the objects that need
// their pointers repaired listed. The record stands where the game state
// will take the sections over.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/ts/TSLockable.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDPWorldHelper.h"

class FSFile;
class FSMemoryFile;
class FSPersistent;
class KDMap;
class KDPCalamityHelper;
class KDPPlayerHelper;
class KDPlayer;

inline constexpr const char* kkdsgStatusLoadCorrupt = "Load game file is corrupt.";

/// What a read saved game hands over to the game that is set up from it.
class KDLoadedGame : public TSLockable {
 public:
  KDLoadedGame();
  ~KDLoadedGame();
  KDLoadedGame(const KDLoadedGame&) = delete;
  KDLoadedGame& operator=(const KDLoadedGame&) = delete;

  /// Empties the record; the keep-all-players mark stays.
  void Reset();
  /// RepairPointers of every listed object with the stored pair; those
  /// flagged are deleted afterwards. The first failure is returned.
  ESResult RepairPointers();

  uint32_t mMajorVersion = 0;
  uint32_t mMinorVersion = 0;
  KDGameOptions mGameOptions;
  ESChecksum mChecksum;
  uint32_t mRandomMapSeed = 0;
  GE3DPoint mCameraPoint;
  std::unique_ptr<KDMap> mMap;
  /// The scenario, effect, environment and zone sections (6, 10, 12, 13) by id.
  std::map<uint32_t, std::unique_ptr<FSPersistent>> mManagers;
  std::unique_ptr<KDPCalamityHelper> mCalamities;
  KDPWorldValues mWorldValues;
  bool mHasWorldValues = false;
  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::vector<std::unique_ptr<KDPlayer>> mDroppedPlayers;
  int32_t mLocalPlayerIndex = 0;
  uint32_t mPlayerCount = 0;
  /// Objects to repair after set-up; owned entries are deleted after repair.
  std::vector<std::pair<FSPersistent*, std::unique_ptr<FSPersistent>>> mRepairList;
  bool mKeepAllPlayers = false;
  bool mLoadSucceeded = false;
};

class KDGameLoader {
 public:
  explicit KDGameLoader(KDLoadedGame& ioState) : mState(ioState) {}

  /// Reads a whole file (opened here when closed) and closes it.
  bool ReadFile(FSFile& ioFile);
  /// Under the record's write lock: resets it, restores the header with
  /// (2, 25), copies its pair and options and reads every section. Any
  /// failure shows "Load game file is corrupt." and leaves the record reset.
  bool ReadFromMemory(FSMemoryFile& inFile);
  /// The sections of the id list in order; the first failure ends the walk.
  ESResult ReadSections(const std::vector<uint32_t>& inIDs, FSMemoryFile& inFile);
  /// One chunk and its object. A tag outside 1 to 13, tag 9, or a tag with
  /// no prototype is kkdsgBadSection.
  ESResult ReadSection(FSMemoryFile& inFile, FSPersistent*& outObject);
  /// Hands the helper's players over (kkdsgNoPlayers without any).
  ESResult ApplyPlayers(KDPPlayerHelper& ioHelper);

  /// The code of the last failed read (0 after success).
  ESResult GetLastResult() const { return mLastResult; }

 private:
  ESResult TakeSection(std::unique_ptr<FSPersistent> inObject);

  KDLoadedGame& mState;
  ESResult mLastResult = keseOK;
};

/// Load progress of sections, 0.1 to 0.5: reported through this function
/// when the user interface installs one.
using KDLoadProgressReport = void (*)(float inFraction);
void KDSetLoadProgressReport(KDLoadProgressReport inReport);
/// Shows "Load game file is corrupt." when a read fails (same form as the
/// save job's status report).
void KDSetLoadStatusReport(void (*inReport)(const char* inStatusText, uint32_t inMessageStringID));
