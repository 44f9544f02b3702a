// The frame's units: the walk over the visible tiles, classification, the
// unit and tree records, their queueing into batches and sorters, the log of
// fade-in batches, and the music level the screen asks for. Graphics thread,
// under the world lock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "engine/es/ESAllocationWatch.h"
#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GETechnique.h"
#include "engine/is/ISKeyboard.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/calamities/KDZStealth.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSRecordMotion.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitTechniqueSorter.h"
#include "rts/units/RTSUnitDescriptor.h"

GEMeshInterface* KDRenderObject::sVisibleTerrain = nullptr;
const GETerrainMesh* KDRenderObject::sVisibleMesh = nullptr;
KDMusicCounts KDRenderObject::sMusicCounts;
uint64_t KDRenderObject::sFrameNumber = 0;

namespace {

/// The boxes published by the interface thread, read by the graphics
/// thread at the start of a frame.
struct DragBox {
  GERectangle mRectangle{};
  GE2DPoint mStart{};
  bool mActive = false;
};
std::mutex sDragLock;
DragBox sDragBoxes[KDRenderObject::kDragSourceCount];

/// Whether the local player's displayed selection holds inUnit.
bool IsInLocalSelection(const KDUnit& inUnit) {
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  const auto* const theComplex = dynamic_cast<const KDComplexUnit*>(&inUnit);
  return thePlayer != nullptr && theComplex != nullptr && thePlayer->mSelectionCopy != nullptr &&
         thePlayer->mSelectionCopy->Contains(theComplex);
}


constexpr float kRecordPi = 3.14159265f;
/// Class kinds of citizens (land and naval).
constexpr int32_t kRecordLandCitizenKind = 6;
constexpr int32_t kRecordNavalCitizenKind = 22;
/// Trees and other plants: resource-kind classes without a complex part.
constexpr int32_t kResourceKind = 1;
constexpr int32_t kWoodResourceType = 3;
constexpr int32_t kGateKind = 25;
constexpr int32_t kGateObjectType = 507;
/// The detail slot whose sub-part lists the unit's pose values follow.
constexpr uint32_t kSubPartDetailSlot = 2;
/// Within this distance of the near plane a building fades out.
constexpr float kNearFadeDistance = 0.5f;
/// Tile terrain types that are water.
constexpr int32_t kWaterTerrain = 1;
constexpr int32_t kDeepWaterTerrain = 10;
/// The classification results.
enum : uint32_t {
  kDraw = 0,
  kNotSeen = 2,
  kPoolFull = 4,
  kHidden = 8,
  kNoScale = 64,
  kAlreadyDrawn = 128,
};

float sCameraAngle = 0.0f;  ///< radians, this frame's

/// Drawn as a tree: a plain resource, or anything that gives wood (a pine
/// stands as a building of nature but sways and falls as a tree).
bool IsTree(const KDUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  return (inUnit.mComplexUnit == nullptr && theClass->mKind == kResourceKind) || theClass->mResourceType == kWoodResourceType;
}

bool IsRecordCitizen(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr &&
         (inUnit.mUnitClass->mKind == kRecordLandCitizenKind || inUnit.mUnitClass->mKind == kRecordNavalCitizenKind);
}

bool IsWaterTile(const KDTile& inTile) {
  return inTile.GetTerrainType() == kWaterTerrain || inTile.GetTerrainType() == kDeepWaterTerrain;
}

/// The unit's cached copy for this frame; the copy index is the graphics
/// thread's own field of the unit.
KDROUnitCopyNode* TakeCopyNode(const KDUnit& inUnit, bool inTree) {
  KDROCopyFacts theFacts;
  theFacts.mUnitID = static_cast<int32_t>(inUnit.mUnitID);
  theFacts.mIdle = true;
  theFacts.mModelCopyable = inUnit.mComplexUnit == nullptr;
  return gUnitCopyingManager.GetUnitNode(const_cast<KDUnit&>(inUnit).mRenderCopyIndex, theFacts, inTree);
}

uint32_t RecordOwner(const KDUnit& inUnit) { return inUnit.mPlayer != nullptr ? inUnit.mPlayer->GetIndex() : 0; }

/// The unit's own name, when it was given one.
const UWideString* OwnName(const KDUnit& inUnit) {
  return inUnit.mComplexUnit != nullptr ? inUnit.mComplexUnit->mOwnName.get() : nullptr;
}

/// The name a banner shows by default: the unit's own, else its class's.
UWideString DisplayName(const KDUnit& inUnit) {
  if (const UWideString* theOwn = OwnName(inUnit)) return *theOwn;
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetNameString() : UWideString();
}

void CopyColor(const GEColor& inColor, float (&outColor)[3]) {
  outColor[0] = inColor.mRed;
  outColor[1] = inColor.mGreen;
  outColor[2] = inColor.mBlue;
}

/// The unit under the interface's pointer for hovering, picked from last
/// frame's models, with one reference; null when none or when it is dead
/// or its class refuses it.
KDUnit* PickMouseOverUnit() {
  if (gUnitPicker == nullptr || gGraphicsThread == nullptr || gGraphicsThread->GetUIManager() == nullptr) {
    return nullptr;
  }
  const UIPoint thePoint = gGraphicsThread->GetUIManager()->GetMousePoint();
  // With citizens selected the hover shows what they could gather.
  bool theSecond = false;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theLocal != nullptr && theLocal->mSelection != nullptr && theLocal->mSelection->GetMemberCount() > 0) {
    const KDComplexUnit* const theFirst = theLocal->mSelection->GetMember(0);
    theSecond = theFirst != nullptr && theFirst->mUnitClass != nullptr && IsRecordCitizen(*theFirst);
  }
  KDUnit* const theUnit = gUnitPicker->GetPickedUnit(GE2DPoint{thePoint.mX, thePoint.mY}, theSecond,
                                                     kkdUPCPSMouseOver, false);
  if (theUnit == nullptr) return nullptr;
  if (theUnit->mHitPoints < 1 || theUnit->mUnitClass == nullptr || !theUnit->mUnitClass->CanDoSpecial(theUnit)) {
    theUnit->Dereference();
    return nullptr;
  }
  return theUnit;
}

/// Registers a drawn record's unit with the picker.
void RegisterPickModel(const KDUnit& inUnit, const RTSUnitParameters& inRecord, float inHeight) {
  if (gUnitPicker == nullptr) return;
  gUnitPicker->AddModel(const_cast<KDUnit*>(&inUnit), inRecord.mTransformation,
                        inRecord.mOpacity * inRecord.mStealthOpacity, inHeight);
}


/// The editor shows every unit on the map, seen by the local player or not:
/// its maker must see what the scenario holds for every player.
bool EditorShowsAll() { return gWorld.mEditorGame || gScenarioEditorOpen; }

