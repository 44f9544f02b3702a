// A player's current selection, from which orders form their active groups.
// Members stay ordered by class, weaker units after stronger ones of the
// same class; the selection remembers the saved group it was recalled from
// or stored into until it is changed by hand. Simulation thread only; the
// interface hears of changes through posted requests.
#pragma once

#include <cstdint>

#include "kadrel/units/KDGroup.h"

class KDSavedGroup;

class KDSelectedGroup : public KDGroup {
 public:
  explicit KDSelectedGroup(KDPlayer* inOwner) : KDGroup(inOwner) {}

  /// Only a valid unit that is not yet a member.
  void InsertMember(KDComplexUnit* inUnit, uint32_t inIndex) override;
  void AddMember(KDComplexUnit* inUnit) override { AddUnit(inUnit, true); }
  void AddAbilitiesOfUnit(KDComplexUnit* inUnit) override;
  bool RemoveMember(KDComplexUnit* inUnit) override;
  void Clear() override;
  void Update() override;
  /// The group record, then the source saved group's number (-1: none).
  ESResult Restore(FSBasicFile& inFile) override;
  void RepairPointers() override;
  ESResult Persist(FSBasicFile& outFile) const override;
  virtual void AddUnit(KDComplexUnit* inUnit, bool inKeepClassesTogether);

  /// At inIndex; at the end, before the first member of the unit's class
  /// with at least its hit points when classes are kept together.
  void InsertByObjectType(KDComplexUnit* inUnit, uint32_t inIndex, bool inKeepClassesTogether);
  /// Members, re-sort flag and source saved group of the other selection.
  void CopyFrom(const KDSelectedGroup& inOther);
  /// Becomes a copy of the saved group; remembers it as its source when asked.
  void SelectSavedGroup(KDSavedGroup& inSaved, bool inRememberSource);
  void SortIfNeeded();
  /// Rotates the members until one of the object type comes first.
  void CycleToObjectType(int32_t inObjectType);
  /// The region holding most members; ties go to the lowest region id.
  uint16_t GetMainRegion() const;

  KDSavedGroup* GetSourceSavedGroup() const { return mSourceSavedGroup; }
  void SetSourceSavedGroup(KDSavedGroup* inGroup) { mSourceSavedGroup = inGroup; }
  bool NeedsResort() const { return mNeedsResort != 0; }
  uint32_t GetTimeStamp() const { return mTimeStamp; }
  // Compatibility with the callers of the plain selection.
  bool Contains(const KDComplexUnit* inUnit) const { return IsMember(inUnit); }
  void Add(KDComplexUnit* inUnit) { AddMember(inUnit); }
  bool Remove(KDComplexUnit* inUnit) { return RemoveMember(inUnit); }
  void RemoveAllMembers() { Clear(); }

 private:
  void Touch();
  KDSavedGroup* mSourceSavedGroup = nullptr;  ///< not referenced: the owner holds its saved groups
  uint32_t mTimeStamp = 0;                    ///< presentation: wall clock ms of the last change
  uint32_t mNeedsResort = 0;
  int32_t mRestoredSourceNumber = -1;         ///< between Restore and RepairPointers
};

/// The formation order: within a class healthy units first, then by unit
/// id; between classes shorter attack range first, then the lower object
/// type, then the lower unit id.
bool KDSGFormationSorter(const KDComplexUnit* inA, const KDComplexUnit* inB);
