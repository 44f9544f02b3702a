// The world of the lower layer: the seventeen player slots, the map, the
// unit list ordered by tile column with its queue of units waiting to be
// linked, the view, the game speed, the unit limits and the world lock.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "rts/map/RTSMap.h"
#include "rts/units/RTSDummyUnit.h"
#include "rts/world/RTSPlayer.h"

class ESChecksum;
class TSReadWriteLock;

class RTSWorld {
 public:
  /// Slot 0 is nature.
  static constexpr uint32_t kMaxPlayers = 17;

  RTSWorld();
  RTSWorld(const RTSWorld&) = delete;
  RTSWorld& operator=(const RTSWorld&) = delete;

  // Virtual operations, in slot order.
  /// Destroys the lock; deletes the players and the map.
  virtual ~RTSWorld();
  /// The per-player limit: the total divided by the playing players of
  /// slots 1..n-1 (0 with fewer than two slots or none playing). With
  /// inRecount every player recounts its population.
  virtual void UpdateUnitLimits(bool inRecount);
  /// Deletes every player and the map; the limits and the count become 0.
  virtual void Clear();
  /// Every used slot's player, then the map, then "RTSWorld".
  virtual void AddChecksum(ESChecksum& ioChecksum) const;
  /// Every player clears its state (the pointers stay); the map goes.
  virtual void ReleasePlayersAndMap();
  virtual void RelinkUnit(RTSUnit* inUnit) = 0;
  virtual void SetViewTransformation(const GELine& inView);
  virtual void SetNumberOfPlayers(uint32_t inCount);
  virtual void SetUnitLimit(uint32_t inLimit);
  virtual void OnViewTransformationChanged(const GELine& inView) = 0;
  virtual void InsertQueuedUnits() = 0;
  virtual void ApplyGameSpeed() = 0;

  // Players.
  /// The player in a slot, null for an empty or out-of-range slot.
  RTSPlayer* GetPlayer(uint32_t inIndex) const { return inIndex < kMaxPlayers ? mPlayers[inIndex] : nullptr; }
  /// The unit of a registered player by id. The top 8 bits name the slot;
  /// a slot at or above the count, or an empty one, gives null.
  RTSUnit* FindUnit(uint32_t inUnitID) const;
  /// The highest slot holding the player, -1 when none.
  int32_t GetPlayerIndex(const RTSPlayer* inPlayer) const;
  /// Replaces the slot's player (the old one is deleted unless it is the same).
  void SetPlayer(uint32_t inIndex, RTSPlayer* inPlayer);
  /// Replaces the map (the old one is deleted unless it is the same).
  void SetMap(RTSMap* inMap);

  // Unit list.
  /// Takes a reference and queues the unit for linking at the next flush.
  void QueueUnit(RTSUnit* inUnit, RTSUnit* inNeighbour);
  /// Links the queued units, then releases and empties the queue.
  void FlushQueuedUnits();
  /// The first unit of the list, null when it is empty.
  RTSUnit* GetFirstUnit() const { return mUnitListHead.mFirstUnit; }
  RTSDummyUnit* GetUnitListHead() { return &mUnitListHead; }
  /// Releases the queued references and empties the queue and the list head.
  void ReleaseQueuedUnits();

  TSReadWriteLock* GetLock() const { return mLock; }

  // Derived: waiting for the next flush; one reference each.
  std::vector<std::pair<RTSUnit*, RTSUnit*>> mQueuedUnits;
  // Derived: rebuilt as the units are placed.
  RTSDummyUnit mUnitListHead;
  // Presentation: the camera's line and angles.
  GELine mViewLine;
  std::array<RTSPlayer*, kMaxPlayers> mPlayers{};  ///< owned; index = player number
  TSReadWriteLock* mLock = nullptr;                 ///< the world lock
  RTSMap* mMap = nullptr;                           ///< owned
  float mGameSpeed = 1.0f;
  /// Scales the weather's update interval; scenario effects and game options
  /// change it.
  float mPaceFactor = 1.0f;
  float mViewYaw = 0.0f;    ///< radians
  float mViewPitch = 0.0f;  ///< radians
  uint32_t mNumberOfPlayers = 0;  ///< slots in use, nature included
  uint32_t mUnitLimit = 0;
  int32_t mPlayerUnitLimit = 0;
};