/// Whether the local player sees through the stealth of inUnit: its owner,
/// an ally of the owner or a player whose sight covers everything.
bool SeesThroughStealth(const KDUnit& inUnit, uint32_t inLocalPlayer) {
  if (inUnit.mPlayer != nullptr && inUnit.mPlayer->GetIndex() == inLocalPlayer) return true;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr || theLocal->mHasVision == 0) return true;
  return inUnit.mPlayer != nullptr && theLocal->GetStance(inUnit.mPlayer->GetIndex()) == 0;
}

/// The stealth opacity of a unit's record: a camouflaged unit is hidden
/// from its enemies, one stealthed by its own aura shows at the aura's
/// stealth value. A dying unit, the editor and a game without fog of war
/// show every unit whole.
float RecordStealthOpacity(const KDUnit& inUnit, uint32_t inLocalPlayer) {
  const KDComplexUnit* const theComplex = inUnit.mComplexUnit;
  if (theComplex == nullptr) return 1.0f;
  float theStealth = 1.0f;
  if (theComplex->mIsCamouflaged != 0) {
    theStealth = 0.0f;
  } else if (const KDZStealth* const theAura = KDZStealth::FindOn(*theComplex)) {
    theStealth = theAura->GetStealthValue();
  }
  if (theStealth >= 1.0f || theComplex->mActionID == kkdaidUnitRotting || EditorShowsAll() ||
      KDGetRenderSettings().mFogOfWarOff) {
    return 1.0f;
  }
  return KDRenderObject::ComputeStealthOpacity(theStealth, SeesThroughStealth(inUnit, inLocalPlayer));
}

/// Whether a unit that shows no bar of its own shows its hit points while
/// the player asks for every player's bars: a live unit of a player (not
/// nature) that its class lets act and that the local player sees.
bool ShowsOthersBar(const KDUnit& inUnit, const KDPlayer* inLocalPlayer) {
  if (inUnit.mHitPoints < 1 || inUnit.mPlayer == nullptr || inUnit.mPlayer->GetIndex() == 0) return false;
  if (inUnit.mUnitClass == nullptr || !inUnit.mUnitClass->CanDoSpecial(&inUnit)) return false;
  return inLocalPlayer == nullptr || KDIsUnitVisibleToPlayer(inUnit, *inLocalPlayer, 1);
}

/// A building without hit points has no bar to show.
bool IsSpentBuilding(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding() && inUnit.mHitPoints < 1;
}
}  // namespace

void KDRenderObject::TakeVisibleTerrain(const KDMap* inMap) {
  const GETerrainMesh* const theMesh = inMap != nullptr ? &inMap->GetTerrainMesh() : nullptr;
  if (theMesh == sVisibleMesh && (theMesh == nullptr) == (sVisibleTerrain == nullptr)) return;
  if (sVisibleTerrain != nullptr) sVisibleTerrain->Dereference();
  sVisibleTerrain = nullptr;
  sVisibleMesh = theMesh;
  if (theMesh != nullptr) {
    // The map keeps the view of each rasterizer's screen; a screen it has
    // no slot for gets a view of its own.
    sVisibleTerrain = inMap->GetOrCreateRasterizerResource(sRasterizer, sScreen);
    if (sVisibleTerrain == nullptr) {
      sVisibleTerrain = GEMeshInterface::CreateInterface(*theMesh, -std::numeric_limits<float>::max());
    }
    sViewValid = false;
  }
}

void KDRenderObject::SetDragBox(uint32_t inSource, bool inActive, const GERectangle& inRectangle,
                                const GE2DPoint& inStart) {
  if (inSource >= kDragSourceCount) return;
  const std::lock_guard<std::mutex> theGuard(sDragLock);
  sDragBoxes[inSource] = DragBox{inRectangle, inStart, inActive};
}

bool KDRenderObject::IsDragUnit(uint32_t inUnitID) {
  return std::binary_search(sDragUnits.begin(), sDragUnits.end(), inUnitID);
}

bool KDRenderObject::GetDragBox(GERectangle& outRectangle, GE2DPoint& outStart) {
  const std::lock_guard<std::mutex> theGuard(sDragLock);
  // The selection box goes first; the attack box only without it.
  for (const DragBox& theSource : sDragBoxes) {
    if (theSource.mActive) {
      outRectangle = theSource.mRectangle;
      outStart = theSource.mStart;
      return true;
    }
  }
  return false;
}

void KDRenderObject::FillDragList() {
  sDragUnits.clear();
  GERectangle theBox{};
  GE2DPoint theStart{};
  if (!GetDragBox(theBox, theStart)) return;
  if (EditorShowsAll()) {
    // The editor marks whatever is drawn inside, of any player.
    if (gUnitPicker != nullptr) gUnitPicker->PickUnitsInRectangle(theBox, 0, sDragUnits, false);
    std::sort(sDragUnits.begin(), sDragUnits.end());
    sDragUnits.erase(std::unique(sDragUnits.begin(), sDragUnits.end()), sDragUnits.end());
    return;
  }
  uint8_t theOwner = 0;
  gWorld.GetUnitsInDragRectangle(theBox, theStart, sDragUnits, theOwner);
}

void KDRenderObject::BeginFrame() {
  StartFrame();
  if (gGraphicsThread != nullptr) SetTarget(gGraphicsThread->GetRasterizer(), gGraphicsThread->GetScreen());
  // Terrain, map or view changes since the last frame: the view is rebuilt
  // and last frame's states are not carried over.
  if (gUnitCopyingManager.mAllInvalid.load()) sViewValid = false;
  const KDMap* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  TakeVisibleTerrain(theMap);
  SetSavedStatesValid(sViewValid);
  const uint32_t theTime = gGraphicsThread != nullptr ? gGraphicsThread->GetFrameStartTime() : TMGetTime();
  UpdateView(theTime);
  PrepareUnits(theMap, theTime);
}

float KDRenderObject::ComputeStealthOpacity(float inStealth, bool inSeenThrough) {
  if (inSeenThrough) return 1.0f;
  return std::clamp((inStealth - 0.4f) / 0.6f, 0.0f, 1.0f);
}

namespace {

/// The descriptor a unit is drawn with: its own (complex units), else its
/// class's graphic object's.
/// Previews are drawn half see-through.
constexpr float kGhostOpacity = 0.5f;

const RTSUnitDescriptor* RecordDescriptor(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->GetDescriptor();
  const KDGraphicObject* const theGraphic = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mGraphicObject : nullptr;
  return theGraphic != nullptr ? theGraphic->GetUnitDescriptor() : nullptr;
}

}  // namespace

