// The game screen's own hot-key events: saved groups, unit-type keys, the
// closest aircraft, the next player event, the wheel zoom, the objectives.
#include "kadrel/ui/KDUIEHotKeyEvents.h"

#include <cmath>
#include <limits>

#include "engine/es/ESDebugOut.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ge/GERasterizer.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIGameScreenSounds.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Unit-class kinds and flags the selection keys read.
constexpr int32_t kHKCitizenKind = 6;
constexpr int32_t kHKSecondCitizenKind = 22;
constexpr int32_t kHKAircraftKind = 3;
// A class with this flag set is passed over by the idle-citizen key; the flag below does the same
// for the idle-military key.
constexpr uint32_t kHKNotIdleCitizenFlag = 61;
constexpr uint32_t kHKNotIdleMilitaryFlag = 469;
/// The order the gather-wait leaves a citizen with: also idle for the key.
constexpr int32_t kHKWaitingOrder = 4026;
/// The town-centre case's two civilization-specific defines.
constexpr int32_t kHKTownCentreBuildingDefine = 4;
// Unlike the building define above, this one is matched against a class of any sort, building or
// not.
constexpr int32_t kHKTownCentreDefine = 3;
/// The selection message's last two values for a hot-key selection.
constexpr uint8_t kHKAddOption1 = 0;
constexpr uint8_t kHKAddOption2 = 79;
/// One wheel step of the zoom.
constexpr float kHKWheelZoomStep = 0.083333f;

/// The local player's tracked unit and selection group are cleared and its
/// hot-key statistic counts one more use.
KDPlayer* HKEStartHotKeySelection(bool inCount) {
  // With no local player the result is null and nothing is sent or counted, so callers must test
  // it before they go on.
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return nullptr;
  thePlayer->SetTrackedUnit(nullptr, true);
  // Callers that may still find nothing to select pass false and count the use themselves once
  // they have a result.
  if (inCount) thePlayer->mStatistics.AddToStat(kkduiHotKeyStatistic, 1);
  return thePlayer;
}

// A define number without a record matches no class.
bool HKEClassMatchesDefine(int32_t inDefine, int32_t inClassID) {
  const KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(inDefine);
  return theDefine != nullptr && theDefine->Matches(inClassID, 0);
}

bool HKEIsSelected(const KDComplexUnit* inUnit) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  return theSelection != nullptr && theSelection->Contains(inUnit);
}

void HKESendAddToSelection(const KDPlayer& inPlayer, const std::vector<uint32_t>& inIDs) {
  // An empty list sends no message at all, so callers may pass whatever they gathered.
  if (inIDs.empty()) return;
  KDSendToAllPlayers(new KDMAddUnitsToSelectedGroup(static_cast<uint8_t>(inPlayer.GetIndex()), inIDs, kHKAddOption1,
                                                    kHKAddOption2));
}

// Picks the ground under the middle of the game view: a view from 0 to 1024 across and 0 to 768
// down is picked at (512, 384).
GE3DPoint HKEViewReferencePoint() {
  const GERectangle theView = KDGetGameViewRectangle();
  const GE2DPoint theCentre{static_cast<float>(theView.mLeft + theView.mRight) * 0.5f,
                            static_cast<float>(theView.mTop + theView.mBottom) * 0.5f};
  KDTile* theTile = nullptr;
  GE3DPoint thePoint{};
  KDPickUnitOrGroundAtScreenPoint(theCentre, theTile, thePoint, false);
  // The height is dropped because the closest-aircraft search compares x and y only.
  thePoint.z = 0.0f;
  return thePoint;
}
}  // namespace

// Kept as a replaceable function; without a keyboard it answers that Shift is up, and ProcessEvent
// also accepts an empty one.
std::function<bool()> KDUIEHKUnitSelection::sShiftHeld = [] {
  return gISKeyboard != nullptr && (gISKeyboard->GetModifierState() & kisModifierShift) != 0;
};
// When this is left empty, the search measures from the world origin instead of the view's centre.
std::function<GE3DPoint()> KDUIESelectClosestAircraft::sReferencePoint = &HKEViewReferencePoint;

