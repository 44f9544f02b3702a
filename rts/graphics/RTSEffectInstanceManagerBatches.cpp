// The per-frame pass of the instance manager: stamping, lazy advancing of
// draw-time instances and sorting the visible instances into draw batches by
// render kind, blend mode and texture; then drawing the batches of one kind,
// blend mode 2 first, then 0, then 1.
#include <algorithm>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETransformation.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

namespace {

/// The index of each batch list in a texture's positions.
constexpr uint32_t kBlend1List = 0;
constexpr uint32_t kBlend2List = 1;
// The list index is not the blend mode: blend mode 0 uses list 2, so never index the positions
// with mBlendMode itself.
constexpr uint32_t kBlend0List = 2;

// The pointer parameter is never read; its type lets the FindBatch template choose the right
// overload. Every field is set here, so a batch starts empty whatever state the pool hands it over
// in.
RTSEIMEffectSet* NewBatch(RTSEIMEffectSet*, int32_t) {
  RTSEIMEffectSet* const theSet = RTSEffectInstanceManager::GetSetPool().Take();
  theSet->mInstances.clear();
  theSet->mPrimitiveCount = theSet->mVertexCount = 0;
  return theSet;
}

RTSEIMEffectSetContainer* NewBatch(RTSEIMEffectSetContainer*, int32_t inSortMode) {
  RTSEIMEffectSetContainer* const theContainer = RTSEffectInstanceManager::GetContainerPool().Take();
  theContainer->mSortedInstances.clear();
  theContainer->mInstances.clear();
  // The sort mode is fixed per batch when it is made. A change of mSortMode reaches blend mode 0
  // only with batches made after the next ClearBatches.
  theContainer->mUseSortedList = inSortMode == 0 ? 1 : 0;
  theContainer->mPrimitiveCount = theContainer->mVertexCount = 0;
  theContainer->mDepthSort = false;
  return theContainer;
}

void ReturnBatch(RTSEIMEffectSet* inSet) {
  for (RTSEffectInstance* theInstance : inSet->mInstances) RTSDropInstanceReference(theInstance);
  inSet->mInstances.clear();
  RTSEffectInstanceManager::GetSetPool().Return(inSet);
}

void ReturnBatch(RTSEIMEffectSetContainer* inContainer) {
  // AddToBatch fills just one of the two containers, depending on mUseSortedList; walking both
  // drops each reference once in either mode.
  for (auto& [theKey, theInstance] : inContainer->mSortedInstances) RTSDropInstanceReference(theInstance);
  for (RTSEffectInstance* theInstance : inContainer->mInstances) RTSDropInstanceReference(theInstance);
  inContainer->mSortedInstances.clear();
  inContainer->mInstances.clear();
  RTSEffectInstanceManager::GetContainerPool().Return(inContainer);
}

/// The instances of a batch in drawing order.
std::vector<RTSEffectInstance*> DrawOrder(const RTSEIMEffectSet& inSet, int32_t) {
  // PrepareDraw visits packages and instances from the last to the first, so reading the batch
  // backwards draws the instances of a package in their package order again.
  return std::vector<RTSEffectInstance*>(inSet.mInstances.rbegin(), inSet.mInstances.rend());
}

std::vector<RTSEffectInstance*> DrawOrder(const RTSEIMEffectSetContainer& inContainer, int32_t inKind) {
  std::vector<RTSEffectInstance*> theOrder;
  if (inContainer.mUseSortedList == 1) {
    // The keys are negated depths, so the ascending walk yields the greatest depth first: depths
    // 5, 20 and 10 have keys -5, -20 and -10 and are drawn as 20, 10, 5.
    for (const auto& [theKey, theInstance] : inContainer.mSortedInstances) theOrder.push_back(theInstance);
  } else if (inContainer.mDepthSort) {
    // Here the depths are read at drawing time, not when the instance was filed as in the sorted
    // list.
    std::vector<std::pair<float, size_t>> theDepths;
    for (size_t i = 0; i < inContainer.mInstances.size(); ++i) {
      theDepths.emplace_back(inContainer.mInstances[i]->GetSortDepth(inKind), i);
    }
    // Equal depths keep their filing order (the index breaks the tie).
    std::sort(theDepths.begin(), theDepths.end());
    // Walking the ascending sort backwards draws the greatest depth first. Depths 5, 9, 9 at
    // indices 0, 1, 2 are drawn as 2, 1, 0, so of two equal depths the one added later comes
    // first.
    for (auto theIt = theDepths.rbegin(); theIt != theDepths.rend(); ++theIt) {
      theOrder.push_back(inContainer.mInstances[theIt->second]);
    }
  } else {
    theOrder.assign(inContainer.mInstances.rbegin(), inContainer.mInstances.rend());
  }
  return theOrder;
}

}  // namespace

