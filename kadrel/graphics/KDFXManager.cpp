// The world effect manager's starts and their admission, the unit effect
// service, the map and view it culls against, the pointer effect and its
// saved form. The draw pass is in KDFXManagerDraw.cpp.
#include "kadrel/graphics/KDFXManager.h"

#include "kadrel/graphics/KDDMousePointers.h"

#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/graphics/KDDMousePointers.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/graphics/KDGameEffectRandom.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/graphics/KDUIEffectInstance.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/map/RTSMap.h"
#include "rts/units/RTSUnitDescriptor.h"

// Decides whether a visual effect may start, builds its instance and queues it, and keeps the
// world's single manager in step with the map. A start takes a number, passes the tests of
// CanStartAt, has its instance built and reaches the pending list through AppendPending; interface
// starts skip those tests. World starts need a view area, so SetMap, which drops it, has to be
// followed by RefreshViewArea. The pointer effect is an ordinary numbered start that is moved
// after each change of pointer. gFXManager and gUnitEffectService are switched together and name
// the same manager.
KDFXManager* gFXManager = nullptr;

namespace {

/// The events of a unit's standing effects: made, and on the map.
constexpr int32_t kCreatedEvent = 6;
constexpr int32_t kOnMapEvent = 29;

// Halves round up, so tile 3 covers 2.5 up to just under 3.5. Using floor rather than a plain cast
// keeps this true below zero: -0.6 gives -1, not 0.
int32_t RoundToFXTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// Whether a description entry suits the unit now: an entry that asks for an
/// animation shows only while the unit plays it.
bool EntryAllowed(const KDUnit& inUnit, const RTSUnitDescriptor& inDescriptor, uint32_t inEntry) {
  // The range test comes first because the entry number indexes the list directly below.
  if (inEntry >= inDescriptor.mGraphicEffects.size()) return false;
  const uint32_t theAnimation = inDescriptor.mGraphicEffects[inEntry]->mRequiredAnimation;
  if (theAnimation == RTSUnitDescriptor::kAny) return true;
  // A unit without a complex unit has no animation to compare, so it can only show entries that
  // accept any animation.
  return inUnit.mComplexUnit != nullptr && static_cast<uint32_t>(inUnit.mComplexUnit->mAnimation) == theAnimation;
}

}  // namespace

// Goes through KDSetWorldFXManager instead of assigning the pointer, so the units' effect service
// is set as well. Calling it again returns the existing manager unchanged.
KDFXManager* KDMakeWorldFXManager() {
  if (gFXManager == nullptr) KDSetWorldFXManager(new KDFXManager());
  return gFXManager;
}

void KDSetWorldFXManager(KDFXManager* inManager) {
  // Setting the current manager again must do nothing; otherwise the delete below would destroy
  // the very object that is then installed.
  if (gFXManager == inManager) return;
  // No static owner: the pools the instances go back to may be gone by the
  // time static objects are destroyed. Shutdown deletes it in order.
  KDFXManager* const theOld = gFXManager;
  // Both globals are cleared before the delete, so code reached from the old manager's destructor
  // finds null there instead of an object half taken apart.
  gUnitEffectService = nullptr;
  gFXManager = nullptr;
  delete theOld;
  gFXManager = inManager;
  gUnitEffectService = inManager;
}

// A saved manager is installed first, so KDMakeWorldFXManager then just returns it. Without one, a
// manager left from an earlier game is reused, which is why a new game has to empty it at the end,
// while a loaded game keeps its instances.
void KDStartWorldEffects(KDFXManager* inSaved, const RTSMap* inMap, bool inLoaded) {
  if (inSaved != nullptr) KDSetWorldFXManager(inSaved);
  KDFXManager* const theManager = KDMakeWorldFXManager();
  if (inMap != nullptr) {
    gTileEffectCounts.Make(inMap->GetTilesPerSide(), inMap->GetTilesPerSide());
  } else {
    gTileEffectCounts.Clear();
  }
  theManager->SetMap(inMap);
  // Has to follow SetMap, which resets the view area. It reads gWorld.mMap and not inMap, so the
  // world must already hold its map here; otherwise there is no view area and CanStartAt refuses
  // every start.
  theManager->RefreshViewArea();
  theManager->UpdateBudgetSwitch();
  if (!inLoaded) theManager->RemoveAllInstances();
}

