// Goal markers: which queues of a selected unit are marked, where a goal's
// marker stands, and the carrying over of markers from tick to tick.
#include "kadrel/graphics/KDGraphicalGoalManager.h"

#include <algorithm>

#include "engine/ge/GEModel.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// The graphic-effect table's entry for the default goal marker.
constexpr int64_t kDefaultMarkerEntry = 25;
/// Marker definitions of queue q come from the description's event 139 + q.
constexpr uint32_t kMarkerEventBase = 139;
// These numbers also index the five registers in Update, so a queue above 4 would need a larger
// array there.
constexpr uint32_t kBuildingQueues[] = {1, 2, 3, 4};

/// The height of the model a unit is drawn with, scaled; false without one.
bool ModelHeightOf(const KDUnit& inUnit, float& outHeight) {
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  if (theDescriptor == nullptr) return false;
  // A complex unit is measured in its current animation slot, any other unit in slot 0. The slot
  // is checked for being negative before the cast, which would turn it into a huge index.
  const int32_t theSlot = inUnit.mComplexUnit != nullptr ? inUnit.mComplexUnit->mAnimation : 0;
  if (theSlot < 0 || static_cast<uint32_t>(theSlot) >= RTSUnitDescriptor::kSlotCount) return false;
  const RTSUnitDescriptor::UnitDescModelData* const theData =
      theDescriptor->mAnimationMedia[static_cast<uint32_t>(theSlot)].mModelData;
  const GEModel* const theModel = theData != nullptr ? theData->mModels[RTSUnitDescriptor::kDetailSlots - 1] : nullptr;
  if (theModel == nullptr) return false;
  const float theScale = inUnit.mComplexUnit != nullptr ? inUnit.mComplexUnit->mModelScale
                                                        : (inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetModelScale() : 1.0f);
  // Only the top of the box counts, not its full extent: a top of 2.0 at scale 1.5 gives 3.0 above
  // the unit's position.
  outHeight = theModel->GetBoundingBox().mMax.z * theScale;
  return true;
}

/// Whether a goal gets a marker: a gather goal only while its resource
/// holds at least 1.
bool IsMarkable(const KDUnitGoal& inGoal) {
  if (inGoal.mGoalType != kkdugtGather) return true;
  const KDUnit* const theTarget = inGoal.GetTargetUnit();
  return theTarget != nullptr && theTarget->mResourceAmount >= 1;
}

/// The first definition of the tree (the root first, depth first) with an
/// animated, loaded model: its frames × frame duration, ms; 0 when none.
uint32_t AnimationCycleOf(const RTSEffect* inDefinition) {
  if (inDefinition == nullptr) return 0;
  // The first match ends the search even if its product is 0. 20 frames of 50 ms give a cycle of
  // 1000 ms.
  if (inDefinition->mAnimatedModel != 0 && inDefinition->mHasModel != 0 && inDefinition->mModel != nullptr) {
    return inDefinition->mModel->GetFrameCount() * inDefinition->mFrameDuration;
  }
  for (const RTSEffect* theChild : inDefinition->mChildren) {
    // A child whose subtree yields 0 is passed over and the search goes on with its next sibling.
    if (const uint32_t theCycle = AnimationCycleOf(theChild); theCycle != 0) return theCycle;
  }
  return 0;
}

}  // namespace

// For an attack or gather goal with a target the marker stands on top of the target's model, and
// the result is false when that model cannot be found. Every other case, including an attack goal
// whose target is gone, uses the goal's own point.
bool KDGetGoalMarkerPoint(const KDUnitGoal& inGoal, GE3DPoint& outPoint) {
  const KDUnit* const theTarget = inGoal.GetTargetUnit();
  if ((inGoal.mGoalType == kkdugtAttackUnit || inGoal.mGoalType == kkdugtGather) && theTarget != nullptr) {
    float theHeight = 0.0f;
    if (!ModelHeightOf(*theTarget, theHeight)) return false;
    outPoint = theTarget->GetPosition();
    outPoint.z += theHeight;
    return true;
  }
  inGoal.GetTargetPoint(outPoint);
  return true;
}

KDGraphicalGoalManager::KDGraphicalGoalManager() = default;

KDGraphicalGoalManager::~KDGraphicalGoalManager() {
  if (mDefaultMarker != nullptr) mDefaultMarker->Release();
}

void KDGraphicalGoalManager::SetDefaultMarker(RTSEffect* inDefinition) {
  // The new reference is taken before the old one is released, so setting the same definition
  // again cannot drop its last reference in between.
  if (inDefinition != nullptr) inDefinition->Reference();
  if (mDefaultMarker != nullptr) mDefaultMarker->Release();
  mDefaultMarker = inDefinition;
}

