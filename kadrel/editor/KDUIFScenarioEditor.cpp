// The scenario editor's form: construction, opening and closing, tabs,
// entity groups and the view panels.
#include "kadrel/editor/KDUIFScenarioEditor.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GERasterizer.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSETriggersOnly.h"
#include "kadrel/editor/KDUISEAutoBattleGenerator.h"
#include "kadrel/editor/KDSEFormEvents.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFSEMainButton.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/editor/KDUIFSEElevation.h"
#include "kadrel/editor/KDUIFSETerrain.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFSEUndo.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Builds the editor's one form and switches it between tabs that show the 3D view and tabs that
// fill the screen. A control shows only while its entity group is enabled and it is itself wanted;
// group 0 holds what the tabs share. This table ties a tab number to its tab object, button,
// entity group and brush bar, and SwitchTab moves between rows. OpenSteps sets up camera, view and
// current tab both on opening and when a covering form closes. Loading and testing pass to the
// loader thread, with input blocked until an answer comes.
const std::array<KDSETabRecord, kSETabCount> kSETabTable = {{
    {0, 0, 8506, {0, 50}, {32, 50}, 1, 0, 0},
    {1, 1, 8507, {128, 50}, {160, 50}, 2, 0, 1},
    {2, 2, 8508, {64, 50}, {96, 50}, 3, 0, 1},
    {3, 3, 8509, {0, 82}, {32, 82}, 6, 0, 0},
    {4, 4, 8510, {192, 50}, {224, 50}, 14, 0, 0},
    {5, 5, 7009, {64, 82}, {96, 82}, 4, 1, 0},
    {6, 6, 8515, {128, 82}, {160, 82}, 7, 1, 0},
}};

