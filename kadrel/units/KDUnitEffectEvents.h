// The effect events running on a unit: per event id, the world effect
// instances it started and how often it was started and not yet stopped,
// so that an event can be stopped again, asked for and carried through a
// saved game. The instances themselves belong to the world's effect manager,
// reached through the effect service.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDUnit;

/// What the units need of the world's effect manager: starting the
/// instances a unit class lists for an event, and ending or removing one.
class KDUnitEffectService {
 public:
  virtual ~KDUnitEffectService() = default;
  /// Makes the instances of the event on the unit (aimed at inTarget when
  /// given) and returns their ids; empty when the class lists none.
  virtual std::vector<int32_t> StartInstances(KDUnit& inUnit, int32_t inEvent, int32_t inVariant, KDUnit* inTarget) = 0;
  /// Removes the instance at once.
  virtual void RemoveInstance(int32_t inInstanceID) = 0;
  /// Ends the instance: only its parts flagged to stop are removed.
  virtual void EndInstance(int32_t inInstanceID) = 0;
  /// Makes the instance of one of the effect entries the unit's class lists
  /// at the point, where it stays; its number, or -1 when none was made.
  virtual int32_t StartEntryAt(KDUnit&, uint32_t, const GE3DPoint&) { return -1; }
};

/// The world's effect manager; null while the world has none (then no
/// instance is made, and stopping an event removes nothing).
inline KDUnitEffectService* gUnitEffectService = nullptr;

/// One running event.
struct KDRunningEffect {
  std::vector<int32_t> mInstanceIDs;  ///< in the order they were made
  int32_t mStartCount = 0;            ///< starts not yet stopped
  bool operator==(const KDRunningEffect&) const = default;
};

class KDUnitEffectEvents {
 public:
  /// A new entry takes the ids (an existing one keeps its own); the start
  /// count grows by 1. Nothing for empty ids and an event not running.
  void AddRunningEffect(const std::vector<int32_t>& inInstanceIDs, int32_t inEvent);
  bool HasRunningEffect(int32_t inEvent) const { return mEvents.count(inEvent) != 0; }
  /// One start less; at 0 the instances go and the entry is erased (true).
  bool StopRunningEffect(int32_t inEvent);
  /// Each listed event that runs, from the last of the list to the first.
  void StopRunningEffects(const std::vector<int32_t>& inEvents);
  /// Every entry's instances go; the map is emptied.
  void StopAllRunningEffects();
  /// Ends every instance of the event; the entry stays.
  void EndRunningEffect(int32_t inEvent);

  ESResult SaveRunningEffects(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Adds the saved entries (an event read twice keeps its first entry).
  /// Counts are bounded by the bytes left in the file.
  ESResult LoadRunningEffects(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);

  const std::map<int32_t, KDRunningEffect>& GetEvents() const { return mEvents; }
  bool operator==(const KDUnitEffectEvents&) const = default;

 private:
  static void RemoveInstances(const KDRunningEffect& inEntry);

  // Saved with the unit; ordered by event id so that saving and stopping
  // walk it in one order on every machine.
  std::map<int32_t, KDRunningEffect> mEvents;
};
