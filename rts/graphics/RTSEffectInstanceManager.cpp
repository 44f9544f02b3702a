// The instance manager's filing of new instances into packages, the tick
// (ageing, timed ends, finished and swept draw-time instances), removals,
// lookups and the admission budget.
#include "rts/graphics/RTSEffectInstanceManager.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "engine/ge/GERasterizer.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

uint32_t gNextEffectNumber = 0;
// A tenth of this multiplies the size of effects with a minimap mode above 1.
float RTSEffectInstanceManager::sMinimapScale = 0.0f;

namespace {

// Timed packages are queued by base lifetime. Packages of equal lifetime end in the order they
// were filed, which is what lets Update look at the front of each queue alone.
uint32_t QueueKey(const RTSEffect* inDefinition) {
  return static_cast<uint32_t>(inDefinition->mLifetime.mBase);
}

}  // namespace

RTSEffectInstanceManager::RTSEffectInstanceManager() = default;

// The pending entries go first, because RemoveAllInstances would otherwise file them into packages
// just to remove them again.
RTSEffectInstanceManager::~RTSEffectInstanceManager() {
  DropPendingInstances();
  RemoveAllInstances();
  ClearBatches();
}

// Gives back both references an entry holds: the instance's, handed over by the caller of
// AddPendingInstance, and the package's, taken there.
void RTSEffectInstanceManager::DropPendingInstances() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (RTSEINewEffectInstanceInformation& theEntry : mPendingInstances) {
    RTSDropInstanceReference(theEntry.mInstance);
    if (theEntry.mPackage != nullptr) theEntry.mPackage->DropReference();
  }
  mPendingInstances.clear();
}

// Visits aged, timed and then draw-time packages. The visitor must not add or remove packages,
// since the collections are being iterated; RemoveAllInstances copies the pointers out for that
// reason.
template <class Visit>
void RTSEffectInstanceManager::ForEachPackage(Visit inVisit) const {
  for (RTSEffectInstancePackage* thePackage : mAgedPackages) inVisit(thePackage);
  for (const auto& [theKey, theQueue] : mTimedPackages) {
    for (RTSEffectInstancePackage* thePackage : theQueue) inVisit(thePackage);
  }
  for (RTSEffectInstancePackage* thePackage : mDrawTimePackages) inVisit(thePackage);
}

// Takes over the caller's reference to the instance but adds one of its own to the package. It
// takes no lock itself, so the caller must hold the manager's.
void RTSEffectInstanceManager::AddPendingInstance(RTSEffectInstance* inInstance, int32_t inEffectNumber,
                                                  RTSEffectInstancePackage* inPackage, bool inFindPackage) {
  if (inPackage != nullptr) inPackage->Reference();
  mPendingInstances.push_back({inInstance, inPackage, inEffectNumber, inFindPackage});
}

// Each collection owns one reference to a package it holds. None is added here: the caller's
// reference passes to the collection.
void RTSEffectInstanceManager::FilePackage(RTSEffectInstancePackage* inPackage, int32_t inTimeMode,
                                           uint32_t inQueueKey) {
  if (inTimeMode == 1) {
    mTimedPackages[inQueueKey].push_back(inPackage);
  } else if (inTimeMode == 2) {
    mDrawTimePackages.push_back(inPackage);
  } else {
    // Mode 0, and any mode the definition reader let through: a package in
    // no collection would never be advanced, drawn, saved or removed.
    mAgedPackages.push_back(inPackage);
  }
}

// Searches all queues, because the package may have been filed under another lifetime than the new
// key. Its reference moves along with it. Returning at once matters, as both the erase and the
// insertion change what is being iterated. A queue left empty is cleared away by Update.
bool RTSEffectInstanceManager::MoveTimedPackageToBack(RTSEffectInstancePackage* inPackage, uint32_t inQueueKey) {
  for (auto& [theKey, theQueue] : mTimedPackages) {
    auto theFound = std::find(theQueue.begin(), theQueue.end(), inPackage);
    if (theFound != theQueue.end()) {
      theQueue.erase(theFound);
      mTimedPackages[inQueueKey].push_back(inPackage);
      return true;
    }
  }
  return false;
}