void KDRenderObject::FillVariantLook(const RTSUnitDescriptor* inDescriptor, uint32_t inSlot, uint32_t inFrame,
                                     RTSUnitParameters& ioRecord) {
  if (inDescriptor == nullptr) return;
  const auto ModelOf = [&](uint32_t inAt) -> GEModel* {
    if (inAt >= RTSUnitDescriptor::kSlotCount) return nullptr;
    const RTSUnitDescriptor::UnitDescModelData* const theData = inDescriptor->mAnimationMedia[inAt].mModelData;
    return theData != nullptr ? theData->mModels[0] : nullptr;
  };
  uint32_t theSlot = inSlot;
  if (ModelOf(theSlot) == nullptr) theSlot = 0;
  GEModel* const theModel = ModelOf(theSlot);
  if (theModel == nullptr) return;
  RTSVariantLook& theLook = ioRecord.mLook;
  theLook.mModel = theModel;
  theLook.mTexture = inDescriptor->mAnimationMedia[theSlot].mTexture;
  theLook.mPassMode = inDescriptor->mPlayerColorMode <= 2 ? inDescriptor->mPlayerColorMode : 0;
  theLook.mModelHeight = theModel->GetBoundingBox().GetExtent().z;
  theLook.mVolumetricShadows = true;
  theLook.mReflections = true;
  // The descriptor's damage drawing mode tells how its units leave: 1
  // sinking into the ground, 2 fading out.
  theLook.mDyingMode = inDescriptor->mDamageDrawMode;
  const uint32_t theFrame = inDescriptor->GetModelFrame(theSlot, inFrame);
  ioRecord.mAnimation = theFrame;
  ioRecord.mNextAnimation = theFrame;
  ioRecord.mAnimationBlend = 0.0f;
}

float KDRenderObject::ComputeSunkHeight(float inHeight, float inHitPointRatio, float inDrop,
                                        const KDROSavedRenderState* inSaved, uint32_t inElapsed) {
  // Nothing to sink by: also nothing to rise by, and no division by it.
  if (!(inDrop > 0.0f)) return inHeight;
  const float theSunk = inHeight - (1.0f - inHitPointRatio) * inDrop;
  if (inSaved == nullptr || !inSaved->mValid) return theSunk;
  const float theSaved = inSaved->mHeight;
  if (theSaved < inSaved->mUnsunkHeight && theSaved < theSunk) {
    // Being repaired: rise gradually toward the new height.
    const float theRise =
        theSaved + static_cast<float>(inElapsed) * 0.00003f * ((theSunk - theSaved) / inDrop) * 100.0f;
    return std::min(theRise, theSunk);
  }
  return theSunk;
}

float KDRenderObject::ComputeDyingStep(int32_t inRemaining, int32_t inDuration) {
  if (inDuration <= 0) return 0.0f;
  const float u = std::max(0.0f, 1.0f - static_cast<float>(inRemaining) / static_cast<float>(inDuration));
  const float u2 = u * u, u4 = u2 * u2;
  return u4 * u4;
}

float KDRenderObject::ComputeNearFade(float inDepth, float inNear) {
  const float theGap = inDepth - inNear;
  if (!(theGap < kNearFadeDistance)) return 1.0f;
  return std::max(0.0f, theGap / kNearFadeDistance);
}

void KDRenderObject::FillComplexLook(const KDUnit& inUnit, RTSUnitParameters& ioRecord, uint32_t inElapsed) {
  const KDComplexUnit* const theComplex = inUnit.mComplexUnit;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theComplex == nullptr || theClass == nullptr) return;
  // A gate swings its door by how far it stands open; a kind gate only
  // while it stands in its wall and its attached part carries nothing.
  const bool theKindGate = theClass->mKind == kGateKind && theClass->mClassID != kGateObjectType;
  if ((theClass->mKind == kGateKind || theClass->mClassID == kGateObjectType) && ioRecord.mModelFlag != 0) {
    bool theSwings = true;
    if (theKindGate) {
      theSwings = theComplex->mHitPoints > 0 && theComplex->mContainer != nullptr;
      for (const KDComplexUnit* theAttached : theComplex->mAttachedUnits) {
        if (theAttached != nullptr && !theAttached->mAttachedUnits.empty()) theSwings = false;
      }
    }
    if (theSwings) {
      ioRecord.mGate = 1;
      ioRecord.mGateState = std::clamp(theComplex->mOpenAmount, 0.0f, 1.0f);
    }
  }
  const bool theHidden = inUnit.IsHidden();
  GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
  const float theDrop = ioRecord.mLook.mModelHeight * ioRecord.mScale;
  if (theComplex->mHitPoints > 0 && ioRecord.mModelFlag == 0 && !theHidden) {
    // A site rises out of the ground as it is built and sinks back as it is
    // damaged; repairs raise it gradually.
    const KDROSavedRenderState* const theSaved = sSavedStatesValid ? FindSavedState(ioRecord.mUnitID, false) : nullptr;
    thePosition.z = ComputeSunkHeight(thePosition.z, ioRecord.mHitPointRatio, theDrop, theSaved, inElapsed);
  }
  if (theComplex->mActionID == kkdaidUnitRotting) {
    const float theStep = ComputeDyingStep(theComplex->mRottingTime, theClass->mRottingDuration);
    if (ioRecord.mLook.mDyingMode == 1) {
      thePosition.z -= theStep;
    } else if (ioRecord.mLook.mDyingMode == 2) {
      float theLeft = std::min(1.0f, 1.0f - theStep);
      if (theLeft < 0.0001f) theLeft = 0.0f;
      ioRecord.mOpacity *= theLeft;
    }
  }
  ioRecord.mTransformation.SetPosition(thePosition);
  if (theHidden) return;
  // The parts that turn on their own: rotating parts and turrets by yaw,
  // wheels by pitch, treads by their offset.
  const RTSUnitDescriptor* const theDescriptor = theComplex->GetDescriptor();
  if (theDescriptor == nullptr) return;
  const auto CopyPart = [&](uint32_t inList, const auto& inParts, const std::vector<float>& inValues) {
    const size_t theCount = std::min(inParts.size(), inValues.size());
    ioRecord.mSubParts[inList].assign(inParts.begin(), inParts.begin() + static_cast<std::ptrdiff_t>(theCount));
    ioRecord.mSubPartValues[inList].assign(inValues.begin(), inValues.begin() + static_cast<std::ptrdiff_t>(theCount));
  };
  CopyPart(0, theDescriptor->mOrbitals[kSubPartDetailSlot], theComplex->mSubPartValuesA);
  CopyPart(1, theDescriptor->mTurrets[kSubPartDetailSlot], theComplex->mWeaponValues);
  CopyPart(2, theDescriptor->mWheels[kSubPartDetailSlot], theComplex->mSubPartValuesC);
  CopyPart(3, theDescriptor->mTreads[kSubPartDetailSlot], theComplex->mSubPartValuesB);
}

