// The game form's keyboard and mouse updates and the pointer modes' mouse
// handlers: each handler shows whether a click would be taken and, on the
// deciding click, sends the order to all players and returns to mode 0.
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDUIEInGameGraphs.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIEInGameGraphs.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kLeftButton = kuiLeftButton;
constexpr uint32_t kRightButton = kuiRightButton;
/// The look button: mouse look without both main buttons.
constexpr uint32_t kLookButton = kuiSideButton;
/// The band along the view's edges, pixels, where the mouse scrolls.
constexpr float kkduiScrollBand = 2.0f;
/// The civilization technology buttons and their toggle keep that page open.
constexpr uint32_t kkduiCivTechFirst = 348;
constexpr uint32_t kkduiCivTechLast = 380;
/// The minimap control.
constexpr uint32_t kkduiMiniMapControl = 26;
/// No valid target spot; no container there.
constexpr int32_t kkduiNoTargetSpotString = 31803;
constexpr int32_t kkduiNoContainerString = 31951;
/// Player event type of a refused order at a tile.
constexpr int32_t kkduiRefusalEventType = 2;
/// The nearest a drop from the air may come to the map's edge, tiles.

/// What the pointer is over: the picker's ordering strategy, any unit.
constexpr int32_t kMouseOverPick = kkdUPCPSTarget;

GE2DPoint FormToGE(const UIPoint& inPoint) { return {inPoint.mX, inPoint.mY}; }
bool ShiftHeld() { return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kgeKeyShift); }
void Pointer(int32_t inShape, float inScale = 1.0f) { KDSetMousePointer(inShape, inScale, -1); }

KDMap* FormMap() { return static_cast<KDMap*>(gWorld.mMap); }

/// The technologies that steal an improvement from an enemy's unit.
bool IsStealTechnology(int32_t inTechID) {
  return inTechID == 6913 || inTechID == 7214 || inTechID == 8155 || inTechID == 9509 || inTechID == 10198;
}

/// The unit under the point (one reference for the caller), or null.
KDUnit* Pick(const UIPoint& inPoint, int32_t inStrategy, bool inForced) {
  return gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(FormToGE(inPoint), false, inStrategy, inForced) : nullptr;
}

/// The ground point and its tile under the pointer; false off the map.
bool GroundUnder(const UIPoint& inPoint, GE3DPoint& outGround, int32_t& outColumn, int32_t& outRow) {
  KDTile* theTile = nullptr;
  KDPickUnitOrGroundAtScreenPoint(FormToGE(inPoint), theTile, outGround, true);
  outColumn = static_cast<int32_t>(std::floor(outGround.x + 0.5f));
  outRow = static_cast<int32_t>(std::floor(outGround.y + 0.5f));
  const KDMap* theMap = FormMap();
  return theMap != nullptr && theMap->GetTile(outColumn, outRow) != nullptr;
}

void RefuseAt(int32_t inColumn, int32_t inRow, int32_t inStringID) {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return;
  thePlayer->mEvents.AddEventAtPointByStringID({inColumn, inRow}, kkduiRefusalEventType, thePlayer, inStringID, false, 0);
}

bool HostileOwner(const KDUnit& inUnit) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const RTSPlayer* theOwner = inUnit.mPlayer;
  return theLocal != nullptr && theOwner != nullptr && theOwner != theLocal && theLocal->IsHostileToward(theOwner);
}

KDComplexUnit* SelectedWithTechKind(int32_t inKind) {
  KDComplexUnit* theUnit = nullptr;
  return KDFindSelectedUnitWithTechKind(inKind, theUnit) ? theUnit : nullptr;
}

/// Whether an air drop may land on the tile: the command panel's
/// target-point test, for the transport's passengers when there is one.
bool PassesAirTargetTest(int32_t inColumn, int32_t inRow, const KDComplexUnit* inTransport) {
  const KDMap* theMap = FormMap();
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  return theMap != nullptr && thePlayer != nullptr && KDIsValidTargetPoint(*theMap, *thePlayer, inColumn, inRow, inTransport);
}

/// Ends a running cinematic for all players while the game screen shows.
class KDUIEndCinematicModeEvent : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The event comes through the interface thread's mailbox, which hands
    // it no form: the game screen is looked up by its number.
    if (gUIManager == nullptr || !gUIManager->IsFormVisible(kkduiGameForm)) return 0;
    // The world keeps one running cinematic: the message names none.
    KDSendToAllPlayers(new KDMEndCinematic(0));
    return 0;
  }
};

bool GamePaused() {
  const auto& theLink = KDGetCommunicationsLink();
  return theLink.mGameAlreadyPaused && theLink.mGameAlreadyPaused();
}
}  // namespace

// ---- Input events, as the manager hands them over.

