// Building and querying the technology effect index.
#include "kadrel/tech_tree/KDTechEffectIndex.h"

#include <algorithm>

#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"

// Maps a unit class to the technologies whose effects touch it, one list per effect type.
// BuildTechEffectIndex walks the technologies by epoch and then by ID, and AddToTechEffectIndex
// appends each to the lists of the classes its effects name. IsEffectCurrentAtStart relies on that
// order, taking a later place in a list as a later technology, so the index must be built before
// it is asked.
std::map<int32_t, KDTechEffectLists> gTechEffectIndex;

namespace {
constexpr int32_t kLastUnitClassID = 2048;
constexpr int32_t kGrantType = 9;
}  // namespace

std::vector<int32_t>* KDTechEffectLists::GetList(int32_t inType) {
  // A type's position in kTypes is also its position in mLists, so the two must stay in step.
  // Types outside kTypes give null.
  const auto theIt = std::find(kTypes.begin(), kTypes.end(), inType);
  return theIt != kTypes.end() ? &mLists[static_cast<size_t>(theIt - kTypes.begin())] : nullptr;
}

void KDTechTree::BuildTechEffectIndex() {
  std::vector<int32_t> theIDs;
  for (int32_t theEpoch = 0; theEpoch < kkdttEpochCount; ++theEpoch) {
    theIDs.clear();
    gTechTree.CollectEpochTechIDs(theEpoch, theIDs);
    // Sorting within the epoch fixes the order of the lists, whatever order the IDs were collected
    // in.
    std::sort(theIDs.begin(), theIDs.end());
    for (int32_t theID : theIDs) {
      const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
      if (theNode == nullptr || theNode->mData == nullptr) continue;
      const int32_t theList = theNode->mData->mResearchEventList;
      if (theList <= 0 || theList >= kkdEventCount) continue;
      const KDEvent& theEvent = gTechnologyEvents[static_cast<size_t>(theList)];
      for (uint32_t i = 0; i < theEvent.mEffectCount && theEvent.mEffectIDs != nullptr; ++i) {
        const int32_t theEffect = theEvent.mEffectIDs[i];
        if (theEffect < 0 || static_cast<uint32_t>(theEffect) >= kkdEffectCount) continue;
        AddToTechEffectIndex(gEventEffects[static_cast<size_t>(theEffect)], theID);
      }
    }
  }
}

void KDTechTree::AddToTechEffectIndex(const KDEventEffect& inEffect, int32_t inTechnologyID) {
  std::vector<int32_t> theClasses;
  if (const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inEffect.mUnitSetIndex)) theSet->CollectUnitClasses(theClasses);
  if (inEffect.mUnitClassID >= 1 && inEffect.mUnitClassID <= kLastUnitClassID &&
      KDGetUnitClass(inEffect.mUnitClassID) != nullptr) {
    theClasses.push_back(inEffect.mUnitClassID);
  }
  // A class can come both from the set and from the effect itself; without this its list would get
  // the technology twice. Set classes 40 and 12 with own class 12 leave 12 and 40.
  if (theClasses.size() > 1) {
    std::sort(theClasses.begin(), theClasses.end());
    theClasses.erase(std::unique(theClasses.begin(), theClasses.end()), theClasses.end());
  }
  for (auto theIt = theClasses.rbegin(); theIt != theClasses.rend(); ++theIt) {
    if (inEffect.mType == kGrantType) {
      // Keyed by the class of the technology the effect grants, not by the
      // effect's own classes.
      const KDTechTreeNode* theGranted = gTechTree.GetDatabaseRecord(inEffect.mTechnologyID);
      if (theGranted != nullptr && theGranted->mData != nullptr && KDGetUnitClass(theGranted->mData->mUnitClass) != nullptr) {
        // Runs once per class found, with the same value each time, so an effect without classes
        // records no grant. A technology indexed later replaces an earlier one.
        gTechEffectIndex[theGranted->mData->mUnitClass].mType9Technology = inTechnologyID;
      }
      continue;
    }
    if (KDGetUnitClass(*theIt) == nullptr) continue;
    // Tested before the map is touched, so an unlisted type adds no empty entry and GetList below
    // cannot return null.
    if (std::find(KDTechEffectLists::kTypes.begin(), KDTechEffectLists::kTypes.end(), inEffect.mType) ==
        KDTechEffectLists::kTypes.end()) {
      continue;
    }
    gTechEffectIndex[*theIt].GetList(inEffect.mType)->push_back(inTechnologyID);
  }
}

bool KDTechTree::IsEffectCurrentAtStart(const KDTechTree& inTree, int32_t inTechnologyID, int32_t inUnitClassID,
                                        int32_t inEventType) {
  // A class without an entry gets an empty one, as any lookup does.
  std::vector<int32_t>* theList = gTechEffectIndex[inUnitClassID].GetList(inEventType);
  if (theList == nullptr) return true;
  auto theIt = std::find(theList->begin(), theList->end(), inTechnologyID);
  if (theIt == theList->end()) return true;
  // Only technologies after the asked one can supersede it. With the list 5, 8, 11 and start epoch
  // 3, technology 5 is no longer current if 8 is enabled and of epoch 2; an epoch equal to the
  // start epoch does not count.
  for (++theIt; theIt != theList->end(); ++theIt) {
    const KDTechTreeNode* theNode = inTree.GetDatabaseRecord(*theIt);
    if (theNode != nullptr && theNode->mEpoch < inTree.mStartEpoch && theNode->mIsDisabled == 0) return false;
  }
  return true;
}