// ---- Saved groups.

int32_t KDUIEHKSelectGroup::ProcessEvent(UIForm*, uintptr_t) {
  // The use is counted before the message goes out, whatever the saved group holds.
  if (HKEStartHotKeySelection(true) == nullptr) return kuieDone;
  KDSendToAllPlayers(new KDMSavedGroupSelect(mGroup, mCentre != 0));
  return kuieDone;
}

int32_t KDUIEHKAddSelectionToGroup::ProcessEvent(UIForm*, uintptr_t) {
  if (HKEStartHotKeySelection(true) == nullptr) return kuieDone;
  KDSendToAllPlayers(new KDMSavedGroupAddSelection(mGroup));
  return kuieDone;
}

int32_t KDUIEHKCreateGroup::ProcessEvent(UIForm*, uintptr_t) {
  if (HKEStartHotKeySelection(true) == nullptr) return kuieDone;
  KDSendToAllPlayers(new KDMSavedGroupCreate(mGroup));
  return kuieDone;
}

// ---- Unit-type keys.

int32_t KDChooseCyclingCandidate(const std::vector<KDUISelectionCandidate>& inCandidates) {
  // The first pass finds the largest selected unit ID, the second the smallest free ID above it.
  // Failing that the choice wraps to the smallest free ID, then to the smallest selected one. With
  // IDs 4, 7 and 9 and 7 selected the key goes to 9; with 9 selected it wraps to 4. The result is
  // an index into the list, not a unit ID, and is -1 only for an empty list.
  bool theAnySelected = false;
  uint32_t theLargestSelected = 0;
  for (const KDUISelectionCandidate& theCandidate : inCandidates) {
    if (!theCandidate.mSelected) continue;
    if (!theAnySelected || theCandidate.mUnitID > theLargestSelected) theLargestSelected = theCandidate.mUnitID;
    theAnySelected = true;
  }
  int32_t theAbove = -1, theSmallestFree = -1, theSmallestSelected = -1;
  for (size_t i = 0; i < inCandidates.size(); ++i) {
    const KDUISelectionCandidate& theCandidate = inCandidates[i];
    const auto theIndex = static_cast<int32_t>(i);
    const auto Smaller = [&](int32_t inOther) {
      // A negative index means nothing has been found yet and must be tested first, since it
      // cannot index the list. On equal IDs the earlier entry stays.
      return inOther < 0 || theCandidate.mUnitID < inCandidates[static_cast<size_t>(inOther)].mUnitID;
    };
    if (theCandidate.mSelected) {
      if (Smaller(theSmallestSelected)) theSmallestSelected = theIndex;
      continue;
    }
    if (Smaller(theSmallestFree)) theSmallestFree = theIndex;
    if (theAnySelected && theCandidate.mUnitID > theLargestSelected && Smaller(theAbove)) theAbove = theIndex;
  }
  if (theAbove >= 0) return theAbove;
  if (theSmallestFree >= 0) return theSmallestFree;
  // Reached when no candidate is free: with a single matching unit already selected, the key picks
  // that unit again.
  return theSmallestSelected;
}

