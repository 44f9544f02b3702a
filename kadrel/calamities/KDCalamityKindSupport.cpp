// The calamity kinds' shared steps: helpers, record media, synchronized
// draws, and the players and points a calamity names.
#include "kadrel/calamities/KDCalamityKindSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "rts/map/RTSMap.h"
#include "rts/physics/RTSPhysics.h"

// Lets the calamity kinds reach the contagion manager, sound table, synchronized generator,
// players and map through small functions that turn missing objects and out-of-range values into
// null, -1, 0 or no action. A contagion helper travels as an id and is looked up again through the
// manager at each use, with -1 for none. A started sound passes from the sound object into the
// calamity, which then holds the reference. Taking a unit off the map and returning it form a pair
// joined by the owner's off-map record.
float KDBoundedReach(float inRadius) {
  return std::isfinite(inRadius) ? std::clamp(inRadius, 0.0f, static_cast<float>(kkdMostCalamityReach)) : 0.0f;
}

// The clamp comes before the cast because -1 cast directly would become 4294967295; here -1 gives
// 0 and 300 gives 256.
uint32_t KDBoundedTiles(int32_t inTiles) { return static_cast<uint32_t>(std::clamp(inTiles, 0, kkdMostCalamityReach)); }

int32_t KDCreateCalamityHelper(KDContagionFunctor* inFunctor, KDCalamity& ioCalamity, KDUnit* inFirstUnit) {
  KDContagionManager* const theContagion = gWorld.GetContagionManager();
  if (theContagion == nullptr || inFunctor == nullptr) return -1;
  return theContagion->CreateContagionHelper(inFunctor, &ioCalamity, inFirstUnit);
}

KDContagionHelper* KDFindCalamityHelper(int32_t inID) {
  const KDContagionManager* const theContagion = gWorld.GetContagionManager();
  return theContagion != nullptr && inID != -1 ? theContagion->FindContagionHelper(inID) : nullptr;
}

void KDDestroyCalamityHelper(int32_t inID) {
  if (KDContagionManager* const theContagion = gWorld.GetContagionManager(); theContagion != nullptr) {
    theContagion->DestroyContagionHelper(inID);
  }
}

KDSoundObject* KDCalamityRecordSound(const KDRecord& inRecord, uint32_t inSlot) {
  const int32_t theIndex = inRecord.GetInt32(KDCalamityLayout::kSounds, inSlot);
  // The sign test runs first, so the cast never sees a negative index. The upper bound is
  // exclusive: with 10 sound objects, 9 is the last index accepted.
  if (theIndex <= 0 || static_cast<uint32_t>(theIndex) >= KDGetSoundObjectCount()) return nullptr;
  return KDGetSoundObject(theIndex);
}

int32_t KDCalamityRecordEffect(const KDRecord& inRecord) { return inRecord.GetInt32(KDCalamityLayout::kEffects, 0); }

// Null entries are skipped, so results of KDCalamityRecordSound can be passed unchecked. A sound
// listed twice takes two uses, so release must be given the same list.
void KDAcquireCalamitySounds(std::initializer_list<KDSoundObject*> inSounds) {
  for (KDSoundObject* theSound : inSounds) {
    if (theSound != nullptr) theSound->AcquireMedia();
  }
}

void KDReleaseCalamitySounds(std::initializer_list<KDSoundObject*> inSounds) {
  for (KDSoundObject* theSound : inSounds) {
    if (theSound != nullptr) theSound->ReleaseMedia();
  }
}

namespace {

// Consumes the reference returned by a start call. A null node returns false and leaves the
// calamity's current first sound as it was.
bool HoldStarted(KDCalamity& ioCalamity, SESMInstanceNode* inNode) {
  if (inNode == nullptr) return false;
  ioCalamity.SetSound1(inNode);
  // SetSound1 took its own reference; the start's is dropped.
  inNode->Dereference();
  return true;
}

}  // namespace

bool KDStartCalamitySoundAt(KDCalamity& ioCalamity, KDSoundObject* inSound, const GE3DPoint& inPoint) {
  return inSound != nullptr && HoldStarted(ioCalamity, inSound->StartInstanceAt(inPoint));
}

bool KDStartCalamitySound(KDCalamity& ioCalamity, KDSoundObject* inSound) {
  return inSound != nullptr && HoldStarted(ioCalamity, inSound->StartInstance());
}

float KDSynchronizedRandomFloat() {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return theDraw;
}

int32_t KDSynchronizedRandomIndex(int32_t inHigh) {
  // One draw is spent per call, so KDShuffleSynchronized uses n - 1 draws for n elements, and an
  // extra or skipped call shifts all later draws.
  return RTSPhysics::RandomIntFromDraw(KDSynchronizedRandomFloat(), 0, inHigh);
}

