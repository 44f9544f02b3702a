// The per-unit zone containers.
#include "kadrel/calamities/KDZoneContainer.h"

#include <algorithm>

#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"
#include "kadrel/calamities/KDZoneLists.h"
#include "kadrel/units/KDComplexUnit.h"

namespace kdzonecontainer {
// Answers null for a null zone as well as for one of another kind, so callers need only the one
// test.
const KDZoneAreaEffect* AsAreaEffect(const KDZoneBase* inZone) { return dynamic_cast<const KDZoneAreaEffect*>(inZone); }

/// Whether the morale zone leaves the unit out (it counts the unit's class).
bool Excludes(const KDZoneBase* inZone, const KDComplexUnit* inUnit) {
  // A null zone or one that is not a morale zone fails the cast and so never counts as excluding
  // the unit.
  const auto* const theMorale = dynamic_cast<const KDZoneMorale*>(inZone);
  return theMorale != nullptr && theMorale->ExcludesUnit(inUnit);
}
}  // namespace kdzonecontainer

KDZoneContainer::KDZoneContainer(int32_t inZoneType, KDComplexUnit* inUnit, int32_t inKind)
    : mUnit(inUnit), mZoneType(inZoneType), mContainerKind(inKind) {}

// Gives back the references Add took; the call is qualified because overrides in derived classes
// are already out of reach here.
KDZoneContainer::~KDZoneContainer() { KDZoneContainer::Clear(); }

int32_t KDZoneContainer::Add(KDZoneBase* inZone) {
  // Null and duplicates get the same answer and take no reference, so each held zone has exactly
  // one for Remove or Clear to give back.
  if (inZone == nullptr || std::find(mZones.begin(), mZones.end(), inZone) != mZones.end()) return kAlreadyHeld;
  inZone->Reference();
  kdzonelists::InsertByID(mZones, inZone);
  return kAdded;
}

void KDZoneContainer::Clear() {
  std::vector<KDZoneBase*> theZones;
  // The list is emptied before any reference goes: a zone destroyed by its last Dereference may
  // call back into this container, and must not change the vector being walked.
  theZones.swap(mZones);
  for (KDZoneBase* theZone : theZones) theZone->Dereference();
}

int32_t KDZoneContainer::Remove(KDZoneBase* inZone, bool) {
  // Always in place: the zones stay in id order.
  if (!kdzonelists::Erase(mZones, inZone, false)) return kNotHeld;
  // Comes after the erase, since this may be the last reference; inZone must not be used
  // afterwards.
  inZone->Dereference();
  return kAdded;
}

void KDZoneContainer::Reapply() {
  // Walks the live list, so a ReapplyToUnit that added or removed zones in this container would
  // invalidate the loop.
  for (KDZoneBase* theZone : mZones) theZone->ReapplyToUnit(mUnit);
}

bool KDZoneContainer::ReportsEvent(int32_t inEvent) const {
  return std::any_of(mZones.begin(), mZones.end(),
                     [this, inEvent](const KDZoneBase* inZone) { return inZone->GetEffectEvent(mUnit) == inEvent; });
}

void KDZoneContainer::StartEffectEvent(int32_t inEvent, int32_t inValueA, KDUnit* inSource) {
  if (mUnit != nullptr) mUnit->StartEffect(inEvent, inValueA, inSource);
}

int32_t KDZoneAreaEffectContainer::Add(KDZoneBase* inZone) {
  const int32_t theResult = KDZoneContainer::Add(inZone);
  // The base inserts by id, which ignores strength, so the order is rebuilt after each real
  // insertion. Sort is virtual: a derived container applies its own order.
  if (theResult == kAdded) Sort();
  return theResult;
}

bool KDZoneAreaEffectContainer::IsActiveForCategory(int32_t inCategory) const {
  const KDZoneAreaEffect* const theFirst = mZones.empty() ? nullptr : kdzonecontainer::AsAreaEffect(mZones.front());
  return theFirst != nullptr && theFirst->IsOfCategory(inCategory);
}

KDZoneBase* KDZoneAreaEffectContainer::GetActiveZone() const { return mZones.empty() ? nullptr : mZones.front(); }

template <typename Apply>
bool KDZoneAreaEffectContainer::ApplyThrough(const Apply& inApply, bool inActiveOnly) const {
  // The active zone comes from the virtual GetActiveZone, so a derived container's choice is
  // respected here.
  if (inActiveOnly) {
    const KDZoneAreaEffect* const theZone = kdzonecontainer::AsAreaEffect(GetActiveZone());
    return theZone != nullptr && inApply(*theZone);
  }
  bool theApplied = false;
  for (const KDZoneBase* theZone : mZones) {
    const KDZoneAreaEffect* const theEffect = kdzonecontainer::AsAreaEffect(theZone);
    // Does not stop at the first success: later zones still run. Through the callers' lambdas each
    // zone gets the same input value and the same output reference.
    if (theEffect != nullptr && inApply(*theEffect)) theApplied = true;
  }
  return theApplied;
}

bool KDZoneAreaEffectContainer::ApplyFloatModifier(int32_t inCategory, float inValue, float& outValue,
                                                   const KDComplexUnit* inUnit, bool inActiveOnly) const {
  return ApplyThrough(
      [&](const KDZoneAreaEffect& inZone) { return inZone.ApplyFloatModifier(inCategory, inValue, outValue, inUnit); },
      inActiveOnly);
}

