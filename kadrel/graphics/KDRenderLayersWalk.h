// The walks of the frame's batches and sorters the layers draw from.
#pragma once

#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitTechniqueSorter.h"

template <class Visit>
void KDWalkDepthSorter(const RTSUnitDepthSorter& inSorter, Visit inVisit) {
  if (inSorter.GetEmpty()) return;
  for (const RTSSorterNode* theNode = inSorter.GetFirst(); theNode != nullptr; theNode = theNode->mNext) {
    // The records are the frame's pools, which the layers may change while
    // they draw (a highlight dims its team colour for one draw).
    inVisit(*const_cast<RTSUnitParameters*>(theNode->mRecord));
  }
}

template <class Visit>
void KDWalkTextureBatch(uint32_t inBatch, Visit inVisit) {
  const KDRenderObject::TextureBatch& theBatch = KDRenderObject::GetTextureBatch(inBatch);
  for (size_t e = theBatch.mEntries.size(); e-- > 0;) {
    const RTSUnitTechniqueSorter* const theSorter = theBatch.mEntries[e].second;
    if (theSorter == nullptr || theSorter->GetEmpty()) continue;
    for (uint32_t theID = krtsLastUnitTechnique + 1; theID-- > krtsFirstUnitTechnique;) {
      KDWalkDepthSorter(theSorter->GetSorter(theID), inVisit);
    }
  }
}