// Walks the player's unit list once and records each match with its selection state, in list
// order. For the idle keys a carrier can appear once for each idle rider; the cycling choice is
// unaffected, as equal IDs keep the first entry.
std::vector<KDUISelectionCandidate> KDUIEHKUnitSelection::CollectCandidates(KDPlayer& inPlayer) const {
  std::vector<KDUISelectionCandidate> theCandidates;
  const bool theIdleKey = mIdleCitizens || mIdleMilitary;
  const bool theTownCentre = mKind == kkduiSelectTownCentre;
  for (RTSUnit* theEntry = inPlayer.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(theEntry);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mHitPoints <= 0) continue;
    KDComplexUnit* theComplex = theUnit->mComplexUnit;
    // A unit riding another counts through its carrier, and only for the
    // idle keys; a unit inside a container is out of reach.
    KDComplexUnit* const theParent = theComplex->mAttachedTo;
    if (theComplex->mContainer != nullptr) continue;
    if (theParent != nullptr && !theIdleKey) continue;
    // From here on the class and the order are the rider's own, while the ID, the selection state
    // and later the camera position are the carrier's.
    KDComplexUnit* const theCandidate = theParent != nullptr ? theParent : theComplex;
    KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr) continue;
    const int32_t theOrder = theComplex->GetActionID();
    const auto Add = [&] {
      theCandidates.push_back({theCandidate, theCandidate->mUnitID, HKEIsSelected(theCandidate)});
    };
    // A citizen counts as idle with either the idle order or the waiting order; the military test
    // below accepts only the idle order.
    if (mIdleCitizens && (theClass->mKind == kHKCitizenKind || theClass->mKind == kHKSecondCitizenKind) &&
        !theClass->TestFlag(kHKNotIdleCitizenFlag) && (theOrder == kkdIdleActionID || theOrder == kHKWaitingOrder)) {
      Add();
    }
    // No unit kind is tested here: a class stays out of the idle-military key only through its
    // flag.
    if (mIdleMilitary && theOrder == kkdIdleActionID && !theClass->TestFlag(kHKNotIdleMilitaryFlag)) Add();
    if (theTownCentre) {
      if ((theClass->IsBuilding() && HKEClassMatchesDefine(kHKTownCentreBuildingDefine, theClass->mClassID)) ||
          HKEClassMatchesDefine(kHKTownCentreDefine, theClass->mClassID)) {
        Add();
      }
    } else if (!theIdleKey && (theClass->IsBuilding() || mKind == kkduiSelectByUnitSet)) {
      // Without a unit set, mKind itself is the number of the define to match, and only buildings
      // get this far. With a unit set, any class may match.
      const bool theMatch = mKind == kkduiSelectByUnitSet ? gUnitSetManager.UnitSetContainsClass(theClass->mClassID, mUnitSet)
                                                          : HKEClassMatchesDefine(mKind, theClass->mClassID);
      if (theMatch) Add();
    }
  }
  return theCandidates;
}

int32_t KDUIEHKUnitSelection::ProcessEvent(UIForm* inForm, uintptr_t) {
  // Not counted yet: a press that finds no unit still clears the tracked unit but leaves the
  // statistic alone.
  KDPlayer* thePlayer = HKEStartHotKeySelection(false);
  if (thePlayer == nullptr) return kuieDone;
  const std::vector<KDUISelectionCandidate> theCandidates = CollectCandidates(*thePlayer);
  // This return also protects the indexing below, because the cycling choice answers -1 for an
  // empty list.
  if (theCandidates.empty()) return kuieDone;
  thePlayer->mStatistics.AddToStat(kkduiHotKeyStatistic, 1);
  std::vector<KDComplexUnit*> theChosen;
  if (mAll) {
    for (const KDUISelectionCandidate& theCandidate : theCandidates) theChosen.push_back(theCandidate.mUnit);
  } else {
    theChosen.push_back(theCandidates[static_cast<size_t>(KDChooseCyclingCandidate(theCandidates))].mUnit);
  }
  const bool theShift = sShiftHeld && sShiftHeld();
  std::vector<uint32_t> theAdded;
  for (size_t i = 0; i < theChosen.size(); ++i) {
    // Without Shift the first chosen unit goes out as a plain selection and the others are added
    // after it; with Shift all of them are added and the camera stays put. For chosen units 5, 8
    // and 12, no Shift sends a selection of 5 and then an addition of 8 and 12, while Shift sends
    // one addition of all three.
    if (i == 0 && !theShift) {
      KDSendToAllPlayers(new KDMSelectUnit(theChosen[0]->mUnitID));
      if (!mAll) {
        const GE3DPoint thePoint = theChosen[0]->GetPosition();
        // A camera move still in progress is finished first, so that it does not compete with the
        // jump to the unit.
        gCameraControl.FinishMove();
        gCameraControl.CenterOnPoint(thePoint);
        // Comes after the centring, so the minimap's frame is taken from the new view.
        if (gMiniMap != nullptr) gMiniMap->UpdateViewFrame(KDRenderObject::GetGameViewport());
        ESDebugOut("KDUIEHKUnitSelection: the camera centres on unit %u at (%.1f, %.1f)\n", theChosen[0]->mUnitID,
                   static_cast<double>(thePoint.x), static_cast<double>(thePoint.y));
      }
      continue;
    }
    theAdded.push_back(theChosen[i]->mUnitID);
  }
  HKESendAddToSelection(*thePlayer, theAdded);
  // The idle keys also put the main form's pointer back to normal, ending a pointer mode the
  // player was in. On another kind of form the cast gives null and nothing is reset.
  if (mIdleCitizens || mIdleMilitary) {
    if (auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm)) {
      theForm->SetPointerMode(kkdpmNormal);
      KDSetMousePointer(0, 1.0f, -1);
      theForm->mPointerBusy = false;
    }
  }
  return kuieDone;
}