template <class Batch>
Batch* RTSEffectInstanceManager::FindBatch(std::vector<std::pair<GETexture*, Batch*>>& ioList, uint32_t inListIndex,
                                           int32_t inKind, GETexture* inTexture) {
  // Entry 0 must exist before any textured entry, because a null texture is answered with
  // ioList[0] without a lookup. Textured entries therefore start at position 1.
  if (ioList.empty()) ioList.emplace_back(nullptr, NewBatch(static_cast<Batch*>(nullptr), mSortMode));
  if (inTexture == nullptr) return ioList[0].second;
  auto thePositions = mTexturePositions.find(inTexture);
  if (thePositions == mTexturePositions.end()) {
    std::array<int32_t, 3 * kRenderKinds> theNone;
    theNone.fill(-1);
    thePositions = mTexturePositions.emplace(inTexture, theNone).first;
  }
  // One array holds all lists and kinds: list 2 with kind 3 is slot 2 * 8 + 3 = 19 of 24. Being a
  // reference, thePosition also writes the new position back into the map.
  int32_t& thePosition = thePositions->second[inListIndex * kRenderKinds + static_cast<uint32_t>(inKind)];
  if (thePosition == -1) {
    // The list entry owns this reference until ClearBatches. It also keeps the raw pointer used as
    // the map key from being reused by another texture in the meantime.
    inTexture->Reference();
    ioList.emplace_back(inTexture, NewBatch(static_cast<Batch*>(nullptr), mSortMode));
    thePosition = static_cast<int32_t>(ioList.size() - 1);
  }
  return ioList[static_cast<size_t>(thePosition)].second;
}

void RTSEffectInstanceManager::AddToBatch(RTSEffectInstance* inInstance) {
  uint32_t thePrimitives = 0, theVertices = 0;
  // A nonzero result leaves the instance out of the batches; otherwise the call has supplied the
  // counts that are added to the batch totals below.
  if (inInstance->PrepareDraw(thePrimitives, theVertices) != 0) return;
  const RTSEffect& theDef = *inInstance->mDefinition;
  const int32_t theKind = inInstance->GetRenderKind();
  if (theKind < 0 || theKind >= static_cast<int32_t>(kRenderKinds)) return;
  KindBatches& theBatches = mBatches[theKind];
  if (theDef.mBlendMode == 1 || theDef.mBlendMode == 2) {
    RTSEIMEffectSet* const theSet =
        theDef.mBlendMode == 1 ? FindBatch(theBatches.mBlend1, kBlend1List, theKind, theDef.mTexture)
                               : FindBatch(theBatches.mBlend2, kBlend2List, theKind, theDef.mTexture);
    // The batch holds its own reference because the instance may leave its package between
    // PrepareDraw and Draw; ReturnBatch gives it up.
    inInstance->Reference();
    theSet->mInstances.push_back(inInstance);
    theSet->mPrimitiveCount += thePrimitives;
    theSet->mVertexCount += theVertices;
  } else if (theDef.mBlendMode == 0) {
    RTSEIMEffectSetContainer* const theContainer =
        FindBatch(theBatches.mBlend0, kBlend0List, theKind, theDef.mTexture);
    theContainer->mPrimitiveCount += thePrimitives;
    theContainer->mVertexCount += theVertices;
    inInstance->Reference();
    if (theContainer->mUseSortedList == 1) {
      theContainer->mSortedInstances.emplace(-inInstance->GetSortDepth(theKind), inInstance);
    } else {
      theContainer->mInstances.push_back(inInstance);
    }
    // One instance whose definition asks for depth sorting switches it on for the whole batch
    // until the batch is returned. DrawOrder looks at the flag only when the sorted list is not in
    // use.
    if (!theContainer->mDepthSort && theDef.mSortByDepth == 1) theContainer->mDepthSort = true;
  } else {
    return;
  }
  ++mDrawnCount;
}

