// The unit class's start and stop of a unit's effect events. An event
// repeats on a unit no sooner than its cooldown allows, so that a burst of
// the same event shows once; the cooldown is local, as effects change
// nothing in the game.
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Events that are shown whenever asked: creation and transformation.
bool HasNoCooldown(int32_t inEvent) { return inEvent == 0 || inEvent == 6 || inEvent == 29 || inEvent == 122; }

}  // namespace

void KDUnitClass::StartUnitEffects(int32_t inEvent, int32_t inVariant, KDUnit* inUnit, KDUnit* inOther,
                                   bool inIgnoreCooldown) {
  if (gWorld.mClearing || inUnit == nullptr || !gUnitEventEffects) return;
  KDComplexUnit* theComplex = inUnit->mComplexUnit;
  const uint32_t theNow = KDGetGameClock();
  if (theComplex != nullptr && inEvent != 0 && !inIgnoreCooldown) {
    const auto theFound = theComplex->mEffectCooldowns.find(inEvent);
    if (theFound != theComplex->mEffectCooldowns.end() && theNow < theFound->second) return;
  }
  if (inEvent == 0 && TestFlag(12)) return;
  inUnit->StartEffect(inEvent, inVariant, inOther);
  if (theComplex != nullptr && !HasNoCooldown(inEvent) && !inIgnoreCooldown) {
    theComplex->mEffectCooldowns[inEvent] = theNow + 100u + 9u * static_cast<uint32_t>(gGraphicsQuality);
  }
}

void KDUnitClass::StopUnitEffects(int32_t inEvent, KDUnit* inUnit) {
  if (inUnit != nullptr && inUnit->HasRunningEffect(inEvent)) inUnit->StopEffect(inEvent);
}
