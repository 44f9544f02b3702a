// A military aid package: help a computer player sends to one threatened
// town, its own or an ally's: the subgroups it lends, the threat measured
// there and when it lapses. It keeps what the one-time power analyzers read
// (the owner, the town id and the threat) and its saved record; steering
// the subgroups to the town is not built yet, so the defence commander
// makes no packages in a running game.
//
// Simulation thread, inside the computer player's turn. Times are absolute
// game-clock ms.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDPlayer;

class KDCPMilitaryAidPackage {
 public:
  static constexpr uint32_t kFixedRecordBytes = 36;  ///< the record less its subgroup ids

  KDCPMilitaryAidPackage() = default;
  KDCPMilitaryAidPackage(KDPlayer* inOwner, int32_t inTownID, float inThreat)
      : mOwner(inOwner), mTownID(inTownID), mThreat(inThreat) {}

  KDPlayer* GetOwner() const { return mOwner; }
  int32_t GetTownID() const { return mTownID; }
  float GetThreat() const { return mThreat; }

  /// Subgroup ids, the town's first tile, the owner's index, threat, town
  /// id, state, next update, strongest enemy and expiry.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// A subgroup count the rest of the file cannot hold fails the record
  /// before anything is allocated.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Finds the owner by the saved index and the town by the saved point;
  /// an index outside the player table leaves no owner and no town.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// The town's first tile, or (0, 0) without a town or tiles.
  U2DPoint GetTownPoint() const;
  bool HasTown() const;

  // Saved
  std::vector<int32_t> mSubGroupIDs;  ///< the lent subgroups' unit-list ids
  KDPlayer* mOwner = nullptr;         ///< the town's owner; not owned
  int32_t mTownID = 0;
  float mThreat = 0;
  int32_t mState = 0;
  uint32_t mNextUpdateTime = 0;
  int32_t mStrongestEnemy = -1;
  uint32_t mExpiryTime = 0;
  // Between Restore and RepairPointers
  U2DPoint mSavedPoint{0, 0};
  int32_t mSavedOwnerIndex = -1;
};