void KDGraphicalGoalManager::LoadDefaultMarker() {
  SetDefaultMarker(KDDNewGfxEffects::GetEffect(kDefaultMarkerEntry));
}

void KDGraphicalGoalManager::Clear() {
  // Both sets are emptied because the two pointers swap every tick and either may hold the shown
  // markers. The numbers are forgotten even when there is no effect manager left to remove them
  // from.
  for (MarkerSet* theSet : {&mMarkerSetA, &mMarkerSetB}) {
    for (const auto& [theDefinition, theNumbers] : *theSet) {
      for (int32_t theNumber : theNumbers) {
        if (gFXManager != nullptr) gFXManager->RemoveInstance(theNumber);
      }
    }
    theSet->clear();
  }
  SetDefaultMarker(nullptr);
}

// Queue 1, for example, looks up event 140. The first entry of the list is taken rather than a
// random one, so the choice stays the same from tick to tick and MarkQueue finds its earlier
// markers under the same definition. An absent or empty list, or an entry without an effect, falls
// back to the default marker, which may be null.
RTSEffect* KDGraphicalGoalManager::GetMarkerDefinition(const KDUnit& inUnit, uint32_t inQueue) const {
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  if (theDescriptor != nullptr) {
    const std::vector<uint32_t>* const theList = theDescriptor->GetRandomEffectList(kMarkerEventBase + inQueue, 0);
    if (theList != nullptr && !theList->empty()) {
      if (RTSEffect* theDefinition = theDescriptor->GetEffectEntryEffect(theList->front())) return theDefinition;
    }
  }
  return mDefaultMarker;
}

int32_t KDGraphicalGoalManager::StartMarker(RTSEffect* inDefinition, const GE3DPoint& inPoint, KDUnit* inUnit) {
  const int32_t theNumber =
      gFXManager->StartEffect(inDefinition, &inPoint, inUnit, nullptr, 1.0f, 1.0f, -1, -1, -1);
  // Pending instances are processed at once so that the package can be looked up and its instances
  // marked as not saved before anyone else sees them in a save.
  gFXManager->ProcessPendingInstances();
  if (RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true)) {
    for (RTSEffectInstance* theInstance : thePackage->mInstances) theInstance->mSaved = false;
  }
  return theNumber;
}