// ---- Aircraft.

KDUIESelectClosestAircraft::KDUIESelectClosestAircraft(int32_t inType, bool inAll) : mType(inType), mAll(inAll) {
  // Holds the refusal sound's media for the life of this event; the destructor releases it, so the
  // two calls must stay paired.
  if (KDSoundObject* theSound = KDGetSoundObject(kkduiNoAircraftSound)) theSound->AcquireMedia();
}

KDUIESelectClosestAircraft::~KDUIESelectClosestAircraft() {
  if (KDSoundObject* theSound = KDGetSoundObject(kkduiNoAircraftSound)) theSound->ReleaseMedia();
}

bool KDUIESelectClosestAircraft::IsAircraftOfType(KDComplexUnit& inUnit, int32_t inType, bool inAll) {
  KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || theClass->mKind != kHKAircraftKind || inUnit.mHitPoints < 1) return false;
  // Grounded and idle, or (for the all keys) carrying someone.
  if (inUnit.mContainer != nullptr) return false;
  // Passengers excuse an aircraft from being idle only for the all keys: a busy one carrying
  // somebody passes with inAll, but not without it.
  if (!(inAll && !inUnit.mPassengers.empty()) && inUnit.GetActionID() != kkdIdleActionID) return false;
  const int32_t theCategory = theClass->GetTargetCategory();
  const bool theCarrierFlag = theClass->TestFlag(0);
  // A class of category 20 with flag 0 set answers type 3 and not type 0. The other categories
  // ignore the flag, so such a class may answer type 3 as well as its own type. An unknown type
  // matches nothing.
  switch (inType) {
    case 0: return theCategory == 20 && !theCarrierFlag;
    case 1: return theCategory == 42;
    case 2: return theCategory == 5 || theCategory == 24;
    case 3: return theCarrierFlag;
    default: return false;
  }
}

int32_t KDUIESelectClosestAircraft::ProcessEvent(UIForm*, uintptr_t) {
  // Unlike the unit-type keys, this event leaves the tracked unit alone and counts no hot-key use.
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return kuieDone;
  const GE3DPoint theReference = sReferencePoint ? sReferencePoint() : GE3DPoint{};
  std::vector<uint32_t> theFound;
  float theNearest = std::numeric_limits<float>::max();
  for (RTSUnit* theEntry = thePlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(theEntry);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) continue;
    KDComplexUnit& theAircraft = *theUnit->mComplexUnit;
    if (!IsAircraftOfType(theAircraft, mType, mAll)) continue;
    const KDComplexUnit* const theParent = theAircraft.mAttachedTo;
    // An attached aircraft is offered only at full hit points; a damaged one that is not attached
    // still qualifies.
    if (theParent != nullptr && theAircraft.mHitPoints < theAircraft.GetMaxHitPoints()) continue;
    // The all key takes every match, selected or not, and needs no distance.
    if (mAll) {
      theFound.push_back(theAircraft.mUnitID);
      continue;
    }
    // Skipping selected aircraft lets repeated presses extend the selection one aircraft at a
    // time, nearest first.
    if (HKEIsSelected(&theAircraft)) continue;
    // An attached aircraft is measured from the unit it is attached to.
    const GE3DPoint thePosition = theParent != nullptr ? theParent->GetPosition() : theAircraft.GetPosition();
    const float theDistance = std::hypot(thePosition.x - theReference.x, thePosition.y - theReference.y);
    // The strict comparison keeps the first of two equally near aircraft, and assign replaces the
    // earlier find, so the single key never sends more than one ID.
    if (theDistance < theNearest) {
      theNearest = theDistance;
      theFound.assign(1, theAircraft.mUnitID);
    }
  }
  // Also reached by the single key when all matching aircraft are already selected.
  if (theFound.empty()) {
    KDPlayInterfaceSound(kkduiNoAircraftSound);
    return kuieDone;
  }
  // Aircraft are added to the present selection, with or without Shift.
  HKESendAddToSelection(*thePlayer, theFound);
  return kuieDone;
}

