// A scenario object: a named set of units that conditions count and effects
// act on. Either an explicit list of unit ids, or a query over the units of
// some players through a chain of filters (class or category, a source
// object, state, action, an attribute range, selection, visibility, an area,
// nearness to another object), bounded by a minimum and a maximum count; a
// query can run at every use or once and then freeze into a list. Runs on
// the simulation thread under the world lock; every draw is synchronized.
// Record and collecting here, placement in KDSMObjectPlacement.cpp, the
// attribute values in KDSMObjectAttributes.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDPlayer;
class KDUnit;
class KDUnitClass;
class KDUnitClassUpgrade;

/// The object effect kind that changes attributes; a player's class copy
/// change is recorded for replay in its form.
inline constexpr int32_t kkdsmClassAttributeSubtype = 8;

class KDSMObject {
 public:
  /// Proximity relations.
  enum Relation : int32_t { kSees = 0, kCanHit = 1, kAdjacent = 2 };
  /// Mode fields: off, must hold, must not hold.
  enum Mode : int32_t { kOff = 0, kMustHold = 1, kMustNotHold = 2 };
  /// Highest attribute id.
  static constexpr int32_t kLastAttribute = 77;

  KDSMObject();
  explicit KDSMObject(const UWideString& inName);
  virtual ~KDSMObject() = default;

  // Virtual operations; the version pair is not used by the record.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RemapAreaIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveAreaIndex(int32_t inA, int32_t inB);
  virtual void RemapObjectIndices(const std::map<int32_t, int32_t>& inMap);
  virtual void MoveObjectIndex(int32_t inA, int32_t inB);
  virtual void ReplaceUnitId(uint32_t inOld, uint32_t inNew);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  /// Brings the unit-id list up to date; true when the query found units,
  /// or (explicit or frozen list) when a listed unit passes the filters.
  bool CollectUnits(bool inIncludeDead, bool inShuffle);
  bool MatchesClass(int32_t inClassID) const;
  bool IsNearUnit(const KDUnit* inUnit, int32_t inRelation);
  bool IsNearTile(int32_t inX, int32_t inY, int32_t inRelation, bool inCollectFirst);
  /// The class of a unit to make for the object; -1 when there is none.
  int32_t PickUnitClass();
  /// A tile for a new unit of the class that fits the area and proximity
  /// filters (KDSMObjectPlacement.cpp).
  bool FindPlacementTile(int32_t inClassID, float (&outPoint)[2], bool inRetry);
  /// The count texts with their text codes expanded, read as integers.
  int32_t GetMinimumCount() const;
  int32_t GetMaximumCount() const;
  void CopyUnitIdsTo(std::vector<uint32_t>& outIds) const { outIds = mUnitIds; }
  void SetUnitIds(const std::vector<uint32_t>& inIds) { mUnitIds = inIds; }
  /// Sets the name and the names of the object conditions that test it.
  void SetName(const UWideString& inName);
  /// Set the link unless the chain of that link leads back here.
  void SetSourceObject(int32_t inIndex);
  void SetProximityObject(int32_t inIndex);
  bool UsesObject(int32_t inIndex) const {
    return mSourceObject == inIndex || (mProximityMode != kOff && mProximityObject == inIndex);
  }
  bool UsesArea(int32_t inIndex) const { return mAreaMode != kOff && mArea == inIndex; }
  void CopyFrom(const KDSMObject& inOther);
  /// Whether the object is collecting or picking now: met again on the way,
  /// it counts as holding no units.
  bool IsCollecting() const { return mBusy; }

  // Attribute values (KDSMObjectAttributes.cpp)
  static int32_t GetUnitAttribute(int32_t inAttribute, bool inAsPercent, const KDUnit* inUnit);
  /// Operation 0 adds, 1 subtracts, 2 sets. A non-zero inUpperBound draws
  /// the amount in [inAmount, inUpperBound]; inDrawOutside draws it outside.
  static void ApplyUnitAttribute(int32_t inAttribute, bool inAsPercent, KDUnit* inUnit, int32_t inAmount,
                                 int32_t inUpperBound, bool inDrawOutside, int32_t inOperation);
  /// Operation 0 adds; any other subtracts. Recorded for replay.
  static void ApplyClassAttribute(int32_t inAttribute, bool inAsPercent, KDPlayer* inPlayer,
                                  KDUnitClassUpgrade* inUpgrade, int32_t inAmount, int32_t inOperation);

  // Saved
  UWideString mName;
  std::vector<uint32_t> mUnitIds;
  int32_t mOwnerSelector = 7;
  int32_t mCategory = 0;
  int32_t mClassID = 0;
  UWideString mMinimumCount;
  UWideString mMaximumCount;
  int32_t mArea = 0;
  int32_t mProximityRelation = kSees;
  int32_t mProximityObject = 0;
  int32_t mSourceObject = 0;
  int32_t mAttribute = 0;
  int32_t mAttributeMinimum = 0;
  int32_t mAttributeMaximum = 0;
  int32_t mVisibilitySelector = 0;
  int32_t mActionID = 0;
  int32_t mSelectionSelector = 7;
  int32_t mNumber = 0;  ///< the serial the text codes and look-ups name
  int32_t mAreaMode = kOff;
  int32_t mProximityMode = kOff;
  int32_t mAttributeMode = kOff;
  int32_t mVisibilityMode = kOff;
  int32_t mActionMode = kOff;
  int32_t mSelectionMode = kOff;
  uint8_t mExplicit = 1;
  uint8_t mRecompute = 1;
  uint8_t mAttributeAsPercent = 0;
  uint8_t mInvertClass = 0;
  uint8_t mInvertCategory = 0;
  uint8_t mExcludeSource = 0;
  uint8_t mInvertOwners = 0;

 private:
  bool Collect(bool inIncludeDead, bool inShuffle);
  void Rebuild(bool inIncludeDead, bool inShuffle);
  void ResolveOwners(std::vector<int32_t>& outOwners) const;
  bool PassesFilters(const KDUnit* inUnit, bool inIncludeDead);
  bool IsNearCollected(const KDUnit* inUnit, int32_t inRelation) const;
  int32_t Pick();
  bool MatchesCategory(const KDUnitClass& inClass, bool inUnitSetBeyondListMatches, bool inApplyInversion) const;
  bool FindInRandomMode(int32_t inClassID, float (&outPoint)[2]);
  bool TestCandidates(int32_t inClassID, std::vector<U2DPoint>& ioCandidates,
                      float (&outPoint)[2]) const;

  /// Derived, never saved: set while the object collects or picks, so that
  /// a chain of objects that leads back here (from a file or a count text
  /// naming its own object) ends instead of recursing.
  bool mBusy = false;
};

/// Whether a class of this kind is a shot (projectile, bomb, missile,
/// torpedo), which scenario objects never pick.
bool KDSMIsShotKind(int32_t inKind);
