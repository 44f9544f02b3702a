// The main game form's life cycle, display areas, notice lines and skin.
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIEReplayControls.h"

#include <cmath>
#include <utility>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIManager.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDRequestServerPause.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Pacing of the status refresh and the way-point marks, ms.
constexpr uint32_t kkduiStatusPeriod = 200;
/// The notice list box.
constexpr uint32_t kkduiNoticeListControl = 27;

/// The resource counters at the top of the screen.
constexpr uint32_t kkduiFirstResourceCounter = 6, kkduiLastResourceCounter = 10;

/// The interface textures the display draws from, loaded when the form opens.
constexpr const char* kkduiResourceTextures[] = {
    "textures\\iron",          "textures\\gold",
    "textures\\wood",          "textures\\food",
    "textures\\stone",         "textures\\population",
    "textures\\objective_completed", "textures\\objective_notcompleted",
    "textures\\UI_xWhiteBulletT",    "textures\\UI_xYellowBulletT",
    "textures\\UI_xBlueBulletT",     "textures\\gsSmallIcon"};

/// The display frame's backgrounds; 115 and 116 take the skin's second picture.
constexpr uint32_t kkduiFrameFirst = 100;
constexpr uint32_t kkduiFrameLast = 119;

/// An area given by fractions of a screen whose last pixel column is
/// inRight and last row inBottom; its right and lower edges lie one pixel
/// past its last pixel.
GERectangle DisplayArea(int32_t inRight, int32_t inBottom, float inLeft, float inTop, float inRightFraction,
                        float inBottomFraction) {
  const auto theWidth = static_cast<float>(inRight + 1);
  const auto theHeight = static_cast<float>(inBottom + 1);
  GERectangle theArea;
  theArea.mLeft = static_cast<int32_t>(std::lround(inLeft * theWidth));
  theArea.mTop = static_cast<int32_t>(std::lround(inTop * theHeight));
  theArea.mRight = static_cast<int32_t>(std::lround(inRightFraction * theWidth)) + 1;
  theArea.mBottom = static_cast<int32_t>(std::lround(inBottomFraction * theHeight)) + 1;
  return theArea;
}

/// Inside inArea, its right and lower edges excluded.
bool InArea(const GERectangle& inArea, float inX, float inY) {
  return inX >= static_cast<float>(inArea.mLeft) && inX < static_cast<float>(inArea.mRight) &&
         inY >= static_cast<float>(inArea.mTop) && inY < static_cast<float>(inArea.mBottom);
}

/// The powers' target under the pointer: the unit the picker finds there.
int32_t FormPowerTarget(bool) {
  if (gUnitPicker == nullptr) return -1;
  KDUnit* theUnit = gUnitPicker->GetPickedUnit(KDGetMousePoint(), false, kkdUPCPSTarget, true);
  if (theUnit == nullptr) return -1;
  const auto theID = static_cast<int32_t>(theUnit->mUnitID);
  theUnit->Dereference();
  return theID;
}

/// The form whose blink byte the world's save reads and its load sets.
KDUIFMainGame* sBlinkForm = nullptr;
uint8_t ReadFormBlink() { return sBlinkForm != nullptr ? sBlinkForm->mScenarioInfoBlinking : 0; }
void ApplyFormBlink(uint8_t inBlinking) {
  if (sBlinkForm != nullptr) sBlinkForm->mScenarioInfoBlinking = inBlinking;
}

/// The cancel-mode button's event: the form leaves its pointer mode.
class KDUIEMGCancelUIMode : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t) override {
    auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm);
    if (theForm == nullptr) return kuieFailed;
    theForm->CancelPointerMode();
    return kuieDone;
  }
};

/// A hot key's event: the game form enters a pointer mode.
class KDUIEMGEnterPointerMode : public UIEvent {
 public:
  explicit KDUIEMGEnterPointerMode(int32_t inMode) : mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t) override {
    auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm);
    if (theForm == nullptr) return kuieFailed;
    theForm->EnterPointerMode(mMode);
    return kuieDone;
  }

 private:
  int32_t mMode;
};
}  // namespace