namespace {
/// The command buttons: kind (control id), place, images and help string.
struct KDSECommandButton {
  // Serves twice in BuildControls: as the new button's control id and as the case that picks its
  // event.
  uint32_t mKind;
  float mX, mY;
  GE2DPoint mNormal, mPressed;
  uint32_t mHelp;
};
const std::array<KDSECommandButton, 6> kSECommandButtons = {{
    {kSEQuickLoadButton, 415, 567, {0, 0}, {32, 0}, 8512},
    {kSEQuickSaveButton, 450, 567, {64, 0}, {96, 0}, 8513},
    {kSESaveButton, 485, 567, {128, 0}, {160, 0}, 7001},
    {kSELoadButton, 520, 567, {192, 0}, {224, 0}, 7000},
    {kSETestButton, 555, 567, {0, 114}, {32, 114}, 8514},
    {kSEExitButton, 590, 567, {64, 114}, {96, 114}, 8511},
}};
constexpr UIColour kSEText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kSEBack{0.0f, 0.0f, 0.0f, 0.4f};
constexpr uint32_t kSEFormNameString = 20009, kSEUndoString = 20506, kSERedoString = 20507;
constexpr uint32_t kSEQuickLoadFailedString = 35300;
/// The 3D view while a view tab is current (also the Triggers tab's with
/// its panel hidden), the Triggers tab's above its panel, and letter-box
/// mode's. The hide-UI box is checked while the panel shows: cleared, it
/// hides the panel and gives the full view.
constexpr KDViewRectangle kSEView{0, 0, 800, 438};
// Only the bottom differs from the full view: 279 instead of 438, so the panel takes 159 layout
// units of height.
constexpr KDViewRectangle kSEReducedView{0, 0, 800, 279};
// Leaves two equal bars in the 600 high layout: 85 above the view and 600 - 515 = 85 below it.
constexpr KDViewRectangle kSELetterBoxView{0, 85, 800, 515};
constexpr uint32_t kSEDesignWidth = 800, kSEDesignHeight = 600;

// Stands in whenever no other services are set, so the services pointer is never null and its
// users need no check.
KDSEFormServices sDefaultServices;
KDSEFormServices* sServices = &sDefaultServices;

UIFormRecord EditorRecord() {
  UIFormRecord theRecord;
  theRecord.mID = kSEFormID;
  theRecord.mName = "ScenarioEditor";
  return theRecord;
}

std::string Text(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

bool CarriesCargo(const KDUnit* inUnit) {
  // Tested first because the cargo count is read through the complex part of the unit, which a
  // plain unit is not asked for.
  if (inUnit == nullptr || !inUnit->IsComplex()) return false;
  // An empty transport counts too: its cargo controls show before it is loaded.
  const KDUnitClass* theClass = inUnit->mUnitClass;
  // Cargo aboard or room for it is enough: a transport with capacity 4 and nothing loaded counts,
  // and so does a unit holding one object whose class is null.
  return inUnit->mComplexUnit->GetCargoCount() > 0 ||
         (theClass != nullptr &&
          (theClass->mBaseMaxObjectCarry > 0 || theClass->mContainerValues.mPassengerCapacity > 0));
}

/// Window size in pixels (the design size without a screen).
void WindowSize(uint32_t& outWidth, uint32_t& outHeight) {
  // Set before the manager is asked, so both outputs have a value on either path and the scale
  // factors come out as 1 without a manager.
  outWidth = kSEDesignWidth;
  outHeight = kSEDesignHeight;
  if (gUIManager != nullptr) {
    outWidth = gUIManager->GetWindowWidth();
    outHeight = gUIManager->GetWindowHeight();
  }
}
}  // namespace

// ---- Services --------------------------------------------------------------

void KDSEFormServices::ShowWorldLayers() { KDInstallRenderLayers(); }

void KDSEFormServices::ShowInterfaceOnly() {
  if (gGraphicsThread == nullptr) return;
  // The clear is posted before the interface layer is added; the other way round the layer would
  // be removed again and nothing would be drawn.
  gGraphicsThread->PostClearRenderObjects();
  if (gUserInterfaceLayer != nullptr) gGraphicsThread->PostAddRenderObject(gUserInterfaceLayer);
}

KDViewRectangle KDSEScaleLayoutRectangle(const KDViewRectangle& inLayout, uint32_t inWidth, uint32_t inHeight) {
  // Rounded as the manager scales the controls, so that the view ends where
  // the lower panel begins.
  const float theX = static_cast<float>(inWidth) / static_cast<float>(kSEDesignWidth);
  const float theY = static_cast<float>(inHeight) / static_cast<float>(kSEDesignHeight);
  const auto Scale = [](int32_t inValue, float inFactor) {
    // Adds a half and rounds down, so the nearest pixel is taken. In a 1024 x 768 window both
    // factors are 1.28, and the full view's bottom of 438 gives 560.64, which becomes 561.
    return static_cast<int32_t>(std::floor(static_cast<float>(inValue) * inFactor + 0.5f));
  };
  return KDViewRectangle{Scale(inLayout.mLeft, theX), Scale(inLayout.mTop, theY), Scale(inLayout.mRight, theX),
                         Scale(inLayout.mBottom, theY)};
}

void KDSEFormServices::SetViewRectangle(const KDViewRectangle& inRectangle, bool inReference) {
  if (inReference) {
    // A reference rectangle goes on with its layout numbers untouched; only the other path below
    // turns them into window pixels.
    KDSetViewRectangle(inRectangle, false);
    return;
  }
  // The editor's controls follow the window from the 800 x 600 layout; its
  // view must too, or map input beyond the layout's corner is lost.
  uint32_t theWidth = 0, theHeight = 0;
  WindowSize(theWidth, theHeight);
  KDSetViewRectangle(KDSEScaleLayoutRectangle(inRectangle, theWidth, theHeight), true);
}

void KDSEFormServices::SetMiniMapShown(bool) {}

void KDSEFormServices::SetClearScreen(bool inClear) {
  if (gGraphicsThread != nullptr) gGraphicsThread->PostSetClearScreen(inClear);
}

void KDSEFormServices::RedrawAll() {
  if (gUIManager != nullptr) gUIManager->RedrawAll();
}

void KDSEFormServices::ReturnCameraHome() { gCameraControl.ResetView(); }

// The two view records: the game's, and the editor's farther eye and longer
// sight over the map.
void KDSEFormServices::SetActiveCamera(int32_t inIndex) { gCameraControl.mViewRecordIndex = std::clamp(inIndex, 0, 1); }

// The music manager's pause and the ambient sounds' hold come with the
// music thread and the ambient sound manager.
void KDSEFormServices::SilenceSounds() {
  if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
}

void KDSEFormServices::SetCursorArea(const GERectangle& inArea) {
  if (gRasterizer != nullptr) gRasterizer->SetCursorArea(inArea);
}

void KDSEFormServices::ClearBar(const GERectangle& inArea) {
  if (gRasterizer != nullptr) gRasterizer->ClearRectangle(inArea, 0);
}

bool KDSEFormServices::CameraEditorShown() { return false; }

void KDUIFScenarioEditor::SetServices(KDSEFormServices* inServices) {
  // Null brings the default services back. The pointer is kept as it is and this code never
  // deletes it, so the object must outlive its use here.
  sServices = inServices != nullptr ? inServices : &sDefaultServices;
}
KDSEFormServices& KDUIFScenarioEditor::GetServices() { return *sServices; }

KDUIFScenarioEditor* KDGetScenarioEditorForm() {
  KDUIManager* theManager = KDGetUIManager();
  // Gives null without a manager, without an editor form, or when the form held there is of
  // another type, so callers have to check the result.
  return theManager != nullptr ? dynamic_cast<KDUIFScenarioEditor*>(theManager->GetScenarioEditorForm()) : nullptr;
}

// ---- Construction ----------------------------------------------------------

KDUIFScenarioEditor::KDUIFScenarioEditor(UIManager* inManager) : UIForm(inManager, EditorRecord()) {
  // Made before the grab event and before BuildControls, since the event is given this pointer.
  // The form keeps its reference until the destructor gives it back.
  mScrollAction = new KDAScroll();
  // The wheel zooms the camera; dragging with the middle button scrolls it.
  auto* theWheelZoom = new KDUIEWheelZoom();
  SetMouseWheelMoveEvent(theWheelZoom);
  theWheelZoom->Dereference();
  auto* theGrabScroll = new KDUIEGrabScroll(mScrollAction);
  // One event object serves both the press and the release of the middle button, so its creating
  // reference is given back only after both setters have run.
  SetMouseMiddleButtonPressedEvent(theGrabScroll);
  SetMouseMiddleButtonUnpressedEvent(theGrabScroll);
  theGrabScroll->Dereference();
  mMiniMapPollStart = TMGetTime();
  // The menus stay under the editor for the way back; the world's view and
  // the full-screen tabs must not show them.
  SetCoversFormsBelow(true);
  UIBackgroundRecord thePanel;
  thePanel.mID = 1;
  thePanel.mRectangle = mPanelRectangle;
  thePanel.mPicture = "textures\\scenpart";
  const auto Scaled = [inManager](const UIRectangle& inDesign) {
    // Without a manager the 800 x 600 rectangle is used unchanged, as AddDesignControl does for
    // the controls.
    return inManager != nullptr ? inManager->Scale(inDesign) : inDesign;
  };
  mPanelBitmap = new UIBackground(thePanel, Scaled(mPanelRectangle));
  AddBackground(mPanelBitmap);
  UIBackgroundRecord theFull;
  theFull.mID = 2;
  theFull.mRectangle = UIRectangle{0, 0, 800, 600};
  theFull.mPicture = "textures\\Scenfull";
  mFullBackground = new UIBackground(theFull, Scaled(theFull.mRectangle));
  // The two backgrounds take turns: the panel starts shown and this one hidden, which fits the
  // first tab. ShowFullScreenPanel and ShowViewPanel swap them later.
  mFullBackground->SetShown(false);
  AddBackground(mFullBackground);
  BuildControls();
  SetText(Text(kSEFormNameString));
}

UIControl* KDUIFScenarioEditor::NewControl(uint32_t inType, uint32_t inID, const UIRectangle& inRectangle,
                                           const std::string& inText, uint32_t inGroup, bool inShown) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kSEText;
  theRecord.mBackColour = kSEBack;
  UIControl* theControl = nullptr;
  // The type decides which class is made, and callers cast the result with static_cast, so the
  // type they pass must match their cast. A type without a case here, such as the minimap's 0,
  // gives a plain UIControl.
  switch (inType) {
    case kuictButton: theControl = new UIButton(this, theRecord, inRectangle); break;
    case kuictTextLabel: theControl = new UITextLabel(this, theRecord, inRectangle); break;
    case kuictCheckBox: theControl = new UICheckBox(this, theRecord, inRectangle); break;
    case kuictComboBox: theControl = new UIComboBox(this, theRecord, inRectangle); break;
    default: theControl = new UIControl(this, theRecord, inRectangle); break;
  }
  // The control is scaled and added to the form before it joins its group, where its display mode
  // is set from the group's state.
  AddDesignControl(theControl);
  AddToEntityGroup(theControl, inGroup, inShown);
  return theControl;
}

