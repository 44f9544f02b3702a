// A zone: a region that acts on the units in it. This is the part the units
// and the tick use: its kind, the unit that generates it, the units it
// holds, its end time for the unit-based timers, and the hooks its kinds
// replace. Simulation thread, world write lock held. Times are absolute game
// clock, ms.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"

class FSBasicFile;
class KDComplexUnit;
class KDUnit;
struct KDAreaEffectTemplate;

class KDZoneBase : public UReferenceCounter {
 public:
  /// inDuration 0: the zone lasts until it is removed. With inRestoring the
  /// zone is made empty, to be filled from a saved record.
  KDZoneBase(const KDAreaEffectTemplate* inTemplate, int32_t inKind, KDComplexUnit* inUnit, int32_t inPlayerNumber,
             uint32_t inDuration, bool inRestoring);
  ~KDZoneBase() override = default;

  virtual ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  virtual void SetInactive(bool inOn, bool inNotify);
  /// A unit enters or leaves the zone.
  virtual void OnUnitEntered(KDUnit* inUnit) { (void)inUnit; }
  virtual void OnUnitLeft(KDUnit* inUnit) { (void)inUnit; }
  /// The periodic update at a game time; true while the zone lives on.
  virtual bool Update(uint32_t inTime) { (void)inTime; return true; }
  virtual int32_t GetIntValue() const { return 0; }
  virtual float GetFloatValue() const { return 0.0f; }
  virtual bool IsAreaEffect() const { return false; }
  /// The effect event the zone starts on a unit it acts on; 0 none.
  virtual int32_t GetEffectEvent(const KDUnit* inUnit) const { (void)inUnit; return 0; }
  /// Whether the point lies outside the zone's shape.
  virtual bool IsOutside(const GE3DPoint& inPoint) const { (void)inPoint; return false; }

  /// The zone takes the unit in; false when it refuses it.
  bool AcceptUnit(KDComplexUnit* inUnit);
  /// The zone lets go of the unit: it leaves the zone and the unit's lists.
  /// False when the zone does not hold the unit.
  bool ReleaseUnit(KDComplexUnit* inUnit);
  bool HoldsUnit(const KDComplexUnit* inUnit) const;
  uint32_t GetSyncChecksum() const;

  int32_t GetKind() const { return mKind; }
  uint32_t GetID() const { return mID; }
  KDComplexUnit* GetUnit() const { return mUnit; }
  const KDAreaEffectTemplate* GetTemplate() const { return mTemplate; }
  void SetTemplate(const KDAreaEffectTemplate* inTemplate) { mTemplate = inTemplate; }
  bool IsInactive() const { return mInactive != 0; }
  bool IsTimed() const { return mDuration != 0; }
  uint32_t GetEndTime() const { return mEndTime; }

  // Saved and checksummed.
  uint32_t mID = 0;           ///< given by the zone manager
  uint32_t mDuration = 0;     ///< ms; 0 never ends
  uint32_t mEndTime = 0;      ///< absolute game clock, ms
  int32_t mPlayerNumber = 0;
  GE3DPoint mCentre;
  uint8_t mInactive = 0;
  uint8_t mRestoring = 0;

 protected:
  const KDAreaEffectTemplate* mTemplate;  ///< game data; not owned
  int32_t mKind;
  KDComplexUnit* mUnit;                   ///< generating unit; not counted (the unit holds the zone)
  std::vector<KDComplexUnit*> mMembers;   ///< not counted: each member holds the zone
};