KDUIFMainGame::KDUIFMainGame(UIManager* inManager, const UIFormRecord& inRecord)
    : UIForm(inManager, inRecord),
      mWallMode(std::make_unique<KDUIBuildWall>(*this)),
      mGateMode(std::make_unique<KDUIBuildGate>(*this)),
      mPatrolMode(std::make_unique<KDUIPatrol>(*this)),
      mGuardEscort(std::make_unique<KDUIGuardEscort>(*this)),
      mUnitImprovement(std::make_unique<KDUIUnitImprovement>(*this)),
      mMainGroup(std::make_unique<KDUIFMGMainGroup>(*this)),
      mStatusPoll(kkduiStatusPeriod, true),
      mScroll(new KDAScroll()),
      mMouseClick(new KDAMouseClick()),
      mLasso(new KDALasso()),
      mBuild(new KDABuild()),
      mCalamity(new KDACalamity()) {
  // The menus stay under the game for the way back; the world's view shows
  // the drawn world, not them.
  SetCoversFormsBelow(true);
  mGateMode->mGateClassID = kkdNoDatabaseID;
  mKeyboardHandlers.fill(&KDUIFMainGame::HandleNoKeys);
  mKeyboardHandlers[kkdpmCinematic] = &KDUIFMainGame::HandleCinematicKeys;
  mMouseHandlers = {&KDUIFMainGame::HandleNone,          &KDUIFMainGame::HandlePlacement,
                    &KDUIFMainGame::HandleRallyPoint,    &KDUIFMainGame::HandleUnload,
                    &KDUIFMainGame::HandleFollowStop,    &KDUIFMainGame::HandlePowerTarget,
                    &KDUIFMainGame::HandleModeObject,    &KDUIFMainGame::HandleGarrison,
                    &KDUIFMainGame::HandleAirportCommand, &KDUIFMainGame::HandleAirportCommand,
                    &KDUIFMainGame::HandleAirportCommand, &KDUIFMainGame::HandleModeObject,
                    &KDUIFMainGame::HandleAirportCommand, &KDUIFMainGame::HandleAirportCommand,
                    &KDUIFMainGame::HandleAirportCommand, &KDUIFMainGame::HandleAirportCommand,
                    &KDUIFMainGame::HandleHeal,          &KDUIFMainGame::HandleNone,
                    &KDUIFMainGame::HandleFlare,         &KDUIFMainGame::HandleAttackGround,
                    &KDUIFMainGame::HandleConvert,       &KDUIFMainGame::HandleParatroopers,
                    &KDUIFMainGame::HandleModeObject,    &KDUIFMainGame::HandleModeObject,
                    &KDUIFMainGame::HandleUnitImprovement, &KDUIFMainGame::HandleAirportCommand,
                    &KDUIFMainGame::HandleParatrooperAirStrike, &KDUIFMainGame::HandleAttackMove,
                    &KDUIFMainGame::HandleMove};
  mCommand = new KDUICCommandUnits(this, kkduiCommandUnitsControlID, mMouseClick, mLasso);
  mSelect = new KDUICSelectUnits(this, kkduiSelectUnitsControlID, mMouseClick, mLasso);
  AddControl(mCommand);
  AddControl(mSelect);
  // The debug unit placement's two lists, hidden until its commands show them.
  for (const uint32_t theID : {kkduiDebugUnitListControl, kkduiDebugPlayerListControl}) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theRecord.mType = kuictComboBox;
    theRecord.mVisible = false;
    auto* theList = new UIComboBox(this, theRecord, {0.0f, 0.0f, 200.0f, 20.0f});
    theList->SetDisplayMode(0);
    AddControl(theList);
  }
  // The wheel zooms the camera wherever the pointer is over the form.
  auto* theWheelZoom = new KDUIEWheelZoom();
  SetMouseWheelMoveEvent(theWheelZoom);
  theWheelZoom->Dereference();
  // Dragging with the middle button scrolls the map.
  auto* theGrabScroll = new KDUIEGrabScroll(mScroll);
  SetMouseMiddleButtonPressedEvent(theGrabScroll);
  SetMouseMiddleButtonUnpressedEvent(theGrabScroll);
  theGrabScroll->Dereference();
  BindModeKeys();
  SetHotKeyGroupMode(0);
  mClockDisplay = gPreferences.GetData().mClockDisplay;
  mSelect->mDebugPlacement = [this](const GE2DPoint& inPoint) { return mDebugUnitList.PlaceAt(inPoint) == 0; };
  if (gCalamityUnitPicker == nullptr) gCalamityUnitPicker = &FormPowerTarget;
  const uint32_t theWidth = inManager != nullptr ? inManager->GetWindowWidth() : 1024;
  const uint32_t theHeight = inManager != nullptr ? inManager->GetWindowHeight() : 768;
  ComputeDisplayAreas(theWidth, theHeight);
  mMainScreenOutput = std::make_unique<KDUICMainScreenOutput>(this);
  RegisterOperations();
  sBlinkForm = this;
  gKDReadScenarioInfoBlink = &ReadFormBlink;
  gKDApplyScenarioInfoBlink = &ApplyFormBlink;
}

