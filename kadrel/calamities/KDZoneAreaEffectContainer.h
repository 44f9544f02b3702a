// The zones of one kind that act on one unit: the unit asks its level and
// speed factor and has it start their effect events. Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;
class KDUnit;
class KDZoneBase;

class KDZoneAreaEffectContainer {
 public:
  KDZoneAreaEffectContainer(KDZoneBase* inZone, int32_t inKey, KDComplexUnit* inUnit);
  virtual ~KDZoneAreaEffectContainer() = default;

  /// Not counted: the unit's affecting list holds the zones. The zones stay
  /// ordered strongest first, equal ones in the order they came.
  void AddZone(KDZoneBase* inZone);
  void RemoveZone(KDZoneBase* inZone);
  bool IsEmpty() const { return mZones.empty(); }
  /// The highest level among the zones; 0 when empty.
  virtual int32_t GetLevel() const;
  /// The float value of the current (newest) zone; 0.0 when empty.
  virtual float GetSpeedFactor() const;
  /// Every zone enters the unit again.
  virtual void Reapply();
  /// Whether one of the zones names the event for the unit.
  virtual bool ReportsEvent(int32_t inEvent) const;
  /// Starts the event on the unit, aimed at inSource.
  virtual void StartEffectEvent(int32_t inEvent, int32_t inValueA, int32_t inValueB, KDUnit* inSource, int32_t inFlag);

  int32_t GetKey() const { return mKey; }
  /// When a pulsed zone last acted on the unit through this container,
  /// game clock, ms; not saved (the zones are made again after a load).
  uint32_t mLastApplyTime = 0;
  const std::vector<KDZoneBase*>& GetZones() const { return mZones; }

 private:
  int32_t mKey;
  KDComplexUnit* mUnit;
  std::vector<KDZoneBase*> mZones;
};
