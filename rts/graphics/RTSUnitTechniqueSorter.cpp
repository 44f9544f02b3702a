// Per-technique depth orders of one texture batch entry.
#include "rts/graphics/RTSUnitTechniqueSorter.h"

#include "engine/ge/GETechnique.h"

// Sorts records by technique, then by depth: Insert picks the sorter by technique id, a null
// technique counting as id 0 and so landing in the first slot. It also stamps the frame and drops
// the empty flag. Clear keeps bucket count and frame; Reset zeroes the frame too.
RTSUnitTechniqueSorter::RTSUnitTechniqueSorter() {
  for (auto& theSorter : mSorters) theSorter = std::make_unique<RTSUnitDepthSorter>();
}

void RTSUnitTechniqueSorter::SetBucketCount(uint32_t inCount) {
  if (inCount == mBucketCount) return;
  for (auto& theSorter : mSorters) theSorter->SetBucketCount(inCount);
  mBucketCount = inCount;
}

void RTSUnitTechniqueSorter::Insert(const RTSUnitParameters* inRecord, const GETechnique* inTechnique, float inDepth,
                                    uint64_t inFrame) {
  mSorters[Slot(inTechnique != nullptr ? inTechnique->GetID() : 0)]->Insert(inRecord, inDepth);
  mLastUse = inFrame;
  mEmpty = false;
}

void RTSUnitTechniqueSorter::Clear() {
  for (auto& theSorter : mSorters) theSorter->Clear();
  mEmpty = true;
}

void RTSUnitTechniqueSorter::Reset() {
  Clear();
  mLastUse = 0;
}