void KDUIFScenarioEditor::AddDesignControl(UIControl* inControl) {
  // Places are the 800 x 600 layout's; the window may be larger.
  if (GetManager() != nullptr) inControl->SetRectangle(GetManager()->Scale(inControl->GetRectangle()));
  AddControl(inControl);
}

void KDUIFScenarioEditor::BuildControls() {
  mGroupEnabled.fill(false);
  // Has to be set before the first control is made, because AddToEntityGroup reads it to decide
  // whether the control shows. No row of the tab table uses group 0, so switching tabs never turns
  // it off.
  mGroupEnabled[0] = true;
  // The minimap's drawing comes with the editor's minimap; its place is kept.
  mMiniMap = NewControl(0, kSEMiniMapControl, UIRectangle{662, 454, 134, 134}, std::string(), 0, false);
  mPlayerComboBox = static_cast<UIComboBox*>(
      NewControl(kuictComboBox, kSEPlayerComboBox, UIRectangle{662, 420, 134, 20}, std::string(), 0, false));
  auto* theNewPlayer = new KDUIENewPlayer();
  mPlayerComboBox->SetTriggerEvent(kuitrChanged, theNewPlayer);
  theNewPlayer->Dereference();
  mStatusLabel = static_cast<UITextLabel*>(
      NewControl(kuictTextLabel, kSEStatusLabel, UIRectangle{200, 540, 400, 20}, std::string(), 0, false));
  // Made before the tabs and before the SwitchTab at the end, which reaches LeaveCurrentTab and
  // hides the bar through this pointer without a check.
  mBrushBar = std::make_unique<KDSEBrushBar>(this);
  const auto UndoRecord = [](uint32_t inString) {
    UIControlRecord theRecord;
    theRecord.mID = inString == kSEUndoString ? kSEUndoButton : kSERedoButton;
    theRecord.mType = kuictButton;
    theRecord.mText = Text(inString);
    theRecord.mColour = kSEText;
    theRecord.mBackColour = kSEBack;
    return theRecord;
  };
  // The first pass makes the undo button at 5, the second the redo button at 75. Each button takes
  // over the reference of the action made for it and gives it back in its destructor.
  for (const bool theRedo : {false, true}) {
    const UIRectangle thePlace{theRedo ? 75.0f : 5.0f, 550, 65, 25};
    UIControl* theButton = theRedo ? static_cast<UIControl*>(new KDUIFSERedo(this, UndoRecord(kSERedoString), thePlace, new KDARedo()))
                                   : new KDUIFSEUndo(this, UndoRecord(kSEUndoString), thePlace, new KDAUndo());
    AddDesignControl(theButton);
    AddToEntityGroup(theButton, 0, true);
  }

  // Sized once, then filled by group index. The tabs get a form that is still half built: the
  // brush bar and player box exist, but the tab buttons, hide-UI box, sound box and help label do
  // not, so a tab's constructor must not use those.
  mTabGroups.resize(kSETabCount);
  for (const KDSETabRecord& theRecord : kSETabTable) {
    std::unique_ptr<KDUIFSEMainGroup> theTab;
    switch (theRecord.mGroup) {
      case kSETabMap: theTab = std::make_unique<KDUIFSEMap>(this); break;
      case kSETabElevation: theTab = std::make_unique<KDUIFSEElevation>(this); break;
      case kSETabPlayers: theTab = std::make_unique<KDSEPlayerScreen>(this); break;
      case kSETabInstructions: theTab = std::make_unique<KDSEInstructions>(this); break;
      case kSETabTerrain: theTab = std::make_unique<KDUIFSETerrain>(this); break;
      case kSETabUnits: theTab = std::make_unique<KDSEUnit>(this); break;
      case kSETabTriggers: theTab = std::make_unique<KDSETriggerScreen>(this); break;
      default: theTab = std::make_unique<KDUIFSEMainGroup>(this); break;
    }
    mTabGroups[static_cast<uint32_t>(theRecord.mGroup)] = std::move(theTab);
  }
  for (uint32_t theTab = 0; theTab < kSETabCount; ++theTab) {
    const KDSETabRecord& theRecord = kSETabTable[theTab];
    // Buttons stand 44 layout units apart, so position 2 lies at 88. The tab number is also the
    // offset from the first tab button's id, which keeps the ids consecutive.
    auto* theButton = new KDUIFSEMainButton(this, kSEFirstTabButton + theTab, theTab, theRecord.mEntityGroup,
                                            theRecord.mNormal, theRecord.mPressed,
                                            static_cast<float>(theRecord.mPosition * 44), 567.0f,
                                            static_cast<uint32_t>(theRecord.mHelp));
    AddDesignControl(theButton);
    AddToEntityGroup(theButton, 0, true);
    mTabButtons[theTab] = theButton;
  }
  mCurrentEntityGroup = kSETabTable[0].mEntityGroup;
  mCurrentTab = 0;

  // One action is shared by the quick load and the quick save event. The form keeps its own
  // reference, and PostQuickLoad is handed an action of this type.
  mQuickSaveLoad = new KDSEAQuickSaveLoad();
  for (const KDSECommandButton& theCommand : kSECommandButtons) {
    UIControl* theButton = NewControl(kuictButton, theCommand.mKind, UIRectangle{theCommand.mX, theCommand.mY, 31, 31},
                                      std::string(), 0, true);
    UIEvent* theEvent = nullptr;
    switch (theCommand.mKind) {
      case kSEQuickLoadButton: theEvent = new KDSEEQuickLoad(mQuickSaveLoad); break;
      case kSEQuickSaveButton: theEvent = new KDSEEQuickSave(mQuickSaveLoad); break;
      case kSESaveButton: theEvent = new KDSEESaveScenario(); break;
      case kSELoadButton: theEvent = new KDSEELoadScenario(); break;
      case kSETestButton: theEvent = new KDSEETestScenario(); break;
      // The exit button has no case of its own. A command added to the table without a case here
      // would therefore leave the editor when released.
      default: theEvent = new KDSEEExitScenario(); break;
    }
    theButton->SetTriggerEvent(kuitrReleased, theEvent);
    theEvent->Dereference();
  }

  mHideUICheckBox = static_cast<UICheckBox*>(
      NewControl(kuictCheckBox, kSEHideUICheckBox, UIRectangle{770, 420, 20, 20}, std::string(), 0, false));
  mHideUICheckBox->SetChecked(true);
  // The event gets both view rectangles because it has to choose between them: the full view when
  // the panel is hidden and the reduced one when it shows.
  auto* theHide = new KDSEEHideUI(kSEView, kSEReducedView);
  mHideUICheckBox->SetTriggerEvent(kuitrChanged, theHide);
  theHide->Dereference();

  mSoundFileComboBox = new KDUIFileComboBox(this, nullptr, "*.wav,*.mp3", kSESoundFileComboBox, 300, 300, 200);
  AddDesignControl(mSoundFileComboBox);
  AddToEntityGroup(mSoundFileComboBox, 0, false);
  // Made last so that it is drawn over every control it may lie on.
  mHelpLabel = static_cast<UITextLabel*>(
      NewControl(kuictTextLabel, kSEHelpLabel, UIRectangle{5, 5, 300, 20}, std::string(), 0, false));
  mHelpLabel->SetColours(UIColour{0, 0, 0, 1}, UIColour{1, 1, 1, 1});

  RegisterHotKeys();
  // The first tab button starts checked: the Map tab becomes current.
  mTabButtons[0]->SetChecked(true);
  // Tab 0 is already the current number but was never activated, so the switch below must not call
  // its Deactivate. As old and new tab are the same, no background is swapped either.
  mSuppressDeactivate = 1;
  SwitchTab(mCurrentEntityGroup, 0);
  mSuppressDeactivate = 0;
}

