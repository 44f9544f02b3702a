// The records of one texture batch entry, ordered per technique: one depth
// sorter for each unit and tree technique id 64 to 82 (an id outside uses
// the first). Remembers the frame it was last used in, so that an entry
// unused for long can be given back. Graphics thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitTechnique.h"

class GETechnique;

class RTSUnitTechniqueSorter {
 public:
  RTSUnitTechniqueSorter();
  virtual ~RTSUnitTechniqueSorter() = default;
  RTSUnitTechniqueSorter(const RTSUnitTechniqueSorter&) = delete;
  RTSUnitTechniqueSorter& operator=(const RTSUnitTechniqueSorter&) = delete;

  /// Every depth sorter gets inCount buckets; the count last set is skipped.
  void SetBucketCount(uint32_t inCount);
  void Insert(const RTSUnitParameters* inRecord, const GETechnique* inTechnique, float inDepth, uint64_t inFrame);
  void Clear();
  /// Clear and forget the last use.
  void Reset();
  /// The depth sorter of technique id inID.
  const RTSUnitDepthSorter& GetSorter(uint32_t inID) const { return *mSorters[Slot(inID)]; }
  uint64_t GetLastUse() const { return mLastUse; }
  bool GetEmpty() const { return mEmpty; }

 private:
  static uint32_t Slot(uint32_t inID) {
    return inID >= krtsFirstUnitTechnique && inID <= krtsLastUnitTechnique ? inID - krtsFirstUnitTechnique : 0;
  }
  std::unique_ptr<RTSUnitDepthSorter> mSorters[krtsUnitTechniqueCount];
  uint64_t mLastUse = 0;
  uint32_t mBucketCount = 0;
  bool mEmpty = true;
};