// The manager object itself stays for the next game; only its contents go. Either manager may be
// missing.
void KDClearWorldEffects() {
  if (KDEffectManager* const theEffects = KDGetWorldEffectManager()) {
    theEffects->GetGoalMarkers().Clear();
    theEffects->RemoveAllEffects();
  }
  if (gFXManager != nullptr) {
    gFXManager->RemoveAllInstances();
    // The counts are keyed by unit id, so one left behind would be charged to a unit of the next
    // game with the same id. Clearing after the removal also wipes whatever the removal changed.
    gFXManager->mUnitEffectCounts.clear();
    // Comes after the instances are gone, because it destroys the region table they are filed in.
    // It also drops the view area, so world starts are refused until the next RefreshViewArea.
    gFXManager->SetMap(nullptr);
  }
  gTileEffectCounts.Clear();
}

// The bounds are inclusive and mTop is the highest row. A side of 3 gives the rectangle 0 to 2
// both ways and the spans (0, 0..2), (1, 0..2) and (2, 0..2); a side of 0 gives edges of -1 and no
// spans.
std::shared_ptr<const KDFXViewArea> KDFXViewArea::WholeMap(int32_t inSide) {
  auto theArea = std::make_shared<KDFXViewArea>();
  theArea->mLeft = theArea->mBottom = 0;
  theArea->mRight = theArea->mTop = inSide - 1;
  for (int32_t theRow = 0; theRow < inSide; ++theRow) theArea->mSpans.push_back({theRow, 0, inSide - 1});
  return theArea;
}

KDFXManager::KDFXManager() { LoadPointerEffects(); }

// The order matters: instances go first, then the view, regions and minimap list they may be filed
// in, and last the references on the pointer definitions.
KDFXManager::~KDFXManager() {
  // While this is still a world manager, so that instances leave its
  // regions and minimap list.
  DropPendingInstances();
  RemoveAllInstances();
  ClearBatches();
  mViewArea.reset();
  mRegions.reset();
  mMinimapInstances.clear();
  ReleasePointerEffects();
}

RTSEffectInstance* KDFXManager::CreateInstance() { return KDEffectInstance::CreateForLoading(); }

// The pointer effect's number comes directly after the base's data, the same order in which Save
// writes it; changing one without the other breaks saved games. It is read only if the base
// succeeded, and the first nonzero result is returned.
int KDFXManager::Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  int theResult = RTSEffectInstanceManager::Load(inMajor, inMinor, inFile);
  if (theResult == 0) theResult = inFile.Read(mPointerEffectNumber);
  return theResult;
}

int KDFXManager::Save(FSBasicFile& inFile) const {
  int theResult = RTSEffectInstanceManager::Save(inFile);
  if (theResult == 0) theResult = inFile.Write(mPointerEffectNumber);
  return theResult;
}

int KDFXManager::RepairPointers(uint32_t inFirst, uint32_t inSecond) {
  const int theResult = RTSEffectInstanceManager::RepairPointers(inFirst, inSecond);
  // Resetting the number to -1 means no pointer effect, so the next SetPointerEffect starts afresh
  // and has nothing to remove. The base's result is returned whether or not there was one.
  if (mPointerEffectNumber != -1) {
    RTSEffectInstanceManager::RemoveInstance(mPointerEffectNumber);
    mPointerEffectNumber = -1;
  }
  return theResult;
}

// SetPointerEffect already holds this section when its start arrives here, so the same thread
// enters it twice. The section must therefore stay re-enterable.
void KDFXManager::AppendPending(RTSEffectInstance* inInstance, int32_t inEffectNumber,
                                RTSEffectInstancePackage* inPackage, bool inFindPackage) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  AddPendingInstance(inInstance, inEffectNumber, inPackage, inFindPackage);
}

