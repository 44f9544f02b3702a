// The game's interface manager: construction, forms, controls, effects on
// controls, interface media, the frame, the keyboard and the editor session.
#include "kadrel/ui/KDUIManager.h"

#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/tm/TMTime.h"
#include "kadrel/calamities/KDZUnitBasedTimer.h"
#include "kadrel/core/KDCommandLine.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGameOptionsTables.h"
#include "kadrel/core/KDWorldOptions.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDUIB3DFXManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUICAnimationControl.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUICPing.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/ui/KDUICSpellIcon.h"
#include "kadrel/ui/KDUIRandomMapButton.h"
#include "kadrel/ui/KDUITLObjectives.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCivTechButton.h"
#include "kadrel/ui/KDUIB3DRecordData.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "kadrel/ui/KDUIBAnimationBackground.h"
#include "kadrel/ui/KDUIBGenericBackground.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIFMGErrorLog.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUIScreenEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {
/// The editor's local game: a scenario-like game on the second map size
/// from the first epoch, the designer in slot 0 and computer players in
/// the other fifteen.
constexpr int32_t kEditorMapSize = 1;
constexpr int32_t kEditorGameKind = 3;
constexpr int32_t kEditorEpoch = 5;
constexpr uint32_t kEditorDesignerName = 20552, kEditorComputerName = 30241;
/// The world-table entry whose value a seat starts with.
constexpr uint32_t kEditorSlotStartValue = 48;
/// The name of the one-machine host that loads the editor's world.
constexpr const char* kEditorHostName = "KDName";
/// The colour table's start-up node, run before the forms are read.
constexpr uint32_t kColorTableNode = 10;
/// The form whose activate event the save-and-load screens set.
constexpr uint32_t kSaveLoadForm = 3;
/// The depth the interface effects may spread over in front of and behind
/// the window's plane, in pixels.
constexpr float kInterfaceEffectDepth = 10000.0f;

// The reference is taken before the media is loaded, so the definition is already held while its
// models, textures and sounds come in. Each call needs one matching UnloadDefinition. The pointer
// must not be null; callers in this file test it first.
void LoadDefinition(RTSEffect* inDefinition) {
  inDefinition->Reference();
  inDefinition->LoadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager, true);
}

// The reverse order of LoadDefinition: the data goes first, because Release may give up the last
// reference and the definition must still exist while UnloadData runs.
void UnloadDefinition(RTSEffect* inDefinition) {
  inDefinition->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
  inDefinition->Release();
}
}  // namespace

// Fills the whole set-up under one write lock, so a reader that takes the lock sees either the old
// options or the finished editor game, not a mixture.
void KDPrepareEditorSetUp(KDGameOptions& ioOptions) {
  TSWriteLockGuard theGuard(*ioOptions.GetLock());
  // The reset comes first: fields not assigned below then hold defaults rather than choices left
  // from an earlier game, and a later reset would wipe the values set here.
  ioOptions.ResetToDefaults();
  ioOptions.mMapSize = kEditorMapSize;
  ioOptions.mGameKind = kEditorGameKind;
  ioOptions.SetStartingEpoch(kEditorEpoch, true);
  ioOptions.mGameVariant = 0;
  ioOptions.mGameSpeed = 1;
  ioOptions.mExtraSetting = 3;
  // Every seat takes the first civilization of the starting epoch (entry 0
  // is none).
  const int32_t theCivilization = KDGameOptionsTables::Get().ChooseCivilizationForEpoch(0, kEditorEpoch);
  // The start value is looked up once, before the loop, because all seats receive the same one.
  const int32_t theStartValue = static_cast<int32_t>(
      KDGameOptionsTables::Get().GetWorldTableWord(kEditorSlotStartValue, KDGameOptionsTables::kkdwtSixthWord));
  const UWideString theComputer = KDGetString(kEditorComputerName);
  // Slot 0 alone gets state 1, mFlag1 and the designer's name; the others share the computer name.
  // Position and mValueD both follow the index, so no two seats collide: slot 7 gets 7 in both.
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    KDPlayerSlotOptions& theSlot = ioOptions.mPlayerSlots[i];
    const bool theDesigner = i == 0;
    theSlot.mState = theDesigner ? 1 : 0;
    theSlot.mName = theDesigner ? KDGetString(kEditorDesignerName) : theComputer;
    theSlot.mCivilization = theCivilization;
    theSlot.mPosition = static_cast<int32_t>(i);
    theSlot.mValueD = static_cast<int32_t>(i);
    theSlot.mFlag1 = theDesigner ? 1 : 0;
    theSlot.mFlag2 = 1;
    theSlot.mValueE = theStartValue;
  }
}

