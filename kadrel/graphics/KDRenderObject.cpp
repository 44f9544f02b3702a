// The shared render data: scene life, record pools and saved states,
// texture batches, record depth and the music level.
#include "kadrel/graphics/KDRenderObject.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GETexture.h"
#include "engine/u/UMemoryPool.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitTechniqueSorter.h"
#include "rts/units/RTSUnit.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// 128 sorters a block, up to 256 blocks, one made at once.
UMemoryPool<RTSUnitTechniqueSorter> sSorterPool(128, 256, 1);

}  // namespace

// Lets code outside this file reach the pool that the texture batches take their sorters from and
// return them to.
UMemoryPool<RTSUnitTechniqueSorter>& KDGetSorterPool() { return sSorterPool; }

// Records live in fixed arrays, so pointers to them in sorters and lists keep their address. Only
// the first sUnitRecordCount or sTreeRecordCount entries are in use.
KDRenderObject::KDROUnit KDRenderObject::sUnitRecords[kUnitRecordCount];
KDRenderObject::KDROTree KDRenderObject::sTreeRecords[kTreeRecordCount];
uint32_t KDRenderObject::sUnitRecordCount = 0;
uint32_t KDRenderObject::sTreeRecordCount = 0;
KDRenderObject::TextureBatch KDRenderObject::sTextureBatches[kBatchCount] = {{0, {}}, {1, {}}, {2, {}},
                                                                             {3, {}}, {4, {}}, {5, {}}};
RTSUnitDepthSorter* KDRenderObject::sDepthSorter = nullptr;
RTSUnitDepthSorter* KDRenderObject::sReflectionSorter = nullptr;
KDRenderObject::SavedStates KDRenderObject::sUnitSavedStates;
KDRenderObject::SavedStates KDRenderObject::sTreeSavedStates;
std::vector<uint32_t> KDRenderObject::sSeenUnits;
std::vector<uint32_t> KDRenderObject::sSeenImages;
std::vector<KDRenderObject::KDROGhostUnit> KDRenderObject::sGhostRecords;
std::vector<KDRenderObject::KDROUnit*> KDRenderObject::sStatusBarRecords;
std::vector<KDRenderObject::KDROUnit*> KDRenderObject::sOtherStatusBarRecords;
std::vector<KDRenderObject::KDROUnit*> KDRenderObject::sBannerRecords;
std::vector<KDRenderObject::KDROTree*> KDRenderObject::sMarkedTreeRecords;
KDRenderObject::KDROUnit* KDRenderObject::sFocusRecord = nullptr;
uint32_t KDRenderObject::sMouseOverUnitID = kRTSNoUnitID;
std::vector<uint32_t> KDRenderObject::sDragUnits;
bool KDRenderObject::sSceneCreated = false;
bool KDRenderObject::sUnitsPrepared = false;
bool KDRenderObject::sViewReady = false;
bool KDRenderObject::sViewValid = false;
bool KDRenderObject::sSavedStatesValid = false;
uint32_t KDRenderObject::sLastFrameTime = 0;
bool KDRenderObject::sLastFrameTimeSet = false;
uint32_t KDRenderObject::sMusicTime = 0;
uint32_t KDRenderObject::sMusicLevel = 0;
uint32_t KDRenderObject::sFadingRecords = 0;

GERasterizer* KDRenderObject::sRasterizer = nullptr;
uint32_t KDRenderObject::sScreen = 0;

KDRenderObject::KDRenderObject() = default;
KDRenderObject::~KDRenderObject() = default;

// Does nothing when a scene already exists, so the sorters are not allocated twice.
void KDRenderObject::CreateScene() {
  if (sSceneCreated) return;
  sDepthSorter = new RTSUnitDepthSorter(kSorterBuckets);
  sReflectionSorter = new RTSUnitDepthSorter(kSorterBuckets);
  sSceneFade = KDFadeState{};
  sLetterbox = KDFadeState{};
  sPreviousLetterbox = 1.0f;
  sLastViewTimeSet = false;
  KDInvalidateRenderCaches();
  ClearFrameFlags();
  // Sets up the one bar value per record that ReleaseRecord later maintains.
  for (KDROUnit& theRecord : sUnitRecords) theRecord.mBarValues.assign(1, 0.0f);
  sSceneCreated = true;
}

