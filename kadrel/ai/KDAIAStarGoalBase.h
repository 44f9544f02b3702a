// The shared part of every tile-search goal: start and target, the storage,
// map and machine it searches with, the limits, and the not-found verdict.
#pragma once

#include <cstdint>

#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDAIAStarMachineBase.h"

template <class Storage, class Map>
class KDAIAStarGoalBase {
 public:
  virtual ~KDAIAStarGoalBase() = default;

  /// Called by the machine when a search ends (not after a pause).
  virtual void OnSearchEnded(KDAIAStarMachineBase& inMachine) { (void)inMachine; }
  /// Called by the machine before the start node is made.
  virtual bool OnSearchStarting() { return true; }
  virtual void AttachToMachine(Map* inMap, Storage* inStorage, KDAIAStarMachineBase* inMachine) {
    mMap = inMap;
    mStorage = inStorage;
    mMachine = inMachine;
  }

  /// Start and target to 0, both limits to −1, every flag clear.
  void Reset() {
    mStart = U2DPoint{};
    mTarget = U2DPoint{};
    mSearchLimit = -1;
    mTileCap = -1;
    mNotFound = false;
    mAcceptNearest = false;
    mFailedWithAcceptNearest = false;
  }

  // Set by the machine and its users.
  U2DPoint mStart;
  U2DPoint mTarget;
  Storage* mStorage = nullptr;
  Map* mMap = nullptr;
  KDAIAStarMachineBase* mMachine = nullptr;
  int32_t mSearchLimit = -1;  ///< revolutions one Run may do after its first, −1 none
  int32_t mTileCap = -1;      ///< revolutions of the whole search, −1 none
  bool mNotFound = false;     ///< the search ended without reaching the goal
  /// On failure the path ends at the reached tile nearest to the target
  /// without asking the goal whether that tile may be stood on.
  bool mAcceptNearest = false;
  bool mFailedWithAcceptNearest = false;  ///< accept-nearest when not found was decided
};