KDUIFMainGame::~KDUIFMainGame() {
  UnregisterOperations();
  if (sBlinkForm == this) {
    sBlinkForm = nullptr;
    gKDReadScenarioInfoBlink = nullptr;
    gKDApplyScenarioInfoBlink = nullptr;
  }
  SetPointerMode(kkdpmNormal);
  KDReleaseUnit(mHoverUnit);
  UnloadResourceTextures();
  for (KDAction* theAction : {static_cast<KDAction*>(mMouseClick), static_cast<KDAction*>(mLasso),
                              static_cast<KDAction*>(mBuild), static_cast<KDAction*>(mCalamity),
                              static_cast<KDAction*>(mScroll)}) {
    theAction->Dereference();
  }
}

void KDUIFMainGame::BindModeKeys() {
  for (const auto& [theKey, theMode] : {std::pair{kkduiWallModeKey, kkdpmWall}, std::pair{kkduiGateModeKey, kkdpmGate},
                                       std::pair{kkduiPatrolModeKey, kkdpmPatrol}}) {
    UIEvent* theEvent = new KDUIEMGEnterPointerMode(theMode);
    AddHotKey(theKey, kuiNoKey, kuiNoKey, kuiNoKey, theEvent, nullptr, nullptr, nullptr, 0);
    theEvent->Dereference();
  }
}

void KDUIFMainGame::LoadResourceTextures() {
  mMouseClick->LoadMarkers();
  for (const char* theName : kkduiResourceTextures) {
    // A texture that fails to load is kept as none: the display draws
    // nothing in its place.
    GETexture* theTexture =
        gTextureManager != nullptr ? gTextureManager->LoadTexture(UWideString(theName), GETextureDescription{}) : nullptr;
    GETexture*& theSlot = mResourceTextures[theName];
    if (theSlot != nullptr) theSlot->Dereference();
    theSlot = theTexture;
  }
  mTexturesLoaded = true;
  ++mTextureLoads;
}

GETexture* KDUIFMainGame::GetResourceTexture(const std::string& inName) const {
  const auto theFound = mResourceTextures.find(inName);
  if (theFound == mResourceTextures.end() || theFound->second == nullptr) return nullptr;
  theFound->second->Reference();
  return theFound->second;
}

void KDUIFMainGame::UnloadResourceTextures() {
  if (!mTexturesLoaded) return;
  mMouseClick->ReleaseMarkers();
  for (auto& [theName, theTexture] : mResourceTextures) {
    if (theTexture != nullptr) theTexture->Dereference();
  }
  mResourceTextures.clear();
  mTexturesLoaded = false;
}