// ---- Small events.

int32_t KDUIEHKPlayerEvent::ProcessEvent(UIForm*, uintptr_t) {
  if (gUserInterfaceThread == nullptr) return kuieDone;
  auto* theAction = new KDAPlayerEvent();
  gUserInterfaceThread->QueueAction(theAction);
  // Gives up the creator's reference, leaving the action to the queue; theAction must not be used
  // after this.
  theAction->Dereference();
  return kuieDone;
}

float KDUIEWheelZoom::ZoomAfterWheel(float inZoom, float inDelta) {
  // A positive delta lowers the zoom: 0.5 with a delta of 1 gives about 0.417, and 0.1 with a
  // delta of 2 would fall below zero and stops at 0.
  return std::clamp(inZoom - inDelta * kHKWheelZoomStep, 0.0f, 1.0f);
}

int32_t KDUIEWheelZoom::ProcessEvent(UIForm*, uintptr_t) {
  if (gISMouse == nullptr) return kuieDone;
  int32_t theDelta = 0;
  // Sums all wheel events in the mouse's list, so turns in opposite directions cancel out and the
  // zoom is set once.
  for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
    if (theEvent.mKind == ISMouseEvent::kWheel) theDelta += theEvent.mWheel;
  }
  gCameraControl.SetZoom(ZoomAfterWheel(gCameraControl.GetZoom(), static_cast<float>(theDelta)));
  return kuieDone;
}

// A third of a degree per pixel sideways; 0.006 of the zoom range per pixel
// up or down.
KDUIEGrabScroll::KDUIEGrabScroll(KDAScroll* inScroll) : mScroll(inScroll) {
  // This reference keeps the scroll action alive as long as the event, and the destructor gives it
  // back.
  if (mScroll != nullptr) mScroll->Reference();
}

KDUIEGrabScroll::~KDUIEGrabScroll() {
  if (mScroll != nullptr) mScroll->Dereference();
}

void KDUIEGrabScroll::ScrollOfMovement(int32_t inX, int32_t inY, float inZoom, float inSpeed, float& outX,
                                       float& outY) {
  // A speed preference of 0 gives 0.02, so the view still creeps; 1 gives 1.5.
  const float theFactor = inSpeed * 1.48f + 0.02f;
  // The zoom term runs from 0.5 to 1.5, so the same movement scrolls three times as far at zoom 1
  // as at zoom 0. Ten pixels at zoom 0.5 and speed 1 give 10 * 1.0 * 0.07 * 1.5 = 1.05. The
  // vertical result has the opposite sign.
  outX = static_cast<float>(inX) * (inZoom + 0.5f) * 0.07f * theFactor;
  outY = -(static_cast<float>(inY) * theFactor * (inZoom + 0.5f) * 0.07f);
}