// Gives null both when no manager exists and when the current one is of another class, so callers
// must test the result.
KDUIManager* KDGetUIManager() { return dynamic_cast<KDUIManager*>(gUIManager); }

// The new manager is handed out as the engine's base type and is not recorded here; whoever calls
// this takes charge of it.
UIManager* KDCreateUIManager(GERasterizer* inRasterizer, uint32_t inWidth, uint32_t inHeight, uint32_t inScreen) {
  return new KDUIManager(inRasterizer, inWidth, inHeight, inScreen);
}

namespace {
/// A unit's timed mode ended: the game screen rebuilds its command panel.
void RefreshPanelAfterTimer() {
  // The hook is a plain function pointer without an object, so the manager is found through the
  // global. With no manager of this class, or no game form in it, the timer's end is ignored.
  const auto* const theManager = dynamic_cast<const KDUIManager*>(gUIManager);
  if (theManager == nullptr) return;
  if (auto* const theGame = dynamic_cast<KDUIFMainGame*>(theManager->GetMainGameForm()); theGame != nullptr) {
    theGame->RequestPanelRefresh();
  }
}
}  // namespace

// The order of the body matters. Event factories and colours are ready before the database is
// read, and TakeForms looks forms up by number, so it must follow LoadDatabase. The load runs here
// rather than in the base constructor because only now do virtual calls reach this class's
// CreateForm, CreateBackground and CreateControl. The effect host comes last; until it exists,
// CreateEffectForControl answers -1.
KDUIManager::KDUIManager(GERasterizer* inRasterizer, uint32_t inWidth, uint32_t inHeight, uint32_t inScreen)
    : UIManager(inRasterizer, gSoundManager, inWidth, inHeight, gResource, inScreen),
      mEffectLookup([](int32_t inIndex) { return KDDNewGfxEffects::GetEffect(inIndex); }) {
  // The conditional binds more loosely than the or, so this reads as (quick start or load) ? 1 :
  // 0.
  mStartupAction = gCommandLineQuickStart || gCommandLineLoad ? 1 : 0;
  // A global hook set for this manager's lifetime; the destructor clears it.
  gKDUnitTimerEndedHook = &RefreshPanelAfterTimer;
  KDRegisterEventFactories(*this);
  gStartupManager.ExecuteNode(kColorTableNode);
  LoadDatabase(gStartupDirectory + "data/", "");
  TakeForms();
  mScenarioEditorActive = 0;
  mDrawText = 1;
  mEffectManager = std::make_unique<KDUIFXEffectHost>(inWidth, inHeight);
}

KDUIFXEffectHost::KDUIFXEffectHost(uint32_t inWidth, uint32_t inHeight)
    : mManager(std::make_shared<KDUIB3DFXManager>()) {
  // The camera works in pixels from the window's centre, hence half-extents: a 1024 by 768 window
  // gives 512 and 384. CreateEffectForControl places effects in the same centred coordinates.
  mManager->mInterfaceCamera.mHalfWidth = static_cast<float>(inWidth) * 0.5f;
  mManager->mInterfaceCamera.mHalfHeight = static_cast<float>(inHeight) * 0.5f;
}

KDUIFXEffectHost::~KDUIFXEffectHost() = default;

// Starts an unmoving effect on the window's plane (depth 0, velocity 0) and returns its instance
// number. CreateEffectForControl treats zero or less as a failure.
int32_t KDUIFXEffectHost::Start(RTSEffect* inDefinition, UIForm*, const Placement& inPlacement) {
  // The placement is the control's centre already; the instance keeps it
  // (a form is no control to follow).
  return mManager->StartUIEffectWithVelocity(inDefinition, nullptr, GE3DPoint(inPlacement.mX, inPlacement.mY, 0.0f),
                                             GEVector(0.0f, 0.0f, 0.0f), inPlacement.mSize, 1.0f);
}