// Callers such as Update already hold the lock when they get here, so the critical section must
// let the same thread enter again. Entries are filed from the last added to the first.
void RTSEffectInstanceManager::ProcessPendingInstances() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  std::vector<RTSEINewEffectInstanceInformation> thePending;
  thePending.swap(mPendingInstances);
  for (size_t i = thePending.size(); i > 0; --i) {
    RTSEINewEffectInstanceInformation& theEntry = thePending[i - 1];
    RTSEffectInstance* const theInstance = theEntry.mInstance;
    const RTSEffect* const theDefinition = theInstance->mDefinition;
    auto theReleaseEntry = [&] {
      RTSDropInstanceReference(theInstance);
      if (theEntry.mPackage != nullptr) theEntry.mPackage->DropReference();
    };
    if (theDefinition == nullptr) {
      theReleaseEntry();
      continue;
    }
    // Over budget, new instances are given up rather than old ones removed. Priority 4 is exempt,
    // so the live count can pass the budget.
    if (mBudgetEnabled && mLiveCount >= mInstanceBudget && theDefinition->mPriority != 4) {
      theReleaseEntry();
      continue;
    }
    mLiveCount += 1;
    RTSEffectInstancePackage* thePackage = theEntry.mPackage;
    if (thePackage == nullptr && theEntry.mFindPackage) thePackage = FindPackage(theEntry.mEffectNumber, true);
    const int32_t theMode = theDefinition->mTimeMode;
    const uint32_t theKey = QueueKey(theDefinition);
    // An empty package is taken as being in no collection, so it gets a reference for the one it
    // is filed in. An end time of 0xFFFFFFFF stands for no timed end.
    if (thePackage != nullptr && thePackage->GetInstanceCount() == 0) {
      thePackage->Reference();
      if (theMode == 1) {
        thePackage->mEndTime = static_cast<uint32_t>(theInstance->mEndTime);
      } else {
        thePackage->mEndTime = 0xFFFFFFFFu;
      }
      FilePackage(thePackage, theMode, theKey);
    } else if (thePackage != nullptr && theMode == 1) {
      // A timed instance cannot join a package that is not in a timed queue, as nothing would end
      // it on time; it gets a new package instead. Joining a timed one extends that package to the
      // newcomer's end and moves it to the back, keeping the queue in order of ending.
      if (thePackage->mTimeMode != 1) {
        thePackage = nullptr;
      } else {
        thePackage->mEndTime = static_cast<uint32_t>(theInstance->mEndTime);
        MoveTimedPackageToBack(thePackage, theKey);
      }
    }
    if (thePackage == nullptr) {
      thePackage = RTSEffectInstancePackage::Take();
      thePackage->mEffectNumber = theEntry.mEffectNumber;
      thePackage->mTimeMode = theMode;
      if (theMode == 1) thePackage->mEndTime = static_cast<uint32_t>(theInstance->mEndTime);
      FilePackage(thePackage, theMode, theKey);
    }
    // The package must have the instance before the queue's references are dropped; the other way
    // round the last reference could go first.
    thePackage->AddInstance(theInstance);
    theReleaseEntry();
  }
  // Entries appended while filing (none today) wait for the next pass.
  thePending.clear();
  // Runs after the filing, so instances deferred while still pending have their package by now.
  // The swap leaves anything deferred during these calls for the next pass.
  std::vector<RTSEffectInstance*> theDeferred;
  theDeferred.swap(mDeferredInstances);
  for (size_t i = theDeferred.size(); i > 0; --i) {
    theDeferred[i - 1]->UpdateRegionAndSound();
    RTSDropInstanceReference(theDeferred[i - 1]);
  }
}