void KDUIFScenarioEditor::RegisterHotKeys() {
  // The engine's hot keys fire when the key goes down.
  const auto Add = [this](uint32_t inKey, uint32_t inModifier1, uint32_t inModifier2, uint32_t inModifier3,
                          UIEvent* inEvent) {
    AddHotKey(inKey, inModifier1, inModifier2, inModifier3, inEvent, nullptr, nullptr, nullptr, 0);
    // Gives back the creating reference after the event is registered, so each call below can pass
    // a new event and forget it.
    inEvent->Dereference();
  };
  constexpr uint32_t kControl = kgeKeyControl, kShift = kgeKeyShift, kAlt = kgeKeyAlt;
  Add(39, kuiNoKey, kuiNoKey, kuiNoKey, new KDUISEEFireButtonUpTrigger(kSEQuickSaveButton));
  Add(53, kuiNoKey, kuiNoKey, kuiNoKey, new KDUISEEFireButtonUpTrigger(kSEQuickLoadButton));
  for (uint32_t theDigit = 1; theDigit <= 8; ++theDigit) {
    // Digit n has key code n + 1. Digit 1 is key 2 and chooses player 1 with Control and player 9
    // with Alt; digit 8 is key 9 and chooses players 8 and 16.
    Add(theDigit + 1, kControl, kuiNoKey, kuiNoKey, new KDUISEEChangePlayerHotKey(theDigit));
    Add(theDigit + 1, kAlt, kuiNoKey, kuiNoKey, new KDUISEEChangePlayerHotKey(theDigit + 8));
  }
  Add(20, kShift, kuiNoKey, kuiNoKey, new KDUISEEToggleTerrainDebug(true));
  Add(20, kControl, kuiNoKey, kuiNoKey, new KDUISEEToggleTerrainDebug(false));
  Add(46, kAlt, kuiNoKey, kuiNoKey, new KDUISEToggleLetterBoxMode());
  Add(31, kControl, kuiNoKey, kuiNoKey, new KDUIESaveScenarioTriggersOnly());
  Add(38, kControl, kuiNoKey, kuiNoKey, new KDUIELoadScenarioTriggersOnly());
  Add(48, kControl, kShift, kAlt, new KDUISEOpenAutoBattleGeneratorPopUpForm());
}