// Tests run from cheap and general to specific, and the first failure refuses. A larger
// mEffectsDetail means less detail: at setting 2 a definition of level 1 is refused and one of
// level 2 may start. With no view area everything is refused.
bool KDFXManager::CanStartAt(const GE3DPoint& inPoint, const RTSEffect* inDefinition) const {
  if (inDefinition == nullptr || mViewArea == nullptr || mEffectsDetail > inDefinition->mDetailLevel) return false;
  const int32_t x = RoundToFXTile(inPoint.x), y = RoundToFXTile(inPoint.y);
  if (inDefinition->mStartOutOfView == 0) {
    const KDFXViewArea& theArea = *mViewArea;
    // A rectangle whose edges coincide both ways gives no usable view, so the visibility test is
    // skipped. Otherwise only the bounding rectangle counts, edges included; the spans are not
    // consulted.
    const bool theEmpty = theArea.mRight == theArea.mLeft && theArea.mTop == theArea.mBottom;
    if (!theEmpty && !(theArea.mLeft <= x && x <= theArea.mRight && theArea.mBottom <= y && y <= theArea.mTop)) {
      return false;
    }
  }
  // A limit of 0 means no limit. With a limit of 3, a tile that counts 2 still admits the effect
  // and one that counts 3 does not.
  if (inDefinition->mTileLimit != 0 && gWorld.mMap != nullptr &&
      gTileEffectCounts.GetCount(x, y) >= inDefinition->mTileLimit) {
    return false;
  }
  // Two separate caps: priorities 0 and 1 stop once the region count reaches the low-priority cap,
  // while the overall budget stops every priority but 4. With a budget of 100 and 100 live,
  // priority 3 is refused and 4 passes.
  if (inDefinition->mPriority < 2 && mRegionCount >= mLowPriorityCap) return false;
  if (mBudgetEnabled && mLiveCount >= mInstanceBudget && inDefinition->mPriority != 4) return false;
  return true;
}

bool KDFXManager::CanStartInstance(const RTSEffectInstance* inInstance) const {
  return inInstance != nullptr && CanStartAt(inInstance->mBasePosition, inInstance->mDefinition);
}

// The optional-effect test comes before the counter moves, so a start refused here leaves no gap
// in the numbers. A null definition still takes a number.
int32_t KDFXManager::TakeNumber(const RTSEffect* inDefinition) {
  if (!mShowBlood && inDefinition != nullptr && inDefinition->mOptional != 0) return -1;
  return static_cast<int32_t>(gNextEffectNumber++);
}

// Callers that had a point tested it before building the instance. The others are tested here, by
// the place the built instance holds, and a refused instance is dropped before it is queued.
void KDFXManager::FileWorldStart(KDEffectInstance* inInstance, int32_t inEffectNumber,
                                 RTSEffectInstancePackage* inPackage, bool inFindPackage, RTSEffect* inDefinition,
                                 KDUnit* inUnit, bool inHasPoint) {
  if (!inHasPoint && !CanStartInstance(inInstance)) {
    RTSDropInstanceReference(inInstance);
    return;
  }
  AppendPending(inInstance, inEffectNumber, inPackage, inFindPackage);
  // Reached only after admission, so a refused start never raises the unit's count.
  if (inDefinition != nullptr && inDefinition->mCountOnUnit != 0 && inUnit != nullptr) {
    ChangeUnitEffectCount(*inUnit, 1);
  }
}