void KDUIFMainGame::PreOpenForm() {
  LoadResourceTextures();
  mPrepared = true;
  mDebugUnitList.Build(this);
  mDebugUnitList.FillComboBox();
  ApplyCivilizationSkin(false);
}

void KDUIFMainGame::Open() {
  UIForm::Open();
  if (!mPrepared) {
    LoadResourceTextures();
    mDebugUnitList.Build(this);
    mDebugUnitList.FillComboBox();
    ApplyCivilizationSkin(false);
  }
  if (auto* theList = GetControl<UIListBoxBase>(kkduiNoticeListControl)) {
    theList->DeleteAllEntries();
    for (uint32_t i = 0; i < kkduiErrorLineCount; ++i) theList->AppendLine("");
  }
  mMainScreenOutput->ResetPages();
  mMainGroup->AttachControls();
  if (UIControl* theCancel = GetControlByID(kkduiCancelModeControl)) {
    // Either button ends the waiting mode.
    UIEvent* theEvent = new KDUIEMGCancelUIMode();
    theCancel->SetTriggerEvent(kuitrReleased, theEvent);
    theCancel->SetTriggerEvent(kuitrRightReleased, theEvent);
    theEvent->Dereference();
  }
  if (UIControl* theCivilization = GetControlByID(kkduiCivTechToggleControl)) {
    UIEvent* theEvent = new KDUIEGameCommand(KDUIEGameCommand::kToggleCivTechTree);
    theCivilization->SetTriggerEvent(kuitrReleased, theEvent);
    theEvent->Dereference();
  }
  // A click on the resource counters opens the alliances and tribute screen.
  for (uint32_t theID = kkduiFirstResourceCounter; theID <= kkduiLastResourceCounter; ++theID) {
    if (UIControl* theCounter = GetControlByID(theID)) {
      UIEvent* theEvent = new KDUIEGameCommand(KDUIEGameCommand::kDisplayDiplomacy);
      theCounter->SetTriggerEvent(kuitrReleased, theEvent);
      theEvent->Dereference();
    }
  }
  SetStatusBarText(KDGetLocalEpochName().ToUTF8());
  if (GetManager() != nullptr) ComputeDisplayAreas(GetManager()->GetWindowWidth(), GetManager()->GetWindowHeight());
  if (GetManager() != nullptr && GetManager()->GetRasterizer() != nullptr) GetManager()->GetRasterizer()->CentreMousePointer();
  KDPrepareReplayControls(*this);
  BindGameHotKeys();
  RefreshPlayerEventButtons();
  UniteMessageLineFonts();
  RefreshObjectivesList();
  if (gWorld.mCinematic != 0) EnterCinematicDisplay();
}

void KDUIFMainGame::UniteMessageLineFonts() {
  // The seven lines scroll into one another: one font for all, the smallest
  // the layout gives any of them, so that no line's text outgrows its place.
  const UIControl* theSmallest = nullptr;
  for (uint32_t i = 0; i < kkduiMessageLineCount; ++i) {
    const UIControl* theLine = GetControlByID(kkduiFirstMessageLine + i);
    if (theLine != nullptr && (theSmallest == nullptr || theLine->GetPixelHeight() < theSmallest->GetPixelHeight())) {
      theSmallest = theLine;
    }
  }
  if (theSmallest == nullptr) return;
  const std::string theFace = theSmallest->GetFace();
  const uint32_t theHeight = theSmallest->GetPixelHeight();
  for (uint32_t i = 0; i < kkduiMessageLineCount; ++i) {
    if (UIControl* theLine = GetControlByID(kkduiFirstMessageLine + i)) theLine->SetFont(theFace, theHeight);
  }
}

