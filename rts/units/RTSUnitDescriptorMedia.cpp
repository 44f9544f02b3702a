// A descriptor's media: each slot's model in up to three detail variants,
// walked once for player-colour materials, no-burn nodes, mount points and
// sub-parts; the slot textures; effect and sound definitions; attach points;
// and the small services the drawing code calls on them.
#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETextureManager.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSPreferences.h"
#include "rts/units/RTSSubPartName.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"

#include "engine/ge/GERasterizer.h"
#include "rts/units/RTSUnitMediaSources.h"
#include "rts/units/RTSWheel.h"

// Fills a descriptor's models, textures, effects and sounds, gives them back, and answers drawing
// questions from them. LoadModels is the core: slots naming the same model share one
// UnitDescModelData, WalkModel fills its lists per detail slot, CreateSubParts works from
// animation slot 0, and ResolveAttachPoints then ties graphic entries to nodes. These records hold
// plain node pointers into the models, so ReleaseModels drops them along with the models. Player
// colours and burn marks are written into the shared models and stay until another call changes
// them. Descriptor frame numbers are used as model frame numbers, so both limits must agree.
static_assert(RTSUnitDescriptor::kMaxFrames == GEModel::kMaxFrames);

namespace {

/// The model variant (0 plain, 1 "_med", 2 "_low") drawn in each detail
/// slot, by LodScheme and the preferences' model detail.
constexpr uint32_t kVariantTable[2][2][RTSUnitDescriptor::kDetailSlots] = {
    {{0, 0, 2}, {1, 1, 2}},
    {{0, 1, 1}, {1, 1, 1}},
};
// Indexed by the variant numbers in kVariantTable; a lower index is a better variant, which the
// fallback loop in LoadModels relies on when it counts down.
constexpr const char* kVariantSuffixes[3] = {"", "_med", "_low"};

/// Named-point prefixes of the mount types 0..10 (0 and 5 share theirs).
constexpr const char* kMountPrefixes[RTSUnitDescriptor::kMountTypes] = {
    "attack", "damage_trail", "exhaust_trail", "2dexplosion", "2dfire", "attack",
    "impact", "light",        "hpbar",         "water_ripple", "weapon_mount"};

// The length check comes first because the start of the substring is an unsigned difference, which
// would wrap for a name shorter than the suffix.
bool EndsWithNoCase(const UWideString& inName, const char* inSuffix) {
  const UWideString theSuffix(inSuffix);
  if (inName.GetLength() < theSuffix.GetLength()) return false;
  return inName.GetSubstring(inName.GetLength() - theSuffix.GetLength()).EqualsNoCase(theSuffix);
}

// Shared by both player colour modes. Brightness, second colour and blend value are written each
// time along with the colour, so nothing left by an earlier draw of the same shared material shows
// through.
void SetPlayerColor(GEMaterial& ioMaterial, const UMVector4& inColor, float inValue) {
  ioMaterial.SetColor(inColor);
  ioMaterial.SetBrightness(1.0f);
  ioMaterial.SetSecondColor({1.0f, 1.0f, 1.0f});
  ioMaterial.SetBlendValue(inValue);
  ioMaterial.SetPlayerColorSwitch(true);
}

/// The model variant from the manager: "models\<name>" first, the bare name after.
GEModel* LoadVariant(GEModelManager& inManager, const UWideString& inName, uint32_t inVariant,
                     const std::map<uint32_t, int32_t>& inFrameMap, bool inBump) {
  // The suffix goes on before the folder, so variant 2 of "tank" is tried as "models\tank_low" and
  // then as "tank_low". The result is null only when both attempts fail; trying another variant is
  // left to LoadModels.
  const UWideString theName = inName + UWideString(kVariantSuffixes[inVariant]);
  GEModel* theModel = inManager.LoadModel(UWideString("models\\") + theName, inFrameMap, inBump);
  return theModel != nullptr ? theModel : inManager.LoadModel(theName, inFrameMap, inBump);
}

/// Depth-first, a node's own points before its children's.
bool FindPoint(GEModelNode* inNode, const UWideString& inName, GEModelNode*& outNode, uint32_t& outPoint) {
  // The comparison is exact, including case, unlike the prefix match for mount points in
  // WalkModel. The outputs are written only on a match, so a failed search leaves the caller's
  // values alone.
  for (uint32_t thePoint = 0; thePoint < inNode->GetPointCount(); ++thePoint) {
    if (inNode->GetPointName(thePoint) == inName) {
      outNode = inNode;
      outPoint = thePoint;
      return true;
    }
  }
  for (GEModelNode* theChild : inNode->GetChildren())
    if (FindPoint(theChild, inName, outNode, outPoint)) return true;
  return false;
}

// Matches by node identity, not by name, so a node of a different model is never found. outIndex
// is the position in the given list and is untouched when the answer is false.
template <class T>
bool FindSubPart(const std::vector<T*>& inList, const GEModelNode* inNode, uint32_t& outIndex) {
  for (uint32_t theIndex = 0; theIndex < inList.size(); ++theIndex) {
    if (inList[theIndex]->GetNode() == inNode) {
      outIndex = theIndex;
      return true;
    }
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------ models

ESResult RTSUnitDescriptor::LoadModels(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                                       const RTSPreferences* inPreferences, bool inHalveFrames) {
  // The walks below settle the mode: the first player colour material met, in slot order and from
  // detail slot 2 down to 0, decides it for the whole descriptor. Without this reset, a mode left
  // from an earlier load would shut out the other kind of material.
  mPlayerColorMode = 0;
  const uint32_t theDetail = inPreferences != nullptr && inPreferences->GetModelDetail() != 0 ? 1 : 0;
  // A file may hold any LodScheme word; the table has rows 0 and 1.
  const uint32_t (&theVariants)[kDetailSlots] = kVariantTable[std::min<uint32_t>(mLodScheme, 1)][theDetail];
  // LoadTextures asks for the same capability before it loads the third texture, so the bump flag
  // passed to the model manager and the presence of that texture go together.
  const bool theBumpCapable = inTextureManager != nullptr && inTextureManager->GetRasterizerCapability(0);

  // Frames that long halvable animations may drop, per lower-cased model name.
  std::map<UWideString, std::map<uint32_t, int32_t>> theFrameMaps;
  // This pass over the slots must finish before any model is loaded: slots with the same model
  // name add their frames to one map, and the model is loaded just once with the combined result.
  for (uint32_t theSlot = 0; theSlot < kSlotCount; ++theSlot) {
    const AnimationTiming& theTiming = mAnimationTimings[theSlot];
    // Taking the reference creates an entry even for a slot that drops nothing, so the lookup in
    // the loading loop finds at least an empty map.
    std::map<uint32_t, int32_t>& theMap = theFrameMaps[mAnimationMedia[theSlot].mModelName.ToLower()];
    // Animations of four frames or fewer stay whole. The order test comes before the subtraction
    // because the frame numbers are unsigned and a reversed range would wrap to a huge length.
    if (theTiming.mHalvable != 1 || theTiming.mLastFrame < theTiming.mFirstFrame ||
        theTiming.mLastFrame - theTiming.mFirstFrame + 1 <= 4)
      continue;
    // Drops every second frame but keeps the first and the last. For frames 0 to 9 it drops 1, 3,
    // 5 and 7; for 10 to 15 it drops 11 and 13. The frame just before a dropped one is therefore
    // kept by the same animation, and GetModelFrame falls back on it.
    for (uint32_t theFrame = theTiming.mFirstFrame + 1; theFrame < theTiming.mLastFrame; theFrame += 2)
      theMap[theFrame] = -1;
  }

  // Lower-cased names are the key, so "Tank" and "tank" share one record. Slots without a model
  // name share one as well, whose models stay null.
  std::map<UWideString, UnitDescModelData*> theMade;
  for (uint32_t theSlot = 0; theSlot < kSlotCount; ++theSlot) {
    AnimationMedia& theMedia = mAnimationMedia[theSlot];
    const UWideString theName = theMedia.mModelName.ToLower();
    if (const auto theFound = theMade.find(theName); theFound != theMade.end()) {
      // The slot that created the record keeps the reference it was born with and each later slot
      // adds its own, matching the one Dereference per slot in ReleaseModels.
      theFound->second->Reference();
      theMedia.mModelData = theFound->second;
      continue;
    }
    auto* theData = new UnitDescModelData();
    theMade.emplace(theName, theData);
    theMedia.mModelData = theData;
    // The record is already stored in the slot, so mModelData is set even when nothing can be
    // loaded; users have to test mModels for null separately.
    if (theName.IsEmpty() || inModelManager == nullptr) continue;
    const bool theBump = !theMedia.mTexture3Name.IsEmpty() && theBumpCapable;
    // Without halving the map stays empty, the manager is asked for the full model, and
    // GetModelFrame returns frames unchanged.
    if (inHalveFrames) theData->mFrameMap = theFrameMaps[theName];

    // Each variant the table asks for, a missing one replaced by the next
    // better one; one pass reference per place a model fills.
    GEModel* theLoaded[3] = {nullptr, nullptr, nullptr};
    // Remembers failed attempts too, so a missing variant is not requested from the manager a
    // second time.
    bool theTried[3] = {false, false, false};
    for (int theDetailSlot = kDetailSlots - 1; theDetailSlot >= 0; --theDetailSlot) {
      const uint32_t theVariant = theVariants[theDetailSlot];
      if (theTried[theVariant]) continue;
      theTried[theVariant] = true;
      theLoaded[theVariant] = LoadVariant(*inModelManager, theName, theVariant, theData->mFrameMap, theBump);
      // Counts down towards the plain model. With the row {0, 0, 2} and neither "_low" nor "_med"
      // present, variant 2 tries 1, then 0, and the plain model ends up in all three detail slots.
      for (int theBetter = static_cast<int>(theVariant) - 1; theLoaded[theVariant] == nullptr && theBetter >= 0;
           --theBetter) {
        if (!theTried[theBetter]) {
          theTried[theBetter] = true;
          theLoaded[theBetter] = LoadVariant(*inModelManager, theName, theBetter, theData->mFrameMap, theBump);
        }
        if (theLoaded[theBetter] != nullptr) {
          theLoaded[theVariant] = theLoaded[theBetter];
          // The same model now stands in two places of theLoaded, and the loop at the end gives
          // back one reference per place, so the second place needs its own.
          theLoaded[theVariant]->Reference();
        }
      }
    }
    for (int theDetailSlot = kDetailSlots - 1; theDetailSlot >= 0; --theDetailSlot) {
      GEModel* theModel = theLoaded[theVariants[theDetailSlot]];
      theData->mModels[theDetailSlot] = theModel;
      if (theModel == nullptr) continue;
      // This reference belongs to the detail slot and lasts until ReleaseModels; the one held by
      // theLoaded goes back at the end of this pass.
      theModel->Reference();
      // Mount positions are measured at the first frame of the slot that created the record. Later
      // slots sharing the model do not walk it again and use the same positions.
      WalkModel(*theData, theDetailSlot, *theModel->GetRoot(), mAnimationTimings[theSlot].mFirstFrame, UMMatrix{},
                nullptr);
    }
    // Also covers a variant that was loaded only as a step of the fallback and fills no detail
    // slot itself.
    for (GEModel* theModel : theLoaded)
      if (theModel != nullptr) theModel->Dereference();
  }

  // Sub-parts come from animation slot 0 alone, so the indexes into mTurrets, mWheels and the
  // other lists refer to that slot's models.
  for (uint32_t theDetailSlot = 0; theDetailSlot < kDetailSlots; ++theDetailSlot) {
    const UnitDescModelData* theData = mAnimationMedia[0].mModelData;
    if (theData != nullptr && theData->mModels[theDetailSlot] != nullptr)
      CreateSubParts(theData->mModels[theDetailSlot]->GetRoot(), UMMatrix{}, theDetailSlot);
  }
  // Has to follow CreateSubParts, because attach points are matched against the sub-part lists of
  // detail slot 2.
  ResolveAttachPoints();
  // With no player colour material found, mode 1 stands, and ApplyPlayerColor then runs over empty
  // lists.
  if (mPlayerColorMode == 0) mPlayerColorMode = 1;
  return keseOK;
}

// Visits a node before its children and passes the accumulated matrix down, node matrix times
// parent matrix. A null ioCollect marks the root call: it owns the mount lists that the deeper
// calls append to, and it alone sorts and stores them once the whole tree has been visited. Called
// once per filled detail slot, so a model used in two detail slots is walked twice and its no-burn
// nodes are listed twice.
void RTSUnitDescriptor::WalkModel(UnitDescModelData& ioData, uint32_t inDetailSlot, const GEModelNode& inNode,
                                  uint32_t inFrame, const UMMatrix& inParent,
                                  std::vector<UnitDescModelData::MountList>* ioCollect) {
  GEModelNode* theNode = const_cast<GEModelNode*>(&inNode);
  const UMMatrix theMatrix = inNode.GetTransformation(inFrame) * inParent;
  if (EndsWithNoCase(inNode.GetName(), "noburn")) ioData.mNoBurnNodes.push_back(theNode);

  for (uint32_t theSlot = 0; theSlot < inNode.GetMaterialCount(); ++theSlot) {
    GEMaterial& theMaterial = *inNode.GetMaterial(theSlot);
    // At most one material per node is recorded, since both branches leave the loop. Once one kind
    // has set the mode, materials of the other kind are passed over in the rest of this model and
    // in the models that follow.
    if (theMaterial.GetName() == UWideString("player color") && mPlayerColorMode != 2) {
      mPlayerColorMode = 1;
      ioData.mPlayerColorMaterials[inDetailSlot].emplace_back(theNode, theSlot);
      theMaterial.SetSecondColor({1.0f, 1.0f, 1.0f});
      theMaterial.SetBlendValue(1.0f);
      theMaterial.SetPlayerColorSwitch(true);
      break;
    }
    if (theMaterial.GetName() == UWideString("player color alpha") && mPlayerColorMode != 1) {
      mPlayerColorMode = 2;
      ioData.mPlayerColorMaterials[inDetailSlot].emplace_back(theNode, theSlot);
      break;
    }
  }

  std::vector<UnitDescModelData::MountList> theRootCollect;
  if (ioCollect == nullptr) {
    theRootCollect.resize(kMountTypes);
    ioCollect = &theRootCollect;
    // A mount type with no matching point keeps the root node's origin as its position, so the
    // array holds a usable value for each type.
    for (UMVector3& thePosition : ioData.mMountPositions[inDetailSlot])
      thePosition = UMVec3TransformCoord(UMVector3{}, theMatrix);
  }
  for (uint32_t thePoint = 0; thePoint < inNode.GetPointCount(); ++thePoint) {
    const std::u16string& theName = inNode.GetPointName(thePoint).GetText();
    for (uint32_t theType = 0; theType < kMountTypes; ++theType) {
      const UWideString thePrefix(kMountPrefixes[theType]);
      // A case-sensitive prefix match, so "attack_left" counts as "attack". There is no early exit
      // after a match: types 0 and 5 share a prefix and both must receive the point.
      if (theName.compare(0, thePrefix.GetLength(), thePrefix.GetText()) != 0) continue;
      (*ioCollect)[theType].emplace_back(theNode, thePoint);
      ioData.mMountPoints[inDetailSlot][theType];  // the type has a list from now on
      // Overwritten by each further match, so with several points of one type the position is that
      // of the last one visited, not the first in the sorted list.
      ioData.mMountPositions[inDetailSlot][theType] =
          UMVec3TransformCoord(inNode.GetPointPosition(thePoint, inFrame), theMatrix);
    }
  }
  for (const GEModelNode* theChild : inNode.GetChildren())
    WalkModel(ioData, inDetailSlot, *theChild, inFrame, theMatrix, ioCollect);

  // Compares addresses: in a deeper call ioCollect points to the root call's vector, not to its
  // own empty one, so only the root goes on to sort.
  if (ioCollect != &theRootCollect) return;
  for (uint32_t theType = 0; theType < kMountTypes; ++theType) {
    UnitDescModelData::MountList& theList = theRootCollect[theType];
    // Orders by name in character order, then by point index, so "attack_10" comes before
    // "attack_2". Points equal in both, on different nodes, keep the order of the walk.
    std::stable_sort(theList.begin(), theList.end(), [](const auto& inA, const auto& inB) {
      const std::u16string& theA = inA.first->GetPointName(inA.second).GetText();
      const std::u16string& theB = inB.first->GetPointName(inB.second).GetText();
      return theA != theB ? theA < theB : inA.second < inB.second;
    });
    if (theList.empty()) continue;
    UnitDescModelData::MountList& theTarget = ioData.mMountPoints[inDetailSlot][theType];
    theTarget.insert(theTarget.end(), theList.begin(), theList.end());
  }
}

// Uses frame 0, whereas WalkModel uses the slot's first frame. Parts are appended parent first;
// their position in the list is the index that attachments and FindTurret hand out, so changing
// the visiting order renumbers them.
void RTSUnitDescriptor::CreateSubParts(GEModelNode* inNode, const UMMatrix& inParent, uint32_t inDetailSlot) {
  const UMMatrix theMatrix = inNode->GetTransformation(0) * inParent;
  switch (RTSGetSubPartKind(inNode->GetName())) {
    case krtsspTurret:
      mTurrets[inDetailSlot].push_back(new RTSTurret(UMVec3TransformCoord(UMVector3{}, theMatrix), theMatrix, inNode));
      break;
    case krtsspOrbital: mOrbitals[inDetailSlot].push_back(new RTSOrbital(inNode)); break;
    case krtsspWheel: mWheels[inDetailSlot].push_back(new RTSWheel(inNode)); break;
    case krtsspTread: mTreads[inDetailSlot].push_back(new RTSTread(inNode)); break;
    case krtsspNone: break;
  }
  for (GEModelNode* theChild : inNode->GetChildren()) CreateSubParts(theChild, theMatrix, inDetailSlot);
}

// The lists own their parts. Clearing them after the deletes lets the next load start again at
// index 0 and makes a second call do nothing.
void RTSUnitDescriptor::DeleteSubParts() {
  for (uint32_t theDetailSlot = 0; theDetailSlot < kDetailSlots; ++theDetailSlot) {
    for (RTSOrbital* thePart : mOrbitals[theDetailSlot]) delete thePart;
    for (RTSTread* thePart : mTreads[theDetailSlot]) delete thePart;
    for (RTSTurret* thePart : mTurrets[theDetailSlot]) delete thePart;
    for (RTSWheel* thePart : mWheels[theDetailSlot]) delete thePart;
    mOrbitals[theDetailSlot].clear();
    mTreads[theDetailSlot].clear();
    mTurrets[theDetailSlot].clear();
    mWheels[theDetailSlot].clear();
  }
}

// Rebuilds the records from whatever is loaded at the moment, so it can run at any stage. After
// ReleaseModels no slot has a model left, and the call simply empties the records, leaving no
// pointers to freed nodes.
void RTSUnitDescriptor::ResolveAttachPoints() {
  for (GraphicEffect* theEffect : mGraphicEffects) {
    theEffect->mAttachPoints.clear();
    for (uint32_t theSlot = 0; theSlot < kSlotCount; ++theSlot) {
      const UnitDescModelData* theData = mAnimationMedia[theSlot].mModelData;
      if (theData == nullptr || theData->mModels[2] == nullptr) continue;
      // Slots sharing slot 0's model get no record of their own; FindAttachment gives them the
      // lowest recorded slot instead. If slots 0 and 3 share a model and slot 5 has another, and
      // both models have the point, there are records for 0 and 5, and a query for 3 gets that of
      // 0.
      if (theSlot > 0 && theData == mAnimationMedia[0].mModelData) continue;
      Attachment theAttachment;
      if (!FindPoint(theData->mModels[2]->GetRoot(), theEffect->mAttachPointName, theAttachment.mNode,
                     theAttachment.mPointIndex))
        continue;
      // Treads are not searched, so a point on a tread keeps kind 0. The same holds for a node
      // outside slot 0's model, as the lists contain only nodes of that one.
      if (FindSubPart(mOrbitals[2], theAttachment.mNode, theAttachment.mSubPartIndex))
        theAttachment.mSubPartKind = 1;
      else if (FindSubPart(mTurrets[2], theAttachment.mNode, theAttachment.mSubPartIndex))
        theAttachment.mSubPartKind = 2;
      else if (FindSubPart(mWheels[2], theAttachment.mNode, theAttachment.mSubPartIndex))
        theAttachment.mSubPartKind = 3;
      theEffect->mAttachPoints.emplace(theSlot, theAttachment);
    }
  }
}

// Slots may share a record. The first one to reach it empties the models and lists, and the later
// ones find null models and only drop their own reference, so each model reference is given back
// once.
ESResult RTSUnitDescriptor::ReleaseModels(GEModelManager* inModelManager) {
  for (AnimationMedia& theMedia : mAnimationMedia) {
    UnitDescModelData* theData = theMedia.mModelData;
    if (theData == nullptr) continue;
    theData->mNoBurnNodes.clear();
    for (uint32_t theDetailSlot = 0; theDetailSlot < kDetailSlots; ++theDetailSlot) {
      if (GEModel* theModel = theData->mModels[theDetailSlot]) {
        theModel->Dereference();
        if (inModelManager != nullptr) inModelManager->RemoveModel(theModel);
        theData->mModels[theDetailSlot] = nullptr;
      }
      theData->mPlayerColorMaterials[theDetailSlot].clear();
      theData->mMountPoints[theDetailSlot].clear();
    }
    theData->Dereference();
    theMedia.mModelData = nullptr;
  }
  DeleteSubParts();
  // With the models gone this clears the attach records, whose node pointers would otherwise
  // outlive their models.
  ResolveAttachPoints();
  return keseOK;
}

// ---------------------------------------------------------------- textures

ESResult RTSUnitDescriptor::LoadTextures(GETextureManager* inTextureManager, const RTSPreferences* inPreferences) {
  if (inTextureManager == nullptr) return keseOK;
  // Missing preferences count as full quality.
  const uint32_t theQuality = inPreferences != nullptr ? inPreferences->GetGraphicsQuality() : 100;
  // Quality 75 gives level 1 and quality 100 gives level 2; the descriptor's limit can then only
  // lower it, so 100 with mMaxTextureQuality 1 ends at level 1.
  uint32_t theLevel = theQuality < 50 ? 0 : theQuality < 100 ? 1 : 2;
  if (theLevel > 0) theLevel = std::min(theLevel, mMaxTextureQuality);
  const bool theThirdStage = inTextureManager->GetRasterizerCapability(0);

  struct TextureRole {
    UWideString AnimationMedia::*mName;
    GETexture* AnimationMedia::*mTexture;
    uint8_t mSwitch1;  ///< 0xFF: the slot's TextureOption
    uint32_t mAddressing;
    bool mBareFallback;
  };
  // One row per texture field, so a single loop serves all five. Only the main texture takes its
  // switch from the slot and is tried again without the folder.
  static constexpr TextureRole kRoles[] = {
      {&AnimationMedia::mTextureName, &AnimationMedia::mTexture, 0xFF, 2, true},
      {&AnimationMedia::mTexture2Name, &AnimationMedia::mTexture2, 1, 0, false},
      {&AnimationMedia::mTexture3Name, &AnimationMedia::mTexture3, 0, 2, false},
      {&AnimationMedia::mTexture4Name, &AnimationMedia::mTexture4, 1, 2, false},
      {&AnimationMedia::mTexture5Name, &AnimationMedia::mTexture5, 1, 2, false},
  };
  for (AnimationMedia& theMedia : mAnimationMedia) {
    for (const TextureRole& theRole : kRoles) {
      const UWideString& theName = theMedia.*theRole.mName;
      if (theName.IsEmpty()) continue;
      if (theRole.mTexture == &AnimationMedia::mTexture3 && !theThirdStage) continue;
      GETextureDescription theDescription;
      theDescription.mFormat = 1;
      theDescription.mBitDepth = 16;
      theDescription.mQualityLevel = theLevel;
      theDescription.mSwitches[0] = 0;
      theDescription.mSwitches[1] = theRole.mSwitch1 == 0xFF ? theMedia.mTextureOption : theRole.mSwitch1;
      theDescription.mSwitches[2] = 1;
      theDescription.mSwitches[3] = 0;
      GETexture* theTexture = inTextureManager->LoadTexture(UWideString("textures\\") + theName, theDescription);
      if (theTexture == nullptr && theRole.mBareFallback)
        theTexture = inTextureManager->LoadTexture(theName, theDescription);
      // Stored even when null, so a failed load leaves the field empty and ReleaseTextures skips
      // it.
      theMedia.*theRole.mTexture = theTexture;
      if (theTexture == nullptr) continue;
      theTexture->SetStageAlphaMode(0, 2);
      theTexture->SetStageColorMode(0, 2);
      theTexture->SetStageMinFilterMode(0, 2);
      theTexture->SetStageMagFilterMode(0, 2);
      theTexture->SetStageMipFilterMode(0, 1);
      theTexture->SetStageMipMapBias(0, 0.0f);
      theTexture->SetStageTextureAddressingMode(0, theRole.mAddressing);
      theTexture->SetStageTextureCoordIndex(0, 0);
      theTexture->SetStageTextureCoordIndex(1, 1);
    }
  }
  return keseOK;
}

// Fields are released one by one with no check for repeats, because each non-null field stands for
// a reference of its own, even if two slots hold the same texture.
ESResult RTSUnitDescriptor::ReleaseTextures(GETextureManager* inTextureManager) {
  for (AnimationMedia& theMedia : mAnimationMedia) {
    for (GETexture** theTexture : {&theMedia.mTexture, &theMedia.mTexture2, &theMedia.mTexture3, &theMedia.mTexture4,
                                   &theMedia.mTexture5}) {
      if (*theTexture == nullptr) continue;
      (*theTexture)->Dereference();
      if (inTextureManager != nullptr) inTextureManager->RemoveTexture(*theTexture);
      *theTexture = nullptr;
    }
  }
  return keseOK;
}

// ------------------------------------------------------- effects and sounds

ESResult RTSUnitDescriptor::AcquireEffects(RTSUnitEffectSource* inEffects) {
  // An entry without a name, or a call without a source, leaves mEffect as it was.
  for (GraphicEffect* theEffect : mGraphicEffects)
    if (inEffects != nullptr && !theEffect->mEffectName.IsEmpty())
      theEffect->mEffect = inEffects->AcquireEffect(theEffect->mEffectName, mBloodFlag != 0);
  ResolveAttachPoints();
  return keseOK;
}

// Entries that never got an effect are skipped, so a release after a partial acquire is balanced.
// The pointer is cleared even when the source is missing, so no entry keeps an effect past this
// call.
ESResult RTSUnitDescriptor::ReleaseEffects(RTSUnitEffectSource* inEffects) {
  for (GraphicEffect* theEffect : mGraphicEffects) {
    if (theEffect->mEffect == nullptr) continue;
    if (ESVerify(inEffects != nullptr)) inEffects->ReleaseEffect(theEffect->mEffect);
    theEffect->mEffect = nullptr;
  }
  ResolveAttachPoints();
  return keseOK;
}

// Unlike the effects, sounds have no attach points, so nothing needs resolving afterwards.
ESResult RTSUnitDescriptor::AcquireSounds(RTSUnitSoundSource* inSounds) {
  for (SoundEffect* theSound : mSoundEffects)
    if (inSounds != nullptr && !theSound->mSoundName.IsEmpty())
      theSound->mSound = inSounds->AcquireSound(theSound->mSoundName);
  return keseOK;
}

// Mirrors ReleaseEffects: only entries that hold a sound are given back, and each pointer is
// cleared in either case.
ESResult RTSUnitDescriptor::ReleaseSounds(RTSUnitSoundSource* inSounds) {
  for (SoundEffect* theSound : mSoundEffects) {
    if (theSound->mSound == nullptr) continue;
    if (ESVerify(inSounds != nullptr)) inSounds->ReleaseSound(theSound->mSound);
    theSound->mSound = nullptr;
  }
  return keseOK;
}

// ---------------------------------------------------------- drawing queries

uint32_t RTSUnitDescriptor::GetModelFrame(uint32_t inSlot, uint32_t inFrame) const {
  // An invalid slot, or one without model data, returns the frame unchanged.
  if (!ESVerify(inSlot < kSlotCount && mAnimationMedia[inSlot].mModelData != nullptr)) return inFrame;
  const std::map<uint32_t, int32_t>& theMap = mAnimationMedia[inSlot].mModelData->mFrameMap;
  // With frames 0 to 9 halved, frame 3 becomes 2 and frame 4 stays 4. The subtraction cannot go
  // below zero, since a dropped frame is at least its animation's first frame plus one.
  return theMap.count(inFrame) != 0 ? inFrame - 1 : inFrame;
}

// Measures only when there is a choice. Equal models in detail slots 0 and 1, as with the table
// row {0, 0, 2}, answer 0 without calling inPixelSize.
uint32_t RTSUnitDescriptor::ChooseDrawLod(const RTSPreferences* inPreferences, uint32_t inSlot,
                                          const std::function<float(const GEModel&)>& inPixelSize) const {
  if (inPreferences != nullptr && inPreferences->GetFullDetailSwitch() != 0) return 0;
  if (!ESVerify(inSlot < kSlotCount)) return 0;
  const UnitDescModelData* theData = mAnimationMedia[inSlot].mModelData;
  if (theData == nullptr || theData->mModels[0] == theData->mModels[1] || theData->mModels[2] == nullptr) return 0;
  // The limit itself still counts as large: with mLodPixelSize 40, sizes 40 and 55 give 0 and size
  // 20 gives 1.
  return inPixelSize(*theData->mModels[2]) >= mLodPixelSize ? 0 : 1;
}

// The lambda captures by reference, which holds because the other overload calls it before
// returning and does not store it.
uint32_t RTSUnitDescriptor::ChooseDrawLod(const RTSPreferences* inPreferences, uint32_t inSlot,
                                          const GERasterizer& inRasterizer, const GEViewport& inViewport,
                                          const GETransformation& inPlacement, float inScale) const {
  return ChooseDrawLod(inPreferences, inSlot, [&](const GEModel& inModel) {
    return inRasterizer.GetPixelSize(inModel, inPlacement, inScale, inViewport);
  });
}

// The index counts within the list of the detail slot where the node was found, and that detail
// slot is not reported. A model filling several detail slots is found in the lowest of them.
bool RTSUnitDescriptor::FindTurret(const GEModelNode* inNode, uint32_t& outIndex) const {
  for (const std::vector<RTSTurret*>& theTurrets : mTurrets)
    if (FindSubPart(theTurrets, inNode, outIndex)) return true;
  return false;
}

// Does nothing unless the mode is 1, just as ApplyPlayerColorAlpha requires mode 2, so at most one
// of the two has an effect for a given descriptor. The colour lands in a material shared by the
// slots using this model, so it has to be set again before drawing for another player.
void RTSUnitDescriptor::ApplyPlayerColor(const UMVector4& inColor, uint32_t inSlot, uint32_t inDetailSlot,
                                         float inValue) {
  if (mPlayerColorMode != 1 || inSlot >= kSlotCount || inDetailSlot >= kDetailSlots) return;
  const UnitDescModelData* theData = mAnimationMedia[inSlot].mModelData;
  if (theData == nullptr) return;
  for (const auto& [theNode, theMaterial] : theData->mPlayerColorMaterials[inDetailSlot])
    SetPlayerColor(*theNode->GetMaterial(theMaterial), inColor, inValue);
}

// Colours the listed material and switches off the other materials of the same node, so that only
// the player colour part is drawn there. ClearPlayerColorAlpha must follow with the same slot and
// detail slot, or those materials stay off for later draws of the model.
void RTSUnitDescriptor::ApplyPlayerColorAlpha(const UMVector4& inColor, uint32_t inSlot, uint32_t inDetailSlot,
                                              float inValue) {
  if (mPlayerColorMode != 2 || inSlot >= kSlotCount || inDetailSlot >= kDetailSlots) return;
  const UnitDescModelData* theData = mAnimationMedia[inSlot].mModelData;
  if (theData == nullptr) return;
  for (const auto& [theNode, theListed] : theData->mPlayerColorMaterials[inDetailSlot]) {
    for (uint32_t theMaterial = 0; theMaterial < theNode->GetMaterialCount(); ++theMaterial) {
      if (theMaterial == theListed)
        SetPlayerColor(*theNode->GetMaterial(theMaterial), inColor, inValue);
      else
        theNode->GetMaterial(theMaterial)->SetDrawSwitch(false);
    }
  }
}

// Undoes ApplyPlayerColorAlpha over the same lists: the other materials are switched back on, and
// the listed one returns to white.
void RTSUnitDescriptor::ClearPlayerColorAlpha(uint32_t inSlot, uint32_t inDetailSlot) {
  if (mPlayerColorMode != 2 || inSlot >= kSlotCount || inDetailSlot >= kDetailSlots) return;
  const UnitDescModelData* theData = mAnimationMedia[inSlot].mModelData;
  if (theData == nullptr) return;
  for (const auto& [theNode, theListed] : theData->mPlayerColorMaterials[inDetailSlot]) {
    for (uint32_t theMaterial = 0; theMaterial < theNode->GetMaterialCount(); ++theMaterial) {
      GEMaterial& theValue = *theNode->GetMaterial(theMaterial);
      if (theMaterial != theListed) {
        theValue.SetDrawSwitch(true);
        continue;
      }
      // Only red, green and blue are reset; the alpha that is already in the material is carried
      // over.
      theValue.SetColor({1.0f, 1.0f, 1.0f, theValue.GetColor().w});
      theValue.SetBrightness(1.0f);
      theValue.SetPlayerColorSwitch(false);
    }
  }
}

// One list covers the three detail slots, so the mark reaches whichever of them gets drawn. It
// stays on the nodes until a call with inMarked false takes it off.
void RTSUnitDescriptor::SetNoBurnNodesMarked(uint32_t inSlot, bool inMarked) {
  if (inSlot >= kSlotCount || mAnimationMedia[inSlot].mModelData == nullptr) return;
  const std::vector<GEModelNode*>& theNodes = mAnimationMedia[inSlot].mModelData->mNoBurnNodes;
  for (auto theNode = theNodes.rbegin(); theNode != theNodes.rend(); ++theNode) (*theNode)->SetBurnSkip(inMarked);
}

// A slot without a record gets the record of the lowest slot that has one, which also happens when
// the slot's own model lacks the point. The result points into the map, so it is valid only until
// ResolveAttachPoints runs again.
const RTSUnitDescriptor::Attachment* RTSUnitDescriptor::FindAttachment(uint32_t inEntry, uint32_t inSlot) const {
  if (!ESVerify(inEntry < mGraphicEffects.size())) return nullptr;
  const std::map<uint32_t, Attachment>& theRecords = mGraphicEffects[inEntry]->mAttachPoints;
  if (theRecords.empty()) return nullptr;
  const auto theFound = theRecords.find(inSlot);
  return theFound != theRecords.end() ? &theFound->second : &theRecords.begin()->second;
}

// Builds the world matrix from the node up through its parents, then applies the scale and then
// the unit's transformation; vectors multiply from the left, so this order matters. inBlend moves
// only the point between the two frames, 0.25 placing it a quarter of the way to inNextFrame,
// while the node matrices are taken at inFrame.
UMVector3 RTSUnitDescriptor::ComputeAttachment(const Attachment& inAttachment, uint32_t, uint32_t inFrame,
                                               uint32_t inNextFrame, float inBlend, float inScale,
                                               const UMMatrix& inTransformation, UMMatrix* outTransformation) const {
  UMVector3 thePoint = inAttachment.mNode->GetPointPosition(inAttachment.mPointIndex, inFrame);
  // At blend 0 the next frame is not read at all.
  if (inBlend != 0.0f)
    thePoint = UMVec3Lerp(thePoint, inAttachment.mNode->GetPointPosition(inAttachment.mPointIndex, inNextFrame), inBlend);
  UMMatrix theNodeMatrix = inAttachment.mNode->GetTransformation(inFrame);
  for (const GEModelNode* theNode = inAttachment.mNode->GetParent(); theNode != nullptr; theNode = theNode->GetParent())
    theNodeMatrix = theNodeMatrix * theNode->GetTransformation(inFrame);
  const UMMatrix theWorld = theNodeMatrix * UMMatrixScaling(inScale, inScale, inScale) * inTransformation;
  if (outTransformation != nullptr) *outTransformation = theWorld;
  return UMVec3TransformCoord(thePoint, theWorld);
}

// Shares the path of GetAttachTransform, fallback included, and discards the matrix.
UMVector3 RTSUnitDescriptor::GetAttachPoint(uint32_t inEntry, uint32_t inSlot, uint32_t inFrame, uint32_t inNextFrame,
                                            float inBlend, float inScale, const UMMatrix& inTransformation) const {
  UMMatrix theUnused;
  return GetAttachTransform(inEntry, inSlot, inFrame, inNextFrame, inBlend, inScale, inTransformation, theUnused);
}

// With no record at all, or an entry number out of range, the effect sits at the unit's origin:
// the fourth matrix row holds the translation, and the transformation is passed on without
// inScale.
UMVector3 RTSUnitDescriptor::GetAttachTransform(uint32_t inEntry, uint32_t inSlot, uint32_t inFrame,
                                                uint32_t inNextFrame, float inBlend, float inScale,
                                                const UMMatrix& inTransformation, UMMatrix& outTransformation) const {
  const Attachment* theAttachment = FindAttachment(inEntry, inSlot);
  if (theAttachment == nullptr) {
    outTransformation = inTransformation;
    return {inTransformation.m[3][0], inTransformation.m[3][1], inTransformation.m[3][2]};
  }
  return ComputeAttachment(*theAttachment, inSlot, inFrame, inNextFrame, inBlend, inScale, inTransformation,
                           &outTransformation);
}

// Index 0 is also a valid sub-part, so outKind has to be tested first. For a kind other than 0 the
// index refers to the lists of detail slot 2.
void RTSUnitDescriptor::GetAttachInfo(uint32_t inEntry, uint32_t inSlot, uint32_t& outKind, uint32_t& outIndex) const {
  const Attachment* theAttachment = FindAttachment(inEntry, inSlot);
  outKind = theAttachment != nullptr ? theAttachment->mSubPartKind : 0;
  outIndex = theAttachment != nullptr ? theAttachment->mSubPartIndex : 0;
}

// The pointer is lent, not referenced for the caller, and becomes null in the entry once
// ReleaseEffects has run.
RTSEffect* RTSUnitDescriptor::GetEffectEntryEffect(uint32_t inEntry) const {
  return ESVerify(inEntry < mGraphicEffects.size()) ? mGraphicEffects[inEntry]->mEffect : nullptr;
}

// An invalid entry number gives the neutral scale 1, so a multiplication by the result changes
// nothing.
float RTSUnitDescriptor::GetEffectEntryScale(uint32_t inEntry) const {
  return ESVerify(inEntry < mGraphicEffects.size()) ? mGraphicEffects[inEntry]->mScale : 1.0f;
}

// Lent like the effect pointer, and null for an entry with no loaded sound.
RTSSound* RTSUnitDescriptor::GetSoundEntrySound(uint32_t inEntry) const {
  return ESVerify(inEntry < mSoundEffects.size()) ? mSoundEffects[inEntry]->mSound : nullptr;
}