int32_t KDFXManager::StartEffect(RTSEffect* inDefinition, const GE3DPoint* inPoint, KDUnit* inUnit, KDUnit* inTarget,
                                 float inScale, float inTimeScale, int32_t inAttachPoint, int32_t inPartID,
                                 int32_t inPartIndex) {
  const int32_t theNumber = TakeNumber(inDefinition);
  if (theNumber == -1) return -1;
  // A point at x exactly 0 counts as none: the instance's own place decides.
  const bool theHasPoint = inPoint != nullptr && inPoint->x != 0.0f;
  // Testing before the instance is built spares making one that would be dropped at once. The
  // number is returned all the same, so a number other than -1 does not prove that an effect runs.
  if (theHasPoint && !CanStartAt(*inPoint, inDefinition)) return theNumber;
  if (inDefinition == nullptr) return theNumber;
  // A point such as (0, 12, 0) is still handed to the instance in full; only the early test is
  // skipped for it, and FileWorldStart tests the instance's own position instead.
  const GE3DPoint thePoint = inPoint != nullptr ? *inPoint : GE3DPoint(0.0f, 0.0f, 0.0f);
  KDEffectInstance* const theInstance =
      KDEffectInstance::CreateAt(this, theNumber, inDefinition, thePoint, GEVector(0, 0, 0), inUnit, inTarget,
                                 inScale, inTimeScale, inAttachPoint, inPartID, inPartIndex);
  FileWorldStart(theInstance, theNumber, nullptr, false, inDefinition, inUnit, theHasPoint);
  return theNumber;
}

int32_t KDFXManager::StartEffectOnUnit(RTSEffect* inDefinition, KDUnit* inUnit, KDUnit* inTarget, float inScale,
                                       float inTimeScale, int32_t inAttachPoint, int32_t inPartID,
                                       int32_t inPartIndex) {
  const int32_t theNumber = TakeNumber(inDefinition);
  if (theNumber == -1) return -1;
  // Here the unit's position serves as the point, with no exception for x at 0. Without a unit the
  // instance is built first and tested by its own place in FileWorldStart.
  const bool theHasPoint = inUnit != nullptr && inDefinition != nullptr;
  if (theHasPoint && !CanStartAt(inUnit->GetPosition(), inDefinition)) return theNumber;
  if (inDefinition == nullptr) return theNumber;
  KDEffectInstance* const theInstance = KDEffectInstance::CreateOnUnit(
      this, theNumber, inDefinition, inUnit, inTarget, inScale, inTimeScale, inAttachPoint, inPartID, inPartIndex);
  FileWorldStart(theInstance, theNumber, nullptr, false, inDefinition, inUnit, theHasPoint);
  return theNumber;
}

void KDFXManager::AddChildInstance(int32_t inEffectNumber, RTSEffectInstancePackage* inPackage,
                                   RTSEffect* inDefinition, const GE3DPoint& inPoint, const GEVector& inVelocity,
                                   KDUnit* inUnit, KDUnit* inTarget, float inScale, float inTimeScale,
                                   int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex,
                                   bool inFindPackage) {
  // The optional-effect test is repeated here because a child keeps its parent's number and must
  // not go through TakeNumber, which would use up a new one.
  if (!mShowBlood && inDefinition != nullptr && inDefinition->mOptional != 0) return;
  const bool theHasPoint = inPoint.x != 0.0f;
  if (theHasPoint && !CanStartAt(inPoint, inDefinition)) return;
  if (inDefinition == nullptr) return;
  KDEffectInstance* const theInstance =
      KDEffectInstance::CreateAt(this, inEffectNumber, inDefinition, inPoint, inVelocity, inUnit, inTarget, inScale,
                                 inTimeScale, inAttachPoint, inPartID, inPartIndex);
  FileWorldStart(theInstance, inEffectNumber, inPackage, inFindPackage, inDefinition, inUnit, theHasPoint);
}

int32_t KDFXManager::StartUIEffect(RTSEffect* inDefinition, UIControl* inOwner, const GE3DPoint& inPoint,
                                   float inScale, float inTimeScale) {
  const int32_t theNumber = TakeNumber(inDefinition);
  if (theNumber == -1) return -1;
  // The result is not looked at: with a null definition nothing is made, yet the number taken
  // above is still returned.
  AddUIEffectInstance(theNumber, nullptr, inDefinition, nullptr, inOwner, inPoint, GEVector(0, 0, 0), 0, inScale,
                      inTimeScale, true);
  return theNumber;
}

int32_t KDFXManager::StartModelEffect(RTSEffect* inDefinition, KDFXEffectCreator* inModel, const GE3DPoint& inPoint,
                                      int32_t inValue, float inScale, float inTimeScale) {
  const int32_t theNumber = TakeNumber(inDefinition);
  if (theNumber == -1) return -1;
  AddUIEffectInstance(theNumber, nullptr, inDefinition, inModel, nullptr, inPoint, GEVector(0, 0, 0), inValue,
                      inScale, inTimeScale, true);
  return theNumber;
}