bool KDZoneAreaEffectContainer::ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue,
                                              const KDComplexUnit* inUnit, bool inActiveOnly) const {
  return ApplyThrough(
      [&](const KDZoneAreaEffect& inZone) { return inZone.ApplyModifier(inCategory, inBase, outValue, inUnit); },
      inActiveOnly);
}

bool KDZoneAreaEffectContainer::ApplySecondModifier(int32_t inA, int32_t inB, int32_t inC, int32_t inD,
                                                    bool inActiveOnly) const {
  return ApplyThrough([&](const KDZoneAreaEffect& inZone) { return inZone.ApplySecondModifier(inA, inB, inC, inD); },
                      inActiveOnly);
}

void KDZoneAreaEffectContainer::Sort() {
  // Strengths 2, 5, 5 with ids 4, 9, 6 end as ids 6, 9, 4. Strengths are read only while sorting,
  // so a zone whose strength changes later keeps its place until the next Sort.
  std::stable_sort(mZones.begin(), mZones.end(), [](const KDZoneBase* inA, const KDZoneBase* inB) {
    if (inA->GetStrength() != inB->GetStrength()) return inA->GetStrength() > inB->GetStrength();
    return inA->GetID() < inB->GetID();
  });
}

float KDZoneAreaEffectContainer::GetActiveStrengthFactor() const {
  const KDZoneBase* const theZone = GetActiveZone();
  return theZone != nullptr ? theZone->GetStrengthFactor() : 0.0f;
}

int32_t KDZoneAreaEffectContainer::GetActiveStrength() const {
  const KDZoneBase* const theZone = GetActiveZone();
  return theZone != nullptr ? theZone->GetStrength() : 0;
}

float KDZoneAreaEffectContainer::GetActiveStrengthFactorAgain() const {
  // The qualified call skips a derived override of the factor, but GetActiveZone inside it still
  // dispatches. A morale container thus answers with the active zone's own GetStrengthFactor here.
  return KDZoneAreaEffectContainer::GetActiveStrengthFactor();
}

KDZoneBase* KDZoneAreaEffectContainer::GetStrongestZone() const {
  KDZoneBase* theStrongest = nullptr;
  for (KDZoneBase* theZone : mZones) {
    // Scans rather than trusting the order, and asks nothing about exclusion. The strict
    // comparison keeps the first of equal zones.
    if (theStrongest == nullptr || theZone->GetStrength() > theStrongest->GetStrength()) theStrongest = theZone;
  }
  return theStrongest;
}

KDZoneBase* KDZoneMoraleAreaEffectContainer::GetActiveZone() const {
  KDZoneBase* theActive = nullptr;
  for (KDZoneBase* theZone : mZones) {
    // With strengths 4, 2, 3 where the first zone excludes the unit, the zone of strength 3 is
    // chosen.
    if (kdzonecontainer::Excludes(theZone, mUnit)) continue;
    // Strengths compared as unsigned, as the levels are never negative.
    if (theActive == nullptr ||
        static_cast<uint32_t>(theZone->GetStrength()) > static_cast<uint32_t>(theActive->GetStrength())) {
      theActive = theZone;
    }
  }
  // Reached when every zone held excludes the unit. The result is null only for an empty
  // container, so a caller that needs a zone that counts must test exclusion itself.
  if (theActive == nullptr && !mZones.empty()) theActive = mZones.front();
  return theActive;
}

void KDZoneMoraleAreaEffectContainer::Sort() {
  const auto theKey = [this](const KDZoneBase* inZone) {
    return kdzonecontainer::Excludes(inZone, mUnit) ? inZone->GetStrength() : 0;
  };
  std::stable_sort(mZones.begin(), mZones.end(), [&theKey](const KDZoneBase* inA, const KDZoneBase* inB) {
    if (theKey(inA) != theKey(inB)) return theKey(inA) > theKey(inB);
    return inA->GetID() < inB->GetID();
  });
}

int32_t KDZoneMoraleAreaEffectContainer::GetActiveStrength() const {
  const KDZoneBase* const theZone = GetActiveZone();
  // Tests exclusion again because of GetActiveZone's fallback: a lone zone of strength 3 that
  // excludes the unit is still active, yet gives 0.
  return theZone == nullptr || kdzonecontainer::Excludes(theZone, mUnit) ? 0 : theZone->GetStrength();
}

float KDZoneMoraleAreaEffectContainer::GetActiveStrengthFactor() const {
  // The factor is the strength itself, 3 giving 3.0, not the zone's GetStrengthFactor. A negative
  // strength would turn into a huge value through the unsigned cast.
  return static_cast<float>(static_cast<uint32_t>(GetActiveStrength()));
}

KDZoneContainer* KDCreateZoneContainer(const KDZoneBase* inZone, KDComplexUnit* inUnit) {
  // A null zone gives type 0 and, as both casts below fail, a plain container.
  const int32_t theType = inZone != nullptr ? inZone->GetZoneType() : 0;
  // Morale is tested before the general area effect, or a morale zone that is also an area effect
  // would get a container without the exclusion rules.
  if (dynamic_cast<const KDZoneMorale*>(inZone) != nullptr) return new KDZoneMoraleAreaEffectContainer(theType, inUnit);
  if (kdzonecontainer::AsAreaEffect(inZone) != nullptr) return new KDZoneAreaEffectContainer(theType, inUnit);
  return new KDZoneContainer(theType, inUnit);
}