// Takes the scene down, and may be called without one: the banner objects go in either case, the
// rest only if CreateScene has run.
void KDRenderObject::ReleaseScene() {
  KDROUnits::ReleaseBannerObjects();
  if (!sSceneCreated) return;
  DropReflectionGrid();
  ReleaseTreeRecords();
  ReleaseUnitRecords();
  // A negative frame number empties the batch completely, whatever the age of its entries.
  for (uint32_t theBatch = 0; theBatch < kBatchCount; ++theBatch) AgeTextureBatch(theBatch, -1);
  delete sDepthSorter;
  sDepthSorter = nullptr;
  delete sReflectionSorter;
  sReflectionSorter = nullptr;
  sStatusBarRecords.clear();
  sOtherStatusBarRecords.clear();
  sBannerRecords.clear();
  sMarkedTreeRecords.clear();
  sGhostRecords.clear();
  sDragUnits.clear();
  sMouseOverUnitID = kRTSNoUnitID;
  // The picker's models hold units that the scene no longer draws.
  if (gUnitPicker != nullptr) gUnitPicker->ClearModels();
  // Releasing the records above has just filled both lists, so they are cleared only now;
  // otherwise the next scene would find this one's states.
  sUnitSavedStates.clear();
  sTreeSavedStates.clear();
  sLastFrameTimeSet = false;
  if (sVisibleTerrain != nullptr) sVisibleTerrain->Dereference();
  sVisibleTerrain = nullptr;
  sVisibleMesh = nullptr;
  sSceneCreated = false;
}

// Unlike StartFrame, this also drops sViewValid, which otherwise carries over from one frame to
// the next.
void KDRenderObject::ClearFrameFlags() {
  sViewReady = false;
  sViewValid = false;
  sUnitsPrepared = false;
}

void KDRenderObject::StartFrame() {
  sUnitsPrepared = false;
  sViewReady = false;
}

// Keeps what must outlast the record, in the list searched by unit ID and, if the record has a
// copy node, in that node too. Trees store only visibility and first-seen time; mValid stays false
// for them, as no heights are filled in.
void KDRenderObject::StoreSavedState(const RTSUnitParameters& inRecord, bool inTree) {
  KDROSavedRenderState theState;
  if (!inTree) {
    theState.mHeight = inRecord.mTransformation.GetPosition().z;
    theState.mUnsunkHeight = inRecord.mUnsunkHeight;
  }
  theState.mVisibilityAlpha = inRecord.mVisibilityAlpha;
  theState.mFirstSeenTime = inRecord.mFirstSeenTime;
  theState.mValid = !inTree;
  if (auto* const theNode = static_cast<KDROUnitCopyNode*>(inRecord.mCopyNode); theNode != nullptr) {
    theNode->mSavedState = theState;
    theNode->mSavedStateValid = true;
  }
  (inTree ? sTreeSavedStates : sUnitSavedStates).emplace_back(inRecord.mUnitID, theState);
}

// Gives up the record's references and empties it for reuse. The pointers are nulled, so a second
// call releases nothing twice. StoreSavedState has to run first, because the copy node is
// forgotten here.
void KDRenderObject::ReleaseRecord(RTSUnitParameters& ioRecord) {
  ioRecord.mTechniques.clear();
  if (ioRecord.mDescriptor != nullptr) ioRecord.mDescriptor->Release();
  if (ioRecord.mSecondDescriptor != nullptr) ioRecord.mSecondDescriptor->Release();
  if (ioRecord.mModelOverride != nullptr) ioRecord.mModelOverride->Dereference();
  ioRecord.mDescriptor = nullptr;
  ioRecord.mSecondDescriptor = nullptr;
  ioRecord.mModelOverride = nullptr;
  // A vector that already holds one value is left alone, which avoids needless work for records
  // without extra bars.
  if (ioRecord.mBarValues.size() != 1) ioRecord.mBarValues.assign(1, 0.0f);
  for (uint32_t i = 0; i < 4; ++i) {
    ioRecord.mSubParts[i].clear();
    ioRecord.mSubPartValues[i].clear();
  }
  ioRecord.mCopyNode = nullptr;
}