int32_t KDFXManager::StartUIEffectWithVelocity(RTSEffect* inDefinition, UIControl* inOwner, const GE3DPoint& inPoint,
                                               const GEVector& inVelocity, float inScale, float inTimeScale) {
  const int32_t theNumber = TakeNumber(inDefinition);
  if (theNumber == -1) return -1;
  AddUIEffectInstance(theNumber, nullptr, inDefinition, nullptr, inOwner, inPoint, inVelocity, 0, inScale,
                      inTimeScale, true);
  return theNumber;
}

int32_t KDFXManager::AddUIEffectInstance(int32_t inEffectNumber, RTSEffectInstancePackage* inPackage,
                                         RTSEffect* inDefinition, KDFXEffectCreator* inModel, UIControl* inOwner,
                                         const GE3DPoint& inPoint, const GEVector& inVelocity, int32_t inValue,
                                         float inScale, float inTimeScale, bool inFindPackage) {
  if (inDefinition == nullptr) return -1;
  // Needed although the starts above have already tested it in TakeNumber: children and restarted
  // control effects come here directly with an existing number.
  if (!mShowBlood && inDefinition->mOptional != 0) return -1;
  auto* const theInstance = new KDUIEffectInstance(this, inEffectNumber, inDefinition, inPoint, inVelocity, inModel,
                                                   inOwner, inScale, inTimeScale, inValue);
  AppendPending(theInstance, inEffectNumber, inPackage, inFindPackage);
  return inEffectNumber;
}

// Starts each allowed entry of the event's list and then at most one entry drawn from its random
// list. A negative event starts nothing and a negative variant counts as 0. The numbers returned
// include starts that were refused after taking a number; only -1 is left out.
std::vector<int32_t> KDFXManager::StartInstances(KDUnit& inUnit, int32_t inEvent, int32_t inVariant,
                                                 KDUnit* inTarget) {
  std::vector<int32_t> theNumbers;
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  if (theDescriptor == nullptr || inEvent < 0) return theNumbers;
  const auto theEvent = static_cast<uint32_t>(inEvent);
  const auto theVariant = static_cast<uint32_t>(std::max(inVariant, 0));
  auto theStart = [&](uint32_t inEntry) {
    if (!EntryAllowed(inUnit, *theDescriptor, inEntry)) return;
    RTSEffect* const theDefinition = theDescriptor->GetEffectEntryEffect(inEntry);
    if (theDefinition == nullptr) return;
    // The entry's index is also passed as the attachment point, so the instance is tied to the
    // place belonging to that description entry.
    const int32_t theNumber = StartEffectOnUnit(theDefinition, &inUnit, inTarget,
                                                theDescriptor->GetEffectEntryScale(inEntry), 1.0f,
                                                static_cast<int32_t>(inEntry), -1, -1);
    if (theNumber != -1) theNumbers.push_back(theNumber);
  };
  if (const std::vector<uint32_t>* theList = theDescriptor->GetEffectList(theEvent, theVariant)) {
    for (uint32_t theEntry : *theList) theStart(theEntry);
  }
  const std::vector<uint32_t>* const theChoice = theDescriptor->GetRandomEffectList(theEvent, theVariant);
  // The test for an empty list also guards the remainder below against division by zero. A draw of
  // 7 from a list of 3 picks index 1. If EntryAllowed then turns the pick down, no other entry is
  // drawn.
  if (theChoice != nullptr && !theChoice->empty()) {
    const auto thePick = static_cast<size_t>(KDRandomInt(0, 10000)) % theChoice->size();
    theStart((*theChoice)[thePick]);
  }
  return theNumbers;
}