void KDRenderObject::ApplyNearFade(const KDUnit& inUnit, RTSUnitParameters& ioRecord) {
  if (inUnit.mUnitClass == nullptr || !inUnit.mUnitClass->IsBuilding()) return;
  if (gCinematicMode != 0 || KDGetRenderSettings().mMovieMode) return;
  GE3DPoint theTop = ioRecord.mTransformation.GetPosition();
  theTop.z += ioRecord.mLook.mModelHeight * ioRecord.mScale;
  const float theDepth = sSceneViewport.ConvertWorldToCamera(theTop).z;
  const float theFade = ComputeNearFade(theDepth, sSceneViewport.GetFrontClippingDistance());
  ioRecord.mOpacity = std::min(ioRecord.mOpacity, theFade);
}

float KDRenderObject::ComputeFadeIn(uint32_t inFrameTime, uint32_t inFirstSeen) {
  const uint32_t theSince = inFrameTime - inFirstSeen;
  return theSince <= kFadeInMilliseconds ? static_cast<float>(theSince) / static_cast<float>(kFadeInMilliseconds)
                                         : 1.0f;
}

void KDRenderObject::CountFadeIn(const RTSUnitParameters& inRecord) {
  if (sSavedStatesValid && ComputeFadeIn(sLastFrameTime, inRecord.mFirstSeenTime) < 1.0f) ++sFadingRecords;
}

void KDRenderObject::LogFadeBatch(uint32_t inPrevious) {
  if (inPrevious == 0 && sFadingRecords != 0) {
    ESDebugOut("KDRenderObject: %u newly seen records fade in\n", sFadingRecords);
  } else if (inPrevious != 0 && sFadingRecords == 0) {
    ESDebugOut("KDRenderObject: every record is fully shown\n");
  }
}

uint32_t KDRenderObject::ClassifyUnit(const KDUnit& inUnit, uint32_t inVisibility, std::vector<uint32_t>& ioSeen) {
  const bool theEditor = EditorShowsAll() || KDGetRenderSettings().mFogOfWarOff;
  if (inVisibility < 2 && !theEditor) return kNotSeen;
  if (IsTree(inUnit)) return sTreeRecordCount >= kTreeRecordCount ? kPoolFull : kDraw;
  if (sUnitRecordCount >= kUnitRecordCount) return kPoolFull;
  if (!theEditor && inUnit.IsHidden() && static_cast<int32_t>(RecordOwner(inUnit)) != gWorld.mLocalPlayerIndex) {
    return kHidden;
  }
  // A unit standing on several tiles is met once per tile.
  const uint32_t theFootprint = inUnit.mUnitClass != nullptr ? static_cast<uint32_t>(std::max(inUnit.mUnitClass->mFootprintSize, 0)) : 0;
  if (theFootprint > 1) {
    const auto theAt = std::lower_bound(ioSeen.begin(), ioSeen.end(), inUnit.mUnitID);
    if (theAt != ioSeen.end() && *theAt == inUnit.mUnitID) return kAlreadyDrawn;
    ioSeen.insert(theAt, inUnit.mUnitID);
  }
  return kDraw;
}

void KDRenderObject::FillCommon(const KDUnit& inUnit, RTSUnitParameters& ioRecord, bool inTree, uint32_t inElapsed) {
  ioRecord.mFrameTime = sLastFrameTime;
  ioRecord.mUnitID = static_cast<int32_t>(inUnit.mUnitID);
  ioRecord.mOwnerIndex = RecordOwner(inUnit);
  ioRecord.mFootprintSize = inUnit.mUnitClass != nullptr ? static_cast<uint32_t>(std::max(inUnit.mUnitClass->mFootprintSize, 1)) : 1;
  const int32_t theMaximum = inUnit.GetMaxHitPoints();
  ioRecord.mHitPointRatio = theMaximum > 0 ? std::clamp(static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum), 0.0f, 1.0f) : 1.0f;
  ioRecord.mOpacity = 1.0f;
  ioRecord.mStealthOpacity = 1.0f;
  ioRecord.mScale = 1.0f;
  ioRecord.mHeading = inUnit.mYaw;
  ioRecord.mTransformation.Set(inUnit.GetPosition(), inUnit.mYaw, 0.0f, 0.0f);
  ioRecord.mLook = RTSVariantLook{};
  ioRecord.mLook.mTree = inTree;
  ioRecord.mMotion = krtsMotionNone;
  ioRecord.mFromImage = 0;
  ioRecord.mUnitFlag = inUnit.mFlags != 0 ? 1 : 0;
  ioRecord.mInWater = inUnit.mTile != nullptr && IsWaterTile(*static_cast<const KDTile*>(inUnit.mTile)) ? 1 : 0;
  if (inUnit.mPlayer != nullptr) CopyColor(inUnit.mPlayer->mColor, ioRecord.mTeamColor);
  // First-seen time and visibility carried over from the last frame.
  const KDROSavedRenderState* const theSaved = sSavedStatesValid ? FindSavedState(ioRecord.mUnitID, inTree) : nullptr;
  if (!sSavedStatesValid) {
    ioRecord.mFirstSeenTime = 0;
  } else if (theSaved == nullptr) {
    ioRecord.mFirstSeenTime = sLastFrameTime;
  } else {
    ioRecord.mFirstSeenTime = theSaved->mFirstSeenTime;
    ioRecord.mVisibilityAlpha = StepToward(theSaved->mVisibilityAlpha, ioRecord.mVisibilityAlpha, inElapsed);
  }
  if (sSavedStatesValid) ioRecord.mOpacity *= ComputeFadeIn(sLastFrameTime, ioRecord.mFirstSeenTime);
}

