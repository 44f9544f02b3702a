// The artillery barrage: the caster held while preparing, then the barrage
// queued as its own calamity.
#include "kadrel/calamities/KDCCArtilleryBarage.h"

#include <memory>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// Holds the caster in place while it prepares, then queues the barrage itself as a separate
// calamity at the same target. Start sets the preparing bit on the caster and mBool1 on the
// calamity; Update goes on as long as the caster lives and keeps the bit. mBool1 carries the
// outcome to Finish: it stays set when the time runs out and is cleared when the preparation is
// broken off. Finish frees the caster in both cases but launches only in the first.
void RefreshIfLocal(const KDCalamity& inCalamity) {
  const KDPlayer* const thePlayer = KDCalamityCasterPlayer(inCalamity);
  if (thePlayer != nullptr && thePlayer->IsLocalPlayer()) KDPostRefreshGameStatus();
}

}  // namespace

void KDCCArtilleryBarage::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mRecordValue176 = inRecord.GetInt32(kUnitClass);
  mRecordValue100 = inRecord.GetFloat(kKindParameters, 0);
  CopyCommonFields(inRecord);
}

void KDCCArtilleryBarage::HoldCaster(KDCalamity& ioCalamity, bool inHold) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster == nullptr) return;
  // mCanAct and the preparing bit are opposites and change together: held means 0 and set, freed
  // means 1 and clear.
  theCaster->mCanAct = inHold ? 0 : 1;
  theCaster->SetStateBit(kPreparingBit, inHold);
}

bool KDCCArtilleryBarage::Start(KDCalamity& ioCalamity) {
  // Without a caster the start still succeeds, but mBool1 stays 0 from PrepareCalamity, so the
  // calamity ends without a barrage.
  if (KDCalamityCaster(ioCalamity) == nullptr) return true;
  if (mVisualEffect >= 0) ioCalamity.StartVisualEffect(mVisualEffect);
  HoldCaster(ioCalamity, true);
  ioCalamity.mFloat1 = mRecordValue100;
  RefreshIfLocal(ioCalamity);
  // Counts the preparation as successful from the start; only Update takes this back.
  ioCalamity.mBool1 = 1;
  return true;
}

int32_t KDCCArtilleryBarage::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Running out of time means the preparation is complete, so this returns before mBool1 can be
  // cleared below.
  if (AdvanceTime(ioCalamity, inElapsed, -1) == kkdCalamityFinished) return kkdCalamityFinished;
  const KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  // Clearing the bit on the caster is enough to break off the preparation; the next update sees it
  // and ends the calamity.
  if (theCaster != nullptr && theCaster->mHitPoints > 0 && theCaster->TestStateBit(kPreparingBit)) return 0;
  ioCalamity.mBool1 = 0;
  return kkdCalamityFinished;
}

void KDCCArtilleryBarage::Finish(KDCalamity& ioCalamity) {
  if (KDCalamityCaster(ioCalamity) == nullptr) return;
  // The caster is freed before the barrage is queued, and also when none follows, or it would stay
  // unable to act.
  HoldCaster(ioCalamity, false);
  ioCalamity.RemoveVisualEffect(true);
  if (ioCalamity.mBool1 != 0) LaunchBarrage(ioCalamity);
  RefreshIfLocal(ioCalamity);
}

void KDCCArtilleryBarage::RestoreEffects(KDCalamity& ioCalamity) {
  // Puts the hold back on the caster; mBool1 is left as it is, so Finish still knows whether to
  // launch.
  HoldCaster(ioCalamity, true);
  ApplyEffect(ioCalamity);
}

void KDCCArtilleryBarage::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

float KDCCArtilleryBarage::GetAreaRadius() const {
  const KDCalamityClass* const theBarrage = KDCalamityManager::Instance().GetCalamityClass(kBarrageType);
  // The area is that of the barrage launched later, not of this preparing calamity; 1.0 stands in
  // when that class is not found.
  return theBarrage != nullptr ? theBarrage->GetAreaRadius() : 1.0f;
}

bool KDCCArtilleryBarage::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit*, int32_t inTileX, int32_t inTileY) {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  const KDPlayer* const thePlayer = inCaster != nullptr ? inCaster->GetOwner() : nullptr;
  // A tile was found only if there is a map, so the map can be dereferenced here. A caster without
  // an owner has no valid target.
  return theTile != nullptr && thePlayer != nullptr && KDTileIsVisibleTo(*gWorld.mMap, theTile, *thePlayer);
}

bool KDCCArtilleryBarage::LaunchBarrage(KDCalamity& ioCalamity) {
  const KDPlayer* const thePlayer = KDCalamityCasterPlayer(ioCalamity);
  if (ioCalamity.mCaster == nullptr || thePlayer == nullptr) return false;
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  KDLocationCalamityClass* theClass = nullptr;
  // theClass is used only after the lookup has succeeded; a class that does not aim at a location
  // is refused, since only a location is passed on.
  if (!theManager.FindCalamityClass(kBarrageType, theClass) || theClass->GetTargetKind() != kkdctkLocation) return false;
  // The barrage gets this calamity's target, caster and player number, and does not depend on this
  // calamity once queued.
  theManager.QueueCalamity(theClass->MakeCalamity(ioCalamity.mTargetLocation, ioCalamity.mCaster, thePlayer->GetNumber()));
  return true;
}

// Keeps Finish from launching a barrage for a calamity whose Start never set the flag.
void KDCCArtilleryBarage::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }
