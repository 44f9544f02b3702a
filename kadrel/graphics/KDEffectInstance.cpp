// World effect instances: making them, their counts on definitions, tiles
// and the manager, the region cell and sound, the fog-of-war test, their
// saved record and repair after loading, and their return to the pool.
// What they ask of units, terrain and wind is in KDEffectInstanceWorld.cpp.
#include "kadrel/graphics/KDEffectInstance.h"

#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/map/RTSMap.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundManager.h"

namespace {

// Carries pooled effect instances from creation to their return. New ones go through Allocate and
// Setup, which hold the units and load the definition's media, and then through Start. Saved ones
// go through CreateForLoading, Load and RepairPointers in that order, since the units and the
// media are available only in the last step. While an instance lives, it is counted on its
// definition, tile and manager, and is moved between region cells as its position changes. Release
// gives back what was taken and returns the object to the pool.
int32_t RoundToTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// Volume, pan and frequency of a sound of inVolume at inPoint: silent
/// unless the local player has explored the point's tile.
void PlaceSound(float inVolume, const GE3DPoint& inPoint, float& outVolume, float& outPan, float& outFrequency) {
  // Silent defaults come first, so that the early returns below leave valid values.
  outVolume = 0.0f;
  outPan = 0.0f;
  outFrequency = 1.0f;
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  if (gWorld.mMap == nullptr || thePlayer == nullptr || gSoundManager == nullptr) return;
  const RTSTile* const theTile = gWorld.mMap->GetTile(RoundToTile(inPoint.x), RoundToTile(inPoint.y));
  if (theTile == nullptr || !KDTileIsExploredBy(*gWorld.mMap, theTile, *thePlayer)) return;
  float theAttenuation = 0.0f;
  gSoundManager->ComputePositional(inPoint, outVolume, outPan, theAttenuation);
  // Distance can only lower the volume: at 0.8, a factor of 0.5 gives 0.4, while a factor of 1.5
  // still gives 0.8.
  outVolume = std::min(inVolume, inVolume * outVolume);
}

}  // namespace

// The pool is built on the first call, so it does not depend on the order in which static objects
// of other files are set up.
UMemoryPool<KDEffectInstance>& KDGetEffectInstancePool() {
  static UMemoryPool<KDEffectInstance> sPool;
  return sPool;
}

// Takes a reference for an instance; KDReleaseEffectUnit gives it back. Both accept null, so
// callers need not test for a missing unit or target.
void KDHoldEffectUnit(KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
}

void KDReleaseEffectUnit(KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Dereference();
}

KDEffectInstance::~KDEffectInstance() = default;

void KDEffectInstance::InitializePool(uint32_t inObjectsPerBlock, uint32_t inMaxBlocks, uint32_t inBlocksNow) {
  KDGetEffectInstancePool().Initialize(inObjectsPerBlock, inMaxBlocks, inBlocksNow);
}

void KDEffectInstance::ReleasePool() { KDGetEffectInstancePool().ReleaseIfEmpty(); }

// Null when there is no manager or when it is of another kind, so callers test the result before
// using it.
KDFXManager* KDEffectInstance::GetFXManager() const { return dynamic_cast<KDFXManager*>(mManager); }

// Works on mDefinition, which must be set. Each call needs one matching UnloadDefinitionMedia, or
// the media and the definition stay referenced.
void KDEffectInstance::LoadDefinitionMedia() {
  mDefinition->LoadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager, true);
  mDefinition->Reference();
}

void KDEffectInstance::UnloadDefinitionMedia() {
  // Media go first, while the reference still keeps the definition alive.
  mDefinition->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
  mDefinition->Release();
}

// Fills in what the instance belongs to and takes its references: one on each unit given and one
// on the definition with its media. ReleaseResources undoes this.
void KDEffectInstance::Setup(RTSEffectInstanceManager* inManager, RTSEffect* inDefinition, KDUnit* inUnit,
                             KDUnit* inTarget, int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex) {
  mManager = inManager;
  // A region of -1 means the instance is in no cell.
  mRegionX = mRegionY = -1;
  mCounted = false;
  mCountedOnTile = false;
  mAttachPoint = inAttachPoint;
  mPartID = inPartID;
  mPartIndex = inPartIndex;
  mLoadedUnitID = mLoadedTargetID = 0xFFFFFFFFu;
  KDHoldEffectUnit(inUnit);
  KDHoldEffectUnit(inTarget);
  mUnit = inUnit;
  mTarget = inTarget;
  if (inDefinition != nullptr) {
    // Start takes the definition itself; this keeps its media loaded.
    mDefinition = inDefinition;
    LoadDefinitionMedia();
    // Set only for the call above; Start is to find no definition here.
    mDefinition = nullptr;
    if (KDFXManager* const theManager = GetFXManager(); theManager != nullptr && inDefinition->mMinimapMode != 0) {
      // Instances with a minimap mode are kept in the manager's list and not in region cells.
      // ReleaseResources must take them out again, or the list would keep a pointer to a pooled
      // object.
      theManager->mMinimapInstances.push_back(this);
    }
  }
}

// Common first half of CreateAt and CreateOnUnit. The instance comes back with one reference but
// not started.
KDEffectInstance* KDEffectInstance::Allocate(RTSEffectInstanceManager* inManager, RTSEffect* inDefinition,
                                             KDUnit* inUnit, KDUnit* inTarget, int32_t inAttachPoint,
                                             int32_t inPartID, int32_t inPartIndex) {
  KDEffectInstance* const theInstance = KDGetEffectInstancePool().Take();
  theInstance->SetReferenceCount(1);
  // The pool hands out objects that were used before, so old state is cleared before Setup fills
  // in the new.
  theInstance->Reset();
  theInstance->Setup(inManager, inDefinition, inUnit, inTarget, inAttachPoint, inPartID, inPartIndex);
  // The media reference Setup took is the one ReleaseResources gives back;
  // remember the definition for it until Start sets it for good.
  theInstance->mSetupDefinition = inDefinition;
  return theInstance;
}

KDEffectInstance* KDEffectInstance::CreateAt(RTSEffectInstanceManager* inManager, int32_t inEffectNumber,
                                             RTSEffect* inDefinition, const GE3DPoint& inPoint,
                                             const GEVector& inVelocity, KDUnit* inUnit, KDUnit* inTarget,
                                             float inScale, float inTimeScale, int32_t inAttachPoint,
                                             int32_t inPartID, int32_t inPartIndex) {
  KDEffectInstance* const theInstance =
      Allocate(inManager, inDefinition, inUnit, inTarget, inAttachPoint, inPartID, inPartIndex);
  theInstance->Start(inEffectNumber, inDefinition, inPoint, inVelocity, inScale, inTimeScale);
  return theInstance;
}

KDEffectInstance* KDEffectInstance::CreateOnUnit(RTSEffectInstanceManager* inManager, int32_t inEffectNumber,
                                                 RTSEffect* inDefinition, KDUnit* inUnit, KDUnit* inTarget,
                                                 float inScale, float inTimeScale, int32_t inAttachPoint,
                                                 int32_t inPartID, int32_t inPartIndex) {
  KDEffectInstance* const theInstance =
      Allocate(inManager, inDefinition, inUnit, inTarget, inAttachPoint, inPartID, inPartIndex);
  GE3DPoint thePoint(0.0f, 0.0f, 0.0f);
  // Asked only after Allocate, because the instance answers from the unit and attachment point
  // that Setup stored.
  theInstance->GetAttachmentPoint(0, thePoint);
  theInstance->mBasePosition = thePoint;
  theInstance->mPosition = thePoint;
  theInstance->Start(inEffectNumber, inDefinition, thePoint, GEVector(0, 0, 0), inScale, inTimeScale);
  return theInstance;
}

