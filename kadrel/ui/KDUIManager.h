// The game's interface manager, gUIManager: the engine's manager with the
// game's event factories, its own forms, controls and backgrounds by
// database id, visual effects attached to controls, interface sounds and
// effects by table index, hot-key texts for help strings, the scenario
// editor form and its local game, and the message dialogs. Forms and
// controls run on the interface thread; CopyData and the drawing run on the
// graphics thread inside the manager's critical section. Times are TMGetTime
// milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/ui/UIManager.h"

class GERasterizer;
class GETexture;
class KDFXManager;
class KDGameOptions;
class KDUIB3DFXManager;
class KDUIB3DSceneDrawing;
class RTSEffect;
class UIControl;
class KDUIFError;

/// The interface effects' instance manager as the manager uses it (tests
/// put a recording one in its place).
class KDUIEffectHost {
 public:
  struct Placement {
    float mX = 0.0f, mY = 0.0f;  ///< from the screen centre, y upward
    float mSize = 0.0f;
  };
  virtual ~KDUIEffectHost() = default;
  /// A new instance: its number, or 0 or less when none started.
  virtual int32_t Start(RTSEffect* inDefinition, UIForm* inForm, const Placement& inPlacement) = 0;
  /// inDefinition again under instance number inNumber; the result as Start.
  virtual int32_t Add(int32_t inNumber, RTSEffect* inDefinition, UIForm* inForm, const Placement& inPlacement) = 0;
  /// Lets the instance finish.
  virtual void End(int32_t inNumber) = 0;
  /// Removes it at once.
  virtual void Remove(int32_t inNumber) = 0;
  virtual void RemoveAll() = 0;
  virtual void Update(uint32_t inElapsed, uint32_t inNow) = 0;
  virtual void PrepareDraw() = 0;
  virtual uint32_t GetDrawnCount() const = 0;
  /// Draws what the last PrepareDraw prepared over the interface of an
  /// inWidth x inHeight window (graphics thread, under the lock).
  virtual void Draw(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inWidth, uint32_t inHeight) = 0;
};

/// The interface effects of the running program: a private effect manager
/// whose instances (KDUIEffectInstance) play at the control's placement.
class KDUIFXEffectHost : public KDUIEffectHost {
 public:
  /// inWidth, inHeight: the window the placements are measured in.
  KDUIFXEffectHost(uint32_t inWidth, uint32_t inHeight);
  ~KDUIFXEffectHost() override;
  int32_t Start(RTSEffect* inDefinition, UIForm* inForm, const Placement& inPlacement) override;
  int32_t Add(int32_t inNumber, RTSEffect* inDefinition, UIForm* inForm, const Placement& inPlacement) override;
  void End(int32_t inNumber) override;
  void Remove(int32_t inNumber) override;
  void RemoveAll() override;
  void Update(uint32_t inElapsed, uint32_t inNow) override;
  void PrepareDraw() override;
  uint32_t GetDrawnCount() const override;
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inWidth, uint32_t inHeight) override;
  KDFXManager& GetManager() const;
  /// The frame Draw runs: the prepared effects seen flat over the whole
  /// window, one unit a pixel from its centre with y upward, as the
  /// placements are measured; null when nothing is prepared to draw.
  std::shared_ptr<KDUIB3DSceneDrawing> MakeDrawing(uint32_t inWidth, uint32_t inHeight) const;

 private:
  /// Lit at full ambient light, without the world's light or fog, as menu
  /// scenes' effects are.
  std::shared_ptr<KDUIB3DFXManager> mManager;
};

/// An effect attached to a control: the instance and its definition (one
/// reference held).
struct KDControlEffect {
  int32_t mInstance = 0;
  RTSEffect* mDefinition = nullptr;
};

class KDUIManager : public UIManager {
 public:
  /// Completion function of a dialog button: takes the button's data.
  using Completion = void (*)(void* inData);

  /// inWidth, inHeight: the window; inScreen: the preferred screen.
  KDUIManager(GERasterizer* inRasterizer, uint32_t inWidth, uint32_t inHeight, uint32_t inScreen);
  ~KDUIManager() override;
  /// Takes the forms it keeps from the database (after a load).
  void TakeForms();

  // ---- Forms, controls, backgrounds by database id.
  UIForm* CreateForm(const UIFormRecord& inRecord) override;
  UIBackground* CreateBackground(const UIBackgroundRecord& inRecord, UIForm* inForm) override;
  UIControl* CreateControl(UIForm* inForm, const UIControlRecord& inRecord) override;
  /// The game's control of a record's type 1000..1026, or null until that
  /// control exists in the game.
  UIControl* CreateCustomControl(UIForm* inForm, const UIControlRecord& inRecord);

