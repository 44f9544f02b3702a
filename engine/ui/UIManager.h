// The engine's user-interface manager: the form database, the stack of
// forms, the per-pass update that hands keyboard and mouse input to the top
// form, and the frame's copy and drawing. One re-entrant critical section
// guards the forms: the interface thread holds it while it changes them, the
// graphics thread while a frame copies them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIFormDatabase.h"
#include "engine/ui/UITypes.h"

class GERasterizer;
class SESoundManager;

/// The design size form records are laid out in; they scale to the window.
inline constexpr float kuiDesignWidth = 800.0f;
inline constexpr float kuiDesignHeight = 600.0f;

class UIManager {
 public:
  using FormFactory = std::function<UIForm*(UIManager* inManager, const UIFormRecord& inRecord)>;
  using ControlFactory =
      std::function<UIControl*(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)>;
  /// Makes the event of a database id for the form that asks (one reference
  /// for the caller), or null for an id it does not know.
  using EventFactory = UIEvent* (*)(UIForm* inForm, uint32_t inEventID);

  UIManager() = default;
  /// inWidth, inHeight: the window in pixels; the rest is kept for the game.
  UIManager(GERasterizer* inRasterizer, SESoundManager* inSounds, uint32_t inWidth, uint32_t inHeight,
            const void* inStrings, uint32_t inScreen);
  virtual ~UIManager();
  UIManager(const UIManager&) = delete;
  UIManager& operator=(const UIManager&) = delete;

  // ---- The lock.
  TSCriticalSection& GetCriticalSection() { return mSection; }
  void Lock() { mSection.Enter(); }
  void Unlock() { mSection.Leave(); }
  bool GetDoesMyThreadHaveThisLocked() const { return mSection.IsHeldByCurrentThread(); }

  // ---- The form database (engine/ui/README.md).
  /// Reads inFolder + "ui/forms.xml" (inName, when not empty, replaces
  /// "forms.xml"). The database is replaced only when the file reads whole.
  ESResult LoadDatabase(const std::string& inFolder, const std::string& inName);
  ESResult LoadDatabaseText(const std::string& inText);
  const UIFormRecord* GetFormRecord(uint32_t inID) const;
  /// Background table inID of the database, or null.
  const UIBackgroundRecord* GetBackgroundTable(uint32_t inID) const;
  /// Font entry inID of the database, or null.
  const UIFontRecord* GetFontEntry(uint32_t inID) const;
  /// The form of database id inID, made (with its controls, backgrounds, hot
  /// keys and events) on first use and kept; null for an unknown id.
  UIForm* GetFormByID(uint32_t inID);

  // ---- Factories: the game's forms, its control types 1000 to 1026 and its events.
  void RegisterFormFactory(uint32_t inFormID, FormFactory inFactory) { mFormFactories[inFormID] = std::move(inFactory); }
  void SetCustomControlFactory(ControlFactory inFactory) { mControlFactory = std::move(inFactory); }
  /// Events come from two lists, asked in registration order until one
  /// answers: controls' and hot keys' events, and forms' open, activate and
  /// close events (two id spaces).
  void AddControlEventFactory(EventFactory inFactory) { mControlEventFactories.push_back(inFactory); }
  void AddFormEventFactory(EventFactory inFactory) { mFormEventFactories.push_back(inFactory); }
  uint32_t GetControlEventFactoryCount() const { return static_cast<uint32_t>(mControlEventFactories.size()); }
  uint32_t GetFormEventFactoryCount() const { return static_cast<uint32_t>(mFormEventFactories.size()); }
  /// A default form for inRecord (or the registered factory's).
  virtual UIForm* CreateForm(const UIFormRecord& inRecord);
  virtual UIBackground* CreateBackground(const UIBackgroundRecord& inRecord, UIForm* inForm);
  /// A background record's rectangle in window pixels: scaled from the
  /// design, or the whole window for a zero size.
  UIRectangle BackgroundRectangle(const UIBackgroundRecord& inRecord) const;
  virtual UIControl* CreateControl(UIForm* inForm, const UIControlRecord& inRecord);
  UIEvent* CreateControlEvent(UIForm* inForm, uint32_t inEventID) const;
  UIEvent* CreateFormEvent(UIForm* inForm, uint32_t inEventID) const;

  // ---- The form stack. The flag of Push opens the form (its open event);
  // the flags of Pop, PopTo and SwapForm activate the form that becomes current.
  void Push(UIForm* inForm, bool inOpen);
  void Pop(bool inActivate);
  /// Pops forms until inForm is the top; nothing when it is not on the stack.
  void PopTo(UIForm* inForm, bool inActivate);
  /// Replaces the top form by inForm.
  void SwapForm(UIForm* inForm, bool inActivate);
  UIForm* GetCurrentForm() const;
  bool IsFormVisible(const UIForm* inForm) const { return inForm != nullptr && GetCurrentForm() == inForm; }
  bool IsFormVisible(uint32_t inFormID) const;
  bool IsFormOnStack(const UIForm* inForm) const;
  uint32_t GetStackDepth() const { return static_cast<uint32_t>(mStack.size()); }
  /// The form inFromTop places below the top (0: the top), null past the bottom.
  UIForm* GetStackForm(uint32_t inFromTop) const {
    return inFromTop < mStack.size() ? mStack[mStack.size() - 1 - inFromTop] : nullptr;
  }
  bool GetHasCurrentForm() const { return mHasCurrentForm; }
  void SetHasCurrentForm(bool inHas) { mHasCurrentForm = inHas; }