void KDRenderObject::FillUnitRecord(const KDUnit& inUnit, KDROUnit& ioRecord, uint32_t inVisibility,
                                    uint32_t inElapsed, uint32_t inLocalPlayer, bool inFromImage) {
  ioRecord.mClass = inUnit.mUnitClass;
  ioRecord.mKind = inUnit.mUnitClass != nullptr ? static_cast<uint32_t>(inUnit.mUnitClass->mKind) : 0;
  ioRecord.mVisibilityAlpha = inFromImage ? 0.5f : (EditorShowsAll() || inVisibility >= 2 ? 1.0f : 0.5f);
  ioRecord.mHiddenFromLocal = 0;
  // A unit still being built has its model flag clear: it shows no damage,
  // casts no volume shadow and sinks with its missing hit points.
  ioRecord.mModelFlag = inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsComplete != 0 ? 1 : 0;
  ioRecord.mGate = 0;
  ioRecord.mGateState = 0.0f;
  ioRecord.mMarkerDistance = 100000.0f;
  ioRecord.mBannerText = UWideString();
  // A unit a scenario named shows its name in the own kind of banner.
  ioRecord.mBannerKind =
      inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->TestStateBit(KDRenderObject::kNameShownStateBit) ? 1 : 0;
  ioRecord.mNormalPass = 1;
  FillCommon(inUnit, ioRecord, false, inElapsed);
  if (inFromImage) {
    // An image shows what was last seen: no fade-in, half visible.
    ioRecord.mFromImage = 1;
    ioRecord.mOpacity = 1.0f;
    ioRecord.mHitPointRatio = 1.0f;
  }
  if (inUnit.mComplexUnit != nullptr) CopyColor(inUnit.mComplexUnit->mColor, ioRecord.mTeamColor);
  // An image shows what was seen, whole.
  ioRecord.mStealthOpacity = inFromImage ? 1.0f : RecordStealthOpacity(inUnit, inLocalPlayer);
  ioRecord.mUnsunkHeight = ioRecord.mTransformation.GetPosition().z;
  const KDComplexUnit* const theComplex = inUnit.mComplexUnit;
  const uint32_t theSlot = theComplex != nullptr ? static_cast<uint32_t>(std::max(theComplex->mAnimation, 0)) : 0;
  const uint32_t theFrame = theComplex != nullptr ? static_cast<uint32_t>(std::max(theComplex->mGraphicsFrame, 0)) : 0;
  FillVariantLook(RecordDescriptor(inUnit), theSlot, theFrame, ioRecord);
  if (!inFromImage) {
    FillComplexLook(inUnit, ioRecord, inElapsed);
    ApplyNearFade(inUnit, ioRecord);
  }
  RTSApplyRecordMotion(ioRecord, !inFromImage);
  RTSChooseUnitTechniques(ioRecord, ioRecord.mTechniques);
  if (ioRecord.mHitPointRatio > 0.0f && IsRecordCitizen(inUnit)) {
    ++sMusicCounts.mCitizens;
  } else if (ioRecord.mHitPointRatio > 0.0f && inUnit.GetAttackDamage() > 0.0f) {
    ++sMusicCounts.mFighters;
  }
}

void KDRenderObject::FillTreeRecord(const KDUnit& inUnit, const KDMap& inMap, KDROTree& ioRecord, uint32_t inElapsed,
                                    bool inFromImage) {
  ioRecord.mVisibilityAlpha = inFromImage ? 0.5f : 1.0f;
  FillCommon(inUnit, ioRecord, true, inElapsed);
  GE3DPoint thePosition = inUnit.GetPosition();
  thePosition.z = inMap.GetTerrainMesh().GetMeshZ(thePosition.x, thePosition.y);
  ioRecord.mGroundHeight = thePosition.z;
  ioRecord.mTransformation.Set(thePosition, inUnit.mYaw, 0.0f, 0.0f);
  if (inFromImage) {
    ioRecord.mFromImage = 1;
    ioRecord.mOpacity = 1.0f;
  }
  FillVariantLook(RecordDescriptor(inUnit), 0, 0, ioRecord);
  RTSApplyRecordMotion(ioRecord, !inFromImage);
  RTSChooseUnitTechniques(ioRecord, ioRecord.mTechniques);
}

void KDRenderObject::AssignBanner(const KDUnit& inUnit, KDROUnit& ioRecord, bool inHovered, int32_t inLocalPlayer) {
  const int32_t theOwner = static_cast<int32_t>(ioRecord.mOwnerIndex);
  if (inHovered && theOwner != 0 && theOwner != inLocalPlayer && ioRecord.mBannerKind == 0) {
    const UWideString* const theOwn = OwnName(inUnit);
    ioRecord.mBannerText = theOwn != nullptr             ? *theOwn
                           : inUnit.mPlayer != nullptr ? inUnit.mPlayer->mName
                                                       : UWideString();
    ioRecord.mBannerKind = 2;
  }
  if (ioRecord.mBannerKind == 0) return;
  if (ioRecord.mBannerText.IsEmpty()) ioRecord.mBannerText = DisplayName(inUnit);
  sBannerRecords.push_back(&ioRecord);
}

uint32_t KDRenderObject::GetShadowMode(const KDROUnit& inRecord) {
  const int32_t theQuality = KDGetRenderSettings().mShadowQuality;
  if (theQuality <= 0) return 0;
  uint32_t theMode = static_cast<uint32_t>(theQuality);
  if (theMode >= 2 && (!inRecord.mLook.mVolumetricShadows || inRecord.mCategory == 18 || inRecord.mOpacity < 0.01f ||
                       gCinematicMode != 0)) {
    theMode = 1;
  }
  if (theMode == 1 && (inRecord.mLook.mShadowTexture == nullptr || inRecord.mShadowStrength == 0.0f)) return 0;
  return theMode <= 3 ? theMode : 0;
}

void KDRenderObject::QueueUnitRecord(KDROUnit& ioRecord, uint64_t inFrame) {
  const float theDepth = GetRecordDepth(ioRecord);
  if (ioRecord.mOpacity < 1.0f || ioRecord.mStealthOpacity < 1.0f) {
    AddToTextureBatch(kTranslucentBatch, ioRecord.mLook.mTexture, ioRecord, theDepth, inFrame);
    sDepthSorter->Insert(&ioRecord, theDepth);
  } else {
    AddToTextureBatch(ioRecord.mNormalPass != 0 ? kOpaqueBatch : kOwnPassBatch, ioRecord.mLook.mTexture, ioRecord,
                      theDepth, inFrame);
  }
  const std::shared_ptr<const KDReflectionGrid> theGrid = GetReflectionGrid();
  const GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
  if (theGrid != nullptr && theGrid->mBuiltWithReflections && KDGetRenderSettings().mRenderReflections &&
      ioRecord.mLook.mReflections && ioRecord.mVisibilityAlpha == 1.0f &&
      theGrid->GetMark(static_cast<int32_t>(thePosition.x), static_cast<int32_t>(thePosition.y))) {
    sReflectionSorter->Insert(&ioRecord, theDepth);
  }
  switch (GetShadowMode(ioRecord)) {
    case 1:
      AddToTextureBatch(kGroundShadowBatch, ioRecord.mLook.mShadowTexture, ioRecord, theDepth, inFrame);
      break;
    case 2:
    case 3:
      AddToTextureBatch(kVolumetricShadowBatch, nullptr, ioRecord, theDepth, inFrame);
      break;
    default:
      break;
  }
}

