// The complex unit's part in the zones around it: its three zone lists and
// per-kind containers, the modifiers that follow them, and the zone tests
// when it moves. Simulation thread, world lock held.
#include <algorithm>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneLists.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace kdcuzones {
constexpr int32_t kKindHealing = 1;
constexpr int32_t kKindCapturable = 12;
constexpr uint32_t kBitZonePassOn = 4;
/// Marks a unit whose capture zone goes on around it.
constexpr uint32_t kBitCapturableZone = 5;
constexpr uint32_t kCivFlagNoCapture = 32;
constexpr int32_t kPowerCapture = 70;
constexpr int32_t kPowerCamouflage = 50;

bool IsMoraleKind(int32_t inKind) { return inKind == 4 || inKind == 7 || inKind == 8; }
bool ChangesModifiers(int32_t inKind) { return IsMoraleKind(inKind) || inKind == KDZoneManager::kKindGenericAttribute; }

/// Erases the zone from the list: by value (the last match, swapped with
/// the end) or in place. False when it is not there.
bool EraseZone(std::vector<KDZoneBase*>& ioList, KDZoneBase* inZone, bool inByValue) {
  const auto theFound = std::find(ioList.rbegin(), ioList.rend(), inZone);
  if (theFound == ioList.rend()) return false;
  if (inByValue) {
    *theFound = ioList.back();
    ioList.pop_back();
  } else {
    ioList.erase(std::next(theFound).base());
  }
  return true;
}

/// The active zone's strength of an area-effect container; 0 for others.
int32_t ActiveStrengthOf(const KDZoneContainer* inContainer) {
  const auto* const theEffects = dynamic_cast<const KDZoneAreaEffectContainer*>(inContainer);
  return theEffects != nullptr ? theEffects->GetActiveStrength() : 0;
}

/// The unit that replaces this one this tick; null when none.
KDComplexUnit* ReplacementOf(KDComplexUnit& ioUnit) {
  if (gPhysicsThread == nullptr) return nullptr;
  std::pair<KDUnit*, KDUnit*> thePair;
  if (gPhysicsThread->FindUnitReplacement(&ioUnit, thePair) == KDPhysics::kNotReplaced) return nullptr;
  KDUnit* const theOther = thePair.first == &ioUnit ? thePair.second : thePair.first;
  return theOther != &ioUnit ? KDComplexOf(theOther) : nullptr;
}
}  // namespace kdcuzones

void KDComplexUnit::AddAffectingZone(KDZoneBase* inZone) {
  using namespace kdcuzones;
  if (inZone == nullptr) return;
  inZone->Reference();
  // In id order: the zones a unit stands in are walked and dumped alike
  // whether they were joined in play or given back by a load.
  kdzonelists::InsertByID(mZonesAffectedBy, inZone);
  const int32_t theKind = inZone->GetKind();
  KDZoneContainer* theContainer = GetZoneContainer(theKind);
  if (theContainer == nullptr) {
    theContainer = KDCreateZoneContainer(inZone, this);
    mZoneEffectContainers[theKind] = theContainer;
  }
  theContainer->Add(inZone);
  if (ChangesModifiers(theKind)) RecomputeZoneModifiers();
  if (mOutsideTestDone == 0) mOutsideTestDone = inZone->IsOutside(GetPosition()) ? 1 : 0;
  if (theKind == kKindHealing && inZone->GetTemplate() != nullptr) mHealRate = std::max(mHealRate, inZone->GetStrength());
}

bool KDComplexUnit::RemoveAffectingZone(KDZoneBase* inZone, bool inByValue, bool inPassOn) {
  using namespace kdcuzones;
  // Always in place: the list stays in id order.
  if (inZone != nullptr && EraseZone(mZonesAffectedBy, inZone, false)) {
    const int32_t theKind = inZone->GetKind();
    if (const auto theFound = mZoneEffectContainers.find(theKind); theFound != mZoneEffectContainers.end()) {
      theFound->second->Remove(inZone, false);
      if (theFound->second->IsEmpty()) {
        delete theFound->second;
        mZoneEffectContainers.erase(theFound);
      }
    }
    if (ChangesModifiers(theKind)) RecomputeZoneModifiers();
    if (theKind == kKindHealing && mClassUpgrade != nullptr) {
      mHealRate = std::max(mClassUpgrade->mRecordWord488Base, mClassUpgrade->mRecordWord488Value);
    }
    inZone->Dereference();
    return true;
  }
  return inPassOn && PassOnZoneRemoval([inZone, inByValue](KDComplexUnit& ioOther) {
           return ioOther.RemoveAffectingZone(inZone, inByValue, false);
         });
}