KDUIFScenarioEditor::~KDUIFScenarioEditor() {
  // Stopped before anything else is torn down, because the thread was created with a pointer to
  // this form. The pointer is null when the thread was already handed over.
  if (mLoadThread != nullptr) KDSELoadThread::StopAndWait(mLoadThread, 2000);
  mLoadThread = nullptr;
  // Has to run before the tabs are destroyed: it still tells the Units tab that its status unit
  // has changed. It also gives back the reference held on each selected unit.
  ClearSelection();
  mTabGroups.clear();
  if (mQuickSaveLoad != nullptr) mQuickSaveLoad->Dereference();
  if (mScrollAction != nullptr) mScrollAction->Dereference();
}

// ---- Opening and closing ---------------------------------------------------

void KDUIFScenarioEditor::Open() { OpenSteps(true); }

void KDUIFScenarioEditor::OpenSteps(bool inEngineOpen) {
  KDSEFormServices& theServices = GetServices();
  // Held at 1 through the whole opening and cleared near the end, so a LeaveCurrentTab in between
  // does not deactivate the tab. Blocked input is released here too, which ends a block left by a
  // load or a hand-over.
  mSuppressDeactivate = 1;
  mInputBlocked = 0;
  theServices.ReturnCameraHome();
  // The editor's camera always turns and zooms freely, whatever the game's
  // zoom style.
  gCameraControl.SetViewMode(2);
  theServices.SetActiveCamera(1);
  // The drawing and the simulation behave as in the editor from now on: the
  // whole map shows and the camera moves without a running game.
  gScenarioEditorOpen = true;
  theServices.SetClearScreen(true);
  gWorld.RemoveAllVisibility();
  gCameraControl.FinishMove();
  // A thread that is still there is kept when the editor was only covered. After
  // HandOverToLoadThread the pointer is null, and a new one is made here.
  if (mLoadThread == nullptr) mLoadThread = KDSELoadThread::Create(this, 0);
  // Restores the layers and background for the tab that was current before, since this also runs
  // when the editor comes back from under another form.
  if (IsFullScreenTab(mCurrentTab)) {
    ShowFullScreenPanel();
  } else {
    ShowViewPanel();
  }
  if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeIn(0);
  if (KDSEPlayerScreen* thePlayers = GetPlayersTab()) thePlayers->ResetControls();
  uint32_t theWidth = 0, theHeight = 0;
  WindowSize(theWidth, theHeight);
  mScrollAction->mEdgeLeft = 0;
  mScrollAction->mEdgeTop = 0;
  // The edges are the last pixels inside the window: 1024 wide gives a right edge of 1023.
  mScrollAction->mEdgeRight = static_cast<float>(theWidth) - 1.0f;
  mScrollAction->mEdgeBottom = static_cast<float>(theHeight) - 1.0f;
  if (!mLetterBox) theServices.SetViewRectangle(kSEView);
  // The sound box lists what the game can play: the sound manager's folders,
  // which start-up and a data archive change set after the form was built.
  if (gSoundManager != nullptr && mSoundFileComboBox->GetFolder() != gSoundManager->GetSearchPath()) {
    // Done only when the folder differs from the manager's search path, so the list is not built
    // again each time the form opens. The file pattern stays the same.
    mSoundFileComboBox->SetFolder(gSoundManager->GetSearchPath(), mSoundFileComboBox->GetPattern());
  }
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) {
    theTab->Activate();
    theTab->Refresh();
  }
  theServices.SilenceSounds();
  if (mMiniMap != nullptr) mMiniMap->Invalidate();
  // Activate passes false because the form is already open then and only its editor state has to
  // be set again.
  if (inEngineOpen) UIForm::Open();
  // The help line starts hidden and is built again for whatever control
  // the pointer rests on.
  mHelpLabel->SetText(std::string());
  SetControlShown(mHelpLabel, false);
  mHelpControl = nullptr;
  mHelpDirty = 1;
  mSuppressDeactivate = 0;
  // A pending exit goes on only after a save that finished; a cancelled or
  // failed save keeps the designer in the editor with the edits.
  if (mSaveFinished != 0) {
    // Both flags are cleared before the exit action is queued, so one save leads to one exit. Take
    // exit, save, finished: SaveScreenClosed sets the first flag, the save screen closes, Activate
    // comes here and the exit goes on.
    mSaveFinished = 0;
    if (mExitAfterSave != 0) {
      mExitAfterSave = 0;
      KDSEQueueOwnAction(new KDSEAExitScenario());
    }
  }
}

void KDUIFScenarioEditor::Activate() {
  UIForm::Activate();
  // Only a form that Deactivate marked as covered is set up again. Without this test an activation
  // that does not follow a covering would run all the opening steps a second time.
  if (mCovered == 0) return;
  // A form pushed over the editor (the save screen, a question) closed.
  mCovered = 0;
  OpenSteps(false);
}

void KDUIFScenarioEditor::Deactivate() {
  UIForm::Deactivate();
  mCovered = 1;
}