void KDUIFMainGame::TakeEventPoint(const UIPoint& inPoint) {
  // The event's point is the pass's pointer until the manager sees it move.
  mLastMouse = inPoint;
  if (GetManager() != nullptr) mManagerMouse = GetManager()->GetMousePoint();
}

void KDUIFMainGame::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  TakeEventPoint(inPoint);
  if (inButton < mButtons.size()) mButtons[inButton].mPressed = mButtons[inButton].mHeld = true;
  if (mBlocked || mPointerMode == kkdpmCinematic) return;
  if (!IsPointInGameView(inPoint) || IsPointOverHeadsUpControl(inPoint)) {
    if (const UIControl* theControl = FindControlAt(inPoint)) mMouseHolder = theControl->GetID();
    UIForm::MouseDown(inPoint, inButton);
    return;
  }
  if (mPointerMode != kkdpmNormal) return;
  if (inButton == kRightButton && !mSelect->GetHasMouseCapture() && !mButtons[kLeftButton].mHeld) {
    mCommand->BeginCommand(FormToGE(inPoint));
  } else if (inButton == kLeftButton && !mCommand->GetHasMouseCapture()) {
    KDBeginUnitDragAtPoint(*mSelect, FormToGE(inPoint));
  }
}

void KDUIFMainGame::MouseUp(const UIPoint& inPoint, uint32_t inButton) {
  TakeEventPoint(inPoint);
  if (inButton < mButtons.size()) {
    mButtons[inButton].mReleased = true;
    mButtons[inButton].mHeld = false;
  }
  if (inButton == kRightButton && mCommand->GetHasMouseCapture()) {
    mCommand->MouseMove(FormToGE(inPoint));
    mCommand->MouseRButtonUp();
    return;
  }
  if (inButton == kLeftButton && mSelect->GetHasMouseCapture()) {
    mSelect->MouseMove(FormToGE(inPoint));
    mSelect->MouseLButtonUp();
    return;
  }
  if (mPointerMode != kkdpmNormal && IsPointInGameView(inPoint) && !mBlocked) return;
  UIForm::MouseUp(inPoint, inButton);
}

void KDUIFMainGame::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  TakeEventPoint(inPoint);
  if (inButton < mButtons.size()) mButtons[inButton].mDouble = mButtons[inButton].mPressed = mButtons[inButton].mHeld = true;
  if (mBlocked || inButton != kLeftButton || mPointerMode != kkdpmNormal || !IsPointInGameView(inPoint) ||
      IsPointOverHeadsUpControl(inPoint)) {
    UIForm::DoubleClick(inPoint, inButton);
    return;
  }
  if (!mSelect->GetHasMouseCapture()) KDBeginUnitDragAtPoint(*mSelect, FormToGE(inPoint));
  mSelect->MouseLButtonDoublePressed();
}

bool KDUIFMainGame::KeyPressed(uint32_t inKey, uint32_t inModifiers) {
  mPressedKey = inKey;
  if (UpdateKeyboard() != 0) return true;
  return UIForm::KeyPressed(inKey, inModifiers);
}

int32_t KDUIFMainGame::UpdateKeyboard() { return (this->*mKeyboardHandlers[static_cast<size_t>(mPointerMode)])(); }

int32_t KDUIFMainGame::HandleCinematicKeys() {
  // Three keys act during a cinematic; every other key is swallowed, hot
  // keys included. Escape ends the cinematic while the game runs and is
  // drawn; Pause pauses it, except while a scenario line waits for its end
  // in a running game; F8 takes a picture of the screen.
  if (gUserInterfaceThread == nullptr) return 1;
  UIEvent* theEvent = nullptr;
  if (mPressedKey == kgeKeyEscape) {
    if (!GamePaused()) theEvent = new KDUIEndCinematicModeEvent();
  } else if (mPressedKey == kkduiPauseKey) {
    const KDScenarioManager* theScenario = gWorld.GetScenarioManager();
    const bool theLineWaits = theScenario != nullptr && theScenario->mDialogBusy != 0 && !GamePaused();
    if (!theLineWaits) theEvent = new KDUIEMGPauseGame(0);
  } else if (mPressedKey == kgeKeyF8) {
    gUserInterfaceThread->PostGraphicsRequestAndWait(-1, true, 0);
  }
  if (theEvent != nullptr) {
    gUserInterfaceThread->PostEvent(theEvent, 0);
    theEvent->Dereference();
  }
  return 1;
}