bool KDComplexUnit::PassOnZoneRemoval(const std::function<bool(KDComplexUnit&)>& inRemove) {
  SetStateBit(kdcuzones::kBitZonePassOn, true);
  // A unit replaced this tick hands the removal to its replacement; with
  // none the removal does nothing.
  KDComplexUnit* const theOther = kdcuzones::ReplacementOf(*this);
  return theOther != nullptr && inRemove(*theOther);
}

void KDComplexUnit::AddPotentialZone(KDZoneBase* inZone) {
  if (inZone == nullptr) return;
  inZone->Reference();
  kdzonelists::InsertByID(mPotentialZones, inZone);
}

bool KDComplexUnit::RemovePotentialZone(KDZoneBase* inZone, bool inByValue, bool inPassOn) {
  if (inZone != nullptr && kdcuzones::EraseZone(mPotentialZones, inZone, false)) {
    inZone->Dereference();
    return true;
  }
  return inPassOn && PassOnZoneRemoval([inZone, inByValue](KDComplexUnit& ioOther) {
           return ioOther.RemovePotentialZone(inZone, inByValue, false);
         });
}

bool KDComplexUnit::AddGeneratedZone(KDZoneBase* inZone) {
  if (inZone == nullptr) return false;
  if (std::find(mGeneratedZones.begin(), mGeneratedZones.end(), inZone) == mGeneratedZones.end()) {
    inZone->Reference();
    kdzonelists::InsertByID(mGeneratedZones, inZone);
  }
  if (mTileX == kRTSOffMap) inZone->SetInactive(true, true);
  return inZone->AcceptUnit(this);
}

bool KDComplexUnit::RemoveGeneratedZone(KDZoneBase* inZone, bool inDeactivate, bool inByValue, bool inPassOn) {
  if (inZone == nullptr) return false;
  inZone->Reference();
  bool theRemoved = false;
  if (kdcuzones::EraseZone(mGeneratedZones, inZone, false)) {
    inZone->ReleaseUnit(this);
    inZone->Dereference();
    theRemoved = true;
  } else if (inPassOn) {
    theRemoved = PassOnZoneRemoval([inZone, inByValue](KDComplexUnit& ioOther) {
      return ioOther.RemoveGeneratedZone(inZone, false, inByValue, false);
    });
  }
  if (inDeactivate) gZoneManager.RemoveZone(inZone);
  inZone->Dereference();
  return theRemoved;
}

KDZoneContainer* KDComplexUnit::GetZoneContainer(int32_t inKind) const {
  const auto theFound = mZoneEffectContainers.find(inKind);
  return theFound != mZoneEffectContainers.end() ? theFound->second : nullptr;
}

bool KDComplexUnit::IsAffectedByZone(int32_t inAreaEffectKind, bool inStartEffect) {
  const int32_t theKind = KDZoneManager::GetZoneTypeOfTemplateKind(inAreaEffectKind);
  if (theKind == 0) return false;
  for (auto theZone = mZonesAffectedBy.rbegin(); theZone != mZonesAffectedBy.rend(); ++theZone) {
    if ((*theZone)->GetKind() != theKind) continue;
    if (inStartEffect && (*theZone)->IsAreaEffect()) {
      const int32_t theEvent = (*theZone)->GetEffectEvent(this);
      if (theEvent != 0) StartEffect(theEvent, mGraphicsFrame);
    }
    return true;
  }
  return false;
}