// Makes an empty instance for Load to fill. It sets its fields by hand and takes no units or
// media; RepairPointers does that once the saved ids can be resolved.
KDEffectInstance* KDEffectInstance::CreateForLoading() {
  KDEffectInstance* const theInstance = KDGetEffectInstancePool().Take();
  theInstance->SetReferenceCount(1);
  theInstance->mTimeScale = 1.0f;
  theInstance->mDetail = 1.0f;
  theInstance->mUnit = theInstance->mTarget = nullptr;
  theInstance->mLoadedUnitID = theInstance->mLoadedTargetID = 0xFFFFFFFFu;
  theInstance->mRegionX = theInstance->mRegionY = -1;
  theInstance->mAttachPoint = theInstance->mPartID = theInstance->mPartIndex = -1;
  theInstance->mCounted = false;
  theInstance->mCountedOnTile = false;
  // Null tells ReleaseResources that no media were loaded, so an instance dropped before its
  // repair unloads nothing.
  theInstance->mSetupDefinition = nullptr;
  theInstance->mStartTime = 0;
  return theInstance;
}

void KDEffectInstance::OnAddedToPackage() {
  // mCounted makes a second call harmless and keeps the counts paired with OnRemovedFromPackage.
  if (mCounted || mDefinition == nullptr) return;
  mDefinition->mLiveInstances += 1;
  if (mDefinition->mTileLimit != 0) {
    // The tile is remembered because the effect may move; removal must lower the count of the same
    // tile. Coordinates go to the nearest tile, so 4.4 counts on 4 and 4.5 on 5.
    mCountedTileX = RoundToTile(mBasePosition.x);
    mCountedTileY = RoundToTile(mBasePosition.y);
    mCountedOnTile = true;
    IncrementEffectCount(mCountedTileX, mCountedTileY);
  }
  if (mManager != nullptr) mManager->mRegionCount += 1;
  mCounted = true;
}

// Takes back exactly what OnAddedToPackage counted and does nothing if it counted nothing.
void KDEffectInstance::OnRemovedFromPackage() {
  if (!mCounted) return;
  // The tests against zero keep a count from dropping below it.
  if (mDefinition != nullptr && mDefinition->mLiveInstances > 0) mDefinition->mLiveInstances -= 1;
  // The tile counts are left alone while the world is being cleared.
  if (mCountedOnTile && !gWorld.mClearing) DecrementEffectCount(mCountedTileX, mCountedTileY);
  mCountedOnTile = false;
  if (mManager != nullptr && mManager->mRegionCount > 0) mManager->mRegionCount -= 1;
  mCounted = false;
}

// Kinds above 2 sort by squared distance from the eye, which gives the same order as the distance
// without a square root. The others sort by height alone, a higher effect getting the smaller
// value: height 3 gives -3 and height 10 gives -10.
float KDEffectInstance::GetSortDepth(int32_t inKind) const {
  if (inKind > 2) {
    const GE3DPoint& theEye = gWorld.mViewLine.mOrigin;
    const float x = mPosition.x - theEye.x, y = mPosition.y - theEye.y, z = mPosition.z - theEye.z;
    return x * x + y * y + z * z;
  }
  return -mPosition.z;
}