void KDUIFMainGame::Activate() {
  if (GetManager() != nullptr) {
    if (GERasterizer* theRasterizer = GetManager()->GetRasterizer()) theRasterizer->SetMouseLock(false);
    GetManager()->RedrawAll();
  }
  UIForm::Activate();
  // Back on the game form: the pause that a menu or screen over it asked for
  // ends, unless a player paused the game.
  if (!KDGetPauseTally().mPaused) KDRequestServerUnpause();
  HoldMessages(false);
  mPointerBusy = false;
  mRefreshPanel = true;
  mHelpPopupMoved = true;
  mDecisionPosted = false;
}

void KDUIFMainGame::Deactivate() {
  if (GetManager() != nullptr) {
    if (GERasterizer* theRasterizer = GetManager()->GetRasterizer()) {
      theRasterizer->SetMouseLock(false);
      theRasterizer->SetPointerArea(false);
    }
    GetManager()->RedrawAll();
  }
  KDSetMousePointer(0, 1.0f, -1);
  // A screen over the game (a scenario's briefing, a menu) hides the
  // messages: they wait for it to close rather than run out unread.
  HoldMessages(true);
  mPointerBusy = true;
  SetPointerMode(kkdpmNormal);
  mMouseLook = false;
  mButtons = {};
  // Cleared with the release, so that a later update or the destructor
  // does not release the same reference again.
  KDReleaseUnit(mHoverUnit);
}

void KDUIFMainGame::Close() {
  RemoveGameHotKeys();
  StopScreenTexts(true);
  SetPointerMode(kkdpmNormal);
  ApplyCivilizationSkin(false);
  UnloadResourceTextures();
  mPrepared = false;
  UIForm::Close();
}

void KDUIFMainGame::ComputeDisplayAreas(uint32_t inWidth, uint32_t inHeight) {
  const auto theRight = static_cast<int32_t>(inWidth) - 1;
  const auto theBottom = static_cast<int32_t>(inHeight) - 1;
  mBottomRightArea = DisplayArea(theRight, theBottom, 0.79375f, 0.7616667f, 1.0f, 1.0f);
  mTopStripArea = DisplayArea(theRight, theBottom, 0.34f, 0.0f, 0.66f, 0.0333333f);
  mBottomLeftArea = DisplayArea(theRight, theBottom, 0.0f, 0.7616667f, 0.20625f, 1.0f);
  const auto theWidth = static_cast<int32_t>(inWidth);
  const auto theHeight = static_cast<int32_t>(inHeight);
  // What lies outside the display: the band between the top strip and the
  // bottom-left area, the gap between the two bottom areas, and the top
  // band's two sides of the strip.
  mTextClipAreas = {{0, mTopStripArea.mBottom, theWidth, mBottomLeftArea.mTop},
                    {mBottomLeftArea.mRight, mBottomLeftArea.mTop, mBottomRightArea.mLeft, theHeight},
                    {0, 0, mTopStripArea.mLeft, mTopStripArea.mBottom},
                    {mTopStripArea.mRight, 0, theWidth, mTopStripArea.mBottom}};
}

bool KDUIFMainGame::IsPointInGameView(const UIPoint& inPoint) const {
  if (!KDGetGameViewRectangle().Contains(static_cast<int32_t>(std::floor(inPoint.mX)),
                                         static_cast<int32_t>(std::floor(inPoint.mY)))) {
    return false;
  }
  if (InArea(mBottomRightArea, inPoint.mX, inPoint.mY) || InArea(mTopStripArea, inPoint.mX, inPoint.mY)) return false;
  return !(SelectionNotEmpty() && InArea(mBottomLeftArea, inPoint.mX, inPoint.mY));
}

bool KDUIFMainGame::SelectionNotEmpty() const {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  return theSelection != nullptr && theSelection->GetMemberCount() > 0;
}

void KDUIFMainGame::SetErrorLine(const std::string& inText, uint32_t inIndex) {
  if (inIndex >= kkduiErrorLineCount) return;
  TSCriticalSectionGuard theGuard(mErrorSection);
  mErrorLines[inIndex] = inText;
  mErrorLinesChanged = true;
}