// Goes from the back so that a removal does not shift instances still to be visited. The count is
// read again each time because inAccept may be Advance, which runs the instance's own logic and
// could shrink the package. The live count stops at 0 instead of wrapping.
template <class Accept>
uint32_t RTSEffectInstanceManager::RemoveInstancesIf(RTSEffectInstancePackage* inPackage, Accept inAccept) {
  uint32_t theRemoved = 0;
  for (uint32_t i = inPackage->GetInstanceCount(); i > 0; --i) {
    if (i - 1 < inPackage->GetInstanceCount() && inAccept(inPackage->GetInstance(i - 1))) {
      mLiveCount -= mLiveCount > 0 ? 1 : 0;
      inPackage->RemoveInstanceAt(i - 1);
      ++theRemoved;
    }
  }
  return theRemoved;
}

// Fills the gap with the last package, so the list's order is not kept. Going backwards makes that
// right: if the second of three empties, the third takes its slot and has already been visited.
// Packages that were empty beforehand are dropped as well.
template <class Accept>
void RTSEffectInstanceManager::RemoveFromPackages(std::vector<RTSEffectInstancePackage*>& ioList, Accept inAccept) {
  for (size_t p = ioList.size(); p > 0; --p) {
    RTSEffectInstancePackage* const thePackage = ioList[p - 1];
    RemoveInstancesIf(thePackage, inAccept);
    if (thePackage->GetInstanceCount() == 0) {
      ioList[p - 1] = ioList.back();
      ioList.pop_back();
      thePackage->DropReference();
    }
  }
}

// The caller must take the package out of its collection, since the reference dropped here is the
// collection's. The count is read before ReleaseAll gives up the instances.
void RTSEffectInstanceManager::DropPackage(RTSEffectInstancePackage* inPackage) {
  mLiveCount -= std::min(mLiveCount, inPackage->GetInstanceCount());
  inPackage->ReleaseAll();
  inPackage->DropReference();
}

// The clock is set first because the instances and the timed ends below read it. Pending instances
// are filed before the ageing, so they advance in this tick, and again at the end, so particles
// started by emitters during it are in their packages before the next drawing.
int RTSEffectInstanceManager::Update(float inElapsed, uint32_t inNow) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  mTickStamp += 1;
  mClock = inNow;
  ProcessPendingInstances();
  RemoveFromPackages(mAgedPackages, [inElapsed](RTSEffectInstance* inInstance) {
    return inInstance->Advance(inElapsed) == kRTSEffectInstanceEnded;
  });
  for (auto theQueue = mTimedPackages.begin(); theQueue != mTimedPackages.end();) {
    auto& thePackages = theQueue->second;
    // Stops at the first package still running. With ends at 500, 700 and 900 and the clock at
    // 700, the first two go: an end time equal to the clock counts as reached.
    while (!thePackages.empty() && !(mClock < thePackages.front()->mEndTime)) {
      RTSEffectInstancePackage* const thePackage = thePackages.front();
      thePackages.pop_front();
      DropPackage(thePackage);
    }
    theQueue = thePackages.empty() ? mTimedPackages.erase(theQueue) : std::next(theQueue);
  }
  if (!mFinishedInstances.empty()) RemoveFinishedInstances();
  // Draw-time packages are not advanced in this tick, so expired ones that are no longer drawn are
  // found by this check, made once per kSweepInterval.
  if (mNextSweepTime <= inNow) {
    RemoveFromPackages(mDrawTimePackages, [](RTSEffectInstance* inInstance) { return inInstance->IsExpired(); });
    mNextSweepTime = inNow + kSweepInterval;
  }
  ProcessPendingInstances();
  return 0;
}

// Takes no lock itself; its callers hold it. Each listed instance carries one reference, dropped
// last so that the instance outlives its removal from the package.
void RTSEffectInstanceManager::RemoveFinishedInstances() {
  std::vector<RTSEffectInstance*> theFinished;
  theFinished.swap(mFinishedInstances);
  for (size_t i = theFinished.size(); i > 0; --i) {
    RTSEffectInstance* const theInstance = theFinished[i - 1];
    RTSEffectInstancePackage* const thePackage = theInstance->mPackage;
    if (thePackage != nullptr) {
      // Keeps the package alive after the instance lets go of it, as its count is still read
      // below. A package emptied here leaves the draw-time list at once; an aged one is dropped by
      // the next pass of RemoveFromPackages.
      thePackage->Reference();
      thePackage->RemoveInstance(theInstance);
      mLiveCount -= mLiveCount > 0 ? 1 : 0;
      auto theFound = std::find(mDrawTimePackages.begin(), mDrawTimePackages.end(), thePackage);
      if (thePackage->GetInstanceCount() == 0 && theFound != mDrawTimePackages.end()) {
        *theFound = mDrawTimePackages.back();
        mDrawTimePackages.pop_back();
        thePackage->DropReference();
      }
      thePackage->DropReference();
    }
    RTSDropInstanceReference(theInstance);
  }
}