void KDUIFMainGame::Update() {
  // The pass's pointer: where the manager last saw it move, else where
  // the last button event happened.
  if (GetManager() != nullptr) {
    const UIPoint theMouse = GetManager()->GetMousePoint();
    if (theMouse.mX != mManagerMouse.mX || theMouse.mY != mManagerMouse.mY) {
      mManagerMouse = mLastMouse = theMouse;
      if (mCommand->GetHasMouseCapture()) mCommand->MouseMove(FormToGE(theMouse));
      if (mSelect->GetHasMouseCapture()) mSelect->MouseMove(FormToGE(theMouse));
    }
  }
  UpdateHeadsUpControls();
  AdvanceDialogScroll(TMGetTime());
  UpdateMouse();
  // Edge scrolling: the band just inside the view's border.
  const GERectangle theView = KDGetGameViewRectangle();
  mScroll->mEdgeLeft = static_cast<float>(theView.mLeft) + kkduiScrollBand;
  mScroll->mEdgeRight = static_cast<float>(theView.mRight) - kkduiScrollBand;
  mScroll->mEdgeTop = static_cast<float>(theView.mTop) + kkduiScrollBand;
  mScroll->mEdgeBottom = static_cast<float>(theView.mBottom) - kkduiScrollBand;
  mScroll->BeginPass();
  if (!mBlocked && !mMouseLook && !mCommand->GetHasMouseCapture() && !mSelect->GetHasMouseCapture()) {
    mScroll->ScrollAtMouse(FormToGE(mLastMouse));
  }
  mCommand->CopyDrawState();
  mSelect->CopyDrawState();
  // The button edges of this update have been read.
  for (KDUIButtonState& theButton : mButtons) theButton.mPressed = theButton.mReleased = theButton.mDouble = false;
  if (!mButtons[kLeftButton].mHeld && !mButtons[kRightButton].mHeld) mMouseHolder = 0;
}

int32_t KDUIFMainGame::UpdateMouse() {
  if (mPointerMode == kkdpmCinematic) return 0;
  int32_t theResult = 0;
  if (mMouseHolder == 0 && !mBlocked) theResult = (this->*mMouseHandlers[static_cast<size_t>(mPointerMode)])(mLastMouse);
  if (mButtons[kLeftButton].mPressed || mButtons[kRightButton].mPressed) {
    if ((mMouseHolder < kkduiCivTechFirst || mMouseHolder > kkduiCivTechLast) && mMainGroup->GetCivTechPage()) {
      mMainGroup->SetCivTechPage(false);
      mMainGroup->RequestRefresh();
    }
    // Any press but on the economy graph's switch closes the graphs.
    if (mMouseHolder != kkdigEconomySwitch) SetEntityGroupEnabled(kkdigGraphGroup, false);
  }
  UpdateMouseLook();
  UpdateHoverUnit();
  if (!mPointerBusy) UpdateContextPointer();
  // The help line follows the pointer from control to control, not only
  // from unit to unit. The control is only compared, never reached through.
  if (const UIControl* theUnder = FindControlAt(mLastMouse); theUnder != mHelpControl) {
    mHelpControl = theUnder;
    mHelpTextDirty = true;
  }
  if (mHelpTextDirty) {
    mHelpTextDirty = false;
    RebuildHelpText();
  }
  return theResult;
}

void KDUIFMainGame::UpdateMouseLook() {
  GERasterizer* theRasterizer = GetManager() != nullptr ? GetManager()->GetRasterizer() : nullptr;
  const bool theLooking = (mButtons[kLeftButton].mHeld && mButtons[kRightButton].mHeld) || mButtons[kLookButton].mHeld;
  if (theLooking) {
    // Turning the camera takes the mouse from every control and mode.
    mMouseHolder = 0;
    if (mCommand->GetHasMouseCapture()) mCommand->ReleaseCapturedMouse();
    if (mSelect->GetHasMouseCapture()) mSelect->ReleaseCapturedMouse();
    if (mPointerMode != kkdpmNormal) {
      SetPointerMode(kkdpmNormal);
      Pointer(0);
    }
    if (theRasterizer != nullptr) theRasterizer->SetPointerArea(true);
    KDUIEMouseLookCamera theLook;
    theLook.ProcessEvent(nullptr, 0);
    if (!mMouseLook) {
      mMouseLook = true;
      ESDebugOut("KDUIFMainGame: mouse look on\n");
      if (theRasterizer != nullptr) theRasterizer->SetMouseLock(true);
    }
  } else if (mMouseLook) {
    mMouseLook = false;
    ESDebugOut("KDUIFMainGame: mouse look off\n");
    if (theRasterizer != nullptr) {
      theRasterizer->SetMouseLock(false);
      theRasterizer->SetPointerArea(false);
    }
    if (GetManager() != nullptr) GetManager()->RedrawAll();
  }
  // Both buttons, or the look button, pressed twice: the camera turns back
  // to its home rotation.
  if ((mButtons[kLeftButton].mDouble && mButtons[kRightButton].mDouble) || mButtons[kLookButton].mDouble) {
    KDUIEGameCommand theHome(KDUIEGameCommand::kReturnToHomeRotation);
    theHome.ProcessEvent(this, 0);
  }
}

// ---- The modes' mouse handlers.

