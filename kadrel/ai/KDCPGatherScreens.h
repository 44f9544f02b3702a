// The computer player's unit-gathering screens: small objects a caller
// builds on its stack, hands to the unit lists' walk
// (KDCPTrainingManager::ApplyGatherScreen) and reads afterwards; each decides
// what it accepts and counts or collects it. Also the rectangle gathering
// over the map's unit grid and the citizen surplus.
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Nothing here is saved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

class KDComputerPlayer;
class KDPlayer;

/// A unit the player has ordered and not yet received.
struct KDCPPendingUnitCount {
  int32_t mClassID = 0;
  int32_t mCount = 0;
  int32_t mTownID = 0;         ///< 0: any
  uint16_t mContinentID = 0;   ///< 0: any
};

class KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUMGatherUnitsScreenBase(bool inGatherExisting, bool inGatherPending, bool inScreenEachUnit)
      : mGatherExisting(inGatherExisting), mGatherPending(inGatherPending), mScreenEachUnit(inScreenEachUnit) {}
  virtual ~KDCPUMGatherUnitsScreenBase() = default;
  /// Counts the entry's units as pending when the class is accepted.
  virtual bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry);
  virtual bool ScreenUnit(KDComplexUnit* inUnit);
  /// A whole class at once with the player's list of its units.
  virtual bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits);

  int32_t mCount = 0;
  int32_t mPendingCount = 0;
  bool mGatherExisting;
  bool mGatherPending;
  bool mScreenEachUnit;
};

/// Units of one class waiting in the ledger; the screen ends with the town
/// and continent of the last pending entry it accepted.
class KDCPUGatherUnitsOfTypeAndTownAndContinent : public KDCPUMGatherUnitsScreenBase {
 public:
  explicit KDCPUGatherUnitsOfTypeAndTownAndContinent(int32_t inClassID)
      : KDCPUMGatherUnitsScreenBase(false, true, false), mClassID(inClassID) {}
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override {
    if (inClass == nullptr || inClass->mClassID != mClassID) return false;
    mPendingCount += inEntry.mCount;
    mTownID = inEntry.mTownID;
    mContinentID = inEntry.mContinentID;
    return true;
  }
  uint16_t mContinentID = 0;
  int32_t mTownID = 0;
  int32_t mClassID;
};

/// Citizens (kinds 6 and 22); a citizen inside a building of class flag 0
/// is not counted one by one.
class KDCPUGatherCitizenUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherCitizenUnitsCount(const KDPlayer* inPlayer, bool inExisting, bool inPending, bool inEach)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, inEach), mPlayer(inPlayer) {}
  static bool Accepts(const KDUnitClass* inClass) {
    return inClass != nullptr && (inClass->mKind == 6 || inClass->mKind == 22);
  }
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override;
  bool ScreenUnit(KDComplexUnit* inUnit) override;
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;
  /// True while the player owns a wonder: then sheltered citizens are left
  /// out of whole lists too. The player keeps no wonder list yet.
  bool mPlayerHasWonder = false;
  const KDPlayer* mPlayer;  ///< not owned
};

/// Transports (kinds 16, 17, 18, 29 and 30).
class KDCPUGatherTransportUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherTransportUnitsCount(const KDPlayer* inPlayer, bool inExisting, bool inPending)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, false), mPlayer(inPlayer) {}
  static bool Accepts(const KDUnitClass* inClass);
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override;
  bool ScreenUnit(KDComplexUnit* inUnit) override;
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;
  const KDPlayer* mPlayer;  ///< not owned
};

/// The player's soldiers (the combat-class test), weighed by the room each
/// takes in the player's population when asked, else one apiece.
class KDCPUGatherMilitaryUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherMilitaryUnitsCount(const KDPlayer* inPlayer, bool inExisting, bool inPending, bool inWeighted)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, false), mPlayer(inPlayer), mWeighted(inWeighted) {}
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override;
  bool ScreenUnit(KDComplexUnit* inUnit) override;
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;
  int32_t Weight(const KDUnitClass& inClass) const;

  const KDPlayer* mPlayer;  ///< not owned
  bool mWeighted;
};

/// The class the player has most units of among its armed, moving military
/// classes of the wanted domains; the first of two equal counts stays.
class KDCPUGatherMostPopularUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherMostPopularUnitsCount(const KDPlayer* inPlayer, bool inExisting, bool inPending)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, false), mPlayer(inPlayer) {}
  /// Counters and best values to 0, every domain wanted.
  void Reset();
  virtual bool Accepts(const KDUnitClass* inClass) const;
  bool ScreenPendingUnits(const KDUnitClass*, const KDCPPendingUnitCount&) override { return false; }
  bool ScreenUnit(KDComplexUnit*) override { return false; }
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;

  const KDPlayer* mPlayer;  ///< not owned
  std::vector<KDUnit*> mBestList;  ///< a copy: the walk's lists live for one class
  int32_t mBestClassID = 0;
  int32_t mBestCount = 0;
  bool mAir = false;
  bool mLand = false;
  bool mSea = false;
};