int32_t KDUIEGrabScroll::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (gISMouse == nullptr || inForm == nullptr) return kuieDone;
  const bool theDown = gISMouse->GetButtonDown(kuiMiddleButton);
  UIManager* const theManager = inForm->GetManager();
  GERasterizer* const theRasterizer = theManager != nullptr ? theManager->GetRasterizer() : nullptr;
  // The press only starts the grab: the event puts itself in the form's mouse-move slot, so later
  // movements come back here and take the path below.
  if (!mGrabbing) {
    if (!theDown) return kuieDone;
    mGrabbing = true;
    // The form's own move event must be saved before the slot is overwritten, or it could not be
    // restored on release.
    mKeptMoveEvent.Set(inForm->GetMouseMoveEvent());
    inForm->SetMouseMoveEvent(this);
    if (theRasterizer != nullptr) theRasterizer->SetMouseLock(true);
    return kuieDone;
  }
  float theX = 0.0f, theY = 0.0f;
  ScrollOfMovement(gISMouse->GetRelativeX(), gISMouse->GetRelativeY(), gCameraControl.GetZoom(),
                   gPreferences.GetData().mGrabScrollSpeed, theX, theY);
  // Runs before the button is tested, so the movement that arrives together with the release is
  // still scrolled.
  if ((theX != 0.0f || theY != 0.0f) && mScroll != nullptr) mScroll->ScrollBy(theX, theY);
  if (theDown) return kuieDone;
  mGrabbing = false;
  // The form may hold this event only in its move slot: it must outlive
  // the hand-back.
  Reference();
  // Restored before the kept pointer is cleared, since the form takes the event from it.
  inForm->SetMouseMoveEvent(mKeptMoveEvent.Get());
  mKeptMoveEvent.Set(nullptr);
  if (theRasterizer != nullptr) theRasterizer->SetMouseLock(false);
  if (theManager != nullptr) theManager->RedrawAll();
  // May delete this event if the form held the last reference, so no member may be touched after
  // it.
  Dereference();
  return kuieDone;
}

// The factor is 0.33 degrees in radians: 100 pixels turn the camera by about 0.576, or 33 degrees.
float KDUIEMouseLookCamera::YawOfMovement(int32_t inX) { return inX != 0 ? static_cast<float>(inX) * 0.005759587f : 0.0f; }

float KDUIEMouseLookCamera::ZoomAfterMovement(float inZoom, int32_t inY) {
  // From 0.5, a movement of 50 gives 0.8, while 100 would give 1.1 and stops at 1.
  return std::clamp(inZoom + static_cast<float>(inY) * 0.006f, 0.0f, 1.0f);
}

int32_t KDUIEMouseLookCamera::ProcessEvent(UIForm*, uintptr_t) {
  if (gISMouse == nullptr) return kuieDone;
  // The pitch passed is zero because vertical movement drives the zoom instead.
  gCameraControl.Rotate(YawOfMovement(gISMouse->GetRelativeX()), 0.0f);
  gCameraControl.SetZoom(ZoomAfterMovement(gCameraControl.GetZoom(), gISMouse->GetRelativeY()));
  return kuieDone;
}

int32_t KDUIEMGToggleObjectives::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm);
  if (theForm == nullptr) return kuieDone;
  // Flipped before the refresh, so the list is brought up to date with the new state.
  theForm->mObjectivesShown = !theForm->mObjectivesShown;
  theForm->RefreshObjectivesList();
  return kuieDone;
}

// ---- Orderings.

bool CompareByGroupThenHitPoints(const KDComplexUnit& inA, const KDComplexUnit& inB) {
  // Within one mClassUpgrade value the unit with fewer hit points comes first: 20 before 80.
  if (inA.mClassUpgrade == inB.mClassUpgrade) return inA.mHitPoints < inB.mHitPoints;
  // Across different values the slower unit comes first, speed 2 before speed 5; the mClassUpgrade
  // values themselves are not ranked.
  return inB.GetMoveSpeed() > inA.GetMoveSpeed();
}

bool CompareByDistance::operator()(const KDComplexUnit& inA, const KDComplexUnit& inB) const {
  // Squared distances sort the same way as distances and need no square root. Height counts here,
  // unlike in the closest-aircraft search.
  return inA.GetDistanceSquared3D(mPoint) < inB.GetDistanceSquared3D(mPoint);
}