int32_t KDUIFMainGame::HandleNone(const UIPoint&) { return 0; }

int32_t KDUIFMainGame::HandleModeObject(const UIPoint& inPoint) {
  KDUIPointerMode* theMode = GetPointerModeObject();
  if (theMode == nullptr || !theMode->IsActive()) return 0;
  KDPointerInput theInput;
  theInput.mPoint = FormToGE(inPoint);
  theInput.mLeftClicked = mButtons[kLeftButton].mReleased && IsPointInGameView(inPoint);
  theInput.mRightClicked = mButtons[kRightButton].mReleased;
  theInput.mLeftHeld = mButtons[kLeftButton].mHeld;
  theInput.mRightHeld = mButtons[kRightButton].mHeld;
  theInput.mModifiers = gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0;
  theMode->Update(theInput);
  return 0;
}

int32_t KDUIFMainGame::HandlePlacement(const UIPoint& inPoint) {
  mPointerBusy = true;
  Pointer(0);
  if (mButtons[kLeftButton].mPressed || mButtons[kLeftButton].mHeld) return 0;
  if (mButtons[kLeftButton].mReleased && IsPointInGameView(inPoint)) {
    // The order names the preview's tile and facing, so the building
    // stands where its preview showed it; without a preview it takes the
    // tile the preview would, facing 0.
    GE3DPoint theGround;
    int32_t theColumn = 0, theRow = 0;
    if (GroundUnder(inPoint, theGround, theColumn, theRow)) {
      const bool theShift = ShiftHeld();
      mBuild->mBuildOption = theShift ? 1 : 0;
      U2DPoint theTile;
      float theYaw = 0.0f;
      if (!KDGetLeadGhostPlacement(FormToGE(inPoint), theTile, theYaw)) {
        theTile = KDPlacementTileForPoint(KDGetUnitClass(mBuild->GetBuildingClassID()), theGround);
      }
      mBuild->PlaceBuilding({static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), theGround.z}, theYaw);
      const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
      const bool theCivFour = thePlayer != nullptr && thePlayer->GetCivSpecificUnitClassID(4) == mBuild->GetBuildingClassID();
      if (!theShift || theCivFour) Leave();
    }
    return 0;
  }
  if (mButtons[kRightButton].mReleased || !SelectionNotEmpty()) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleRallyPoint(const UIPoint& inPoint) {
  mPointerBusy = true;
  const bool theInView = IsPointInGameView(inPoint);
  if (theInView) Pointer(15);
  if (mButtons[kLeftButton].mPressed) {
    mRallyShiftLatch = ShiftHeld();
    KDComplexUnit* theBuilding = SelectedWithTechKind(7);
    if (theBuilding == nullptr) {
      Leave();
      return 0;
    }
    GE3DPoint theGround;
    int32_t theColumn = 0, theRow = 0;
    GroundUnder(inPoint, theGround, theColumn, theRow);
    KDUnit* thePicked = Pick(inPoint, kkdUPCPSLocal, true);
    const int32_t theTarget = thePicked != nullptr ? static_cast<int32_t>(thePicked->mUnitID) : -1;
    if (thePicked != nullptr) thePicked->Dereference();
    KDSendToAllPlayers(new KDMSetRallyGoal(theBuilding->mUnitID, theGround.x, theGround.y, static_cast<uint32_t>(theTarget), mRallyShiftLatch));
    if (!mRallyShiftLatch) Leave();
    return 0;
  }
  if (!ShiftHeld() && mRallyShiftLatch) {
    mRallyShiftLatch = false;
    Leave();
    return 0;
  }
  if (mButtons[kRightButton].mReleased) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleUnload(const UIPoint& inPoint) {
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  if (IsPointInGameView(inPoint) && GroundUnder(inPoint, theGround, theColumn, theRow)) {
    const RTSTile* theTile = FormMap()->GetTile(theColumn, theRow);
    const bool theForest = gContinentManager.GetForestAtPoint({theColumn, theRow}) != nullptr;
    if (!mButtons[kLeftButton].mPressed || theForest) Pointer(theForest || theTile->GetTerrainType() == 1 ? 39 : 12);
    if (mButtons[kLeftButton].mPressed && !theForest) {
      if (KDComplexUnit* theTransport = SelectedWithTechKind(2)) {
        KDSendToAllPlayers(new KDMUnloadTransport(theTransport->mUnitID, theColumn, theRow));
      } else {
        RefuseAt(theColumn, theRow, kkduiNoTargetSpotString);
      }
      Leave();
    }
    return 0;
  }
  if (mButtons[kRightButton].mPressed) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleFollowStop(const UIPoint& inPoint) {
  if (mButtons[kLeftButton].mPressed && IsPointInGameView(inPoint) && !mSelect->GetHasMouseCapture()) {
    KDBeginUnitDragAtPoint(*mSelect, FormToGE(inPoint));
  }
  return 0;
}

int32_t KDUIFMainGame::HandlePowerTarget(const UIPoint& inPoint) {
  mPointerBusy = true;
  KDACalamity& theCast = *mCalamity;
  const bool theRightReleased = mButtons[kRightButton].mReleased;
  if (!IsPointInGameView(inPoint)) {
    // Over the minimap the power aims at the tile the minimap took.
    const bool theOverMap = dynamic_cast<const KDUIMiniMap*>(FindControlAt(inPoint)) != nullptr;
    if (theOverMap && CanCastAtTile(theCast.mTileX, theCast.mTileY)) {
      Pointer(theCast.GetPointerID(0), 0.0f);
    } else {
      Pointer(0);
    }
    if (theRightReleased) Leave();
    return 0;
  }
  const bool theWithCaster = theCast.mCasterID != KDACalamity::kNoUnit;
  KDComplexUnit* theOffering = nullptr;
  if (theWithCaster) {
    // The caster's selection changed under the aim: the power is no longer
    // the selection's to cast.
    const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
    const bool theOffered = KDFindSelectedUnitWithTech(theCast.mPowerID, theOffering);
    const KDPlayer* const theOwner = theOffered ? theOffering->GetOwner() : nullptr;
    if (!theOffered || theOwner == nullptr || theOwner->mTechTree == nullptr ||
        theOwner->mTechTree->GetDatabaseRecord(theCast.mPowerID) == nullptr || thePlayer == nullptr) {
      Leave();
      return 0;
    }
  }
  if (IsStealTechnology(theCast.mPowerID)) {
    if (theRightReleased) {
      Leave();
      return 0;
    }
    KDUnit* const thePicked = gUnitPicker != nullptr
                                  ? gUnitPicker->GetPickedUnit(FormToGE(inPoint), false, kkdUPCPSMouseOver, false)
                                  : nullptr;
    const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    auto* const theOwner = thePicked != nullptr ? dynamic_cast<KDPlayer*>(thePicked->mPlayer) : nullptr;
    KDUnitClassUpgrade* const theUpgrade =
        theOwner != nullptr && thePicked->mUnitClass != nullptr ? theOwner->GetClassUpgrade(thePicked->mUnitClass->mClassID)
                                                                : nullptr;
    const bool theStealable = theOwner != nullptr && theLocal != nullptr && theOwner != theLocal &&
                              theOwner->GetNumber() != 0 && theLocal->IsHostileToward(theOwner) &&
                              theUpgrade != nullptr && !theUpgrade->HasOpenOption();
    if (theStealable) {
      Pointer(theCast.GetPointerID(0), 0.0f);
      if (mButtons[kLeftButton].mReleased) {
        KDSendToAllPlayers(new KDMStealImprovement(thePicked->mUnitID, 0));
        Leave();
      }
    } else {
      Pointer(theCast.GetPointerID(1), 0.0f);
    }
    if (thePicked != nullptr) thePicked->Dereference();
    return 0;
  }
  const int32_t theResult = theCast.UpdateTargetValidity(FormToGE(inPoint));
  auto* const theCaster = theWithCaster ? dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(theCast.mCasterID)) : nullptr;
  const KDSelectedGroup* const theSelection = KDGetLocalSelection();
  const bool theCasterGone =
      theWithCaster && (theCaster == nullptr || theSelection == nullptr || !theSelection->IsMember(theCaster));
  if (theResult == 0) {
    if (theWithCaster && (theCasterGone || theCaster->mHitPoints <= 0)) {
      Leave();
      return 0;
    }
    Pointer(theCast.GetPointerID(0), theCast.GetAreaRadius());
    if (mButtons[kLeftButton].mReleased) {
      theCast.TargetScreenPoint(FormToGE(inPoint), true);
      // Sent at once: the mode ends with this click.
      theCast.Perform();
      Leave();
      return 0;
    }
  } else if (theCasterGone) {
    Leave();
    return 0;
  } else if (theCaster != nullptr && theCaster->mHitPoints <= 0) {
    Pointer(0);
  } else {
    Pointer(theCast.GetPointerID(theResult));
  }
  if (theRightReleased) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleGarrison(const UIPoint& inPoint) {
  mPointerBusy = true;
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  if (!IsPointInGameView(inPoint) || !GroundUnder(inPoint, theGround, theColumn, theRow)) {
    Pointer(23);
    if (mButtons[kRightButton].mPressed) Leave();
    return 0;
  }
  const bool thePress = mButtons[kLeftButton].mPressed;
  KDUnit* theContainer = Pick(inPoint, kMouseOverPick, true);
  KDComplexUnit* theLoader = SelectedWithTechKind(24);
  const KDComplexUnit* theCarrier = theContainer != nullptr ? theContainer->mComplexUnit : nullptr;
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  bool theRefused = theCarrier == nullptr || theLoader == nullptr || theCarrier->mIsComplete == 0 ||
                    theContainer->mPlayer != theLoader->mPlayer || theContainer->mUnitClass == nullptr;
  bool theFull = false;
  if (!theRefused) {
    const int32_t theCapacity = theContainer->mUnitClass->mContainerValues.mPassengerCapacity;
    theFull = theCarrier->GetCargoCount() >= theCapacity;
    const int32_t theClassID = theContainer->mUnitClass->mClassID;
    const bool theAlwaysRoom = thePlayer != nullptr && (thePlayer->GetCivSpecificUnitClassID(5) == theClassID ||
                                                        theContainer->mUnitClass->mKind == 30);
    if (theFull && !theAlwaysRoom) theRefused = true;
  }
  if (theRefused) {
    if (thePress) {
      RefuseAt(theColumn, theRow, kkduiNoContainerString);
    } else {
      Pointer(23);
    }
  } else if (thePlayer != nullptr && !thePlayer->IsAtLastEpoch()) {
    Pointer(40);
  } else if (theFull) {
    Pointer(38);
  } else {
    Pointer(21);
    if (thePress) {
      if (thePlayer != nullptr && thePlayer->GetCivSpecificUnitClassID(5) == theContainer->mUnitClass->mClassID) {
        KDSendToAllPlayers(new KDMLoadGarrison(theContainer->mUnitID, theLoader->mUnitID, false));
      } else {
        KDSendToAllPlayers(new KDMLoadTransport(theContainer->mUnitID, static_cast<uint32_t>(-1), false));
      }
    }
  }
  if (theContainer != nullptr) theContainer->Dereference();
  if (thePress || mButtons[kRightButton].mPressed) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleAirportCommand(const UIPoint& inPoint) {
  mPointerBusy = true;
  const int32_t theCommand = mPointerMode;
  if (!IsPointInGameView(inPoint)) {
    Leave();
    return 0;
  }
  const bool theShift = ShiftHeld();
  const float theScale = theCommand == kkdpmParatrooperBomberRally ? 5.0f : 1.0f;
  Pointer(15, theScale);
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  const bool theOnMap = GroundUnder(inPoint, theGround, theColumn, theRow);
  int32_t theTarget = -1;
  if (theCommand == kkdpmParatrooperBomberRally) {
    Pointer(theOnMap && PassesAirTargetTest(theColumn, theRow, nullptr) ? 36 : 37, theScale);
  } else if (theCommand != kkdpmTimedGlobalRally) {
    if (KDUnit* thePicked = Pick(inPoint, kMouseOverPick, false)) {
      theTarget = static_cast<int32_t>(thePicked->mUnitID);
      if (HostileOwner(*thePicked)) Pointer(1);
      thePicked->Dereference();
    }
  }
  if (mButtons[kLeftButton].mPressed) {
    mAirportShiftLatch = theShift;
    if (theCommand == kkdpmParatrooperBomberRally && !(theOnMap && PassesAirTargetTest(theColumn, theRow, nullptr))) {
      RefuseAt(theColumn, theRow, kkduiNoTargetSpotString);
    } else {
      KDSendToAllPlayers(new KDMSetAirportCommand(theGround.x, theGround.y, static_cast<uint32_t>(theCommand),
                                                  static_cast<uint32_t>(theTarget), theShift));
    }
    if (!theShift) Leave();
    return 0;
  }
  if (mButtons[kRightButton].mReleased) {
    Leave();
  } else if (!theShift && mAirportShiftLatch) {
    mAirportShiftLatch = false;
    Leave();
  }
  return 0;
}

int32_t KDUIFMainGame::HandleHeal(const UIPoint& inPoint) {
  mPointerBusy = true;
  Pointer(19);
  if (IsPointInGameView(inPoint)) {
    KDComplexUnit* theHealer = SelectedWithTechKind(27);
    if (theHealer == nullptr) theHealer = SelectedWithTechKind(34);
    if (theHealer == nullptr) {
      Leave();
      return 0;
    }
    if (KDUnit* thePicked = Pick(inPoint, kMouseOverPick, false)) {
      const bool theHealable = thePicked != theHealer && !HostileOwner(*thePicked) && thePicked->mHitPoints >= 1 &&
                               thePicked->mComplexUnit != nullptr && KDCanHealUnit(theHealer, thePicked->mComplexUnit);
      const uint32_t theID = thePicked->mUnitID;
      thePicked->Dereference();
      if (theHealable) {
        Pointer(18);
        if (mButtons[kLeftButton].mReleased) {
          KDSendToAllPlayers(new KDMHealUnit(theID));
          Leave();
          return 0;
        }
      }
    }
  }
  if (mButtons[kRightButton].mReleased) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleFlare(const UIPoint& inPoint) {
  if (GamePaused()) return 0;
  mPointerBusy = true;
  Pointer(22);
  const bool theLeft = mButtons[kLeftButton].mPressed;
  if (!theLeft && !mButtons[kRightButton].mPressed) return 0;
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  if (theLeft && IsPointInGameView(inPoint) && GroundUnder(inPoint, theGround, theColumn, theRow)) {
    KDSendToAllPlayers(new KDMSendFlare(theColumn, theRow));
  }
  Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleAttackGround(const UIPoint& inPoint) {
  mPointerBusy = true;
  if (!IsPointInGameView(inPoint)) {
    Pointer(0);
    if (mButtons[kRightButton].mPressed) Leave();
    return 0;
  }
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  bool theSpecial = false;
  for (uint32_t i = 0; theSelection != nullptr && i < theSelection->GetMemberCount(); ++i) {
    const KDUnitClass* theClass = theSelection->GetMember(i)->mUnitClass;
    if (theClass != nullptr && theClass->mClassID == 779) theSpecial = true;
  }
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  const bool theOnMap = GroundUnder(inPoint, theGround, theColumn, theRow);
  const KDMap* theMap = FormMap();
  const bool theVisible = theOnMap && thePlayer != nullptr &&
                          KDTileIsVisibleTo(*theMap, theMap->GetTile(theColumn, theRow), *thePlayer);
  if (mButtons[kLeftButton].mPressed) {
    if (theOnMap && (theVisible || theSpecial)) {
      if (SelectionNotEmpty()) KDSendToAllPlayers(new KDMAttackGround(theGround.x, theGround.y));
      Leave();
    }
    return 0;
  }
  if (!theOnMap) {
    Pointer(9);
    return 0;
  }
  if (!theVisible && !theSpecial) {
    Pointer(7);
    return 0;
  }
  // The special attacks come with the powers; every other ground attacker
  // shows shape 24, or 3 while the point is nearer than it may fire.
  int32_t theShape = -1;
  for (uint32_t i = 0; theSelection != nullptr && i < theSelection->GetMemberCount() && theShape != 24; ++i) {
    const KDComplexUnit* theUnit = theSelection->GetMember(i);
    if (theUnit->mUnitClass == nullptr || !theUnit->mUnitClass->TestAbility(6)) continue;
    const float theDX = theUnit->mPosition.x - theGround.x, theDY = theUnit->mPosition.y - theGround.y;
    const float theMinimum = theUnit->mUnitClass->mMinRange;
    theShape = theDX * theDX + theDY * theDY < theMinimum * theMinimum ? 3 : 24;
  }
  if (theShape < 0) {
    Leave();
    return 0;
  }
  Pointer(theShape);
  if (mButtons[kRightButton].mPressed) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleConvert(const UIPoint& inPoint) {
  mPointerBusy = true;
  if (!IsPointInGameView(inPoint)) {
    Pointer(0);
    if (mButtons[kRightButton].mReleased) Leave();
    return 0;
  }
  Pointer(10);
  KDUnit* theTarget = Pick(inPoint, kkdUPCPSTarget, false);
  if (theTarget == nullptr || theTarget->mComplexUnit == nullptr || theTarget->mHitPoints <= 0 || !HostileOwner(*theTarget)) {
    Pointer(35);
  } else {
    bool theCan = false;
    const KDSelectedGroup* theSelection = KDGetLocalSelection();
    for (uint32_t i = 0; theSelection != nullptr && i < theSelection->GetMemberCount(); ++i) {
      KDComplexUnit* theUnit = theSelection->GetMember(i);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mConversionRate > 0.0f &&
          theUnit->mUnitClass->CanConvert(theUnit, theTarget)) {
        theCan = true;
      }
    }
    Pointer(theCan ? 16 : 35);
    if (theCan && mButtons[kLeftButton].mReleased) {
      KDSendToAllPlayers(new KDMAttackUnit(theTarget->mUnitID, ShiftHeld(), true));
      theTarget->Dereference();
      Leave();
      return 0;
    }
  }
  if (theTarget != nullptr) theTarget->Dereference();
  if (mButtons[kRightButton].mReleased) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleParatroopers(const UIPoint& inPoint) {
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  if (!IsPointInGameView(inPoint) || !GroundUnder(inPoint, theGround, theColumn, theRow)) {
    if (mButtons[kRightButton].mPressed) Leave();
    return 0;
  }
  KDComplexUnit* theTransport = SelectedWithTechKind(38);
  const bool thePasses = theTransport != nullptr && PassesAirTargetTest(theColumn, theRow, theTransport);
  if (mButtons[kLeftButton].mPressed) {
    if (thePasses) {
      KDSendToAllPlayers(new KDMAttackGround(theGround.x, theGround.y));
    } else {
      RefuseAt(theColumn, theRow, kkduiNoTargetSpotString);
    }
    Leave();
    return 0;
  }
  if (theTransport == nullptr) {
    Pointer(0);
  } else {
    Pointer(thePasses ? 36 : 37, 5.0f);
  }
  return 0;
}

int32_t KDUIFMainGame::HandleUnitImprovement(const UIPoint& inPoint) {
  mPointerBusy = true;
  KDUnit* const thePicked = Pick(inPoint, kkdUPCPSMouseOver, false);
  const KDComplexUnit* const theUnit = thePicked != nullptr ? thePicked->mComplexUnit : nullptr;
  const bool theAccepted = theUnit != nullptr && thePicked->mHitPoints > 0 && thePicked->mUnitClass != nullptr &&
                           thePicked->mPlayer != nullptr && thePicked->mPlayer == gWorld.GetLocalPlayer() &&
                           mUnitImprovement->AcceptsClass(thePicked->mUnitClass->mClassID);
  const bool theTakes = theAccepted && theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->HasOpenOption() &&
                        (!thePicked->mUnitClass->IsBuilding() || theUnit->mIsComplete != 0);
  const uint32_t theUnitID = thePicked != nullptr ? thePicked->mUnitID : 0;
  const bool theOverUnit = thePicked != nullptr;
  if (thePicked != nullptr) thePicked->Dereference();
  if (mButtons[kRightButton].mPressed) {
    Leave();
    return 0;
  }
  if (!theTakes) {
    Pointer(theOverUnit ? 42 : 28);
    return 0;
  }
  Pointer(28);
  if (mButtons[kLeftButton].mPressed) {
    // The choice is checked again where the order is made, on the
    // interface thread, against the world as it then stands.
    auto* theEvent = new KDUIEMGAddImprovement(mUnitImprovement->mImprovementID, static_cast<int32_t>(theUnitID));
    if (gUserInterfaceThread != nullptr) {
      gUserInterfaceThread->PostEvent(theEvent, 0);
    } else {
      theEvent->ProcessEvent(this, 0);
    }
    theEvent->Dereference();
  }
  return 0;
}

int32_t KDUIFMainGame::HandleParatrooperAirStrike(const UIPoint& inPoint) {
  mPointerBusy = true;
  if (IsPointInGameView(inPoint)) {
    KDComplexUnit* theStriker = SelectedWithTechKind(58);
    if (theStriker == nullptr) {
      Leave();
      return 0;
    }
    GE3DPoint theGround;
    int32_t theColumn = 0, theRow = 0;
    if (GroundUnder(inPoint, theGround, theColumn, theRow) && PassesAirTargetTest(theColumn, theRow, nullptr)) {
      Pointer(36, 8.0f);
      if (mButtons[kLeftButton].mPressed) {
        KDUnit* thePicked = Pick(inPoint, kkdUPCPSTarget, true);
        const int32_t theTarget = thePicked != nullptr ? static_cast<int32_t>(thePicked->mUnitID) : -1;
        if (thePicked != nullptr) thePicked->Dereference();
        KDSendToAllPlayers(new KDMParatrooperAirStrike(theGround.x, theGround.y, static_cast<uint32_t>(theTarget),
                                                       theStriker->mUnitID, false));
        Leave();
        return 0;
      }
    } else {
      Pointer(37);
    }
  }
  if (mButtons[kRightButton].mReleased) Leave();
  return 0;
}

int32_t KDUIFMainGame::HandleAttackMove(const UIPoint& inPoint) { return HandleGroundMove(inPoint, 29, false); }

int32_t KDUIFMainGame::HandleMove(const UIPoint& inPoint) { return HandleGroundMove(inPoint, 43, true); }

int32_t KDUIFMainGame::HandleGroundMove(const UIPoint& inPoint, int32_t inShape, bool inPlainMove) {
  mPointerBusy = true;
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  // A plain move also goes on a right release; an attack move gives up there.
  const bool theRightReleased = mButtons[kRightButton].mReleased;
  if (IsPointInGameView(inPoint) && GroundUnder(inPoint, theGround, theColumn, theRow)) {
    Pointer(inShape);
    if (mButtons[kLeftButton].mPressed || (inPlainMove && theRightReleased)) {
      KDSendToAllPlayers(new KDMPathTo(theGround.x, theGround.y, inPlainMove, false, 0.0f, false, false, false, inPlainMove));
      Leave();
      return 0;
    }
  } else {
    const UIControl* theMiniMap = GetControlByID(kkduiMiniMapControl);
    const bool theOverMiniMap = theMiniMap != nullptr && theMiniMap->GetRectangle().Contains(inPoint);
    if (theOverMiniMap) {
      Pointer(inShape);
    } else if (!inPlainMove) {
      Pointer(0);
    }
  }
  if (!inPlainMove && theRightReleased) Leave();
  return 0;
}