  // ---- Effects on controls and interface media.
  int32_t CreateEffectForControl(UIControl* inControl, int32_t inKey, int32_t inEffectIndex);
  void RemoveControlEffect(UIControl* inControl, int32_t inKey);
  void RemoveControlEffects(UIControl* inControl);
  void RemoveFormEffects(UIForm* inForm);
  void EndControlEffect(UIControl* inControl, int32_t inKey);
  void LoadEffect(int32_t inEffectIndex);
  void UnloadEffect(int32_t inEffectIndex);
  int32_t LoadSound(int32_t inSoundIndex);
  void UnloadSound(int32_t inSoundIndex);
  void PlaySound(int32_t inSoundIndex);
  /// The interface effects' manager (null: none kept).
  void SetEffectHost(std::unique_ptr<KDUIEffectHost> inHost) { mEffectManager = std::move(inHost); }
  KDUIEffectHost* GetEffectHost() const { return mEffectManager.get(); }
  /// Finds the definition of graphic-effect table entry inIndex (no
  /// reference added); the table and the effect cache unless replaced.
  void SetEffectLookup(std::function<RTSEffect*(int32_t)> inLookup) { mEffectLookup = std::move(inLookup); }
  const std::map<UIControl*, std::map<int32_t, KDControlEffect>>& GetControlEffects() const { return mControlEffects; }

  // ---- Frame and input.
  void CopyData() override;
  /// The interface's polygons, then the effects on its controls over them
  /// (under the texts).
  void DrawPolygons() override;
  void DrawTextA() override;
  /// Draws over the interface; nothing yet.
  virtual int32_t DrawOverlay() { return 0; }
  int32_t UpdateKeyboard() override;
  void SetDrawText(bool inDraw) { mDrawText = inDraw ? 1 : 0; }

  /// While the main game form shows, the interface texture it keeps under
  /// inName with one reference added for the caller; else, or when it keeps
  /// none, null.
  GETexture* GetGameFormTexture(const std::string& inName) const;

  /// The hot-key text of inName in group inGroup for the local player's
  /// civilization ("(Ctrl-A)"); unchanged when there is no such key.
  void GetHotKeyText(int32_t inGroup, const std::string& inName, std::string& ioText) const;

  // ---- The scenario editor.
  void CreateScenarioEditorForm();
  void DestroyScenarioEditorForm();
  UIForm* GetScenarioEditorForm() const { return mScenarioEditorForm; }
  /// The editor's local game: the set-up options get its sixteen slots
  /// (KDPrepareEditorSetUp) and the editor form its world.
  void StartEditorSession();
  bool GetScenarioEditorActive() const { return mScenarioEditorActive != 0; }
  void SetScenarioEditorActive(bool inActive) { mScenarioEditorActive = inActive ? 1 : 0; }
  bool GetStartupAction() const { return mStartupAction != 0; }
  void SetStartupAction(bool inQuickStart) { mStartupAction = inQuickStart ? 1 : 0; }
  UIForm* GetMainGameForm() const { return mMainGameForm; }

  // ---- Message dialogs (KDUIManagerDialogs.cpp). Each makes a dialog,
  // pushes it through the interface thread and returns it (the interface
  // thread deletes it after it closes). A caption of null takes the default.
  KDUIFError* CreateMessageBox(const std::string& inText, uint32_t inAlignment, void* inData, Completion inFunction,
                               bool inShowButton, const char* inCaption);
  KDUIFError* CreateQuestionBox(const std::string& inText, uint32_t inAlignment, void* inData, Completion inFirst,
                                Completion inSecond, const char* inFirstCaption, const char* inSecondCaption);
  KDUIFError* CreateThreeButtonBox(const std::string& inText, uint32_t inAlignment, void* inData, Completion inFirst,
                                   Completion inSecond, const char* inFirstCaption, const char* inSecondCaption,
                                   const char* inThirdCaption);
  KDUIFError* CreatePromptBox(const std::string& inText, uint32_t inAlignment, Completion inFunction,
                              uint32_t inEditMode, bool inEditFlag);
  KDUIFError* CreateCancelBox(const std::string& inText, uint32_t inAlignment, void* inData, Completion inFunction,
                              UIForm* inReturnTo);

 protected:
  bool DrawsTexts() const override { return mDrawText == 1; }

 private:
  /// Saved-free interface state; presentation, interface thread unless said.
  std::map<UIControl*, std::map<int32_t, KDControlEffect>> mControlEffects;  ///< both threads, under the lock
  UIForm* mMainGameForm = nullptr;
  UIForm* mScenarioEditorForm = nullptr;  ///< owned
  std::unique_ptr<KDUIEffectHost> mEffectManager;  ///< both threads, under the lock
  std::function<RTSEffect*(int32_t)> mEffectLookup;
  uint8_t mScenarioEditorActive = 0;
  uint8_t mStartupAction = 0;
  uint8_t mDrawText = 1;
  bool mCopyTimeSet = false;
  uint32_t mLastCopyTime = 0;  ///< graphics thread
};

/// Sets ioOptions up for the scenario editor's local game: a scenario-like
/// game of map size 1 from epoch 5, the designer in slot 0 and computer
/// players in slots 1 to 15, all of the epoch's first civilization. Takes
/// the options' write lock.
void KDPrepareEditorSetUp(KDGameOptions& ioOptions);

/// The one manager as the game's own (null until start-up makes it, or
/// when the engine's plain manager stands in).
KDUIManager* KDGetUIManager();
/// Makes the game's manager for start-up step 5.
UIManager* KDCreateUIManager(GERasterizer* inRasterizer, uint32_t inWidth, uint32_t inHeight, uint32_t inScreen);