// Rebuilds the saved states from the records now in use, so a unit without a record this time
// loses its older state.
void KDRenderObject::ReleaseUnitRecords() {
  sUnitSavedStates.clear();
  for (uint32_t i = 0; i < sUnitRecordCount; ++i) {
    StoreSavedState(sUnitRecords[i], false);
    ReleaseRecord(sUnitRecords[i]);
  }
  SortSavedStates(sUnitSavedStates);
  // The focus record points into the array being released, so it must not outlive the count.
  sFocusRecord = nullptr;
  sUnitRecordCount = 0;
}

void KDRenderObject::ReleaseTreeRecords() {
  sTreeSavedStates.clear();
  for (uint32_t i = 0; i < sTreeRecordCount; ++i) {
    StoreSavedState(sTreeRecords[i], true);
    ReleaseRecord(sTreeRecords[i]);
  }
  SortSavedStates(sTreeSavedStates);
  sTreeRecordCount = 0;
}

void KDRenderObject::SortSavedStates(SavedStates& ioStates) {
  // Sorting in place keeps steady frames free of allocation.
  std::sort(ioStates.begin(), ioStates.end(),
                   [](const auto& inA, const auto& inB) { return inA.first < inB.first; });
}

// A binary search, so it relies on SortSavedStates having run after the last addition. With IDs 3,
// 7 and 9, asking for 8 lands on 9, which differs, and gives null. The pointer leads into the list
// and holds only until the records are next released.
const KDROSavedRenderState* KDRenderObject::FindSavedState(int32_t inUnitID, bool inTree) {
  const SavedStates& theStates = inTree ? sTreeSavedStates : sUnitSavedStates;
  const auto theFound = std::lower_bound(theStates.begin(), theStates.end(), inUnitID,
                                         [](const auto& inEntry, int32_t inID) { return inEntry.first < inID; });
  return theFound == theStates.end() || theFound->first != inUnitID ? nullptr : &theFound->second;
}

// Files a record under its texture. Entry 0 is reserved for records without one; each other
// texture remembers its entry in mBatchIndexes, where a negative number means it has none. That
// finds the entry without a search.
void KDRenderObject::AddToTextureBatch(uint32_t inBatch, GETexture* inTexture, const RTSUnitParameters& inRecord,
                                       float inDepth, uint64_t inFrame) {
  if (inBatch >= kBatchCount) return;
  TextureBatch& theBatch = sTextureBatches[inBatch];
  const auto MakeEntry = [&](GETexture* inEntryTexture) {
    RTSUnitTechniqueSorter* const theSorter = sSorterPool.Take();
    theSorter->SetBucketCount(kSorterBuckets);
    if (inEntryTexture != nullptr) {
      inEntryTexture->Reference();
      // Taken before the entry is appended, so the present size is the index it will get.
      inEntryTexture->mBatchIndexes[inBatch] = static_cast<int32_t>(theBatch.mEntries.size());
    }
    theBatch.mEntries.emplace_back(inEntryTexture, theSorter);
  };
  // Must come before any texture's entry, so that index 0 always belongs to the untextured
  // records.
  if (theBatch.mEntries.empty()) MakeEntry(nullptr);
  size_t theIndex = 0;
  if (inTexture != nullptr) {
    if (inTexture->mBatchIndexes[inBatch] < 0) MakeEntry(inTexture);
    theIndex = static_cast<size_t>(inTexture->mBatchIndexes[inBatch]);
  }
  // The record is sorted by its first technique alone; with none, the sorter receives null.
  const GETechnique* const theTechnique = inRecord.mTechniques.empty() ? nullptr : inRecord.mTechniques.front();
  theBatch.mEntries[theIndex].second->Insert(&inRecord, theTechnique, inDepth, inFrame);
}