// Gives each markable goal of one queue a marker, taking over those shown last tick where it can
// and starting new ones for the rest. Numbers move from mShownMarkers to mNextMarkers; whatever
// stays behind can still serve another selected unit with the same definition, and Update removes
// the remainder.
void KDGraphicalGoalManager::MarkQueue(KDComplexUnit& inUnit, uint32_t inQueue, Register& ioRegister) {
  RTSEffect* const theDefinition = GetMarkerDefinition(inUnit, inQueue);
  if (theDefinition == nullptr || inQueue >= inUnit.mGoalQueues.size()) return;
  // The cycle is worked out once per definition. Update advances the phase, so all markers of the
  // definition can be set to the same one.
  if (mAnimationPhases.count(theDefinition) == 0) {
    mAnimationPhases[theDefinition] = {0u, AnimationCycleOf(theDefinition)};
  }
  const uint32_t thePhase = mAnimationPhases[theDefinition].first;
  std::vector<const KDUnitGoal*> theGoals;
  const KDGoalQueueContainer& theQueue = inUnit.mGoalQueues[inQueue];
  for (size_t i = 0; i < theQueue.GetCount(); ++i) {
    const KDUnitGoal* const theGoal = theQueue.GetAt(i);
    if (theGoal != nullptr && IsMarkable(*theGoal)) theGoals.push_back(theGoal);
  }
  // Indexing creates missing entries, hence the erasing of empty ones at the end. References into
  // a std::map stay valid when other entries are added.
  std::vector<int32_t>& theShown = (*mShownMarkers)[theDefinition];
  std::vector<int32_t>& theNext = (*mNextMarkers)[theDefinition];
  // With 5 goals and 3 shown markers theNew is 2: the first two goals start new markers and the
  // other three take shown ones from the back of the list.
  size_t theNew = theGoals.size() > theShown.size() ? theGoals.size() - theShown.size() : 0;
  size_t theMade = 0;
  for (const KDUnitGoal* theGoal : theGoals) {
    // The register lives across all selected units of the tick, so several units with an
    // equivalent order share one marker. It is kept per queue, so the same order in another queue
    // is still marked.
    auto& theRegistered = ioRegister[theGoal->mGoalType];
    const bool theDuplicate = std::any_of(theRegistered.begin(), theRegistered.end(), [&](const auto& inPair) {
      return theGoal->IsEquivalent(&inUnit, inPair.first, inPair.second);
    });
    GE3DPoint thePoint;
    if (theDuplicate || !KDGetGoalMarkerPoint(*theGoal, thePoint)) continue;
    theRegistered.emplace_back(&inUnit, theGoal);
    const GE3DPoint theGround = gWorld.GetGroundPoint(thePoint);
    // The marker is lifted to the ground but never lowered: z 3 over ground at 5 becomes 5, while
    // a point on top of a model stays where it is.
    thePoint.z = std::max(thePoint.z, theGround.z);
    RTSEffectInstancePackage* thePackage = nullptr;
    int32_t theNumber = -1;
    if (theMade >= theNew && !theShown.empty()) {
      theNumber = theShown.back();
      theShown.pop_back();
      thePackage = gFXManager->FindPackage(theNumber, true);
      // The shown effect has ended by itself, so this goal starts a new marker. Raising theNew
      // along with theMade keeps the test above true, and the next goal still tries to reuse one.
      if (thePackage == nullptr) theNew += 1;
    }
    if (thePackage != nullptr) {
      for (RTSEffectInstance* theInstance : thePackage->mInstances) {
        const RTSEffect* const theOwn = theInstance->mDefinition;
        // Only emitters and endless effects are moved to the goal's point; the animation time
        // below is set for every instance, to keep the markers in step.
        if (theOwn != nullptr && (theOwn->mEmitter != 0 || theOwn->mEndless != 0)) theInstance->mBasePosition = thePoint;
        theInstance->mAnimationTime = thePhase;
        theInstance->mUpdateNext = true;
      }
    } else {
      theNumber = StartMarker(theDefinition, thePoint, &inUnit);
      theMade += 1;
    }
    theNext.push_back(theNumber);
  }
  // Neither reference may be used after its entry has been erased, so this has to stay at the end.
  if (theShown.empty()) mShownMarkers->erase(theDefinition);
  if (theNext.empty()) mNextMarkers->erase(theDefinition);
}

void KDGraphicalGoalManager::Update(uint32_t inTickMilliseconds) {
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  const std::vector<KDUnit*> theSelection = gGoalMarkerSelection ? gGoalMarkerSelection() : std::vector<KDUnit*>{};
  Update(theSelection, thePlayer != nullptr && thePlayer->mShiftMode != 0, inTickMilliseconds);
}

void KDGraphicalGoalManager::Update(const std::vector<KDUnit*>& inSelection, bool inShiftMode,
                                    uint32_t inTickMilliseconds) {
  for (auto& [theDefinition, thePhase] : mAnimationPhases) {
    // A cycle of 0 means no animation and must not reach the modulo. With a cycle of 1000, phase
    // 990 and a 50 ms tick give 40.
    thePhase.first = thePhase.second == 0 ? 0 : (thePhase.first + inTickMilliseconds) % thePhase.second;
  }
  if (gFXManager == nullptr) return;
  // One register per queue number, 0 to 4, made afresh each tick.
  Register theRegisters[5];
  for (KDUnit* theUnit : inSelection) {
    KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex->mUnitClass == nullptr || KDGetUnitDescriptor(*theComplex) == nullptr) {
      continue;
    }
    KDUnitClass& theClass = *theComplex->mUnitClass;
    if (theClass.IsBuilding() && theClass.mPlayerListIndex == 1) {
      for (uint32_t theQueue : kBuildingQueues) MarkQueue(*theComplex, theQueue, theRegisters[theQueue]);
    } else if (theClass.IsBuilding()) {
      // Every building keeps its rally point in queue 1.
      MarkQueue(*theComplex, 1, theRegisters[1]);
    } else if (inShiftMode) {
      // Units that are not buildings show their orders only in shift mode; outside it their
      // markers go unclaimed and are removed below.
      MarkQueue(*theComplex, 0, theRegisters[0]);
    }
  }
  // What is left was claimed by no goal this tick, so its order is gone or its unit is no longer
  // selected.
  for (const auto& [theDefinition, theNumbers] : *mShownMarkers) {
    for (int32_t theNumber : theNumbers) gFXManager->RemoveInstance(theNumber);
  }
  // The set must be empty before the swap, because it becomes the next tick's target; old numbers
  // left in it would later be taken for shown markers.
  mShownMarkers->clear();
  std::swap(mShownMarkers, mNextMarkers);
}