// The tests run from strongest to weakest: a followed unit off the map hides the effect even if it
// ignores fog, then come the fog of the tile and the camouflage of a unit in the package.
bool KDEffectInstance::IsVisibleToLocalPlayer() const {
  if (mDefinition == nullptr) return false;
  if (mDefinition->mFollowsUnit != 0 && mUnit != nullptr &&
      (mUnit->mTileX == kRTSOffMap || mUnit->mTileY == kRTSOffMap)) {
    return false;
  }
  if (mDefinition->mIgnoreFog != 0) return true;
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  if (gWorld.mMap != nullptr && thePlayer != nullptr) {
    int32_t theColumn = RoundToTile(mPosition.x), theRow = RoundToTile(mPosition.y);
    const RTSTile* theTile = gWorld.mMap->GetTile(theColumn, theRow);
    // An effect outside the map is judged by the closest tile, which also replaces the column and
    // row.
    if (theTile == nullptr) theTile = gWorld.mMap->GetClosestTile(mPosition, theColumn, theRow);
    if (!KDTileIsVisibleTo(*gWorld.mMap, theTile, *thePlayer) && !gScenarioEditorOpen) {
      return false;
    }
  }
  if (mDefinition->mFollowsUnitInTree != 0 && mDefinition->mNoTreeVisibility == 0 && mPackage != nullptr &&
      thePlayer != nullptr) {
    // Searched from the newest instance back. The first one with a unit decides; if there is none,
    // the effect counts as visible.
    for (uint32_t i = mPackage->GetInstanceCount(); i > 0; --i) {
      const auto* const theOther = dynamic_cast<const KDEffectInstance*>(mPackage->GetInstance(i - 1));
      if (theOther != nullptr && theOther->mUnit != nullptr) {
        return !KDIsUnitCamouflagedFrom(*theOther->mUnit, *thePlayer);
      }
    }
  }
  return true;
}

// Tests the tile under the position against the view area, borders included. Without a view area,
// or while a saved game loads, it answers true so that nothing is left out.
bool KDEffectInstance::IsInView() const {
  const KDFXManager* const theManager = GetFXManager();
  if (gWorld.mLoadingSavedGame || theManager == nullptr || theManager->mViewArea == nullptr) return true;
  const KDFXViewArea& theArea = *theManager->mViewArea;
  // Rounds down here, unlike the region and tile counts: 4.7 is column 4 in this test but tile 5
  // for those.
  const auto theColumn = static_cast<int32_t>(std::floor(mPosition.x));
  const auto theRow = static_cast<int32_t>(std::floor(mPosition.y));
  return theArea.mLeft <= theColumn && theColumn <= theArea.mRight && theArea.mBottom <= theRow &&
         theRow <= theArea.mTop;
}

void KDEffectInstance::RemoveFromRegion() {
  KDFXManager* const theManager = GetFXManager();
  // A region of -1 means there is nothing to remove, so repeated calls do no harm.
  if (theManager == nullptr || theManager->mRegions == nullptr || mRegionX == -1) return;
  if (RTSRegion<RTSEffectInstance>* theCell = theManager->mRegions->GetRegion(mRegionX, mRegionY)) {
    theCell->Remove(this);
  }
  mRegionX = mRegionY = -1;
}

// Called as the position changes: it moves the instance to the region cell it now lies in and
// adjusts a running loop to the new place. Effects with a minimap mode are left out, since the
// manager lists them instead.
void KDEffectInstance::UpdateRegionAndSound() {
  if (mDefinition == nullptr || mDefinition->mMinimapMode != 0) return;
  KDFXManager* const theManager = GetFXManager();
  if (theManager != nullptr && theManager->mRegions != nullptr) {
    const int32_t theSize = theManager->mRegions->GetCellSize();
    // With cells of 16 tiles, x = 37.6 rounds to tile 38 and falls in cell 2.
    const int32_t theX = RoundToTile(mPosition.x) / theSize, theY = RoundToTile(mPosition.y) / theSize;
    if (theX != mRegionX || theY != mRegionY) {
      // Leaves the old cell first. If the new place has no cell, the region stays at -1 and the
      // next update tries again.
      RemoveFromRegion();
      if (RTSRegion<RTSEffectInstance>* theCell = theManager->mRegions->GetRegion(theX, theY)) {
        theCell->Add(this);
        mRegionX = theX;
        mRegionY = theY;
      }
    }
  }
  const RTSSound* const theSound = mDefinition->mSound;
  // Only a looping sound whose handle was kept follows the effect. Its volume drops to zero while
  // the local player has not explored the tile.
  if (mSoundHandle != -1 && theSound != nullptr && theSound->mLooping != 0 && gSoundManager != nullptr) {
    float theVolume = 0.0f, thePan = 0.0f, theFrequency = 1.0f;
    PlaceSound(theSound->mVolume, mPosition, theVolume, thePan, theFrequency);
    gSoundManager->SetSoundParameters(mSoundHandle, theVolume, thePan, theFrequency, false);
  }
}

