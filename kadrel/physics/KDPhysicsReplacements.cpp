// Unit replacement pairs: which unit took which one's place in this tick.
#include "engine/es/ESVerify.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/world/KDWorld.h"

namespace {

bool IsCitizen(const KDUnit* inUnit) {
  return dynamic_cast<const KDUCBasicCitizen*>(inUnit->mUnitClass) != nullptr;
}

/// The kind for a unit on one side of a pair: inBase is 1 for the old unit
/// and 3 for the new one; a change of owner adds 1, a change of citizenship
/// within one owner gives the citizen kinds.
int32_t KindOf(const KDUnit* inOld, const KDUnit* inNew, int32_t inBase) {
  if (inOld->mPlayer != inNew->mPlayer) return inBase + 1;
  const bool theOldCitizen = IsCitizen(inOld);
  const bool theNewCitizen = IsCitizen(inNew);
  if (theOldCitizen == theNewCitizen) return inBase;
  const int32_t theCitizenBase = inBase == KDPhysics::kReplacedSameOwner ? KDPhysics::kReplacedCitizenByOther
                                                                           : KDPhysics::kReplacerOtherForCitizen;
  return theOldCitizen ? theCitizenBase : theCitizenBase + 1;
}

}  // namespace

void KDPhysics::RegisterUnitReplacement(KDUnit* inOld, KDUnit* inNew) {
  if (!ESVerify(inOld != nullptr && inNew != nullptr)) return;
  inOld->Reference();
  inNew->Reference();
  mUnitReplacements.emplace_back(inOld, inNew);
}

int32_t KDPhysics::FindUnitReplacement(const KDUnit* inUnit, std::pair<KDUnit*, KDUnit*>& outPair) const {
  int32_t theKind = kNotReplaced;
  outPair = {nullptr, nullptr};
  // From the last pair to the first: the earliest pair with the unit decides.
  for (auto thePair = mUnitReplacements.rbegin(); thePair != mUnitReplacements.rend(); ++thePair) {
    if (thePair->first == inUnit) {
      outPair = *thePair;
      theKind = KindOf(thePair->first, thePair->second, kReplacedSameOwner);
    } else if (thePair->second == inUnit) {
      outPair = *thePair;
      theKind = KindOf(thePair->first, thePair->second, kReplacerSameOwner);
    }
  }
  return theKind;
}

int32_t KDPhysics::GetUnitReplacementKind(const KDUnit* inUnit) const {
  std::pair<KDUnit*, KDUnit*> thePair;
  return FindUnitReplacement(inUnit, thePair);
}

void KDPhysics::ApplyUnitReplacements() {
  if (mUnitReplacements.empty()) return;
  // Zones and the scenario follow the pairs here as they join the game.
  std::vector<std::pair<KDUnit*, KDUnit*>> thePairs;
  thePairs.swap(mUnitReplacements);
  for (uint32_t i = 1; i < KDPlayerSlotCount(); ++i) {
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->ApplyUnitReplacements(thePairs);
  }
  KDEffectManager* const theGameEffects = KDGetWorldEffectManager();
  for (auto& [theOld, theNew] : thePairs) {
    gCameraControl.ReplaceUnit(theOld, theNew);
    if (theGameEffects != nullptr) theGameEffects->ReplaceUnit(theOld, theNew);
    if (gCalamityManager != nullptr) gCalamityManager->ReplaceUnit(theOld, theNew);
    if (KDContagionManager* const theContagion = gWorld.GetContagionManager(); theContagion != nullptr) {
      theContagion->ReplaceUnit(theOld, theNew);
    }
    theOld->Dereference();
    theNew->Dereference();
  }
}