void KDRenderObject::QueueGhostRecords(uint64_t inFrame) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  const std::vector<std::unique_ptr<KDGhostUnit>>& theGhosts = KDGetGhostsLocked();
  if (gGhostsShown == 0 || theGhosts.empty()) {
    sGhostRecords.clear();
    return;
  }
  // The sorters keep pointers to the records until the next frame: the
  // vector is sized once, before any is queued. Left as it was between
  // frames, it keeps last frame's records (and their lists' storage) for
  // the same ghosts.
  sGhostRecords.resize(theGhosts.size());
  for (size_t i = 0; i < theGhosts.size(); ++i) {
    const KDGhostUnit& theGhost = *theGhosts[i];
    KDROGhostUnit& theRecord = sGhostRecords[i];
    // Copied from a blank kept for the purpose, the record keeps the storage
    // of its lists: a preview held still allocates nothing frame by frame.
    static const KDROGhostUnit sBlankRecord;
    theRecord = sBlankRecord;
    KDUnitClass* const theClass = theGhost.mUnitClass;
    theRecord.mClass = theClass;
    theRecord.mKind = theClass != nullptr ? static_cast<uint32_t>(theClass->mKind) : 0;
    theRecord.mFrameTime = sLastFrameTime;
    theRecord.mUnitID = -1;
    theRecord.mOwnerIndex = theGhost.mPlayer != nullptr ? theGhost.mPlayer->GetNumber() : 0;
    theRecord.mFootprintSize = theClass != nullptr ? static_cast<uint32_t>(std::max(theClass->mFootprintSize, 1)) : 1;
    theRecord.mHitPointRatio = 1.0f;
    theRecord.mVisibilityAlpha = 1.0f;
    theRecord.mOpacity = kGhostOpacity;
    theRecord.mStealthOpacity = 1.0f;
    theRecord.mScale = 1.0f;
    theRecord.mHeading = theGhost.mYaw;
    theRecord.mNormalPass = 1;
    theRecord.mPlaceable = theGhost.mPlaceable;
    // The ghost keeps its place in its matrix's last row.
    const GE3DPoint thePosition(theGhost.mTransformation(3, 0), theGhost.mTransformation(3, 1), theGhost.mTransformation(3, 2));
    theRecord.mTransformation.Set(thePosition, theGhost.mYaw, 0.0f, 0.0f);
    theRecord.mUnsunkHeight = thePosition.z;
    if (theGhost.mPlayer != nullptr) CopyColor(theGhost.mPlayer->mColor, theRecord.mTeamColor);
    theRecord.mTileX = theGhost.mTileX;
    theRecord.mTileY = theGhost.mTileY;
    for (int32_t x = 0; x < KDGhostUnit::kGridSize; ++x) {
      for (int32_t y = 0; y < KDGhostUnit::kGridSize; ++y) {
        const auto theCell = static_cast<size_t>(x * KDGhostUnit::kGridSize + y);
        theRecord.mHeights[theCell] = theGhost.mHeights[static_cast<size_t>(x)][static_cast<size_t>(y)];
        theRecord.mCells[theCell] = theGhost.mTileOk[static_cast<size_t>(x)][static_cast<size_t>(y)];
      }
    }
    const KDGraphicObject* const theGraphic = theClass != nullptr ? theClass->mGraphicObject : nullptr;
    FillVariantLook(theGraphic != nullptr ? theGraphic->GetUnitDescriptor() : nullptr,
                    static_cast<uint32_t>(std::max(theGhost.mAnimation, 0)),
                    static_cast<uint32_t>(std::max(theGhost.mAnimationFrame, 0)), theRecord);
    // A preview casts no shadow and shows in no water.
    theRecord.mLook.mVolumetricShadows = false;
    theRecord.mLook.mReflections = false;
    if (theRecord.mLook.mModel == nullptr) continue;
    RTSChooseUnitTechniques(theRecord, theRecord.mTechniques);
    QueueUnitRecord(theRecord, inFrame);
  }
}

void KDRenderObject::QueueTreeRecord(KDROTree& ioRecord, uint64_t inFrame) {
  const float theDepth = GetRecordDepth(ioRecord);
  if (ioRecord.mOpacity < 1.0f) {
    sDepthSorter->Insert(&ioRecord, theDepth);
  } else {
    AddToTextureBatch(kTreeBatch, ioRecord.mLook.mTexture, ioRecord, theDepth, inFrame);
  }
}

namespace {

/// The debug view of the render records: with ORVANE_RENDER_RECORDS naming
/// a file, a frame's records (per batch, then in depth order, with their
/// techniques) are written there once a second, each time over the last, so
/// the file shows a recent frame while the game runs and the last one after.
/// A frame with no records (the game's first, before anything is seen) does
/// not hold back the next one that has some. Its last line counts the heap
/// allocations the frames made while preparing their records since the
/// last write ("unseen" where the build cannot count them): steady frames
/// reuse their storage and make none.
const char* RecordsLogPath() {
  static const char* const sPath = std::getenv("ORVANE_RENDER_RECORDS");
  return sPath != nullptr && *sPath != '\0' ? sPath : nullptr;
}

void WriteRecordsLog(uint32_t inFrameTime) {
  static bool sWritten = false;
  static bool sWrittenEmpty = false;
  static uint32_t sWrittenAt = 0;
  const char* const thePath = RecordsLogPath();
  if (thePath == nullptr) return;
  const bool theDue = !sWritten || inFrameTime - sWrittenAt >= 1000;
  if (!theDue && !sWrittenEmpty) return;
  std::string theText = KDRenderObject::DescribeRecords();
  if (!theDue && theText.empty()) return;
  sWritten = true;
  sWrittenEmpty = theText.empty();
  sWrittenAt = inFrameTime;
  const uint64_t theAllocations = ESTakeAllocationCount();
  theText += ESAllocationWatchAvailable() ? "allocations " + std::to_string(theAllocations) + "\n"
                                          : std::string("allocations unseen\n");
  if (FILE* theFile = std::fopen(thePath, "w")) {
    std::fwrite(theText.data(), 1, theText.size(), theFile);
    std::fclose(theFile);
  }
}

/// A record filled from an image's unit stands where the image shows the
/// unit: where the player last saw it, not where it stands now (or stood
/// when it fell).
void PlaceRecordAtImage(const KDDoppelganger& inImage, RTSUnitParameters& ioRecord) {
  UMMatrix theShown;
  const GE3DPoint theNow = ioRecord.mTransformation.GetPosition();
  theShown(3, 0) = theNow.x;
  theShown(3, 1) = theNow.y;
  theShown(3, 2) = theNow.z;
  inImage.GetPosition(theShown);
  ioRecord.mTransformation.SetPosition(GE3DPoint(theShown(3, 0), theShown(3, 1), theShown(3, 2)));
}

}  // namespace