// Removes the first package with this number and stops. Pending instances are filed first, so an
// effect started a moment ago is found too.
void RTSEffectInstanceManager::RemoveInstance(int32_t inEffectNumber) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ProcessPendingInstances();
  auto theDrop = [&](std::vector<RTSEffectInstancePackage*>& ioList) {
    for (size_t i = 0; i < ioList.size(); ++i) {
      if (ioList[i]->mEffectNumber == inEffectNumber) {
        RTSEffectInstancePackage* const thePackage = ioList[i];
        ioList[i] = ioList.back();
        ioList.pop_back();
        DropPackage(thePackage);
        return true;
      }
    }
    return false;
  };
  if (theDrop(mAgedPackages)) return;
  for (auto theQueue = mTimedPackages.begin(); theQueue != mTimedPackages.end(); ++theQueue) {
    auto& thePackages = theQueue->second;
    for (auto theIt = thePackages.begin(); theIt != thePackages.end(); ++theIt) {
      if ((*theIt)->mEffectNumber == inEffectNumber) {
        RTSEffectInstancePackage* const thePackage = *theIt;
        thePackages.erase(theIt);
        // Erasing the queue ends the use of both iterators and of thePackages, which is why the
        // pointer was copied out and the method returns.
        if (thePackages.empty()) mTimedPackages.erase(theQueue);
        DropPackage(thePackage);
        return;
      }
    }
  }
  theDrop(mDrawTimePackages);
}

// Takes out just the emitters, so particles already started live out their time. Timed packages
// are not looked at, and the search stops at the first package with this number.
void RTSEffectInstanceManager::EndInstance(int32_t inEffectNumber) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ProcessPendingInstances();
  for (std::vector<RTSEffectInstancePackage*>* theList : {&mAgedPackages, &mDrawTimePackages}) {
    for (size_t p = 0; p < theList->size(); ++p) {
      RTSEffectInstancePackage* const thePackage = (*theList)[p];
      if (thePackage->mEffectNumber != inEffectNumber) continue;
      RemoveInstancesIf(thePackage, [](RTSEffectInstance* inInstance) {
        return inInstance->mDefinition != nullptr && inInstance->mDefinition->mEmitter != 0;
      });
      if (thePackage->GetInstanceCount() == 0) {
        (*theList)[p] = theList->back();
        theList->pop_back();
        thePackage->DropReference();
      }
      return;
    }
  }
}

uint32_t RTSEffectInstanceManager::RemoveEffects(const RTSEIMRemoveEffectsScreenBase& inScreen) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ProcessPendingInstances();
  uint32_t theRemoved = 0;
  // True when the package was emptied or dropped and must leave its list.
  auto theScreen = [&](RTSEffectInstancePackage* inPackage) {
    if (inScreen.AcceptsPackage(inPackage)) {
      theRemoved += inPackage->GetInstanceCount();
      DropPackage(inPackage);
      return true;
    }
    theRemoved += RemoveInstancesIf(
        inPackage, [&](RTSEffectInstance* inInstance) { return inScreen.AcceptsInstance(inInstance); });
    if (inPackage->GetInstanceCount() != 0) return false;
    inPackage->DropReference();
    return true;
  };
  auto theList = [&](std::vector<RTSEffectInstancePackage*>& ioList) {
    // Backwards for the same reason as in RemoveFromPackages: the package moved into the gap has
    // been screened already.
    for (size_t p = ioList.size(); p > 0; --p) {
      if (theScreen(ioList[p - 1])) {
        ioList[p - 1] = ioList.back();
        ioList.pop_back();
      }
    }
  };
  if (inScreen.mAged == 1) theList(mAgedPackages);
  if (inScreen.mTimed == 1) {
    for (auto theQueue = mTimedPackages.begin(); theQueue != mTimedPackages.end();) {
      auto& thePackages = theQueue->second;
      for (auto theIt = thePackages.begin(); theIt != thePackages.end();) {
        theIt = theScreen(*theIt) ? thePackages.erase(theIt) : std::next(theIt);
      }
      theQueue = thePackages.empty() ? mTimedPackages.erase(theQueue) : std::next(theQueue);
    }
  }
  if (inScreen.mDrawTime == 1) theList(mDrawTimePackages);
  return theRemoved;
}

