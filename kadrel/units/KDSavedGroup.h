// A player's saved control group (numbers 0 to 9): a copy of a selection
// that can be recalled. Members that die, become invalid or change owner
// leave it at the next update. Simulation thread only.
#pragma once

#include <cstdint>

#include "kadrel/units/KDGroup.h"

class KDSelectedGroup;

class KDSavedGroup : public KDGroup {
 public:
  KDSavedGroup(KDPlayer* inOwner, int32_t inNumber) : KDGroup(inOwner), mNumber(inNumber) {}

  /// Units without hit points are not added.
  void AddMember(KDComplexUnit* inUnit) override;
  bool RemoveMember(KDComplexUnit* inUnit) override;
  void Update() override;
  /// The members come back as they were saved: their hit points, which
  /// AddMember tests, are resolved only later in the owner's relink.
  void RepairPointers() override;
  /// Becomes a copy of the selection (sorted first when it needs it) and
  /// the selection's source.
  void StoreSelection(KDSelectedGroup& ioSelection);
  void CopyFromSelection(KDSelectedGroup& ioSelection) { StoreSelection(ioSelection); }
  int32_t GetNumber() const { return mNumber; }

 private:
  int32_t mNumber;
};

/// Asks the interface to refresh the status area (when one shows).
void KDPostRefreshGameStatus();
