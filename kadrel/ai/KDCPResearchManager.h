// The technologies a computer player has decided to research, one queue per
// epoch: each starts at a suitable building as soon as one is free (the
// epoch technology the civilization manager chooses too), a producer is
// asked for when none exists, and at a fixed interval one extra technology
// is picked at random.
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Times are game-clock milliseconds; the next random time is
// saved as an absolute time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPCivilizationManager;
class KDComputerPlayer;
class KDTechTreeNode;

class KDCPResearchManager {
 public:
  static constexpr uint32_t kEpochs = 14;
  static constexpr int32_t kNeverQueued = 2027;

  explicit KDCPResearchManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}
  virtual ~KDCPResearchManager() = default;

  void Update(uint32_t inNow);
  /// Queues a researchable technology in its epoch's queue (an epoch at the
  /// front), asking for a producer when the player has none.
  void QueueResearch(int32_t inID);
  bool HasLaterEpochTechs() const;
  /// A completed epoch lets the civilization manager draw the next time.
  void OnEpochResearched(int32_t inID);
  bool IsResearchable(int32_t inID) const;
  /// Starts the technology at a producer; true when started.
  bool TryResearchNow(int32_t inID);
  void AttemptRandomResearch();
  void SetNextRandomResearchTime(uint32_t inTime);
  void RebuildCurrentEpochTechs();
  /// Drops researched improvement-chain technologies and chooses a new chain.
  void ClearState();

  /// Refuses a count the rest of the file cannot hold; drops ids whose
  /// node is missing or researched.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // ---------------------------------------------------------------- state
  // Saved, checksummed and dumped
  std::vector<int32_t> mCurrentEpochTechs;
  std::array<std::vector<int32_t>, kEpochs> mEpochQueues;
  uint32_t mNextRandomTime = 0;  ///< game ms, absolute
  int32_t mCurrentEpoch = -1;
  uint8_t mCanSpendForRandomTechResearch = 0;
  // Checksummed and dumped, not saved
  uint8_t mInitializationDone = 0;

 private:
  KDComputerPlayer& Player() const;
  const KDTechTreeNode* Node(int32_t inID) const;
  /// Starts the node at a unit of a producer class; false when none is
  /// ready (and asks for one when the list is empty).
  bool StartAtProducer(const KDTechTreeNode& inNode, int32_t inProducer);
  void ChooseImprovementChain();

  KDCPCivilizationManager* mCivilization;  ///< not owned
};