// Filing the pending instances first means they are removed with the rest. The collections are
// copied and cleared before anything is released, so code run by a release finds them empty.
// Finished instances still hold a reference each and go last, and the live count is then simply
// set to 0.
void RTSEffectInstanceManager::RemoveAllInstances() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ClearBatches();
  ProcessPendingInstances();
  std::vector<RTSEffectInstancePackage*> thePackages;
  ForEachPackage([&](RTSEffectInstancePackage* inPackage) { thePackages.push_back(inPackage); });
  mAgedPackages.clear();
  mTimedPackages.clear();
  mDrawTimePackages.clear();
  for (RTSEffectInstancePackage* thePackage : thePackages) {
    thePackage->ReleaseAll();
    thePackage->DropReference();
  }
  RemoveFinishedInstances();
  mLiveCount = 0;
}

// Returns the first match without adding a reference, and takes no lock. Pending instances are not
// seen.
RTSEffectInstancePackage* RTSEffectInstanceManager::FindPackage(int32_t inEffectNumber, bool inIncludeTimed) const {
  for (RTSEffectInstancePackage* thePackage : mAgedPackages) {
    if (thePackage->mEffectNumber == inEffectNumber) return thePackage;
  }
  if (inIncludeTimed) {
    for (const auto& [theKey, theQueue] : mTimedPackages) {
      for (RTSEffectInstancePackage* thePackage : theQueue) {
        if (thePackage->mEffectNumber == inEffectNumber) return thePackage;
      }
    }
  }
  for (RTSEffectInstancePackage* thePackage : mDrawTimePackages) {
    if (thePackage->mEffectNumber == inEffectNumber) return thePackage;
  }
  return nullptr;
}

// The pointers handed out carry no reference, so they are good just as long as the instances stay
// in their packages. A caller that keeps one must reference it.
void RTSEffectInstanceManager::FindInstances(const RTSEIMFindEffectInstanceFOBase& inFinder,
                                             std::vector<RTSEffectInstance*>& outInstances) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ProcessPendingInstances();
  auto theSearch = [&](RTSEffectInstancePackage* inPackage) {
    for (RTSEffectInstance* theInstance : inPackage->mInstances) {
      if (inFinder.Matches(theInstance)) outInstances.push_back(theInstance);
    }
  };
  if (inFinder.mAged) std::for_each(mAgedPackages.begin(), mAgedPackages.end(), theSearch);
  if (inFinder.mTimed) {
    for (const auto& [theKey, theQueue] : mTimedPackages) std::for_each(theQueue.begin(), theQueue.end(), theSearch);
  }
  if (inFinder.mDrawTime) std::for_each(mDrawTimePackages.begin(), mDrawTimePackages.end(), theSearch);
}

// Complements FindPackage for effects that are started but not yet filed. It neither locks nor
// adds references, so the caller must hold the lock while using the result.
void RTSEffectInstanceManager::GetPendingInstances(int32_t inEffectNumber,
                                                   std::vector<RTSEffectInstance*>& outInstances) const {
  for (const RTSEINewEffectInstanceInformation& theEntry : mPendingInstances) {
    if (theEntry.mEffectNumber == inEffectNumber) outInstances.push_back(theEntry.mInstance);
  }
}