// Empties the batch's sorters for a new frame and drops textures unused for longer than
// kBatchEntryLifetime frames. Entry 0 is cleared but never dropped.
void KDRenderObject::AgeTextureBatch(uint32_t inBatch, int64_t inFrame) {
  if (inBatch >= kBatchCount) return;
  TextureBatch& theBatch = sTextureBatches[inBatch];
  auto& theEntries = theBatch.mEntries;
  // Returns the sorter to the pool and undoes the texture's index and reference, but leaves the
  // entry itself for the caller to remove. The index is reset first, since the texture may be gone
  // after its reference is.
  const auto GiveBack = [&](size_t inIndex) {
    auto& [theTexture, theSorter] = theEntries[inIndex];
    theSorter->Reset();
    sSorterPool.Return(theSorter);
    if (theTexture != nullptr) {
      theTexture->mBatchIndexes[inBatch] = -1;
      theTexture->Dereference();
    }
  };
  if (inFrame < 0) {
    for (size_t i = 0; i < theEntries.size(); ++i) GiveBack(i);
    theEntries.clear();
    return;
  }
  // Also keeps size() - 1 below from wrapping round on an empty list.
  if (theEntries.empty()) return;
  theEntries[0].second->Clear();
  // Runs from the back so that the last entry, moved into a gap, has already been handled. With
  // entries 0 to 4 and entry 2 dropped, entry 4 moves to place 2 and the loop goes on with 1.
  for (size_t i = theEntries.size() - 1; i >= 1; --i) {
    RTSUnitTechniqueSorter* const theSorter = theEntries[i].second;
    if (static_cast<uint64_t>(inFrame) > theSorter->GetLastUse() + kBatchEntryLifetime) {
      GiveBack(i);
      theEntries[i] = theEntries.back();
      theEntries.pop_back();
    } else {
      theSorter->Clear();
    }
  }
  // Moved entries still carry their old index, so all are numbered again. Entries from 1 on always
  // have a texture.
  for (size_t i = 1; i < theEntries.size(); ++i) {
    theEntries[i].first->mBatchIndexes[inBatch] = static_cast<int32_t>(i);
  }
}

// Moves at one unit a second: from 0 toward 1, 250 ms give 0.25. Within one step of the target it
// returns the target itself, so it neither overshoots nor swings around it.
float KDRenderObject::StepToward(float inPrevious, float inTarget, uint32_t inElapsed) {
  const float theStep = static_cast<float>(inElapsed) / 1000.0f;
  if (std::fabs(inTarget - inPrevious) <= theStep) return inTarget;
  return inPrevious < inTarget ? inPrevious + theStep : inPrevious - theStep;
}

// Depth as a share of the rear clipping distance: 0 at the camera, 1 at the rear plane. It is not
// clamped, so records outside that range give values outside it.
float KDRenderObject::GetRecordDepth(const RTSUnitParameters& inRecord) {
  const GE3DPoint theCamera = sSceneViewport.ConvertWorldToCamera(inRecord.mTransformation.GetPosition());
  return theCamera.z / sSceneViewport.GetRearClippingDistance();
}

// Rates the visible scene from 0 to 100. Citizens count double at a population of 8 to 24. With 10
// citizens, 2 fighters and population 10 the base is 22: calm gives 22, three busy ones 56, six
// busy ones 89.
uint32_t KDRenderObject::ComputeMusicLevel(const KDMusicCounts& inCounts, int32_t inPopulation) {
  const uint32_t theVisible = inCounts.mCitizens + inCounts.mFighters;
  // Nothing visible means 0 even if busy counts are set, and it keeps the share below from
  // dividing by zero.
  if (theVisible == 0) return 0;
  const uint32_t theWeight = inPopulation >= 8 && inPopulation <= 24 ? 2u : 1u;
  const uint32_t theBase = theWeight * inCounts.mCitizens + inCounts.mFighters;
  const uint32_t theBusy = inCounts.mBusyCitizens + inCounts.mBusyOthers;
  if (theBusy == 0) {
    // A screen of soldiers (nine in ten or more) already sounds tense.
    const bool theArmy = static_cast<float>(inCounts.mFighters) / static_cast<float>(theVisible) >= 0.9f;
    // Nine fighters and one citizen at population 30 give 10 + 40 = 50. The cap of 66 keeps a calm
    // scene out of the top range.
    return std::min(theBase + (theArmy ? 40u : 0u), 66u);
  }
  // More than five busy units always reach at least 68, above anything the other cases can return.
  if (theBusy > 5) return std::min(theBase + 67u, 100u);
  return std::min(theBase + 34u, 66u);
}

// Passes on changes only. The stored level starts at 0, so a first level of 0 is not sent.
void KDRenderObject::SendMusicLevel(uint32_t inLevel) {
  if (inLevel == sMusicLevel) return;
  sMusicLevel = inLevel;
  gMusicManager.SetAction(inLevel);
}