int32_t KDFXManager::StartEntryAt(KDUnit& inUnit, uint32_t inEntry, const GE3DPoint& inPoint) {
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  if (theDescriptor == nullptr || !EntryAllowed(inUnit, *theDescriptor, inEntry)) return -1;
  RTSEffect* const theDefinition = theDescriptor->GetEffectEntryEffect(inEntry);
  if (theDefinition == nullptr) return -1;
  // The unit supplies only the description and the animation test. It is not passed on, so the
  // effect is not bound to it and does not raise its count.
  return StartEffect(theDefinition, &inPoint, nullptr, nullptr, theDescriptor->GetEffectEntryScale(inEntry), 1.0f,
                     static_cast<int32_t>(inEntry), -1, -1);
}

int32_t KDFXManager::GetUnitEffectCount(const KDUnit& inUnit) const {
  const auto theFound = mUnitEffectCounts.find(inUnit.mUnitID);
  return theFound != mUnitEffectCounts.end() ? theFound->second : 0;
}

// The map holds only counts above zero, and a missing entry reads as 0. A count of 1 changed by -1
// is erased, and a further -1 leaves it at 0 instead of going negative.
void KDFXManager::ChangeUnitEffectCount(const KDUnit& inUnit, int32_t inChange) {
  const int32_t theCount = std::max(GetUnitEffectCount(inUnit) + inChange, 0);
  if (theCount == 0) {
    mUnitEffectCounts.erase(inUnit.mUnitID);
  } else {
    mUnitEffectCounts[inUnit.mUnitID] = theCount;
  }
}

// Both tables belong to the old map and are dropped even when the new map is null. The region
// table takes the magnitude of the side, so a negative side is laid out like a positive one.
void KDFXManager::SetMap(const RTSMap* inMap) {
  mViewArea.reset();
  mRegions.reset();
  if (inMap != nullptr) mRegions = std::make_unique<KDFXRegions>(std::abs(inMap->GetTilesPerSide()));
}

void KDFXManager::RefreshViewArea() {
  mViewArea.reset();
  if (gWorld.mMap == nullptr) return;
  // An installed source may return null; there is then no view area and CanStartAt refuses world
  // starts.
  mViewArea = gFXViewAreaSource ? gFXViewAreaSource() : KDFXViewArea::WholeMap(gWorld.mMap->GetTilesPerSide());
}

// mEffectsDetail must already hold the new level when this is called, since it is compared with
// the previous one and the restarts are meant to run under it.
void KDFXManager::OnEffectsDetailChanged(int32_t inPreviousLevel) {
  if (gWorld.mMap == nullptr || gWorld.mLoadingSavedGame || gWorld.mClearing || inPreviousLevel == mEffectsDetail) {
    return;
  }
  auto theEachUnit = [](auto inVisit) {
    for (uint32_t p = 0; p < gWorld.mNumberOfPlayers && p < RTSWorld::kMaxPlayers; ++p) {
      const RTSPlayer* const thePlayer = gWorld.GetPlayer(p);
      if (thePlayer == nullptr) continue;
      // The link to the next unit is read after the visit, so a visitor must not take the unit out
      // of its player's list.
      for (RTSUnit* u = thePlayer->mFirstUnit; u != nullptr; u = u->mNextPlayerUnit) {
        if (auto* theUnit = dynamic_cast<KDUnit*>(u); theUnit != nullptr && theUnit->mUnitClass != nullptr) {
          inVisit(*theUnit);
        }
      }
    }
  };
  // Two full passes: all stops, for every unit, come before the first start, so old and new
  // standing effects are not mixed while the units are walked.
  theEachUnit([](KDUnit& ioUnit) {
    ioUnit.StopEffect(kOnMapEvent);
    ioUnit.StopEffect(kCreatedEvent);
  });
  theEachUnit([](KDUnit& ioUnit) {
    ioUnit.mUnitClass->StartUnitEffects(kCreatedEvent, 0, &ioUnit, nullptr, true);
    ioUnit.mUnitClass->StartUnitEffects(kOnMapEvent, 0, &ioUnit, nullptr, true);
  });
}