// Adds up what the packages really hold instead of using mLiveCount. Pending instances are not
// included.
uint32_t RTSEffectInstanceManager::GetInstanceCount() const {
  uint32_t theCount = 0;
  ForEachPackage([&](RTSEffectInstancePackage* inPackage) { theCount += inPackage->GetInstanceCount(); });
  return theCount;
}

// Runs over the pending queue, going backwards so that erasing an entry leaves the lower indices
// valid. An instance that answers ended is dropped with its references and does not count as a
// failure, so the result goes back to 0.
int RTSEffectInstanceManager::RepairPointers(uint32_t inFirst, uint32_t inSecond) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  int theResult = 0;
  for (size_t i = mPendingInstances.size(); i > 0; --i) {
    RTSEINewEffectInstanceInformation& theEntry = mPendingInstances[i - 1];
    theResult = theEntry.mInstance->RepairPointers(inFirst, inSecond);
    if (theResult == kRTSEffectInstanceEnded) {
      RTSDropInstanceReference(theEntry.mInstance);
      if (theEntry.mPackage != nullptr) theEntry.mPackage->DropReference();
      mPendingInstances.erase(mPendingInstances.begin() + static_cast<std::ptrdiff_t>(i - 1));
      theResult = 0;
    }
  }
  // Must follow the repair, because filing discards instances without a definition.
  ProcessPendingInstances();
  auto theAdvance = [](RTSEffectInstancePackage* inPackage) {
    for (RTSEffectInstance* theInstance : inPackage->mInstances) theInstance->Advance(0.0f);
  };
  // A step of zero length brings timed and draw-time instances up to date without ageing them.
  // Aged packages are left out; Update advances those each tick.
  for (const auto& [theKey, theQueue] : mTimedPackages) std::for_each(theQueue.begin(), theQueue.end(), theAdvance);
  std::for_each(mDrawTimePackages.begin(), mDrawTimePackages.end(), theAdvance);
  return theResult;
}

// Just marks the decals that overlap the rectangle; the new geometry is built when they are next
// prepared for drawing.
void RTSEffectInstanceManager::NotifyTerrainChanged(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  ForEachPackage([&](RTSEffectInstancePackage* inPackage) {
    for (RTSEffectInstance* theInstance : inPackage->mInstances) {
      theInstance->InvalidateDecalInRectangle(inX0, inY0, inX1, inY1);
    }
  });
}

// The budget grows linearly from 100 at 10 frames per second to 20000 at 40, then is scaled by the
// class from 1 at class 0 down to 0.25 at class 100. At 25 frames and class 0 it is 0.5 × 19900 +
// 100 = 10050; at 40 frames and class 100 it is 5000. Without a rasterizer the best rate is
// assumed.
void RTSEffectInstanceManager::SetInstanceBudget(GERasterizer* inRasterizer, uint32_t inScreen,
                                                 uint32_t inPerformanceClass) {
  const float theRate =
      std::clamp(inRasterizer != nullptr ? inRasterizer->GetFramesPerSecond(inScreen) : 40.0f, 10.0f, 40.0f);
  const float theClass = static_cast<float>(std::min(inPerformanceClass, 100u));
  const float theBudget =
      ((theRate - 10.0f) / 30.0f * 19900.0f + 100.0f) * ((100.0f - theClass) * 0.01f * 0.75f + 0.25f);
  mInstanceBudget = static_cast<uint32_t>(std::lround(theBudget));
  // The cap moves in steps, both limits inclusive: none at 12 frames or less, 1100 up to 22, and
  // above that no limit.
  if (theRate <= 12.0f) {
    mLowPriorityCap = 0;
  } else if (theRate <= 22.0f) {
    mLowPriorityCap = 1100;
  } else {
    mLowPriorityCap = 0xFFFFFFFFu;
  }
}

// The reference keeps the instance alive until ProcessPendingInstances has updated it and drops it
// again. No lock is taken here.
void RTSEffectInstanceManager::DeferRegionAndSoundUpdate(RTSEffectInstance* inInstance) {
  inInstance->Reference();
  mDeferredInstances.push_back(inInstance);
}