void KDUIFScenarioEditor::Close() {
  mCovered = 0;
  // Takes back what OpenSteps set: the editor flag, the world's layers and the clearing of the
  // screen. The cursor area becomes the whole window again.
  gScenarioEditorOpen = false;
  mFullBackground->SetShown(false);
  GetServices().ShowInterfaceOnly();
  GetServices().SetClearScreen(false);
  uint32_t theWidth = 0, theHeight = 0;
  WindowSize(theWidth, theHeight);
  GetServices().SetCursorArea(GERectangle{0, 0, static_cast<int32_t>(theWidth) - 1, static_cast<int32_t>(theHeight) - 1});
  UIForm::Close();
}

void KDUIFScenarioEditor::SaveScreenClosed(bool inSaved) {
  if (inSaved) {
    // Only notes the outcome; OpenSteps acts on it once the editor is uncovered. A save that did
    // not finish drops the pending exit instead, so that a later ordinary save does not leave the
    // editor.
    mSaveFinished = 1;
  } else {
    mExitAfterSave = 0;
  }
}

// ---- Selection -------------------------------------------------------------

void KDUIFScenarioEditor::AddToSelection(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The selection holds one reference for each entry. RemoveFromSelection and ClearSelection give
  // it back.
  inUnit->Reference();
  mSelectedUnits.push_back(inUnit);
  inUnit->mEditorSelected = 1;
  if (CarriesCargo(inUnit)) ++mCargoSelectedCount;
  // The status shows the first selected unit, so only the first addition changes it; later units
  // go to the end of the list.
  if (mSelectedUnits.size() == 1) ShowStatusUnit();
}

void KDUIFScenarioEditor::RemoveFromSelection(KDUnit* inUnit) {
  const auto theFound = std::find(mSelectedUnits.begin(), mSelectedUnits.end(), inUnit);
  // A unit that is not selected is left alone, so no reference is given back that the selection
  // does not hold.
  if (theFound == mSelectedUnits.end()) return;
  inUnit->mEditorSelected = 0;
  // Noted before the erase, which makes the iterator invalid.
  const bool theWasFirst = theFound == mSelectedUnits.begin();
  mSelectedUnits.erase(theFound);
  // The question is asked again here and its answer may have changed since the unit was added, so
  // the count is kept from going below zero.
  if (CarriesCargo(inUnit) && mCargoSelectedCount > 0) --mCargoSelectedCount;
  if (theWasFirst) ShowStatusUnit();
  // Comes last because the unit is still read above, and this may be the reference that keeps it
  // alive.
  inUnit->Dereference();
}

void KDUIFScenarioEditor::RemoveFirstFromSelection() {
  if (!mSelectedUnits.empty()) RemoveFromSelection(mSelectedUnits.front());
}

void KDUIFScenarioEditor::ClearSelection() {
  while (!mSelectedUnits.empty()) {
    KDUnit* theUnit = mSelectedUnits.front();
    // The entry leaves the list before its reference is given back, so the list never holds a unit
    // that may be gone.
    mSelectedUnits.erase(mSelectedUnits.begin());
    theUnit->mEditorSelected = 0;
    theUnit->Dereference();
  }
  mCargoSelectedCount = 0;
  ShowStatusUnit();
}

void KDUIFScenarioEditor::ShowStatusUnit() {
  if (KDSEUnit* theTab = GetUnitsTab()) theTab->SetStatusUnit(GetFirstSelectedUnit());
}

// ---- Tabs ------------------------------------------------------------------

KDUIFSEMainGroup* KDUIFScenarioEditor::GetTabGroup(uint32_t inTab) const {
  if (inTab >= kSETabCount) return nullptr;
  // The tab number picks a table row and the row names the tab object. The size check gives null
  // while BuildControls has not yet sized the list, and after the destructor has cleared it.
  const auto theGroup = static_cast<uint32_t>(kSETabTable[inTab].mGroup);
  return theGroup < mTabGroups.size() ? mTabGroups[theGroup].get() : nullptr;
}

KDSEUnit* KDUIFScenarioEditor::GetUnitsTab() const { return dynamic_cast<KDSEUnit*>(GetTabGroup(kSETabUnits)); }

KDUIFSEMainGroup* KDUIFScenarioEditor::GetCurrentTabGroup() const { return GetTabGroup(mCurrentTab); }

KDSEPlayerScreen* KDUIFScenarioEditor::GetPlayersTab() const {
  return mTabGroups.size() > kSETabPlayers ? dynamic_cast<KDSEPlayerScreen*>(mTabGroups[kSETabPlayers].get()) : nullptr;
}

void KDUIFScenarioEditor::SetTabGroup(uint32_t inGroup, std::unique_ptr<KDUIFSEMainGroup> inTab) {
  // The index is the group's place in the list, not a tab number. The tab that was there is
  // destroyed; with an index out of range the list stays as it is and the new tab is destroyed
  // instead.
  if (inGroup < mTabGroups.size()) mTabGroups[inGroup] = std::move(inTab);
}

void KDUIFScenarioEditor::CommitCurrentTab() {
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->Commit();
}

void KDUIFScenarioEditor::RefreshCurrentTab() {
  // Also the place where input blocked by a load is released, and that happens even when there is
  // no current tab.
  mInputBlocked = 0;
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->Refresh();
}

void KDUIFScenarioEditor::BeforeQuickLoadCurrentTab() {
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->BeforeQuickLoad();
}

void KDUIFScenarioEditor::AfterQuickLoadCurrentTab() {
  mInputBlocked = 0;
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->AfterQuickLoad();
}