// Plays the definition's sound in one of two ways: as a loop whose handle the instance keeps, or
// as a single sound placed once and handed to the sound manager.
void KDEffectInstance::StartSound(int32_t inStartPosition) {
  const RTSSound* const theSound = mDefinition != nullptr ? mDefinition->mSound : nullptr;
  if (theSound == nullptr || gSoundManager == nullptr) return;
  SESoundDescription theDescription;
  theDescription.mSampleID = theSound->mSampleID;
  theDescription.mSecondFlag = theSound->mSecondFlag;
  if (mDefinition->mFlatSound != 0) {
    // The loop starts at zero volume; for a sound marked as looping, UpdateRegionAndSound sets the
    // real values through the stored handle.
    theDescription.mVolume = theDescription.mPan = theDescription.mFrequency = 0.0f;
    // A negative start is raised to zero, since the cast would make it a huge position.
    theDescription.mStartPosition = static_cast<uint32_t>(std::max(inStartPosition, 0));
    theDescription.mLooping = 1;
    mSoundHandle = gSoundManager->Play(theDescription);
    return;
  }
  PlaceSound(theSound->mVolume, mPosition, theDescription.mVolume, theDescription.mPan, theDescription.mFrequency);
  const int32_t theID = gSoundManager->Play(theDescription);
  // The id is not kept in mSoundHandle, so StopSound and later updates do not reach this sound.
  if (theID != -1) gSoundManager->RegisterOneShotSound(theSound->mSampleID, theID);
}

void KDEffectInstance::StopSound() {
  if (gSoundManager != nullptr) gSoundManager->Stop(mSoundHandle, false);
  // Marks the instance as having no sound, so later updates leave the old handle alone.
  mSoundHandle = -1;
}

int KDEffectInstance::Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  int theResult = RTSEffectInstance::Load(inMajor, inMinor, inFile);
  // The order must match the one in Save. After a failed read the remaining values are skipped and
  // the first error is returned.
  for (auto* theValue : {reinterpret_cast<int32_t*>(&mLoadedUnitID), reinterpret_cast<int32_t*>(&mLoadedTargetID),
                         &mAttachPoint, &mPartID, &mPartIndex}) {
    if (theResult == 0) theResult = inFile.Read(*theValue);
  }
  return theResult;
}

int KDEffectInstance::Save(FSBasicFile& inFile) const {
  int theResult = RTSEffectInstance::Save(inFile);
  // Units are saved by id, as pointers mean nothing in a later run. A missing unit is written as
  // -1, which Load reads back as 0xFFFFFFFF.
  const int32_t theUnit = mUnit != nullptr ? static_cast<int32_t>(mUnit->mUnitID) : -1;
  const int32_t theTarget = mTarget != nullptr ? static_cast<int32_t>(mTarget->mUnitID) : -1;
  for (int32_t theValue : {theUnit, theTarget, mAttachPoint, mPartID, mPartIndex}) {
    if (theResult == 0) theResult = inFile.Write(theValue);
  }
  return theResult;
}