void KDRenderObject::PrepareUnits(const KDMap* inMap, uint32_t inFrameTime) {
  if (sUnitsPrepared || !sSceneCreated) return;
  const uint32_t theElapsed = sLastFrameTimeSet ? inFrameTime - sLastFrameTime : 0;
  sLastFrameTime = inFrameTime;
  sLastFrameTimeSet = true;
  // The records log counts what preparing the records allocates.
  const bool theWatched = RecordsLogPath() != nullptr;
  if (theWatched) ESWatchAllocations(true);
  ++sFrameNumber;
  TakeVisibleTerrain(inMap);
  UpdateView(inFrameTime);
  if (sVisibleTerrain != nullptr) sVisibleTerrain->UpdateVisibleTerrain(sSceneViewport, 0, !sViewValid);
  sViewValid = true;

  ReleaseTreeRecords();
  ReleaseUnitRecords();
  for (uint32_t theBatch = 0; theBatch < kBatchCount; ++theBatch) {
    AgeTextureBatch(theBatch, static_cast<int64_t>(sFrameNumber));
  }
  sDepthSorter->Clear();
  sReflectionSorter->Clear();
  sStatusBarRecords.clear();
  sOtherStatusBarRecords.clear();
  sBannerRecords.clear();
  sMarkedTreeRecords.clear();
  FillDragList();
  const uint32_t thePreviousFading = sFadingRecords;
  sFadingRecords = 0;
  sMusicCounts = KDMusicCounts{};
  // Hovering picks from last frame's models, before they are replaced.
  KDUnit* const theMouseOver = gWorld.mEditorGame || !sDragUnits.empty() ? nullptr : PickMouseOverUnit();
  const uint32_t theHovered = theMouseOver != nullptr ? theMouseOver->mUnitID : kRTSNoUnitID;
  if (theHovered != sMouseOverUnitID && theHovered != kRTSNoUnitID && gGraphicsThread != nullptr &&
      gGraphicsThread->GetUIManager() != nullptr) {
    // What the pointer rests on, for the diagnostic log: the unit whose bar
    // the frame shows.
    const UIPoint thePoint = gGraphicsThread->GetUIManager()->GetMousePoint();
    ESDebugOut("KDRenderObject: the pointer at (%.0f, %.0f) hovers unit %u\n", static_cast<double>(thePoint.mX),
               static_cast<double>(thePoint.mY), theHovered);
  }
  sMouseOverUnitID = theHovered;
  if (gUnitPicker != nullptr) gUnitPicker->BeginFrame(sSceneViewport);

  // The frame's camera angle, for classes that face the camera.
  // Rows of the camera's world transformation: its axes, then its position.
  UMMatrix theCamera;
  UMMatrixInverse(sSceneViewport.GetWorldToCamera(), theCamera);
  sCameraAngle = UMArcTan2(-theCamera(1, 0), theCamera(1, 1)) - kRecordPi / 4.0f;
  if (sVisibleTerrain != nullptr) {
    const GERectangle& theRectangle = sVisibleTerrain->GetVisibleRectangle();
    const GE3DPoint theEye(theCamera(3, 0), theCamera(3, 1), theCamera(3, 2));
    gUnitCopyingManager.StartFrame(static_cast<uint32_t>(sFrameNumber), theEye,
                                   KDROVisibleRectangle{theRectangle.mLeft, theRectangle.mTop, theRectangle.mRight,
                                                        theRectangle.mBottom},
                                   static_cast<int32_t>(KDGetRenderSettings().mGraphicsQuality));
  }

  if (inMap != nullptr && sVisibleTerrain != nullptr) {
    const int32_t theLocal = gWorld.mLocalPlayerIndex;
    const bool theEditor = EditorShowsAll() || KDGetRenderSettings().mFogOfWarOff;
    const KDPlayer* const theLocalPlayer = gWorld.GetLocalPlayer();
    const uint32_t theSeesAllBonus = theLocalPlayer != nullptr && theLocalPlayer->mSeesAll != 0 ? 2u : 0u;
    // While the player holds Alt alone, the units of every player it sees
    // show their hit points.
    const bool theOthersBars = gISKeyboard != nullptr && gISKeyboard->GetModifierState() == kisModifierAlt;
    std::vector<uint32_t>& theSeen = sSeenUnits;
    std::vector<uint32_t>& theSeenImages = sSeenImages;
    theSeen.clear();
    theSeenImages.clear();
    // Every tenth frame the ambient sound counts what this frame shows.
    const bool theAmbientDue = gAmbientSoundManager.IsUpdateDue();
    KDAmbientWorldAnalyzer& theAnalyzer = gAmbientSoundManager.GetAnalyzer();
    uint32_t theVisibleTiles = 0, theWaterTiles = 0;
    for (const GEVisibleRow& theRow : sVisibleTerrain->GetVisibleRows()) {
      for (int32_t x = theRow.mFirst; x <= theRow.mLast; ++x) {
        const KDTile* const theTile = inMap->GetKDTile(x, theRow.mRow);
        if (theTile == nullptr) continue;
        theVisibleTiles += 1;
        if (theTile->GetTerrainType() == kRTSTerrainWater) theWaterTiles += 1;
        // Without a local player (a watcher's view) everything counts as seen.
        const uint32_t theVisibility =
            theLocal >= 0 ? theTile->GetPlayerValue(static_cast<uint32_t>(theLocal)) + theSeesAllBonus : 2u;
        if (theVisibility == 0 && !theEditor) continue;
        if (theVisibility < 2 && !theEditor) {
          for (const KDDoppelganger* theImage : theTile->GetDoppelgangers()) {
            // An image outlives its unit's fall: the player is shown what it
            // last saw until it sees the place again.
            if (theImage == nullptr || static_cast<int32_t>(theImage->GetViewerNumber()) != theLocal ||
                theImage->GetUnit() == nullptr) {
              continue;
            }
            const KDUnit& theUnit = *theImage->GetUnit();
            const auto theAt = std::lower_bound(theSeenImages.begin(), theSeenImages.end(), theUnit.mUnitID);
            if (theAt != theSeenImages.end() && *theAt == theUnit.mUnitID) continue;
            theSeenImages.insert(theAt, theUnit.mUnitID);
            if (IsTree(theUnit)) {
              if (sTreeRecordCount >= kTreeRecordCount) continue;
              KDROTree& theRecord = sTreeRecords[sTreeRecordCount++];
              FillTreeRecord(theUnit, *inMap, theRecord, theElapsed, true);
              PlaceRecordAtImage(*theImage, theRecord);
              QueueTreeRecord(theRecord, sFrameNumber);
              if (theImage->IsUnitValid()) RegisterPickModel(theUnit, theRecord, theRecord.mGroundHeight);
            } else if (!theUnit.IsHidden() && sUnitRecordCount < kUnitRecordCount) {
              KDROUnit& theRecord = sUnitRecords[sUnitRecordCount++];
              FillUnitRecord(theUnit, theRecord, theVisibility, theElapsed, static_cast<uint32_t>(theLocal), true);
              PlaceRecordAtImage(*theImage, theRecord);
              theRecord.mUnsunkHeight = theRecord.mTransformation.GetPosition().z;
              QueueUnitRecord(theRecord, sFrameNumber);
              // A fallen unit's image is shown but no longer picked.
              if (theImage->IsUnitValid()) RegisterPickModel(theUnit, theRecord, theRecord.mUnsunkHeight);
            }
          }
        }
        for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
          if (theNode->mUnit == nullptr) continue;
          const KDUnit& theUnit = *static_cast<const KDUnit*>(theNode->mUnit);
          if (ClassifyUnit(theUnit, theVisibility, theSeen) != kDraw) continue;
          if (theAmbientDue) {
            if (IsTree(theUnit)) {
              theAnalyzer.CountTree(theAnalyzer.NeedsForestType() ? KDAmbientWorldAnalyzer::ForestTypeOf(theUnit) : -1);
            } else {
              theAnalyzer.CountUnit(KDAmbientWorldAnalyzer::FactsOf(theUnit, theLocalPlayer));
            }
          }
          if (IsTree(theUnit)) {
            KDROTree& theRecord = sTreeRecords[sTreeRecordCount++];
            theRecord.mCopyNode = TakeCopyNode(theUnit, true);
            FillTreeRecord(theUnit, *inMap, theRecord, theElapsed, false);
            CountFadeIn(theRecord);
            QueueTreeRecord(theRecord, sFrameNumber);
            RegisterPickModel(theUnit, theRecord, theRecord.mGroundHeight);
            // The hovered tree shows its ring and what is left of it.
            theRecord.mSelectionRingSize = 0.0f;
            if (&theUnit == theMouseOver || IsDragUnit(theUnit.mUnitID)) {
              theRecord.mSelectionRingSize = static_cast<float>(std::max<uint32_t>(theRecord.mFootprintSize, 1));
              sMarkedTreeRecords.push_back(&theRecord);
            }
          } else {
            KDROUnit& theRecord = sUnitRecords[sUnitRecordCount++];
            theRecord.mCopyNode = TakeCopyNode(theUnit, false);
            FillUnitRecord(theUnit, theRecord, theVisibility, theElapsed, static_cast<uint32_t>(std::max(theLocal, 0)), false);
            CountFadeIn(theRecord);
            QueueUnitRecord(theRecord, sFrameNumber);
            RegisterPickModel(theUnit, theRecord, theRecord.mUnsunkHeight);
            theRecord.mSelectionRingSize = 0.0f;
            if (IsInLocalSelection(theUnit) || (IsDragUnit(theUnit.mUnitID) && !IsSpentBuilding(theUnit))) {
              // A selected unit, or one the dragged box takes in, shows its
              // ring and its hit points.
              theRecord.mSelectionRingSize = static_cast<float>(std::max<uint32_t>(theRecord.mFootprintSize, 1));
              theRecord.mBarValues.assign(1, theRecord.mHitPointRatio);
              sStatusBarRecords.push_back(&theRecord);
            } else if (&theUnit == theMouseOver && sFocusRecord == nullptr) {
              // The hovered unit shows its hit points.
              theRecord.mBarValues.assign(1, theRecord.mHitPointRatio);
              sFocusRecord = &theRecord;
            } else if (theOthersBars && ShowsOthersBar(theUnit, theLocalPlayer)) {
              theRecord.mBarValues.assign(1, theRecord.mHitPointRatio);
              sOtherStatusBarRecords.push_back(&theRecord);
            }
            AssignBanner(theUnit, theRecord, &theUnit == theMouseOver, theLocal);
          }
        }
      }
    }
    if (theAmbientDue) {
      KDAmbientSoundManager::View theView;
      theView.mTimeOfDay = gWorld.mTimeOfDay;
      theView.mLimitedSight = gWorld.mNightFallRadius != 0.0f;
      theView.mVisibleTiles = theVisibleTiles;
      theView.mVisibleFraction =
          theVisibleTiles == 0 ? 0.0f : static_cast<float>(theWaterTiles) / static_cast<float>(theVisibleTiles);
      gAmbientSoundManager.Update(theView, TMGetTime());
    }
  }
  QueueGhostRecords(sFrameNumber);
  LogFadeBatch(thePreviousFading);
  sUnitsPrepared = true;
  if (theMouseOver != nullptr) theMouseOver->Dereference();

  const KDRenderSettings theSettings = KDGetRenderSettings();
  if (theSettings.mMusicEnabled && !gMusicManager.GetEnding() && inFrameTime - sMusicTime >= kMusicInterval) {
    sMusicTime = inFrameTime;
    const KDPlayer* const theLocalPlayer = gWorld.GetLocalPlayer();
    const int32_t thePopulation = theLocalPlayer != nullptr ? theLocalPlayer->GetPopulation(false, false) : 0;
    SendMusicLevel(ComputeMusicLevel(sMusicCounts, thePopulation));
  }
  if (theWatched) ESWatchAllocations(false);
  WriteRecordsLog(inFrameTime);
}