void KDUIFScenarioEditor::LeaveCurrentTab() {
  // Hidden for every tab; SwitchTab shows the bar again only when the new tab's row asks for it.
  mBrushBar->SetShown(false);
  if (mSuppressDeactivate == 0) {
    if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->Deactivate();
  }
  if (mTabGroupEnabled != 0) {
    // Works on the remembered group and not on the table, so it turns off exactly the group that
    // the last SwitchTab turned on. The flag keeps this from being done twice.
    EnableEntityGroup(mCurrentEntityGroup, false);
    mTabGroupEnabled = 0;
  }
}

void KDUIFScenarioEditor::SwitchTab(uint32_t inEntityGroup, uint32_t inTab) {
  // Both numbers are tested before anything changes, so a bad call leaves the current tab as it
  // was.
  if (inTab >= kSETabCount || inEntityGroup >= kSEEntityGroups) return;
  const bool theWasFullScreen = IsFullScreenTab(mCurrentTab);
  // Must come before mCurrentTab changes, since it deactivates whichever tab that number names.
  LeaveCurrentTab();
  const bool theFullScreen = IsFullScreenTab(inTab);
  if (theWasFullScreen && !theFullScreen) {
    // Layers and backgrounds are swapped only when the kind of tab changes. Going from one view
    // tab to another leaves the world's layers in place.
    ShowViewPanel();
  } else if (!theWasFullScreen && theFullScreen) {
    ShowFullScreenPanel();
  }
  mCurrentTab = inTab;
  // The group is enabled before the tab's Activate, so that a control shown with SetControlShown
  // during it appears at once.
  EnableEntityGroup(inEntityGroup, true);
  mCurrentEntityGroup = inEntityGroup;
  mTabGroupEnabled = 1;
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) {
    theTab->Activate();
    theTab->Refresh();
  }
  if (kSETabTable[inTab].mPaintBar != 0) mBrushBar->SetShown(true);
}

void KDUIFScenarioEditor::ShowFullScreenPanel() {
  GetServices().ShowInterfaceOnly();
  mFullBackground->SetShown(true);
  mPanelBitmap->SetShown(false);
  SetControlShown(mMiniMap, false);
  GetServices().SetMiniMapShown(false);
  GetServices().RedrawAll();
  // Every control is drawn anew, because the background under all of them has changed.
  for (uint32_t i = 0; i < GetControlCount(); ++i) GetControlAt(i)->Invalidate();
}

void KDUIFScenarioEditor::ShowViewPanel() {
  GetServices().ShowWorldLayers();
  mFullBackground->SetShown(false);
  mPanelBitmap->SetShown(true);
  SetControlShown(mMiniMap, true);
  GetServices().SetMiniMapShown(true);
  GetServices().RedrawAll();
  for (uint32_t i = 0; i < GetControlCount(); ++i) GetControlAt(i)->Invalidate();
}

// ---- Entity groups ---------------------------------------------------------

void KDUIFScenarioEditor::AddToEntityGroup(UIControl* inControl, uint32_t inGroup, bool inShown) {
  if (inControl == nullptr || inGroup >= kSEEntityGroups) return;
  // The wish is stored even while the group is off, so EnableEntityGroup can bring the control
  // back later. Adding a control again replaces its group and its wish.
  mEntityControls[inControl] = GroupEntry{inGroup, inShown};
  inControl->SetDisplayMode(inShown && mGroupEnabled[inGroup] ? 1 : 0);
}

void KDUIFScenarioEditor::SetControlShown(UIControl* inControl, bool inShown) {
  const auto theFound = mEntityControls.find(inControl);
  // A control that was never put into an entity group is ignored, and its display mode does not
  // change.
  if (theFound == mEntityControls.end()) return;
  theFound->second.mWanted = inShown;
  inControl->SetDisplayMode(inShown && mGroupEnabled[theFound->second.mGroup] ? 1 : 0);
}

void KDUIFScenarioEditor::EnableEntityGroup(uint32_t inGroup, bool inEnabled) {
  if (inGroup >= kSEEntityGroups) return;
  mGroupEnabled[inGroup] = inEnabled;
  for (auto& [theControl, theEntry] : mEntityControls) {
    // Enabling a group does not show all of it: a control whose wish is false, such as one hidden
    // by SetControlShown, stays hidden.
    if (theEntry.mGroup == inGroup) theControl->SetDisplayMode(inEnabled && theEntry.mWanted ? 1 : 0);
  }
}

// ---- View ------------------------------------------------------------------

void KDUIFScenarioEditor::ChangeViewport(const KDViewRectangle& inRectangle, bool inHidden) {
  GetServices().SetViewRectangle(inRectangle);
  // Remembered so that ToggleLetterBoxMode can return to the right rectangle: the full view if the
  // panel was hidden, the reduced one if not.
  mTabUIHidden = inHidden ? 1 : 0;
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) {
    if (inHidden) {
      theTab->HideTabControls();
    } else {
      theTab->ShowTabControls();
    }
  }
}

bool KDSEHelpText(uint32_t inString, std::string& outText) {
  // Number 0 means no help and gives an empty text. The result is false for it, and also for a
  // string that exists but is empty.
  outText = inString != 0 ? Text(inString) : std::string();
  return !outText.empty();
}

const std::string& KDUIFScenarioEditor::GetHelpText() const { return mHelpLabel->GetText(); }

bool KDUIFScenarioEditor::GetHelpShown() const { return mHelpLabel->IsShown(); }

void KDUIFScenarioEditor::SetStatusText(const std::string& inText) {
  mStatusLabel->SetText(inText);
  // An empty text hides the label, so clearing the status needs no second call.
  SetControlShown(mStatusLabel, !inText.empty());
}

const std::string& KDUIFScenarioEditor::GetStatusText() const { return mStatusLabel->GetText(); }