// Unlike Start, this takes the instance number from the caller, which lets a replacement effect go
// on under the number its control already has.
int32_t KDUIFXEffectHost::Add(int32_t inNumber, RTSEffect* inDefinition, UIForm*, const Placement& inPlacement) {
  return mManager->AddUIEffectInstance(inNumber, nullptr, inDefinition, nullptr, nullptr,
                                       GE3DPoint(inPlacement.mX, inPlacement.mY, 0.0f), GEVector(0.0f, 0.0f, 0.0f), 0,
                                       inPlacement.mSize, 1.0f, true);
}

void KDUIFXEffectHost::End(int32_t inNumber) { mManager->EndInstance(inNumber); }

void KDUIFXEffectHost::Remove(int32_t inNumber) { mManager->RemoveInstance(inNumber); }

// Covers instances still pending as well as those already added, so nothing is left to start
// afterwards. The manager's destructor calls it before dropping the host.
void KDUIFXEffectHost::RemoveAll() {
  mManager->DropPendingInstances();
  mManager->RemoveAllInstances();
}

void KDUIFXEffectHost::Update(uint32_t inElapsed, uint32_t inNow) {
  mManager->Update(static_cast<float>(inElapsed), inNow);
}

void KDUIFXEffectHost::PrepareDraw() { mManager->PrepareDraw(); }

// CopyData reads this after PrepareDraw to decide on a redraw, and MakeDrawing reads the same
// count to decide whether there is anything to draw.
uint32_t KDUIFXEffectHost::GetDrawnCount() const { return mManager->mDrawnCount; }

KDFXManager& KDUIFXEffectHost::GetManager() const { return *mManager; }

std::shared_ptr<KDUIB3DSceneDrawing> KDUIFXEffectHost::MakeDrawing(uint32_t inWidth, uint32_t inHeight) const {
  // Null means there is nothing to draw, and Draw accepts it. The size tests also keep the
  // projection below from dividing by zero.
  if (mManager->mDrawnCount == 0 || inWidth == 0 || inHeight == 0) return nullptr;
  auto theDrawing = std::make_shared<KDUIB3DSceneDrawing>();
  const float theWidth = static_cast<float>(inWidth);
  const float theHeight = static_cast<float>(inHeight);
  // An orthographic view down the depth axis: the camera is the world, x
  // and y reach the window's edges at its half-extents and depth spreads
  // evenly around the window's plane.
  UMMatrix& p = theDrawing->mProjection;
  // With a width of 1024, x = 512 times 2/1024 gives 1, the right edge, and x = -512 gives -1. The
  // height works the same way.
  p(0, 0) = 2.0f / theWidth;
  p(1, 1) = 2.0f / theHeight;
  // Depth is scaled by 0.5/10000 and then shifted by 0.5: -10000 maps to 0, the window's plane at
  // 0 maps to 0.5, and 10000 maps to 1.
  p(2, 2) = 0.5f / kInterfaceEffectDepth;
  p(3, 2) = 0.5f;
  theDrawing->mViewRectangle = UIRectangle{0.0f, 0.0f, theWidth, theHeight};
  theDrawing->mWindowWidth = theWidth;
  theDrawing->mWindowHeight = theHeight;
  // The pointer is passed on, not a copy of the effects, so the drawing shows the same instances
  // that the host updates.
  theDrawing->mEffects = mManager;
  return theDrawing;
}

void KDUIFXEffectHost::Draw(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inWidth, uint32_t inHeight) {
  if (const auto theDrawing = MakeDrawing(inWidth, inHeight)) theDrawing->Draw(ioRasterizer, inScreen);
}

void KDUIManager::TakeForms() {
  // May be null if the database holds no such form. Users of this pointer go through a
  // dynamic_cast, which turns null into null, and then test it.
  mMainGameForm = GetFormByID(kkduiGameForm);
  if (UIForm* theSaveLoad = GetFormByID(kSaveLoadForm)) {
    UIEvent* theActivate = KDCreateSaveLoadActivateEvent();
    theSaveLoad->SetFormActivateEvent(theActivate);
    // Gives up the reference held since the event was made, leaving the event to the form.
    theActivate->Dereference();
  }
}

KDUIManager::~KDUIManager() {
  // Cleared before anything is torn down, so a unit timer that ends meanwhile cannot call into a
  // manager that is partly gone.
  gKDUnitTimerEndedHook = nullptr;
  // The scenes' recorded orbits go first, before the rest of the teardown.
  KDUIB3DClearRecordData();
  // The editor's form was made with a pointer to this manager, so it is deleted while the manager
  // is still whole.
  DestroyScenarioEditorForm();
  // Only the shortcut is dropped; the form itself was found with GetFormByID and is not deleted
  // here.
  mMainGameForm = nullptr;
  if (mEffectManager != nullptr) mEffectManager->RemoveAll();
  mEffectManager.reset();
  mControlEffects.clear();
}

