// The unit-class functor that sets the mana of one player's casters when a
// power paid from a shared pool is cast: applied class by class to a unit
// set (KDUnitSetManager::ApplyToUnitSet). Simulation thread, world lock held.
#pragma once

#include <cstdint>

class KDUUManaUpdate {
 public:
  KDUUManaUpdate(uint32_t inPlayerNumber, int32_t inMana) : mPlayerNumber(inPlayerNumber), mMana(inMana) {}
  virtual ~KDUUManaUpdate() = default;

  /// Every unit of the class the player owns that uses mana takes the
  /// value; always true, so that the next class follows.
  virtual bool operator()(int32_t inClassID) const;

 private:
  uint32_t mPlayerNumber;
  int32_t mMana;
};
