// What a unit class holds loaded while a player uses it: the classes its
// units fire, spawn or turn into, the effects they show, and the buttons of
// its technologies. The first holder of a class's upgrade acquires them and
// the last one releases them in the reverse order.
#include <array>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// A building shows its construction site and the build, damage and
/// collapse effects.
constexpr int32_t kBuildingSiteClass = 240;
constexpr std::array<int32_t, 3> kBuildingEffects = {212, 213, 214};
/// Classes with flag bit 55 turn into the eight classes of their stages.
constexpr uint32_t kStagedClassesFlag = 55;
constexpr std::array<int32_t, 8> kStagedClasses = {1601, 1602, 1603, 1604, 1597, 1598, 1599, 1600};
/// Units with energy show the energy effect; those that cannot move also
/// its standing form.
constexpr int32_t kEnergyEffect = 94;
constexpr int32_t kStandingEnergyEffect = 247;
/// A technology of this kind grants a power whose media the calamity
/// manager holds.
constexpr int32_t kCastPowerTechnologyKind = 5;

void ChangeGraphicEffect(int32_t inID, bool inAcquire) {
  KDGraphicEffect* const theEffect = KDGetGraphicEffect(inID);
  if (theEffect == nullptr) return;
  if (inAcquire) {
    theEffect->AcquireMedia();
  } else {
    theEffect->ReleaseMedia();
  }
}

void HoldClassMedia(KDPlayer* inPlayer, const KDUnitClass* inClass, bool inAcquire) {
  if (inPlayer == nullptr || inClass == nullptr) return;
  if (inAcquire) {
    inPlayer->PreloadUnitClass(inClass->mClassID);
  } else {
    inPlayer->ReleaseUnitClass(inClass->mClassID);
  }
}

void HoldClassMediaByID(KDPlayer* inPlayer, int32_t inClassID, bool inAcquire) {
  HoldClassMedia(inPlayer, KDGetUnitClass(inClassID), inAcquire);
}

}  // namespace

void KDUnitClass::ChangeTechMedia(KDPlayer* inPlayer, bool inAcquire) {
  if (inPlayer == nullptr || inPlayer->mTechTree == nullptr) return;
  for (int32_t theID : mTechIDs) {
    KDTechTreeNode* const theNode = inPlayer->mTechTree->GetDatabaseRecord(theID);
    if (theNode == nullptr) continue;
    // Only a person sees the buttons.
    if (inPlayer->IsHuman() && theNode->mButton != nullptr) {
      if (inAcquire) {
        theNode->mButton->AcquireTextures();
      } else {
        theNode->mButton->ReleaseTextures();
      }
    }
    if (theNode->GetKind() == kCastPowerTechnologyKind && gCalamityManager != nullptr) {
      const int32_t theType = KDCalamityManager::GetTechnologyCalamityType(theNode);
      if (inAcquire) {
        gCalamityManager->AddMediaReference(theType, inPlayer);
      } else {
        gCalamityManager->RemoveMediaReference(theType, inPlayer);
      }
    }
  }
}

void KDUnitClass::AcquireTechMedia(KDPlayer* inPlayer) { ChangeTechMedia(inPlayer, true); }

void KDUnitClass::ReleaseTechMedia(KDPlayer* inPlayer) { ChangeTechMedia(inPlayer, false); }

void KDUnitClass::AcquireMedia(KDPlayer* inPlayer) {
  ChangeMedia(inPlayer, true);
  mMediaLoaded = 1;
}

void KDUnitClass::ReleaseMedia(KDPlayer* inPlayer) {
  ChangeMedia(inPlayer, false);
  mMediaLoaded = 0;
}

void KDUnitClass::ChangeMedia(KDPlayer* inPlayer, bool inAcquire) {
  // The release mirrors the acquisition test for test, so that every hold
  // taken is given back.
  if (KDUnitClassIsBuildingInState1(this)) {
    HoldClassMediaByID(inPlayer, kBuildingSiteClass, inAcquire);
    for (int32_t theEffect : kBuildingEffects) ChangeGraphicEffect(theEffect, inAcquire);
  }
  if (TestFlag(kStagedClassesFlag)) {
    for (int32_t theClassID : kStagedClasses) HoldClassMediaByID(inPlayer, theClassID, inAcquire);
  }
  for (const KDUnitClassRef* theRef : {&mProjectileClass, &mAttachedClass, &mLinkedClassA, &mDeathSpawnClass, &mLinkedClassB}) {
    HoldClassMedia(inPlayer, theRef->Get(), inAcquire);
  }
  for (auto theRef = mLinkedClasses.rbegin(); theRef != mLinkedClasses.rend(); ++theRef) {
    if (*theRef != nullptr) HoldClassMedia(inPlayer, (*theRef)->Get(), inAcquire);
  }
  if (mRecordWord920 > 0) {
    ChangeGraphicEffect(kEnergyEffect, inAcquire);
    if (mMaxVelocity == 0.0f) ChangeGraphicEffect(kStandingEnergyEffect, inAcquire);
  }
}