// The class is chosen by form number. The game form must be a KDUIFMainGame, because the panel
// refresh and GetGameFormTexture cast to that class and quietly do nothing for any other.
UIForm* KDUIManager::CreateForm(const UIFormRecord& inRecord) {
  switch (inRecord.mID) {
    case kkduiGameForm: return new KDUIFMainGame(this, inRecord);
    case kkduiMainScreenForm: return new UIForm(this, inRecord);
    default: return UIManager::CreateForm(inRecord);
  }
}

UIBackground* KDUIManager::CreateBackground(const UIBackgroundRecord& inRecord, UIForm* inForm) {
  // The game's framed panels, animations, scenes and pictures; the
  // database's plain ones are the engine's.
  const UIRectangle theRectangle = BackgroundRectangle(inRecord);
  // Each class carries its own type number, so a new kind of background needs a case here;
  // otherwise its records go to the engine's version.
  switch (inRecord.mType) {
    case KDUIBGenericBackground::kBackgroundType: return new KDUIBGenericBackground(inRecord, theRectangle);
    case KDUIBAnimationBackground::kBackgroundType: return new KDUIBAnimationBackground(inRecord, theRectangle);
    case KDUIB3DScene::kBackgroundType: return new KDUIB3DScene(inRecord, theRectangle);
    case KDUIBMapBackground::kBackgroundType: return new KDUIBMapBackground(inRecord, theRectangle);
    default: return UIManager::CreateBackground(inRecord, inForm);
  }
}

UIControl* KDUIManager::CreateControl(UIForm* inForm, const UIControlRecord& inRecord) {
  // Both ends of the range are included. A number inside it is not passed on to the engine even
  // when CreateCustomControl does not know it, so the result can be null.
  if (inRecord.mType >= kuictFirstCustom && inRecord.mType <= kuictLastCustom) {
    return CreateCustomControl(inForm, inRecord);
  }
  return UIManager::CreateControl(inForm, inRecord);
}

UIControl* KDUIManager::CreateCustomControl(UIForm* inForm, const UIControlRecord& inRecord) {
  // Types 1000..1026 are the game's own controls (research buttons, the
  // minimap, the map controls, portraits and the rest); each comes with the
  // screen that owns it. A type not in this build makes no control.
  const UIRectangle theRectangle = Scale(inRecord.mRectangle);
  // Each class supplies its own number as the case label, so two controls given the same number
  // would fail to compile here.
  switch (inRecord.mType) {
    case KDUICUnitIconBar::kControlType: return new KDUICUnitIconBar(inForm, inRecord, theRectangle);
    case KDUICChatLine::kControlType: return new KDUICChatLine(inForm, inRecord, theRectangle);
    case KDUIPGSLineGraph::kControlType: return new KDUIPGSLineGraph(inForm, inRecord, theRectangle);
    case KDUICPing::kControlType: return new KDUICPing(inForm, inRecord, theRectangle);
    case KDUICPortrait::kControlType: return new KDUICPortrait(inForm, inRecord, theRectangle);
    case KDUITLObjectives::kControlType: return new KDUITLObjectives(inForm, inRecord, theRectangle);
    case KDUIRandomMapButton::kControlType: return new KDUIRandomMapButton(inForm, inRecord, theRectangle);
    case KDUICAnimationControl::kControlType: return new KDUICAnimationControl(inForm, inRecord, theRectangle);
    case KDUICSpellIcon::kControlType: return new KDUICSpellIcon(inForm, inRecord, theRectangle);
    case KDUIMiniMap::kControlType: return new KDUIMiniMap(inForm, inRecord, theRectangle);
    case KDUIFMGResearchButton::kControlType: return new KDUIFMGResearchButton(inForm, inRecord, theRectangle);
    case KDUIFMGActionButton::kControlType: return new KDUIFMGActionButton(inForm, inRecord, theRectangle);
    case KDUIFMGUnitImprovementButton::kControlType: return new KDUIFMGUnitImprovementButton(inForm, inRecord, theRectangle);
    case KDUIFMGCivTechButton::kControlType: return new KDUIFMGCivTechButton(inForm, inRecord, theRectangle);
    case KDUIFMGAttribute::kControlType: return new KDUIFMGAttribute(inForm, inRecord, theRectangle);
    case KDUIFMGStatusBar::kControlType: return new KDUIFMGStatusBar(inForm, inRecord, theRectangle);
    case KDUIFMGErrorLog::kControlType: return new KDUIFMGErrorLog(inForm, inRecord, theRectangle);
    default: break;
  }
  ESDebugOut("KDUIManager: control type %u is not in this build\n", inRecord.mType);
  return nullptr;
}