void KDUIFScenarioEditor::ToggleLetterBoxMode() {
  KDSEFormServices& theServices = GetServices();
  if (mCurrentTab != kSETabTriggers || !theServices.CameraEditorShown()) return;
  mLetterBox = !mLetterBox;
  uint32_t theWidth = 0, theHeight = 0;
  WindowSize(theWidth, theHeight);
  if (mLetterBox) {
    mLetterBoxHidden.clear();
    for (auto& [theControl, theEntry] : mEntityControls) {
      const bool theHides = theEntry.mGroup == kSECameraEditorGroup || theEntry.mGroup == kSETriggerScreenGroup ||
                            theEntry.mGroup == 0;
      // Only controls that are showing now are hidden and noted, so leaving the mode does not
      // bring up any that were hidden before. The display mode is set directly and the stored
      // wishes stay untouched.
      if (theHides && theControl->IsShown()) {
        theControl->SetDisplayMode(0);
        mLetterBoxHidden.push_back(theControl->GetID());
      }
    }
    theServices.SetViewRectangle(kSELetterBoxView);
    // The bars are window pixels: they meet the view's scaled edges.
    const KDViewRectangle theBand = KDSEScaleLayoutRectangle(kSELetterBoxView, theWidth, theHeight);
    // In a window 1200 high the band runs from 170 to 1030; this bar covers the rows above it and
    // the next one those below.
    theServices.ClearBar(GERectangle{0, 0, static_cast<int32_t>(theWidth) - 1, theBand.mTop});
    theServices.ClearBar(
        GERectangle{0, theBand.mBottom, static_cast<int32_t>(theWidth) - 1, static_cast<int32_t>(theHeight) - 1});
  } else {
    for (uint32_t theID : mLetterBoxHidden) {
      // Looked up by id, so a control that has left the form in the meantime is passed over.
      if (UIControl* theControl = GetControlByID(theID)) theControl->SetDisplayMode(1);
    }
    mLetterBoxHidden.clear();
    theServices.SetViewRectangle(mTabUIHidden != 0 ? kSEView : kSEReducedView);
  }
  theServices.RedrawAll();
  for (uint32_t i = 0; i < GetControlCount(); ++i) GetControlAt(i)->Invalidate();
}

int32_t KDUIFScenarioEditor::DrawBackground(GERectangle* inDirty) {
  // No background is drawn in letter-box mode, neither the form's nor the tab's.
  if (mLetterBox) return 0;
  // The engine form draws the shown background (the panel or the full
  // screen) with its controls; the tab adds its own.
  if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup()) theTab->DrawBackground(inDirty);
  return 1;
}

// ---- Hand-overs ------------------------------------------------------------

void KDUIFScenarioEditor::HandOverToLoadThread(bool inTest) {
  KDSEFormServices& theServices = GetServices();
  theServices.ReturnCameraHome();
  theServices.SetActiveCamera(0);
  if (inTest) {
    mSuppressDeactivate = 1;
    // Edits still waiting in the tab's controls are stored first, so the test runs with them.
    CommitCurrentTab();
    // No ghost or half-done move goes into the test.
    if (KDSEUnit* theUnits = GetUnitsTab()) theUnits->EndPlacement();
    if (mLoadThread != nullptr) {
      if (KDSEEditorMode()) {
        mLoadThread->PostTestFromCopy();
      } else {
        mLoadThread->PostTestInPlace();
      }
    } else if (KDSELoadServices& theLoad = KDSELoadThread::GetServices(); KDSEEditorMode()) {
      // No loader thread could be made: the messages go out from here.
      theLoad.PostTestFromCopy();
    } else {
      theLoad.PostTestInPlace();
    }
    mSuppressDeactivate = 0;
  } else {
    // Leaving goes back to the first tab, so the old tab is deactivated in the normal way and the
    // editor starts on the Map tab when it is opened again. The buttons are set by hand because
    // SwitchTab does not touch them.
    for (KDUIFSEMainButton* theButton : mTabButtons) theButton->SetChecked(theButton == mTabButtons[0]);
    SwitchTab(kSETabTable[0].mEntityGroup, 0);
    if (mLoadThread != nullptr) {
      mLoadThread->PostLeave();
    } else {
      KDSELoadThread::GetServices().PostLeaveEditor();
    }
  }
  // The thread is given up after its last message: the destructor no longer waits for it, and the
  // next OpenSteps makes a new one. Input stays blocked until then.
  mLoadThread = nullptr;
  mInputBlocked = 1;
}

void KDUIFScenarioEditor::PostLoadScreen(UIEvent* inEvent) {
  mInputBlocked = 1;
  // A thread that is missing or does not take the event leads to the line below, which posts it
  // directly, so the event is not lost.
  if (mLoadThread != nullptr && mLoadThread->PostLoadScreenEvent(inEvent) == keseOK) return;
  KDSELoadThread::GetServices().PostEvent(inEvent);
}

void KDUIFScenarioEditor::PostQuickLoad(KDSEAQuickSaveLoad* inAction) {
  // Released by AfterQuickLoadCurrentTab when the load is done, or by QuickLoadDropped when it is
  // not.
  mInputBlocked = 1;
  if (mLoadThread != nullptr && mLoadThread->PostLoadedAction(inAction) == keseOK) return;
  KDSELoadThread::GetServices().PostQueueLoadedAction(inAction);
}

void KDUIFScenarioEditor::QuickLoadDropped() {
  // Released before the message is made and also without a manager, so a dropped load never leaves
  // the editor without input.
  mInputBlocked = 0;
  KDUIManager* theManager = KDGetUIManager();
  if (theManager != nullptr) {
    theManager->CreateMessageBox(Text(kSEQuickLoadFailedString), 2, nullptr, nullptr, true, nullptr);
  }
}
