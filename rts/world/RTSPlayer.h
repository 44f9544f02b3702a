// A player of the lower layer: a numbered participant with a name and a
// colour that owns units. It keeps its units in one doubly linked list,
// grouped into 128 contiguous runs by unit id, gives new units their ids,
// queues units for registration and for removal, adds to the game checksum
// and writes its part of the saved game with the records of its units.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"

class ESChecksum;
class FSBasicFile;
class RTSUnit;

class RTSPlayer {
 public:
  static constexpr uint32_t kBucketCount = 128;
  static constexpr uint32_t kBucketMask = kBucketCount - 1;
  static constexpr uint32_t kSerialMask = 0xFFFFFF;
  static constexpr uint32_t kMaxPlayerNumber = 16;
  /// The smallest unit record (the lower layer's part): restore bounds the
  /// unit counts of a file by it.
  static constexpr uint32_t kMinUnitRecordSize = 19;
  static constexpr uint8_t kNoCommID = 255;

  /// One run of the unit list: the units whose id & 0x7f is the bucket.
  struct Bucket {
    RTSUnit* mFirst = nullptr;
    uint32_t mCount = 0;
  };
  using UnitIndex = std::array<std::vector<std::pair<uint32_t, RTSUnit*>>, kBucketCount>;

  RTSPlayer();
  explicit RTSPlayer(uint32_t inNumber) : RTSPlayer(UWideString(), inNumber) {}
  RTSPlayer(const UWideString& inName, uint32_t inNumber);
  RTSPlayer(const RTSPlayer&) = delete;
  RTSPlayer& operator=(const RTSPlayer&) = delete;

  // Virtual operations, in slot order.
  /// Releases the index, the pending units and every registered unit.
  virtual ~RTSPlayer();
  /// Registers every pending unit; with inClear the pending list is released.
  virtual void Update(bool inRestoring, bool inClear);
  virtual void RecountPopulation() = 0;
  virtual void ClearPendingUnits();
  /// The name's checksum, "RTSPlayer-HashChecksum" 0 and "RTSPlayer".
  virtual void GetChecksum(ESChecksum& ioChecksum) const;
  virtual bool IsPlaying() const = 0;
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void ClearState() {}
  /// Every registered unit's RepairPointers; the load is then complete and
  /// the restore index is released.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile);
  virtual void SetFlag(uint8_t inValue) { mSeesAll = inValue; }
  /// Registers the unit: a new unit (inRestoring false) gets its id first.
  virtual void AddUnit(RTSUnit* inUnit, bool inRestoring);
  virtual void ClearUnitGoals(RTSUnit* inUnit) = 0;
  /// Reads one unit record and registers the unit (AddUnit, restoring).
  virtual ESResult RestoreUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) = 0;
  virtual void DropEmptyActiveGroups() = 0;
  virtual void ReleaseUnitFromMap(RTSUnit* inUnit) = 0;
  virtual ESResult PersistUnit(RTSUnit* inUnit, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) = 0;

  // Plain operations.
  void ResetFields();
  void SetColor(float inRed, float inGreen, float inBlue);
  void UpdatePackedColors();
  /// The registered unit with the id, or null.
  RTSUnit* FindUnitByID(uint32_t inUnitID) const;
  /// Marks the unit and lists it for the next removal batch. A marked unit
  /// is listed again only when forced, and never twice.
  RTSUnit* ScheduleUnitRemoval(RTSUnit* inUnit, bool inForce);
  /// Removes the listed units from the list, in the order they were listed.
  void RemoveScheduledUnits();
  /// Releases the restore index.
  void ClearUnitIndex();
  /// The buckets of the list's runs, first run first.
  std::vector<uint8_t> GetRunOrder() const;
  /// Puts the runs in the given order. An order that does not name every
  /// filled bucket once is refused (false) and the list stays as it is.
  bool RestoreRunOrder(const std::vector<uint8_t>& inOrder);
  /// Lists a unit for registration at the next Update; takes a reference.
  void QueuePendingUnit(RTSUnit* inUnit);

  uint32_t GetIndex() const { return mNumber; }
  uint32_t GetNumber() const { return mNumber; }
  int32_t GetUnitCount() const { return mUnitCount; }
  RTSUnit* GetFirstUnit() const { return mFirstUnit; }
  RTSUnit* GetLastUnit() const { return mLastUnit; }
  const Bucket& GetBucket(uint32_t inBucket) const { return mUnitBuckets[inBucket & kBucketMask]; }
  const std::vector<RTSUnit*>& GetUnitsToRemove() const { return mUnitsToRemove; }
  const std::vector<RTSUnit*>& GetPendingUnits() const { return mPendingUnits; }
  const UnitIndex* GetUnitIndex() const { return mUnitIndex.get(); }

  // Derived work lists (each entry holds no reference of its own in the
  // removal list; pending units hold one).
  std::vector<RTSUnit*> mUnitsToRemove;
  std::vector<RTSUnit*> mPendingUnits;
  // Saved.
  UWideString mName;
  // Derived: rebuilt as the units are registered again on restore.
  std::array<Bucket, kBucketCount> mUnitBuckets{};
  // Saved (colour); derived (dark colour).
  GEColor mColor;
  GEColor mDarkColor;
  // Derived, only while a saved game is read: the restored units by bucket,
  // each holding one reference.
  std::unique_ptr<UnitIndex> mUnitIndex;
  RTSUnit* mFirstUnit = nullptr;
  RTSUnit* mLastUnit = nullptr;
  // Derived from the colours.
  uint32_t mPackedColor = 0;
  uint32_t mPackedDarkColor = 0;
  // Saved, checksummed.
  uint32_t mNextUnitSerial = 0;  ///< 0 .. 0xFFFFFF
  uint32_t mNumber = 0;          ///< index in the world's players; 0 is nature
  int32_t mUnitCount = 0;        ///< checksummed; rebuilt by registration on restore
  uint8_t mCommID = kNoCommID;   ///< machine that commands the player; saved
  uint8_t mSeesAll = 0;          ///< saved
  uint8_t mHasVision = 0;        ///< saved
  uint8_t mIsObserver = 0;       ///< saved
  uint8_t mUnitIndexBuilt = 0;   ///< derived
  uint8_t mUnitIndexSorted = 0;  ///< never set

 private:
  void LinkUnit(RTSUnit* inUnit);
  void UnlinkUnit(RTSUnit* inUnit);
  ESResult PersistBucket(const Bucket& inBucket, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile);
};