// Keeps at most one effect for each pair of control and key. The definition is loaded, the
// control's rectangle becomes a placement, and then either the existing entry is replaced under
// its old instance number or a new instance is started and recorded. Returns -1 when the
// definition, the control or the effect host is absent, otherwise what the host answers.
int32_t KDUIManager::CreateEffectForControl(UIControl* inControl, int32_t inKey, int32_t inEffectIndex) {
  RTSEffect* theDefinition = mEffectLookup ? mEffectLookup(inEffectIndex) : nullptr;
  if (theDefinition == nullptr || inControl == nullptr || mEffectManager == nullptr) return -1;
  // Loaded before any older effect under this key is unloaded. When both use the same definition,
  // its reference count therefore does not reach zero in between and its media need not be read
  // again.
  LoadDefinition(theDefinition);
  const UIRectangle& theRectangle = inControl->GetRectangle();
  KDUIEffectHost::Placement thePlacement;
  // Half of the shorter side, so the effect's size follows the tighter dimension: a control of 64
  // by 32 gives 16.
  thePlacement.mSize = std::min(theRectangle.mWidth, theRectangle.mHeight) / 2.0f;
  // Changes from window coordinates, with the origin at top left and y downward, to the effect
  // camera's, with the origin at the centre and y upward. In a 1024 by 768 window, a 64 by 32
  // control at left 100, top 50 gives x = 100 + 32 - 512 = -380 and y = 384 - (50 + 16) = 318.
  thePlacement.mX = theRectangle.mLeft + theRectangle.mWidth / 2.0f - static_cast<float>(GetWindowWidth()) / 2.0f;
  thePlacement.mY = static_cast<float>(GetWindowHeight()) / 2.0f - (theRectangle.mTop + theRectangle.mHeight / 2.0f);
  UIForm* theForm = inControl->GetForm();
  auto theControl = mControlEffects.find(inControl);
  if (theControl != mControlEffects.end()) {
    auto theEntry = theControl->second.find(inKey);
    if (theEntry != theControl->second.end()) {
      // Balances the load made when the old effect was created; the entry then takes over the load
      // made above for the new definition.
      UnloadDefinition(theEntry->second.mDefinition);
      mEffectManager->End(theEntry->second.mInstance);
      theEntry->second.mDefinition = theDefinition;
      return mEffectManager->Add(theEntry->second.mInstance, theDefinition, theForm, thePlacement);
    }
  }
  const int32_t theInstance = mEffectManager->Start(theDefinition, theForm, thePlacement);
  // Zero counts as a failure as well as negative numbers. The load is undone and no entry is
  // recorded, so there is nothing for the caller to remove.
  if (theInstance <= 0) {
    UnloadDefinition(theDefinition);
    return theInstance;
  }
  // Recorded only after a successful start. The entry now stands for one load of the definition,
  // which RemoveControlEffect gives back.
  mControlEffects[inControl][inKey] = KDControlEffect{theInstance, theDefinition};
  return theInstance;
}

// Does nothing for an unknown control or key, so it may be called twice. The instance is removed
// before its definition is unloaded, since it plays from that definition.
void KDUIManager::RemoveControlEffect(UIControl* inControl, int32_t inKey) {
  auto theControl = mControlEffects.find(inControl);
  if (theControl == mControlEffects.end()) return;
  auto theEntry = theControl->second.find(inKey);
  if (theEntry == theControl->second.end()) return;
  if (mEffectManager != nullptr) mEffectManager->Remove(theEntry->second.mInstance);
  UnloadDefinition(theEntry->second.mDefinition);
  theControl->second.erase(theEntry);
  // No control stays in the map with an empty list. RemoveControlEffects depends on this: it reads
  // the first key without a test, and its loop ends when the control is no longer found.
  if (theControl->second.empty()) mControlEffects.erase(theControl);
}

