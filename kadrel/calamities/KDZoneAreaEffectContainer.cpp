// The zones of one kind acting on a unit.
#include "kadrel/calamities/KDZoneAreaEffectContainer.h"

#include <algorithm>

#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/units/KDUnit.h"

// Keeps the zones of one kind that act on one unit, sorted by falling int value so that the
// strongest stands in front. The order is made only in AddZone: a zone whose value changes later
// keeps its place until another is added, which is why GetLevel looks through all of them. The
// pointers are not owned, so a zone must be taken out before it is destroyed.
KDZoneAreaEffectContainer::KDZoneAreaEffectContainer(KDZoneBase* inZone, int32_t inKey, KDComplexUnit* inUnit)
    : mKey(inKey), mUnit(inUnit) {
  if (inZone != nullptr) AddZone(inZone);
}

void KDZoneAreaEffectContainer::AddZone(KDZoneBase* inZone) {
  if (inZone == nullptr || std::find(mZones.begin(), mZones.end(), inZone) != mZones.end()) return;
  mZones.push_back(inZone);
  // A stable order: which of two equal zones acts must not depend on the
  // sort's whims.
  std::stable_sort(mZones.begin(), mZones.end(),
                   [](const KDZoneBase* inA, const KDZoneBase* inB) { return inA->GetIntValue() > inB->GetIntValue(); });
}

void KDZoneAreaEffectContainer::RemoveZone(KDZoneBase* inZone) {
  mZones.erase(std::remove(mZones.begin(), mZones.end(), inZone), mZones.end());
}

int32_t KDZoneAreaEffectContainer::GetLevel() const {
  int32_t theLevel = 0;
  for (const KDZoneBase* theZone : mZones) theLevel = std::max(theLevel, theZone->GetIntValue());
  return theLevel;
}

// Takes the last zone in the order, the weakest as last sorted and the latest among equals: with
// int values 5, 3, 3 it is the second 3.
float KDZoneAreaEffectContainer::GetSpeedFactor() const { return mZones.empty() ? 0.0f : mZones.back()->GetFloatValue(); }

// ReapplyToUnit must not add or remove zones here, as that would invalidate the running loop.
void KDZoneAreaEffectContainer::Reapply() {
  for (KDZoneBase* theZone : mZones) theZone->ReapplyToUnit(mUnit);
}

bool KDZoneAreaEffectContainer::ReportsEvent(int32_t inEvent) const {
  return std::any_of(mZones.begin(), mZones.end(),
                     [this, inEvent](const KDZoneBase* inZone) { return inZone->GetEffectEvent(mUnit) == inEvent; });
}

void KDZoneAreaEffectContainer::StartEffectEvent(int32_t inEvent, int32_t inValueA, int32_t inValueB, KDUnit* inSource,
                                                 int32_t inFlag) {
  (void)inValueB;
  (void)inFlag;
  if (mUnit != nullptr) mUnit->StartEffect(inEvent, inValueA, inSource);
}