KDPlayer* KDCalamityPlayer(const KDCalamity& inCalamity) {
  return inCalamity.mPlayerNumber >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inCalamity.mPlayerNumber)) : nullptr;
}

KDComplexUnit* KDCalamityCaster(const KDCalamity& inCalamity) {
  // Null can also mean that there is a caster but it has no complex part.
  return inCalamity.mCaster != nullptr ? inCalamity.mCaster->mComplexUnit : nullptr;
}

KDPlayer* KDCalamityCasterPlayer(const KDCalamity& inCalamity) {
  // Reads the caster's owner at the time of the call, whereas KDCalamityPlayer goes by the number
  // stored in the calamity; the two can differ.
  return inCalamity.mCaster != nullptr ? inCalamity.mCaster->GetOwner() : nullptr;
}

U2DPoint KDCalamityTileOf(const GE3DPoint& inPoint) {
  // Tiles are centred on whole coordinates: 2.4 gives 2 and 2.5 gives 3. Floor keeps this true
  // below zero, where -1.2 gives -1 but a plain cast of -0.7 would give 0.
  return U2DPoint{static_cast<int32_t>(std::floor(inPoint.x + 0.5f)), static_cast<int32_t>(std::floor(inPoint.y + 0.5f))};
}

float KDCalamityGroundHeight(float inX, float inY) {
  const RTSMap* const theMap = gWorld.mMap;
  // The negated comparisons also catch NaN, which fails every ordered comparison. A point exactly
  // on the far edge still reaches the mesh.
  if (theMap == nullptr || !(inX >= 0.0f) || !(inY >= 0.0f) || inX > static_cast<float>(theMap->GetWidth()) ||
      inY > static_cast<float>(theMap->GetHeight())) {
    return 0.0f;
  }
  return theMap->GetTerrainMesh().GetMeshZ(inX, inY);
}

bool KDInCalamityTargetSet(const KDCalamityClass& inClass, const KDUnit* inUnit) {
  const int32_t theSet = inClass.GetTargetUnitSet();
  // A negative set number matches no unit, and is rejected before the unsigned cast.
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && theSet >= 0 &&
         inUnit->mUnitClass->IsInUnitSet(static_cast<uint32_t>(theSet));
}

bool KDCalamityUnitAlive(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mHitPoints > 0; }

bool KDCalamityIsHostileTarget(const KDPlayer* inPlayer, const KDUnit& inTarget) {
  const KDPlayer* const theOwner = inTarget.GetOwner();
  // Only the player's stance toward the owner counts, not the reverse. A unit without an owner is
  // not hostile.
  return inPlayer != nullptr && theOwner != nullptr && theOwner != inPlayer && inPlayer->IsHostileToward(theOwner);
}

void KDStartCalamityUnitEffect(KDUnit* inUnit, int32_t inEvent, KDUnit* inOther) {
  if (inUnit != nullptr && inEvent != 0) inUnit->StartEffect(inEvent, 0, inOther);
}

void KDStopCalamityUnitEffect(KDUnit* inUnit, int32_t inEvent) {
  if (inUnit != nullptr && inEvent != 0) inUnit->StopEffect(inEvent);
}

void KDSendCalamityUnitOffMap(KDComplexUnit& ioUnit) {
  KDComplexUnit::TakeOffMap(&ioUnit, true);
  KDPlayer* const theOwner = ioUnit.GetOwner();
  // Looked up after the unit has left the map, so a record that exists by then is not made twice.
  if (theOwner != nullptr && theOwner->FindUnitOffMapInfo(ioUnit.mUnitID) == nullptr) theOwner->RecordUnitOffMap(&ioUnit);
}

void KDReturnCalamityUnitToMap(KDComplexUnit& ioUnit, const GE3DPoint& inPoint, float inYaw) {
  const KDOrientation theOrientation{inYaw, 0.0f, 0.0f};
  // Position and facing are set before the unit is queued for the map, from one orientation with
  // only the yaw filled in, so transformation, orientation and appearance agree.
  ioUnit.SetTransformation(KDPhysicsModel::MakeTransformation(theOrientation, inPoint), true);
  ioUnit.SetOrientation(theOrientation, true);
  ioUnit.mAppearanceOrientation = theOrientation;
  gWorld.QueueUnitAdd(&ioUnit, false);
  if (KDPlayer* const theOwner = ioUnit.GetOwner(); theOwner != nullptr) theOwner->RemoveUnitOffMapInfo(ioUnit.mUnitID);
}