// Also the way to switch the effect off: an index without a definition, or a scale of 0 or less,
// only removes the old one. The section is held throughout, so the graphics thread does not see
// the number between removal and start.
void KDFXManager::SetPointerEffect(int32_t inPointerIndex, float inScale) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  const auto theFound = mPointerEffects.find(inPointerIndex);
  RTSEffect* const theDefinition = theFound != mPointerEffects.end() ? theFound->second : nullptr;
  if (mPointerEffectNumber != -1) RTSEffectInstanceManager::RemoveInstance(mPointerEffectNumber);
  mPointerEffectNumber = -1;
  if (theDefinition != nullptr && inScale > 0.0f) {
    mPointerEffectNumber = StartEffect(theDefinition, nullptr, nullptr, nullptr, inScale, 1.0f, -1, -1, -1);
  }
  // The start had no point, so the effect is moved at once to the pointer position of the last
  // frame inputs instead of waiting for the next pointer update.
  if (mPointerEffectNumber != -1) UpdatePointerEffect(mFrameInputs.mPointer);
}

RTSEffectInstancePackage* KDFXManager::GetPointerEffectPackage() const {
  return mPointerEffectNumber != -1 ? FindPackage(mPointerEffectNumber, true) : nullptr;
}

void KDFXManager::UpdatePointerEffect(const GE2DPoint& inScreenPoint) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  RTSEffectInstancePackage* const thePackage = GetPointerEffectPackage();
  // The number alone is not enough: a refused start leaves one with no instance behind it. This
  // test also makes GetInstance(0) below valid.
  if (thePackage == nullptr || thePackage->GetInstanceCount() == 0) return;
  // The followed unit wins over the map. If its id is -1 or no longer found, the map point under
  // the pointer is used, and with neither the effect goes to the origin.
  GE3DPoint thePoint(0.0f, 0.0f, 0.0f);
  const RTSUnit* const theUnit =
      mPointerEffectUnit != -1 ? gWorld.FindUnit(static_cast<uint32_t>(mPointerEffectUnit)) : nullptr;
  if (const auto* theKDUnit = dynamic_cast<const KDUnit*>(theUnit); theKDUnit != nullptr) {
    thePoint = theKDUnit->GetPosition();
  } else if (const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap); theMap != nullptr) {
    theMap->GetTileAtScreenPoint(KDEffectInstance::GetMainCamera().mViewport, inScreenPoint, thePoint);
  }
  // Keeps the effect from sinking below height 0: a ground point at -0.4 is raised to 0.
  thePoint.z = std::max(thePoint.z, 0.0f);
  RTSEffectInstance* const theInstance = thePackage->GetInstance(0);
  theInstance->mBasePosition = thePoint;
  // Has to follow the change of position, so that the region and sound are worked out for the new
  // place.
  theInstance->UpdateRegionAndSound();
}

// Does nothing while there is no effect class manager. Before calling it again, call
// ReleasePointerEffects, because an existing entry is overwritten without its reference being
// given back.
void KDFXManager::LoadPointerEffects() {
  if (gEffectClassManager == nullptr) return;
  for (uint32_t i = 0; i < KDGetMousePointerCount(); ++i) {
    const KDDMousePointers* thePointer = KDFindMousePointer(static_cast<int32_t>(i));
    if (thePointer == nullptr) continue;
    const std::string theFile = thePointer->mFileName.ToUTF8();
    // A file name of "ui\attack" gives "cursor_attack". Without a backslash the search returns
    // npos, which plus 1 wraps to 0, so the whole name is kept.
    const std::string theBare = theFile.substr(theFile.find_last_of('\\') + 1);
    RTSEffect* theDefinition = gEffectClassManager->GetEffect(UWideString("cursor_" + theBare));
    // Pointers without a matching definition get no entry, and SetPointerEffect then simply shows
    // no effect for them.
    if (theDefinition == nullptr) continue;
    theDefinition->Reference();
    mPointerEffects[static_cast<int32_t>(i)] = theDefinition;
  }
}

// Gives back the reference LoadPointerEffects took for each entry. Clearing the map afterwards
// makes a second call harmless.
void KDFXManager::ReleasePointerEffects() {
  for (auto& [theIndex, theDefinition] : mPointerEffects) {
    if (theDefinition != nullptr) theDefinition->Release();
  }
  mPointerEffects.clear();
}