void KDComplexUnit::StartZoneEffectEvent(int32_t inEvent, int32_t inValueA, int32_t inValueB, KDUnit* inSource) {
  (void)inValueB;
  constexpr int32_t kChosenByLevel = 30;
  KDZoneContainer* theContainer = nullptr;
  if (inEvent == kChosenByLevel) {
    for (const auto& [theKind, theCandidate] : mZoneEffectContainers) {
      if (!theCandidate->ReportsEvent(inEvent)) continue;
      if (theContainer == nullptr || kdcuzones::ActiveStrengthOf(theCandidate) > kdcuzones::ActiveStrengthOf(theContainer)) {
        theContainer = theCandidate;
      }
    }
  } else {
    theContainer = GetZoneContainer(inEvent);
  }
  // No container of that kind: there is nothing to start.
  if (theContainer == nullptr) return;
  theContainer->StartEffectEvent(inEvent, inValueA, inSource != nullptr ? inSource : this);
}

void KDComplexUnit::RecomputeZoneModifiers() {
  int32_t theLevel = 0;
  for (const auto& [theKind, theContainer] : mZoneEffectContainers) {
    if (kdcuzones::IsMoraleKind(theKind)) theLevel = std::max(theLevel, kdcuzones::ActiveStrengthOf(theContainer));
  }
  mMoraleLevel = theLevel;
  const auto* const theSpeed =
      dynamic_cast<const KDZoneAreaEffectContainer*>(GetZoneContainer(KDZoneManager::kKindGenericAttribute));
  mZoneSpeedFactor = theSpeed != nullptr && !theSpeed->IsEmpty() ? theSpeed->GetActiveStrengthFactor() : 1.0f;
}

void KDComplexUnit::ReapplyAreaEffects() {
  for (const auto& [theKind, theContainer] : mZoneEffectContainers) theContainer->Reapply();
  RecomputeZoneModifiers();
}

void KDComplexUnit::RecomputeAreaEffectTemplates(int32_t inKind, const KDAreaEffectTemplate* inTemplate) {
  constexpr int32_t kEveryKind = 30;
  const bool theGeneratesAreaEffects = std::any_of(mGeneratedZones.begin(), mGeneratedZones.end(),
                                                   [](const KDZoneBase* inZone) { return inZone->IsAreaEffect(); });
  if (!theGeneratesAreaEffects) {
    RefreshZones(true);
    return;
  }
  const KDAreaEffectTemplate* const theTemplate = inTemplate != nullptr && inTemplate->mIndex >= 1 ? inTemplate : nullptr;
  for (KDZoneBase* theZone : mGeneratedZones) {
    if (!theZone->IsAreaEffect() || (inKind != kEveryKind && theZone->GetKind() != inKind)) continue;
    if (theZone->GetTemplate() == theTemplate) continue;
    theZone->SetTemplate(theTemplate);
  }
}

bool KDComplexUnit::RefreshZones(bool inOnlyWhenComplete) {
  if (!gZoneManager.IsEnabled()) {
    gZoneManager.ReleaseUnit(this, false);
    return false;
  }
  if (mHitPoints <= 0 || (inOnlyWhenComplete && mIsComplete == 0)) return false;
  if (mZoneParticipation != 0 && !gWorld.mLoadingSavedGame) gZoneManager.UpdateUnitZones(this, GetPosition(), true);
  if (!gWorld.mLoadingSavedGame) BuildOwnAreaEffects();
  return false;
}