/// Units whose class id is in the list, collected when asked.
class KDCPUGatherUnitsOfType : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherUnitsOfType(std::vector<int32_t> inClassIDs, bool inCollect, bool inExisting, bool inPending)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, false), mClassIDs(std::move(inClassIDs)), mCollect(inCollect) {}
  bool Accepts(const KDUnitClass* inClass) const {
    return inClass != nullptr && std::find(mClassIDs.begin(), mClassIDs.end(), inClass->mClassID) != mClassIDs.end();
  }
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override;
  bool ScreenUnit(KDComplexUnit* inUnit) override;
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;

  std::vector<int32_t> mClassIDs;
  std::vector<KDUnit*> mUnits;  ///< plain pointers, for the caller's same update
  bool mCollect;
};

/// Units of one class, or of one AI family (0: none): those listed count
/// as existing, those queued or in production as pending.
class KDCPUGatherSpecialUnitsCount : public KDCPUMGatherUnitsScreenBase {
 public:
  KDCPUGatherSpecialUnitsCount(int32_t inClassID, int32_t inAIFamily, bool inExisting, bool inPending)
      : KDCPUMGatherUnitsScreenBase(inExisting, inPending, false), mClassID(inClassID), mAIFamily(inAIFamily) {}
  bool Accepts(const KDUnitClass* inClass) const;
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override;
  bool ScreenUnitClass(const KDUnitClass* inClass, const std::vector<KDUnit*>* inUnits) override;

 private:
  int32_t mClassID;
  int32_t mAIFamily;
};

/// The domain of a class by its movement bits: air, else sea, else land.
enum class KDCPDomain { kAir, kLand, kSea };
KDCPDomain KDCPGetDomain(const KDUnitClass& inClass);

/// Citizens and ordered citizens against the player's target share of its
/// population limit: current minus target, with the ratio and the current
/// count (0, 0 and 0 without a population limit).
int32_t KDCitizenSurplus(const KDComputerPlayer& inPlayer, float& outRatio, int32_t& outCurrent);

/// Appends to the list every unit of the map's unit grid in the tile
/// rectangle (bounds inclusive; larger units by overlap) that the test
/// accepts; with inRemoveDuplicates a unit listed by several cells stays
/// once, ordered by unit id. Returns the list's size.
template <typename Test>
uint32_t KDGatherUnitsInRectangle(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop,
                                  std::vector<KDUnit*>& ioUnits, const Test& inTest, bool inRemoveDuplicates) {
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  const auto* const theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  if (theTable == nullptr) return static_cast<uint32_t>(ioUnits.size());
  const int32_t theCell = std::max(theTable->GetCellSize(), 1);
  bool theLarge = false;
  for (int32_t x = inLeft / theCell; x <= inRight / theCell; ++x) {
    for (int32_t y = inBottom / theCell; y <= inTop / theCell; ++y) {
      if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(theTable->GetCellsX()) ||
          static_cast<uint32_t>(y) >= static_cast<uint32_t>(theTable->GetCellsY()))
        continue;
      const auto* const theRegion = const_cast<RTSRegionTable<KDComplexUnit>*>(theTable)->GetRegion(x, y);
      const auto& theEntries = theRegion->GetEntries();
      for (auto e = theEntries.rbegin(); e != theEntries.rend(); ++e) {
        KDComplexUnit* const theUnit = *e;
        const int32_t s = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mFootprintSize : 1;
        const bool theInside = theUnit->mTileX >= inLeft && theUnit->mTileX <= inRight && theUnit->mTileY >= inBottom &&
                               theUnit->mTileY <= inTop;
        const bool theOverlaps = s >= 2 && inLeft <= theUnit->mTileX + s - 1 && inRight >= theUnit->mTileX &&
                                 inBottom <= theUnit->mTileY + s - 1 && inTop >= theUnit->mTileY;
        if ((!theInside && !theOverlaps) || !inTest(*theUnit)) continue;
        ioUnits.push_back(theUnit);
        theLarge = theLarge || s > 1;
      }
    }
  }
  if (inRemoveDuplicates && theLarge) {
    std::sort(ioUnits.begin(), ioUnits.end(), [](const KDUnit* a, const KDUnit* b) { return a->mUnitID < b->mUnitID; });
    ioUnits.erase(std::unique(ioUnits.begin(), ioUnits.end()), ioUnits.end());
  }
  return static_cast<uint32_t>(ioUnits.size());
}
