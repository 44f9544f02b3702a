// The test a zone search offers each zone it meets (KDZoneManager::FindZones).
#pragma once

#include <cstdint>

class KDZoneBase;

class KDZFOZoneGathererBase {
 public:
  virtual ~KDZFOZoneGathererBase() = default;
  /// Whether the search keeps the zone; a kept zone sets mFound.
  virtual bool Accept(KDZoneBase* inZone) = 0;

  uint8_t mFound = 0;
};