std::vector<std::string> KDUIFMainGame::GetShownErrorLines() const {
  TSCriticalSectionGuard theGuard(mErrorSection);
  return {mShownErrorLines.begin(), mShownErrorLines.end()};
}

void KDUIFMainGame::CopyData(UIDrawList& outItems) const {
  OpenWaitingDecision();
  {
    TSCriticalSectionGuard theGuard(mErrorSection);
    if (mErrorLinesChanged) {
      mShownErrorLines = mErrorLines;
      if (auto* theList = GetControl<UIListBoxBase>(kkduiNoticeListControl)) {
        theList->DeleteAllEntries();
        for (const std::string& theLine : mShownErrorLines) theList->AppendLine(theLine);
      }
      mErrorLinesChanged = false;
    }
  }
  const uint32_t thePeriods = mStatusPoll.Poll();
  if (thePeriods > 0) {
    mStatusPollCount += static_cast<int32_t>(thePeriods);
    RebuildWaypointMarkers();
  }
  if (mRefreshPanel || thePeriods > 0 || mMainGroup->IsCurrentObjectStale()) {
    if (mRefreshPanel) mMainGroup->RequestRefresh();
    mMainGroup->Update();
    mRefreshPanel = false;
    RefreshStatusArea();
  }
  // The building previews follow the pointer; the wall and gate modes place
  // their own.
  if (mPointerMode != kkdpmWall && mPointerMode != kkdpmGate && KDGetGhostCount() > 0) {
    KDMoveGhostsToCursor(GE2DPoint{mLastMouse.mX, mLastMouse.mY});
  }
  UIForm::CopyData(outItems);
}

void KDUIFMainGame::SetBehaviorPage(uint32_t inUnitID, int32_t inPage) { mMainGroup->SetBehaviorPage(inUnitID, inPage); }

void KDUIFMainGame::SetStatusBarText(const std::string& inText) {
  if (auto* theBar = GetControl<UIStatusBar>(kkduiStatusBarControl)) theBar->SetText(inText);
}

std::string KDUIFMainGame::GetStatusBarText() const {
  const auto* theBar = GetControl<UIStatusBar>(kkduiStatusBarControl);
  return theBar != nullptr ? theBar->GetText() : std::string();
}

void KDUIFMainGame::OpenWaitingDecision() const {
  // A question the scenario put to the player opens its dialog over the
  // game, one at a time: the next waits until the game form is on top again.
  UIManager* theManager = GetManager();
  if (theManager == nullptr || theManager->GetCurrentForm() != this || gUserInterfaceThread == nullptr) return;
  UIForm* theDialog = theManager->GetFormByID(kkduiDecisionForm);
  int32_t theTree = 0;
  if (mDecisionPosted || theDialog == nullptr || !KDTakeWaitingDecisionTree(theTree)) return;
  UIEvent* theOpen = new KDUIEMGOpenDesicionTree(theTree);
  theDialog->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  // Until the dialog has been over the form and gone (the form is active
  // again), the form stays current for a few copies: no second push.
  mDecisionPosted = gUserInterfaceThread->PostPushForm(theDialog, true) == keseOK;
}

void KDUIFMainGame::ApplyCivilizationSkin(bool) {
  // The caller holds the world read lock where it matters: the form's
  // changes run inside the interface thread's locked update.
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || GetManager() == nullptr || !GetManager()->IsFormVisible(this)) return;
  mSkinCivilization = thePlayer->GetCivilizationNumber();
  const std::string theBase = "textures\\hud_skin" + std::to_string(mSkinCivilization);
  for (uint32_t theID = kkduiFrameFirst; theID <= kkduiFrameLast; ++theID) {
    if (UIBackground* theBackground = GetBackgroundByID(theID)) {
      theBackground->SetPicture(theBase + (theID == 115 || theID == 116 ? "b" : "a"));
    }
  }
  for (uint32_t i = 0; i < GetControlCount(); ++i) GetControlAt(i)->Invalidate();
  GetManager()->RedrawAll();
}