void KDComplexUnit::BuildOwnAreaEffects() {
  if (mHitPoints <= 0 || mIsComplete == 0 || mTileX == kRTSOffMap || mUnitClass == nullptr) return;
  std::vector<int32_t> theTemplateIDs;
  std::vector<int32_t> theUnitSetKinds;
  if (mClassUpgrade != nullptr) {
    for (const auto& [theZoneType, theTemplateID] : mClassUpgrade->mAreaEffects) {
      if (theTemplateID > 0) {
        theTemplateIDs.push_back(theTemplateID);
      } else if (theZoneType == KDZoneManager::kKindCapturable || theZoneType == KDZoneManager::kKindCamouflage ||
                 theZoneType == KDZoneManager::kKindRadar) {
        // An entry without a template is one of the unit's own ability zones.
        theUnitSetKinds.push_back(theZoneType);
      }
    }
  } else {
    theTemplateIDs.assign(mUnitClass->mUpgradeEffectIDs.begin(), mUnitClass->mUpgradeEffectIDs.end());
  }
  const KDPlayer* const theOwner = GetOwner();
  // The civilization powers' own zones: the classes of power 70's set can
  // be captured, and those of power 50's set hide when their owner holds it.
  const auto InPowerSet = [this](int32_t inPower) {
    KDCivPowerRecord thePower;
    return gCivPowersManager.GetPowerInfo(inPower, thePower) &&
           gUnitSetManager.UnitSetContainsClass(mUnitClass->mClassID, thePower.mUnitSet);
  };
  if (InPowerSet(kdcuzones::kPowerCapture)) theUnitSetKinds.push_back(KDZoneManager::kKindCapturable);
  if (theOwner != nullptr && theOwner->TestCivFlag(kdcuzones::kPowerCamouflage - KDCivPowersManager::kFirstPower) &&
      InPowerSet(kdcuzones::kPowerCamouflage)) {
    theUnitSetKinds.push_back(KDZoneManager::kKindCamouflage);
  }
  // A building taken by capture may be taken back: its capture zone goes on.
  if (TestStateBit(kdcuzones::kBitCapturableZone)) theUnitSetKinds.push_back(KDZoneManager::kKindCapturable);
  // A class with a radar range tracks the enemies within it.
  const float theRadarRange = mClassUpgrade != nullptr ? mClassUpgrade->mRecordFloat456Value : mUnitClass->mRecordFloat456;
  if (theRadarRange > 0.0f) theUnitSetKinds.push_back(KDZoneManager::kKindRadar);
  const int32_t thePlayer = theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : 0;
  for (const int32_t theID : theTemplateIDs) {
    const KDAreaEffectTemplate* const theTemplate = theID > 0 ? gAEManager.GetTemplate(theID) : nullptr;
    if (theTemplate == nullptr) continue;
    // One aura per template.
    if (std::any_of(mGeneratedZones.begin(), mGeneratedZones.end(),
                    [theTemplate](const KDZoneBase* inZone) { return inZone->GetTemplate() == theTemplate; })) {
      continue;
    }
    KDZoneBase* const theZone = gZoneManager.CreateAreaEffectZone(theTemplate, this, thePlayer);
    if (theZone == nullptr) continue;
    // The unit's own aura is saved with the game (a kind that saves itself
    // keeps its own record).
    if (auto* const theAura = dynamic_cast<KDZoneAreaEffect*>(theZone); theAura != nullptr && !theAura->IsSaved()) {
      theAura->mOwnAura = 1;
    }
    gZoneManager.AddZone(theZone, true);
    AddGeneratedZone(theZone);
    theZone->Dereference();
  }
  for (const int32_t theKind : theUnitSetKinds) {
    // One of each kind; a saved camouflage zone came back with the load.
    if (std::any_of(mGeneratedZones.begin(), mGeneratedZones.end(),
                    [theKind](const KDZoneBase* inZone) { return inZone->GetKind() == theKind; })) {
      continue;
    }
    KDZoneBase* const theZone = gZoneManager.CreateUnitSetZone(theKind, this, thePlayer, false, 0);
    if (theZone == nullptr) continue;
    gZoneManager.AddZone(theZone, true);
    AddGeneratedZone(theZone);
    theZone->Dereference();
  }
}

void KDComplexUnit::UpdateComplexZoneEffects() {
  KDPlayer* const theOwner = GetOwner();
  if (theOwner != nullptr && theOwner->TestCivFlag(kdcuzones::kCivFlagNoCapture)) return;
  bool theCapturable = false;
  for (const std::vector<KDZoneBase*>* theList : {&mZonesAffectedBy, &mPotentialZones}) {
    for (const KDZoneBase* theZone : *theList) theCapturable = theCapturable || theZone->GetKind() == kdcuzones::kKindCapturable;
  }
  if (theCapturable) gZoneManager.UpdateUnitZones(this, GetPosition(), true);
}

