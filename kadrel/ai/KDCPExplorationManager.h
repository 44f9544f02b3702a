// The computer player's explorers: every 30000 ms of game clock it
// compares the explorers it has (and the explorers it asked personnel for)
// with its target counts for land, sea and air, asks for the cheapest
// acceptable type when it is short, takes granted units over (retiring one
// outdated explorer for each) and sends every idle explorer exploring.
//
// Simulation thread, inside the computer player's turn. Times are
// game-clock milliseconds compared unsigned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/ai/KDCPPersonnel.h"

class FSBasicFile;
class KDComplexUnit;
class KDComputerPlayer;
class KDUnit;
class KDUnitClass;

class KDCPExplorationManager {
 public:
  static constexpr uint32_t kUpdateInterval = 30000;  ///< game ms
  /// Explorer kinds.
  enum Kind : int32_t { kLand = 0, kSea = 1, kAir = 2, kAirScout = 3 };

  explicit KDCPExplorationManager(KDComputerPlayer* inPlayer) : mComputerPlayer(inPlayer) {}
  /// Cancels every request still held.
  virtual ~KDCPExplorationManager();
  KDCPExplorationManager(const KDCPExplorationManager&) = delete;
  KDCPExplorationManager& operator=(const KDCPExplorationManager&) = delete;

  virtual bool IsExplorer(uint32_t inUnitID) const;
  /// Refuses a count the rest of the file cannot hold before allocating;
  /// the first failing read ends the record and is returned.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Saved request ids become the requests personnel still knows; every
  /// explorer is marked again.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  virtual void Update(uint32_t inNow);

  /// Asks personnel for one unit of the cheapest acceptable type of the kind.
  void RequestExplorer(int32_t inKind);
  /// The new unit of each pair takes the old one's place when it is ours.
  void ReplaceExplorers(const std::vector<std::pair<KDUnit*, KDUnit*>>& inPairs);
  /// The unit stops being an explorer.
  void ReleaseExplorer(const KDUnit* inUnit, bool inDuringReplacement);
  /// A unit of the player was removed from the game.
  void NoteUnitRemoved(KDUnit* inUnit) { ReleaseExplorer(inUnit, true); }

  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // Saved.
  std::vector<uint32_t> mExplorers;  ///< unit ids, in the order they were taken over
  std::vector<KDCPPersonnelRequestRef> mExplorerRequests;
  KDComputerPlayer* mComputerPlayer;  ///< not owned
  /// Saved after the rest of the record, so that a loaded game explores at
  /// the same moments as the game that was saved.
  uint32_t mNextUpdateTime = 0;  ///< absolute game clock, ms
  uint8_t mReservedFlag = 0;
  uint8_t mEnabled = 0;  ///< set while the computer player's managers are switched on
  /// The spending decisions allow training explorers; derived from them at
  /// every decision, not saved.
  bool mMayTrainExplorers = false;
  // Derived while a saved game is read: the request ids until repair.
  std::vector<int32_t> mSavedRequestIDs;

 private:
  KDCPPersonnel* GetPersonnel() const;
  /// Counts the living explorers of the kind that are current, dropping the
  /// ids of units that are gone, then the requests still open for the kind,
  /// dropping those that are empty.
  uint32_t CountExplorers(int32_t inKind);
  bool IsCurrent(const KDUnitClass& inClass) const;
  void TakeOverGrantedExplorers();
  void OrderIdleExplorers();
};
