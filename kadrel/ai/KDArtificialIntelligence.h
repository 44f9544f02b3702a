// The computer-player scheduler, gArtificialIntelligence: it lets the
// computer players think in turn, one per simulation tick at most, so that
// each thinks about once per 1000 ms of game clock. It depends only on the
// game clock and the player table, never on the wall clock.
//
// Update runs on the simulation thread inside the tick under the world write
// lock; the rebuild runs while the world sets up or loads a game. Times are
// game-clock milliseconds compared unsigned.
#pragma once

#include <cstdint>
#include <vector>

class KDComputerPlayer;
class KDPlayer;
class KDWorld;

/// Where the scheduler stands in its round: the next due time and the
/// position of the player who thinks then. A saved game keeps it, so that
/// a loaded game lets its computer players think on the ticks the game
/// that saved it would have.
struct KDAISchedule {
  uint32_t mNextUpdateTime = 0;  ///< game ms
  uint32_t mNextIndex = 0;
  bool operator==(const KDAISchedule&) const = default;
};

class KDArtificialIntelligence {
 public:
  static constexpr uint32_t kThinkPeriod = 1000;  ///< ms of game clock per player

  KDArtificialIntelligence() = default;
  virtual ~KDArtificialIntelligence() = default;
  KDArtificialIntelligence(const KDArtificialIntelligence&) = delete;
  KDArtificialIntelligence& operator=(const KDArtificialIntelligence&) = delete;

  /// Lists the world's computer players in player-table order, leaving out
  /// those marked for a human take-over; restarts at the first of them.
  void RebuildComputerPlayerList(const KDWorld& inWorld);
  /// One step of the tick: the next listed player thinks once the clock has
  /// reached the next due time; an inactive player uses up its turn.
  void Update(uint32_t inNow);
  /// The listed players whose ActiveComputerPlayer flag is set.
  uint32_t CountActiveComputerPlayers() const;
  /// A human player reached an epoch: every listed computer player whose
  /// civilization manager is not already advancing schedules its catch-up.
  void OnHumanEpochReached(const KDPlayer& inHuman);

  /// A computer player going away leaves the list (its turn goes to the
  /// next one).
  void Forget(const KDComputerPlayer* inPlayer);

  const std::vector<KDComputerPlayer*>& GetComputerPlayers() const { return mComputerPlayers; }
  uint32_t GetUpdateInterval() const { return mUpdateInterval; }
  uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
  uint32_t GetNextIndex() const { return mNextIndex; }
  KDAISchedule GetSchedule() const { return {mNextUpdateTime, mNextIndex}; }
  /// A loaded game's saved schedule, after the rebuild: the round goes on
  /// where the saved game stood (an index past the list starts again at the
  /// first player, as a shrunken list does).
  void RestoreSchedule(const KDAISchedule& inSchedule);

 private:
  // The list is rebuilt at game set-up and load; the due time and index
  // are saved with the world.
  std::vector<KDComputerPlayer*> mComputerPlayers;  ///< not owned: the world's player table owns them
  uint32_t mUpdateInterval = kThinkPeriod;          ///< ms between two think steps
  uint32_t mNextUpdateTime = 0;                     ///< game ms
  uint32_t mNextIndex = 0;
};

/// Made at start-up, deleted at shutdown; null outside.
extern KDArtificialIntelligence* gArtificialIntelligence;