// Turns the saved ids into held units, then loads the media and registers the instance as Setup
// does for a new one. A non-zero result means the instance cannot be used and should be released
// by the caller.
int KDEffectInstance::RepairPointers(uint32_t inFirst, uint32_t inSecond) {
  int theResult = RTSEffectInstance::RepairPointers(inFirst, inSecond);
  if (theResult == 0) {
    auto theFind = [](uint32_t inID) -> KDUnit* {
      // Both the marker for no unit and id zero stand for a missing unit, so no search is made.
      if (inID == 0xFFFFFFFFu || inID == 0) return nullptr;
      KDUnit* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
      // Held here just as in Setup, because ReleaseResources gives back one reference for each
      // unit in either case.
      KDHoldEffectUnit(theUnit);
      return theUnit;
    };
    mUnit = theFind(mLoadedUnitID);
    mTarget = theFind(mLoadedTargetID);
    // Only −1 means "no point": any other index outside the description's
    // list (a damaged record's −5 too) would be used to index it later.
    if (mUnit != nullptr && mAttachPoint != -1 &&
        (mAttachPoint < 0 || static_cast<uint32_t>(mAttachPoint) >= KDGetAttachmentPointCount(*mUnit))) {
      theResult = kRTSEffectInstanceEnded;
    }
  }
  mLoadedUnitID = mLoadedTargetID = 0xFFFFFFFFu;
  mRegionX = mRegionY = -1;
  const bool theLoaded = theResult == 0 && mDefinition != nullptr;
  if (theLoaded) LoadDefinitionMedia();
  // Remembered only when the media were really loaded, so that ReleaseResources unloads them
  // exactly once.
  if (theLoaded) mSetupDefinition = mDefinition;
  if (KDFXManager* const theManager = GetFXManager();
      theManager != nullptr && mDefinition != nullptr && mDefinition->mMinimapMode != 0) {
    theManager->mMinimapInstances.push_back(this);
  }
  if (theResult == 0) {
    mUpdateNext = true;
    // A step of zero time brings the instance up to date without ageing it. It comes last because
    // it needs the units and the media in place.
    Advance(0.0f);
    return 0;
  }
  return theResult;
}

// Gives back the unit count, the units, the list or region entry and the media. Pointers are
// cleared along the way, so the parts handled here are not given back twice.
void KDEffectInstance::ReleaseResources() {
  KDFXManager* const theManager = GetFXManager();
  if (theManager != nullptr && mUnit != nullptr && mDefinition != nullptr && mDefinition->mCountOnUnit != 0) {
    // Must happen before the unit is released, since the count is kept for that unit.
    theManager->ChangeUnitEffectCount(*mUnit, -1);
  }
  KDReleaseEffectUnit(mUnit);
  KDReleaseEffectUnit(mTarget);
  mUnit = mTarget = nullptr;
  if (theManager != nullptr && mDefinition != nullptr) {
    if (mDefinition->mMinimapMode != 0) {
      std::erase(theManager->mMinimapInstances, this);
    } else {
      RemoveFromRegion();
    }
  }
  mRegionX = mRegionY = -1;
  if (mSetupDefinition != nullptr) {
    RTSEffect* const theDefinition = mDefinition;
    // The media belong to the definition given at setup, which may differ from the current one or
    // outlast it. It is swapped in for the unload, and the current one is put back for the base
    // class.
    mDefinition = mSetupDefinition;
    UnloadDefinitionMedia();
    mDefinition = theDefinition;
    mSetupDefinition = nullptr;
  }
  // Last, because the steps above still read the manager and the definition.
  RTSEffectInstance::ReleaseResources();
}

// Ends the instance at once, setting the reference count to zero whatever it was. After Return the
// object may be handed out again, so the caller must drop its pointer.
void KDEffectInstance::Release() {
  ReleaseResources();
  SetReferenceCount(0);
  KDGetEffectInstancePool().Return(this);
}

void KDEffectInstance::AddCameraShake(float inAmount) {
  // Added up, so that several effects in the same frame shake the camera together.
  if (mManager != nullptr) mManager->mCameraShake += inAmount;
}

// Starts a child effect at this instance's position, in the same package and with the same units
// and attachment. An unknown child or a missing manager is ignored.
void KDEffectInstance::SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) {
  KDFXManager* const theManager = gFXManager;
  RTSEffect* const theChild = mDefinition != nullptr ? mDefinition->GetChild(inChild) : nullptr;
  if (theManager == nullptr || theChild == nullptr) return;
  // Scales multiply down the chain: a child scale of 0.5 under a parent at 2 gives 1. The time
  // scale is passed on unchanged.
  theManager->AddChildInstance(mEffectNumber, mPackage, theChild, mPosition, inVelocity, mUnit, mTarget,
                               inScale * mScale, mTimeScale, mAttachPoint, mPartID, mPartIndex, true);
}