std::string KDRenderObject::DescribeRecords() {
  std::string theText;
  char theLine[160];
  char thePrefix[32];
  const auto Describe = [&](const char* inWhere, const RTSUnitParameters* inRecord) {
    std::string theTechniques;
    for (const GETechnique* theTechnique : inRecord->mTechniques) {
      theTechniques += (theTechniques.empty() ? "" : ",") + std::to_string(theTechnique->GetID());
    }
    // An image's record says so: it shows where its unit was last seen.
    std::snprintf(theLine, sizeof(theLine), "%s unit %d opacity %.2f techniques %s%s\n", inWhere, inRecord->mUnitID,
                  static_cast<double>(inRecord->mOpacity * inRecord->mStealthOpacity), theTechniques.c_str(),
                  inRecord->mFromImage != 0 ? " image" : "");
    theText += theLine;
  };
  for (uint32_t theBatch = 0; theBatch < kBatchCount; ++theBatch) {
    for (const auto& [theTexture, theSorter] : sTextureBatches[theBatch].mEntries) {
      for (uint32_t theID = krtsFirstUnitTechnique; theID <= krtsLastUnitTechnique; ++theID) {
        for (const RTSSorterNode* theNode = theSorter->GetSorter(theID).GetFirst(); theNode != nullptr;
             theNode = theNode->mNext) {
          std::snprintf(thePrefix, sizeof(thePrefix), "batch %u", theBatch);
          Describe(thePrefix, theNode->mRecord);
        }
      }
    }
  }
  if (sDepthSorter != nullptr) {
    for (const RTSSorterNode* theNode = sDepthSorter->GetFirst(); theNode != nullptr; theNode = theNode->mNext) {
      Describe("depth", theNode->mRecord);
    }
  }
  return theText;
}