void KDUIManager::RemoveControlEffects(UIControl* inControl) {
  // The control is looked up again on every pass because removing its last effect erases its map
  // entry and would leave an old iterator dangling. With three keys there are three passes, and
  // the third removal ends the loop.
  for (auto theControl = mControlEffects.find(inControl); theControl != mControlEffects.end();
       theControl = mControlEffects.find(inControl)) {
    RemoveControlEffect(inControl, theControl->second.begin()->first);
  }
}

// Reaches effects through the form's current controls, so it has to run while those controls are
// still in the form.
void KDUIManager::RemoveFormEffects(UIForm* inForm) {
  if (inForm == nullptr) return;
  for (uint32_t i = 0; i < inForm->GetControlCount(); ++i) {
    if (UIControl* theControl = inForm->GetControlAt(i)) RemoveControlEffects(theControl);
  }
}

// Ends the instance but keeps the entry and the loaded definition. A later RemoveControlEffect is
// still needed to free them, or a new effect under the same key to replace them.
void KDUIManager::EndControlEffect(UIControl* inControl, int32_t inKey) {
  const auto theControl = mControlEffects.find(inControl);
  if (theControl == mControlEffects.end() || mEffectManager == nullptr) return;
  const auto theEntry = theControl->second.find(inKey);
  if (theEntry != theControl->second.end()) mEffectManager->End(theEntry->second.mInstance);
}

// Loads an effect's media ahead of use, apart from any control. Each call counts separately and
// needs an UnloadEffect with the same index; an index without a definition is ignored.
void KDUIManager::LoadEffect(int32_t inEffectIndex) {
  if (RTSEffect* theDefinition = mEffectLookup ? mEffectLookup(inEffectIndex) : nullptr) LoadDefinition(theDefinition);
}

void KDUIManager::UnloadEffect(int32_t inEffectIndex) {
  if (RTSEffect* theDefinition = mEffectLookup ? mEffectLookup(inEffectIndex) : nullptr) {
    UnloadDefinition(theDefinition);
  }
}

// Takes a hold on the sound's media that UnloadSound gives back, and returns the status of that
// attempt. An index without a sound object gives 0.
int32_t KDUIManager::LoadSound(int32_t inSoundIndex) {
  KDSoundObject* theSound = KDGetSoundObject(inSoundIndex);
  return theSound != nullptr ? static_cast<int32_t>(theSound->AcquireMedia()) : 0;
}

void KDUIManager::UnloadSound(int32_t inSoundIndex) {
  if (KDSoundObject* theSound = KDGetSoundObject(inSoundIndex)) theSound->ReleaseMedia();
}

void KDUIManager::PlaySound(int32_t inSoundIndex) {
  // A negative index stands for no sound and is dropped before the lookup.
  if (inSoundIndex < 0) return;
  KDSoundObject* theSound = KDGetSoundObject(inSoundIndex);
  if (theSound == nullptr) return;
  // Takes its own hold on the media for this one play and gives it up straight afterwards, so
  // callers need no LoadSound first and holds taken there are unaffected. A failed acquire only
  // skips the play.
  if (theSound->AcquireMedia() == keseOK) theSound->PlayOneShot(1.0f, 0, 0);
  theSound->ReleaseMedia();
}

void KDUIManager::CopyData() {
  const uint32_t theNow = TMGetTime();
  // The first frame has no earlier time to measure from. Starting from the present makes its
  // elapsed time 0 instead of the whole clock value, which would throw the effects far ahead.
  if (!mCopyTimeSet) {
    mCopyTimeSet = true;
    mLastCopyTime = theNow;
  }
  if (mEffectManager != nullptr) {
    // The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    mEffectManager->Update(theNow - mLastCopyTime, theNow);
    mEffectManager->PrepareDraw();
    // Effects lie over the forms and change from frame to frame, so while any are drawn the whole
    // interface is drawn again, not just altered controls.
    if (mEffectManager->GetDrawnCount() != 0) RedrawAll();
  }
  // Stored even when there is no effect host, so the elapsed time always spans one frame.
  mLastCopyTime = theNow;
  UIManager::CopyData();
}

void KDUIManager::DrawPolygons() {
  // The forms' polygons go first, so the effects drawn afterwards appear on top of them.
  UIManager::DrawPolygons();
  // Screen 0, as the forms' own drawing hooks.
  if (mEffectManager != nullptr && GetRasterizer() != nullptr) {
    mEffectManager->Draw(*GetRasterizer(), 0, GetWindowWidth(), GetWindowHeight());
  }
}

