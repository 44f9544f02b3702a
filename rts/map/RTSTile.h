// One cell of the map's square grid: its terrain type, its elevation, every
// player's visibility count and the units standing on it. Tiles live in the
// map's tile store and point into the map's array of visibility words.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class RTSMap;
class RTSUnit;

/// A node of a tile's unit list; the newest node is put first.
struct RTSTUnitList {
  RTSTUnitList() = default;
  RTSTUnitList(RTSUnit* inUnit, RTSTUnitList* inNext) : mUnit(inUnit), mNext(inNext) {}
  virtual ~RTSTUnitList() = default;
  RTSUnit* mUnit = nullptr;
  RTSTUnitList* mNext = nullptr;
};

/// Terrain types the tiles and the map test.
inline constexpr int32_t kRTSTerrainWater = 1;
inline constexpr int32_t kRTSTerrainRecordedChange = 2;
inline constexpr int32_t kRTSTerrainCliff = 9;
inline constexpr int32_t kRTSTerrainShallowWater = 10;

/// Visibility: two 16-bit halves per 32-bit word, the low half for the even
/// player; the low 12 bits of a half are the count (0 unexplored, 1 explored,
/// n > 1 in view of n - 1 viewers).
inline constexpr uint32_t kRTSVisibilityCountMask = 0x0FFF;
inline constexpr uint32_t kRTSVisibilityCountMax = 0x0FFF;
/// Words of visibility per tile for a number of player slots.
inline constexpr uint32_t RTSVisibilityWords(uint32_t inPlayerSlots) { return (inPlayerSlots + 1) / 2; }

/// Writes printf-style text to an out-of-sync dump.
ESResult RTSDumpPrintf(FSBasicFile& outFile, const char* inFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

class RTSTile {
 public:
  explicit RTSTile(float inElevation = 0.0f) : mElevation(inElevation) {}
  virtual ~RTSTile();
  RTSTile(const RTSTile&) = delete;
  RTSTile& operator=(const RTSTile&) = delete;

  /// The sum of every player's 12-bit count plus the terrain type.
  virtual uint32_t GetChecksumValue(uint32_t inPlayerSlots) const;
  /// Elevation, then the visibility words.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, uint32_t inPlayerSlots);
  virtual ESResult DumpOOSInformation(FSBasicFile& outFile, uint32_t inPlayerSlots) const;
  virtual ESResult Save(FSBasicFile& outFile, uint32_t inPlayerSlots) const;
  virtual void SetTerrainType(int32_t inType, int32_t inColumn, int32_t inRow, const RTSMap& inMap);
  virtual RTSTUnitList* CreateUnitListNode(RTSUnit* inUnit, RTSTUnitList* inNext) = 0;
  virtual void ReleaseUnitListNode(RTSTUnitList* inNode);

  int32_t GetTerrainType() const { return mTerrainType; }
  float GetElevation() const { return mElevation; }
  void SetElevation(float inElevation) { mElevation = inElevation; }

  // Visibility of one player (its slot index). The caller keeps the index
  // below the map's player slots.
  uint32_t GetPlayerValue(uint32_t inPlayer) const;
  /// Stores a count into the player's 12 bits; the 4 high bits of the
  /// player's half and the other player's half stay as they are.
  void SetPlayerValue(uint32_t inValue, uint32_t inPlayer);
  /// A count of 0 becomes 2 (explored and seen by one); others rise by one,
  /// up to the 12-bit maximum.
  void IncrementVisibilityCount(uint32_t inPlayer);
  /// Counts above 1 fall by one; 1 and 0 stay.
  void DecrementVisibilityCount(uint32_t inPlayer);
  uint32_t* GetVisibilityWords() const { return mVisibility; }
  void SetVisibilityWords(uint32_t* inWords) { mVisibility = inWords; }

  // Units standing on the tile.
  RTSTUnitList* GetUnitList() const { return mUnitList; }
  /// Puts the unit first in the list.
  void AddUnit(RTSUnit* inUnit);
  /// Puts the listed units in the given order, first first; false, changing
  /// nothing, when the list does not hold the same units.
  bool SetUnitOrder(const std::vector<RTSUnit*>& inUnits);
  void RemoveUnit(RTSUnit* inUnit);
  bool ContainsUnit(const RTSUnit* inUnit) const;
  void ClearUnitList();

 protected:
  // Checksummed and dumped; the type is given again by the map on restore.
  int32_t mTerrainType = 0;
  // Presentation of the simulation's units: not saved.
  RTSTUnitList* mUnitList = nullptr;
  // Saved: points into the map's visibility array.
  uint32_t* mVisibility = nullptr;
  // Saved: the height of the tile's own corner vertex.
  float mElevation;
  // Not saved; its use is open.
  uint32_t mFurtherWord = 0;
};