  // ---- The per-pass update (interface thread).
  /// Keyboard, then mouse at (inX, inY), then the top form's own update.
  virtual void UpdateUI(int32_t inX, int32_t inY);
  /// Runs inEvent for inForm with inArgument at the start of the next
  /// UpdateUI, after what is queued already; the queue holds a reference
  /// until then. Any thread.
  void QueuePendingEvent(UIEvent* inEvent, UIForm* inForm, uintptr_t inArgument);
  size_t GetPendingEventCount() const;
  /// Hands this pass's keys to the top form; 0.
  virtual int32_t UpdateKeyboard();
  void UpdateMouse(int32_t inX, int32_t inY);
  /// A typed character (after the keyboard layout) for the focused control.
  virtual void UpdateTranslatedKey(uint32_t inCharacter, uint32_t inFlags);
  UIPoint GetMousePoint() const { return mMouse; }
  /// A left-handed mouse swaps the first two buttons of every mouse event.
  void SetMouseLeftHanded(bool inLeftHanded) { mMouseLeftHanded = inLeftHanded; }
  bool GetMouseLeftHanded() const { return mMouseLeftHanded; }

  // ---- The input method's composition (no candidate window).
  void OpenIMECompositionString();
  void CloseIMECompositionString();
  void ChangeIMECompositionString(const std::string& inText, const std::string& inAttributes, int32_t inCursor);
  /// The finished composition: typed into the focused control.
  void AddIMEResultString(const std::string& inText);
  bool GetCompositionOpen() const { return mCompositionOpen; }

  // ---- The frame (graphics thread, inside the lock for CopyData).
  /// Copies what the forms show; the dirty rectangles of this frame are kept.
  virtual void CopyData();
  /// The frame's polygons; the forms under the top one draw their texts
  /// here too, each after its own polygons, so that a form opened over them
  /// hides their texts as it hides their panels.
  virtual void DrawPolygons();
  /// The top form's texts, over every polygon.
  virtual void DrawTextA();
  /// Asks every form to draw itself again at the next frame.
  virtual void RedrawAll();
  uint32_t GetRedrawRequests() const { return mRedrawRequests; }
  const UIDrawList& GetDrawList() const { return mDrawList; }
  /// The rectangles that changed since the previous copy (a full redraw is one
  /// rectangle covering the window).
  const std::vector<UIRectangle>& GetDirtyRectangles() const { return mDirtyRectangles; }

  uint32_t GetWindowWidth() const { return mWidth; }
  uint32_t GetWindowHeight() const { return mHeight; }
  /// The window's size; a new size lays the forms made so far out again, as
  /// the forms the manager makes before start-up sets the stored display
  /// mode would otherwise keep the start-up's size.
  void SetWindowSize(uint32_t inWidth, uint32_t inHeight);
  /// Lays the forms made so far out again for the window's size (after a new
  /// display mode): their controls and backgrounds take their database
  /// rectangles scaled anew. Forms made later are laid out when made.
  void LayOutFormsAgain();
  GERasterizer* GetRasterizer() const { return mRasterizer; }
  void SetRasterizer(GERasterizer* inRasterizer) { mRasterizer = inRasterizer; }
  uint32_t GetScreen() const { return mScreen; }
  /// A design rectangle in window pixels.
  UIRectangle Scale(const UIRectangle& inDesign) const;

 protected:
  /// Whether texts are drawn at all this frame (the game may turn them off).
  virtual bool DrawsTexts() const { return true; }

 private:
  void LeaveTop();
  void EnterTop(bool inActivate);
  void DrawTextItem(const UIDrawItem& inItem) const;

  mutable TSCriticalSection mSection;
  std::atomic<bool> mHasCurrentForm{false};
  std::atomic<uint32_t> mRedrawRequests{0};
  std::atomic<bool> mRedrawAll{true};
  GERasterizer* mRasterizer = nullptr;
  uint32_t mWidth = 800, mHeight = 600;
  uint32_t mScreen = 0;
  std::map<uint32_t, UIFormRecord> mRecords;
  std::map<uint32_t, UIBackgroundRecord> mBackgroundTables;
  std::map<uint32_t, UIFontRecord> mFontEntries;
  std::map<uint32_t, std::unique_ptr<UIForm>> mForms;  ///< made from the database, owned
  std::vector<UIForm*> mStack;                         ///< bottom first
  struct PendingEvent {
    UIEvent* mEvent;  ///< one reference held
    UIForm* mForm;
    uintptr_t mArgument;
  };
  std::vector<PendingEvent> mPendingEvents;  ///< oldest first
  std::map<uint32_t, FormFactory> mFormFactories;
  ControlFactory mControlFactory;
  std::vector<EventFactory> mControlEventFactories, mFormEventFactories;
  UIPoint mMouse;
  bool mMouseLeftHanded = false;
  bool mCompositionOpen = false;
  UIDrawList mDrawList;
  size_t mTopFormFirstItem = 0;  ///< where the top form's items start in mDrawList
  std::vector<UIRectangle> mDirtyRectangles;
};