void KDUIManager::DrawTextA() {
  // The switch governs only the engine's text; the overlay below is drawn whatever its value.
  if (mDrawText == 1) UIManager::DrawTextA();
  DrawOverlay();
}

// Looks for F8 before the engine handles the keyboard. The search is skipped when no form is
// current, while the world's saved-state flag is set, or without a keyboard.
int32_t KDUIManager::UpdateKeyboard() {
  if (GetCurrentForm() != nullptr && !gWorld.mSavedState && gISKeyboard != nullptr) {
    for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
      if (theEvent.mKind != ISKeyboardEvent::kPressed || theEvent.mKey != kgeKeyF8) continue;
      // The picture is only requested from the interface thread. F8 ends the call even without
      // that thread, and the engine's handling is passed over this time, so several presses in one
      // batch give a single request.
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->RequestScreenshot();
      return 0;
    }
  }
  return UIManager::UpdateKeyboard();
}

GETexture* KDUIManager::GetGameFormTexture(const std::string& inName) const {
  const auto* const theGame = dynamic_cast<const KDUIFMainGame*>(mMainGameForm);
  // A hidden game form gives no texture, even if it holds one by that name.
  if (theGame == nullptr || !IsFormVisible(mMainGameForm)) return nullptr;
  return theGame->GetResourceTexture(inName);
}

// Writes ioText only when the local player's civilization has a matching key; in every other case
// the caller's text stays as it was. The name is looked up with a prefix, so "Quit" is sought as
// "Global_Quit".
void KDUIManager::GetHotKeyText(int32_t inGroup, const std::string& inName, std::string& ioText) const {
  if (gUserInterfaceThread == nullptr) return;
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return;
  KDHotKeyCombination theCombination;
  if (gUserInterfaceThread->GetHotKeyTable().Find(thePlayer->GetCivilizationNumber(), inGroup, "Global_" + inName,
                                                  theCombination)) {
    KDHotKeyTable::GetKeyText(theCombination, ioText);
  }
}

void KDUIManager::CreateScenarioEditorForm() {
  // Runs on every call, even when the form already exists, so queued start-up work is finished
  // before the editor goes on.
  gStartupManager.ExecuteQueuedNodes();
  if (mScenarioEditorForm != nullptr) return;
  const KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  if (theHooks.mMakeForm == nullptr) {
    ESDebugOut("KDUIManager: no scenario editor in this program\n");
    return;
  }
  // The manager owns this form from here on, and DestroyScenarioEditorForm deletes it.
  mScenarioEditorForm = theHooks.mMakeForm(this);
}

void KDUIManager::DestroyScenarioEditorForm() {
  delete mScenarioEditorForm;
  // Setting null makes a second call harmless, since deleting null does nothing, and lets
  // CreateScenarioEditorForm build a new form.
  mScenarioEditorForm = nullptr;
}

void KDUIManager::StartEditorSession() {
  // Must be set before the loading message is sent, since the loading reads this flag to choose
  // the editor's world.
  mScenarioEditorActive = 1;
  gGameState.mMultiplayer = 0;
  // The editor's world is this machine's own session: a host nobody joins
  // loads it, and the loading sees the editor flag and opens the editor's
  // world instead of a game. The host is made before the set-up is filled,
  // as a new host resets the seats.
  KDLocalHost& theHost = KDGetLocalHost();
  // The result is kept rather than acted on at once, because the set-up has to be filled whether
  // or not the host started.
  const bool theHosted = theHost.Start(UWideString(kEditorHostName), true);
  KDPrepareEditorSetUp(KDGetWorldSetupOptions());
  if (theHosted) {
    auto* const theStart = new KDMStartLoading(1, TMGetTime(), nullptr);
    ESDebugOut("KDMStartLoading: the scenario editor's world loads on this machine\n");
    theHost.Send(theStart);
    // Drops this method's own reference once the message has been handed to the host.
    theStart->Dereference();
    return;
  }
  // No host could be made: the editor still opens, on a world of its own.
  ESDebugOut("KDUIManager: no local host for the scenario editor\n");
  // Needs the editor's form to have been made beforehand; without it, or without the interface
  // thread, nothing is posted.
  if (gUserInterfaceThread != nullptr && mScenarioEditorForm != nullptr) gUserInterfaceThread->PostShowLoadedMainScreen();
}