void RTSEffectInstanceManager::ClearBatches() {
  auto theClear = [&](auto& ioList) {
    for (auto& [theTexture, theBatch] : ioList) {
      if (theTexture != nullptr) theTexture->Dereference();
      ReturnBatch(theBatch);
    }
    ioList.clear();
  };
  for (KindBatches& theBatches : mBatches) {
    theClear(theBatches.mBlend1);
    theClear(theBatches.mBlend2);
    theClear(theBatches.mBlend0);
  }
  // The positions index the lists just emptied, so both must be cleared together; a position left
  // behind would point past the end of a new list.
  mTexturePositions.clear();
  mDrawnCount = 0;
}

// The frame stamp lets an instance through once per PrepareDraw, and the tick stamp limits lazy
// advancing to once per tick however many frames are drawn in it.
bool RTSEffectInstanceManager::AdvanceForDraw(RTSEffectInstance* inInstance, bool inDrawTime) {
  if (inInstance->mFrameStamp == static_cast<int32_t>(mFrameStamp)) return false;
  if (inDrawTime && inInstance->mAdvanceCount != static_cast<int32_t>(mTickStamp)) {
    // Starting from the ended state sends an expired instance to the removal branch without
    // advancing it.
    int theState = kRTSEffectInstanceEnded;
    if (!inInstance->IsExpired()) {
      // The step covers all the time since the last advance: with the clock at 5000 and
      // mAdvanceTime at 4200 the instance advances by 800 ms.
      theState = inInstance->Advance(static_cast<float>(mClock) - static_cast<float>(inInstance->mAdvanceTime));
    }
    if (theState == kRTSEffectInstanceEnded) {
      // The flag keeps an instance from entering mFinishedInstances twice. It is only queued here,
      // since PrepareDraw is still walking its package by index.
      if (!inInstance->mQueuedForRemoval) {
        inInstance->Reference();
        mFinishedInstances.push_back(inInstance);
        inInstance->mQueuedForRemoval = true;
        inInstance->mFrameStamp = static_cast<int32_t>(mFrameStamp);
        return false;
      }
    } else {
      inInstance->mAdvanceCount = static_cast<int32_t>(mTickStamp);
      inInstance->mAdvanceTime = static_cast<int32_t>(mClock);
    }
  }
  inInstance->mFrameStamp = static_cast<int32_t>(mFrameStamp);
  return true;
}

void RTSEffectInstanceManager::StampAndBatch(RTSEffectInstance* inInstance, bool inDrawTime) {
  if (!AdvanceForDraw(inInstance, inDrawTime)) return;
  // Visibility is tested after advancing, so a draw-time instance hidden from the local player
  // still ages and ends.
  if (inInstance->IsVisibleToLocalPlayer()) AddToBatch(inInstance);
}

int RTSEffectInstanceManager::PrepareDraw() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  // The new stamp must come before the visits, otherwise AdvanceForDraw would reject every
  // instance stamped in the previous frame.
  mFrameStamp += 1;
  mDrawing = true;
  ClearBatches();
  mCameraShake = 0.0f;
  auto theVisit = [&](RTSEffectInstancePackage* inPackage, bool inDrawTime) {
    for (uint32_t i = inPackage->GetInstanceCount(); i > 0; --i) {
      StampAndBatch(inPackage->GetInstance(i - 1), inDrawTime);
    }
  };
  for (size_t p = mAgedPackages.size(); p > 0; --p) theVisit(mAgedPackages[p - 1], false);
  // Only these packages pass true and are advanced here; instances of the other two collections
  // are just stamped and batched.
  for (size_t p = mDrawTimePackages.size(); p > 0; --p) theVisit(mDrawTimePackages[p - 1], true);
  for (const auto& [theKey, theQueue] : mTimedPackages) {
    for (auto theIt = theQueue.rbegin(); theIt != theQueue.rend(); ++theIt) theVisit(*theIt, false);
  }
  ResetVertexBuffers();
  mDrawing = false;
  return 0;
}

