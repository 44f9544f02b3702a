// A unit instance of the lower layer: identity (id and owner), the tile it
// stands on, its validity, and the two list links through which the owning
// player and the world reach it. The game layer builds its units on it.
// Reference counted: the last release deletes the unit.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UReferenceCounter.h"

class FSBasicFile;
class RTSMap;
class RTSPlayer;
class RTSTile;
class RTSUnit;
class UWideString;

/// Tile coordinate of a unit that is off the map.
inline constexpr int32_t kRTSOffMap = -10000;
/// Id of a unit that no player has registered yet (-1 as a 32-bit word).
inline constexpr uint32_t kRTSNoUnitID = 0xFFFFFFFFu;

/// The unit's entry in the world's list of complex units (next and previous).
struct RTSUnitLink {
  RTSUnit* mNext = nullptr;
  RTSUnit* mPrevious = nullptr;
};

class RTSUnit : public UReferenceCounter {
 public:
  /// Reference count 1, cleared fields, not valid, released.
  RTSUnit();
  /// Requires the unit to be invalid; frees the world link.
  ~RTSUnit() override;
  RTSUnit(const RTSUnit&) = delete;
  RTSUnit& operator=(const RTSUnit&) = delete;

  // Virtual operations, in slot order.
  /// Takes the unit out of play: unlinks it from the player's and the
  /// world's lists. Requires the unit to be valid.
  virtual void Invalidate();
  virtual void CopyStateFrom(RTSUnit* inOther, bool inFlag);
  virtual void AddVisibilityHere() = 0;
  /// "uid %d, at %d,%d:" with the 24-bit serial and the tile.
  virtual void AppendDebugText(UWideString& ioText) const;
  /// "UnitID:%d\nTile:(%d,%d)\n".
  virtual void AppendInfoText(UWideString& ioText) const;
  /// mTileX + mUnitID * 256 + mTileY * 16, wrapping at 32 bits.
  virtual uint32_t ComputeChecksum() const;
  /// The base part of the saved record (19 bytes).
  virtual ESResult Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void Reset();
  virtual void RemoveVisibilityHere() = 0;
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Requires the unit to be invalid; frees the world link so that the
  /// object can be initialised again.
  virtual void Cleanup();
  /// Drops one reference (the last one deletes the unit).
  virtual void Destroy();

  // Plain operations.
  void ClearFields();
  /// Makes the unit live; complex units get a world link.
  void Initialize(bool inWithWorldLink);
  /// Puts the unit directly behind inAfter in a player's list (null: a list
  /// of its own). The player keeps the list's head and tail.
  void LinkToPlayerList(RTSUnit* inAfter);
  void UnlinkFromPlayerList();
  /// Puts the unit behind inAfter in the world's list: a sentinel
  /// (RTSDummyUnit) makes it the sentinel's first unit. Needs a world link.
  void LinkToWorldList(RTSUnit* inAfter);
  void UnlinkFromWorldList();
  /// Looks the tile up again after a load; a position with no tile becomes
  /// off the map.
  void RefreshTilePointer(const RTSMap& inMap);

  /// The 24-bit serial that texts show.
  int32_t GetDisplayID() const { return static_cast<int32_t>(mUnitID & 0xFFFFFFu); }
  bool HasWorldLink() const { return mLink != nullptr; }

  // Derived: links of the lists the unit is in; rebuilt by the owners.
  RTSUnitLink* mLink = nullptr;  ///< world link; allocated only for complex units
  RTSUnit* mNextPlayerUnit = nullptr;
  RTSUnit* mPrevPlayerUnit = nullptr;
  RTSTile* mTile = nullptr;      ///< null when off the map; restored by RefreshTilePointer
  RTSPlayer* mPlayer = nullptr;  ///< the owner; set by the player that registers the unit

  // Saved, checksummed (tile and id).
  int32_t mTileX = kRTSOffMap;
  int32_t mTileY = kRTSOffMap;
  uint32_t mUnitID = kRTSNoUnitID;  ///< owner's number in the top byte, a 24-bit serial below
  uint8_t mQueuedForDelete = 0;     ///< listed for the owner's next removal batch
  uint8_t mTransientFlag = 0;       ///< written as 0 and always 0 after loading
  uint8_t mIsReleased = 1;          ///< 1 after construction and Cleanup
  int32_t mSavedExtraWord = 0;      ///< kept and saved as is
  bool mIsValid = false;            ///< true from Initialize until Invalidate
};