void KDComplexUnit::UpdateComplexZonesOnMove(const GE3DPoint& inPoint, bool inForced) {
  if (mZoneParticipation == 0 || mZoneUpdateFlag == 0) return;
  if (!mGeneratedZones.empty()) gZoneManager.UpdateGeneratedZones(this, inPoint, true);
  gZoneManager.UpdateUnitZones(this, inPoint, inForced);
}

void KDComplexUnit::ReleaseAllZones() {
  // The unit leaves every zone, and the zones it generates end with it.
  gZoneManager.RemoveUnitFromAllZones(this, false);
  for (auto& [theKind, theContainer] : mZoneEffectContainers) delete theContainer;
  mZoneEffectContainers.clear();
}

void KDComplexUnit::TakeOverZones(KDComplexUnit& ioOther, bool inFlag) {
  gZoneManager.RegisterUnit(this);
  // The zones that held the other unit hold this one as well: those its
  // place gives were joined above, the others (timers, marks) here.
  const std::vector<KDZoneBase*> theAffecting = ioOther.mZonesAffectedBy;
  const std::vector<KDZoneBase*> thePotential = ioOther.mPotentialZones;
  for (KDZoneBase* const theZone : theAffecting) {
    theZone->Reference();
    if (!kdzonelists::Holds(mZonesAffectedBy, theZone)) theZone->AddUnit(this);
  }
  for (KDZoneBase* const theZone : thePotential) {
    theZone->Reference();
    if (!kdzonelists::Holds(mPotentialZones, theZone) && !kdzonelists::Holds(mZonesAffectedBy, theZone)) {
      theZone->AddPotentialUnit(this);
    }
  }
  RecomputeZoneModifiers();
  for (KDZoneBase* const theZone : ioOther.mGeneratedZones) {
    if (theZone->GetKind() == kdcuzones::kKindCapturable) SetStateBit(kdcuzones::kBitCapturableZone, true);
  }
  if (!inFlag) {
    // The other unit keeps its zones; this one shares what it generates.
    for (KDZoneBase* const theZone : ioOther.mGeneratedZones) {
      theZone->Reference();
      kdzonelists::InsertByID(mGeneratedZones, theZone);
    }
  } else {
    // The other unit leaves every zone; a zone not holding it any more
    // lets go of nothing.
    for (KDZoneBase* const theZone : theAffecting) {
      if (!theZone->RemoveUnit(&ioOther, true, false, false, true)) ioOther.RemoveAffectingZone(theZone, false, false);
    }
    for (KDZoneBase* const theZone : thePotential) {
      if (!theZone->RemovePotentialUnit(&ioOther, true, true, false, true)) ioOther.RemovePotentialZone(theZone, false, false);
    }
    if (ioOther.mUnitClass != nullptr && ioOther.mUnitClass->IsBuilding()) {
      // A building's auras are its class's: the old ones end, the new
      // building makes its own.
      gZoneManager.RemoveGeneratedZones(&ioOther);
      RefreshZones(true);
    } else {
      // A moving unit's auras and timers go on around this unit: the list's
      // references move with it, and each zone takes this unit as its source.
      std::vector<KDZoneBase*> theGenerated;
      theGenerated.swap(ioOther.mGeneratedZones);
      for (KDZoneBase* const theZone : theGenerated) {
        if (kdzonelists::Holds(mGeneratedZones, theZone)) {
          theZone->Dereference();
        } else {
          kdzonelists::InsertByID(mGeneratedZones, theZone);
        }
        theZone->ReplaceUnit(&ioOther, this);
      }
    }
  }
  for (KDZoneBase* const theZone : theAffecting) theZone->Dereference();
  for (KDZoneBase* const theZone : thePotential) theZone->Dereference();
}

void KDComplexUnit::RefreshHerdFlag() { mHerdFlag = KDIsHerdAnimal(*this) && GetOwner() != nullptr ? 1 : 0; }
