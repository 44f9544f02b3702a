// The world's container of game effects: objects with an id that act on the
// game for a while (unlike the visual instances of the effect manager). No
// code makes one yet, so the container, its expiry, removals and saved form
// run empty; they keep the saved form and the tick as the game has them. It
// also owns the goal markers and updates them every tick.
//
// Used only inside the simulation tick and the world's save and load, under
// the world write lock; no lock of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/graphics/KDGraphicalGoalManager.h"

class KDUnit;

/// What the container requires of a game effect.
class KDGameEffect : public UReferenceCounter {
 public:
  /// Result of Update and RepairPointers that ends the effect.
  static constexpr int kEnded = 7;
  virtual bool IsLinked() const { return mNext != nullptr || mPrevious != nullptr || mHead; }
  virtual int RepairPointers(uint32_t inMajor, uint32_t inMinor) = 0;
  virtual void ReplaceUnit(KDUnit* inOld, KDUnit* inNew) = 0;
  virtual int Update() = 0;

  KDGameEffect* mNext = nullptr;
  KDGameEffect* mPrevious = nullptr;
  bool mHead = false;  ///< first of the list
  int32_t mID = 0;
  uint32_t mStartTime = 0;  ///< game clock, ms
};

/// Numbers game effects; saved with the manager.
extern uint32_t gNextGameEffectId;

class KDEffectManager : public FSPersistent {
 public:
  KDEffectManager();
  ~KDEffectManager() override;

  /// Game effects add nothing to the out-of-sync checksum.
  void GetChecksum(ESChecksum&) override {}
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDEffectManager(); }
  virtual void ReplaceUnit(KDUnit* inOld, KDUnit* inNew);

  /// Makes nothing: the id stays 0 and the result is success.
  int CreateEffect(int32_t, int32_t, int32_t& outID, int32_t, int32_t, int32_t) {
    outID = 0;
    return 0;
  }
  int CreateEffect(int32_t, int32_t, int32_t& outID, int32_t) {
    outID = 0;
    return 0;
  }
  /// The effect of an id; 0 never names one.
  KDGameEffect* FindEffect(int32_t inID) const;
  int QueueRemoval(int32_t inID);
  KDGraphicalGoalManager& GetGoalMarkers() { return mGoalMarkers; }
  void RemoveAllEffects();
  /// Once per simulation tick: markers, expiry, removals and the effects'
  /// own updates.
  void Update(uint32_t inNow, uint32_t inTickMilliseconds);
  /// Adds an effect (a reference for the map and one for the list); with a
  /// duration above 0 it expires after that many ms.
  void AddEffect(KDGameEffect* inEffect, uint32_t inDuration);

  const std::vector<int32_t>& GetRemovalQueue() const { return mRemovalQueue; }
  size_t GetEffectCount() const { return mEffects.size(); }

 private:
  void Unlink(KDGameEffect* inEffect);
  void Erase(int32_t inID);

  std::map<uint32_t, std::deque<int32_t>> mExpiryQueues;  ///< duration ms → ids in start order
  std::map<int32_t, KDGameEffect*> mEffects;               ///< one reference each
  std::vector<int32_t> mRemovalQueue;
  KDGameEffect* mFirstEffect = nullptr;  ///< the list holds a reference on each
  KDGraphicalGoalManager mGoalMarkers;
};

/// The running game's effect manager, or null.
KDEffectManager* KDGetWorldEffectManager();