void RTSEffectInstanceManager::SetRenderStates(int32_t inBlendMode, int32_t, GERasterizer* inRasterizer,
                                               uint32_t inScreen) {
  uint32_t theSource = kgeBlendSourceAlpha, theDestination = kgeBlendInverseSourceAlpha;
  if (inBlendMode == 1) {
    theSource = theDestination = kgeBlendOne;
  } else if (inBlendMode == 2) {
    // Both factor pairs multiply source by destination: 0.5 drawn over 0.8 gives 0.4 either way.
    // The capabilities decide which form is used, and with neither the alpha blending factors set
    // above remain.
    if (inRasterizer->HasCapability(kgeCapabilityDestinationColorSource, inScreen)) {
      theSource = kgeBlendDestinationColor;
      theDestination = kgeBlendZero;
    } else if (inRasterizer->HasCapability(kgeCapabilitySourceColorDestination, inScreen)) {
      theSource = kgeBlendZero;
      theDestination = kgeBlendSourceColor;
    }
  }
  inRasterizer->SetBlendFactors(theSource, theDestination, inScreen);
}

template <class Batch>
void RTSEffectInstanceManager::DrawList(std::vector<std::pair<GETexture*, Batch*>>& ioList, int32_t inPhase,
                                        GERasterizer* inRasterizer, const GETransformation& inView, int32_t inKind,
                                        uint32_t inScreen) {
  // Batches are drawn from the last texture added down to entry 0, so the batch without texture
  // comes last. Depth order holds within one batch, not between textures.
  for (size_t b = ioList.size(); b > 0; --b) {
    auto& [theTexture, theBatch] = ioList[b - 1];
    // This also skips entry 0 when it was made only as a placeholder for a list of textured
    // batches.
    if (theBatch->mPrimitiveCount == 0 || theBatch->mVertexCount == 0) continue;
    SetTextureStages(theTexture, inKind, inPhase);
    BindTexture(theTexture, inKind, theBatch->mVertexCount);
    for (RTSEffectInstance* theInstance : DrawOrder(*theBatch, inKind)) {
      theInstance->Draw(inRasterizer, inView, inKind, inScreen);
    }
    // For kind 2 the begin hook runs after the instances' Draw calls, right before the closing
    // flush, and the end hook after the texture is released.
    if (inKind == 2) BeginDrawBatchHook(inRasterizer, inScreen);
    FlushVertices(inRasterizer, inKind, inScreen, false);
    ReleaseBoundTexture(inKind);
    if (inKind == 2) EndDrawBatchHook(inRasterizer, inScreen);
  }
}

int RTSEffectInstanceManager::Draw(GERasterizer* inRasterizer, const GETransformation& inView, int32_t inKind,
                                   uint32_t inScreen) {
  if (inRasterizer == nullptr || inKind < 0 || inKind >= static_cast<int32_t>(kRenderKinds)) return 0;
  // Holding the section for the whole call keeps PrepareDraw on another thread from returning the
  // batches while they are being read.
  TSCriticalSectionGuard theGuard(mCriticalSection);
  static constexpr std::pair<GEEffectState, float> kEffectStates[] = {
      {GEEffectState::kBlending, 1.0f},       {GEEffectState::kDepthWrite, 0.0f},
      {GEEffectState::kDepthFunction, 3.0f},  {GEEffectState::kCulling, 2.0f},
      {GEEffectState::kAlphaTest, 1.0f},      {GEEffectState::kAlphaFunction, 5.0f},
      {GEEffectState::kAlphaReference, 0.05f}, {GEEffectState::kVertexFormat, 38.0f},
      {GEEffectState::kFog, 0.0f}};
  for (const auto& [theState, theValue] : kEffectStates) inRasterizer->SetEffectState(theState, theValue, inScreen);
  KindBatches& theBatches = mBatches[inKind];
  // Blend factors stay set on the rasterizer, so each DrawList needs its own SetRenderStates call
  // before it. Drawing leaves the batches filled, so they can be drawn again for another view or
  // screen until ClearBatches.
  SetRenderStates(2, inKind, inRasterizer, inScreen);
  DrawList(theBatches.mBlend2, 2, inRasterizer, inView, inKind, inScreen);
  SetRenderStates(0, inKind, inRasterizer, inScreen);
  DrawList(theBatches.mBlend0, 0, inRasterizer, inView, inKind, inScreen);
  SetRenderStates(1, inKind, inRasterizer, inScreen);
  DrawList(theBatches.mBlend1, 1, inRasterizer, inView, inKind, inScreen);
  return 0;
}
