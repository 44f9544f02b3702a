// A form: one screen or panel of the interface with its controls,
// backgrounds, hot keys and events. The manager shows forms as a stack; the
// top one takes input. Interface thread only, except CopyData (graphics
// thread, manager lock held).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIFormManager.h"
#include "engine/ui/UITypes.h"

class UIManager;

/// A background drawn behind the controls: a plain colour, or a picture.
struct UIBackgroundRecord {
  uint32_t mID = 0;
  UIRectangle mRectangle;  ///< design pixels; a zero size covers the form
  UIColour mColour{0.0f, 0.0f, 0.0f, 1.0f};
  std::string mPicture;
  /// The game's own kinds (framed panel, animation, scene, picture); 0 is
  /// the plain colour or picture above. mPicture names the kind's texture,
  /// scene or picture.
  uint32_t mType = 0;
  std::string mSecondName;           ///< framed: the centre picture
  std::array<uint8_t, 3> mFrameFlags{};  ///< framed: main frame, "_corner", "_side"
  uint32_t mTiling = 0;              ///< framed: tiling mode (0x1, 0x2, 0x4, 0x8)
  uint32_t mCornerWidth = 0;         ///< framed: design pixels of the main texture's corners
  uint32_t mCornerHeight = 0;
  float mFillOpacity = 0.0f;         ///< framed: non-zero draws a plain centre
  UIRectangle mCentreSource;         ///< framed: centre picture part, texture pixels
  int32_t mGraphicIndex = -1;        ///< animation: database graphic object
  float mSizeFactor = 0.0f;          ///< animation: size factor (used above 0)
};

/// A font entry of the database: a face and whether it is bold (the size
/// comes from whoever uses it).
struct UIFontRecord {
  std::string mFace = "DejaVu Sans";
  bool mBold = false;
};

class UIBackground {
 public:
  UIBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle)
      : mID(inRecord.mID), mRectangle(inRectangle), mColour(inRecord.mColour), mPicture(inRecord.mPicture) {}
  virtual ~UIBackground() = default;
  uint32_t GetID() const { return mID; }
  const UIRectangle& GetRectangle() const { return mRectangle; }
  void SetRectangle(const UIRectangle& inRectangle) { mRectangle = inRectangle; }
  void SetShown(bool inShown) { mShown = inShown; }
  bool GetShown() const { return mShown; }
  /// Replaces the picture (a skin change); an empty name draws the colour.
  void SetPicture(const std::string& inPicture) { mPicture = inPicture; }
  const std::string& GetPicture() const { return mPicture; }
  virtual void CopyData(UIDrawList& outItems) const;
  /// The form hands itself over when it takes the background.
  void SetForm(UIForm* inForm) { mForm = inForm; }
  UIForm* GetForm() const { return mForm; }

  // The life of a background with media: the form loads it and opens it
  // when the form opens, draws it once a frame (graphics thread, manager
  // lock held) before its copies are taken, and unloads it on closing.
  virtual void Open() {}
  virtual int LoadBackground() { return 0; }
  virtual int DrawBackground(const UIRectangle& /*inClip*/) { return 0; }
  virtual int UnloadBackground() { return 0; }

 private:
  UIForm* mForm = nullptr;
  uint32_t mID;
  UIRectangle mRectangle;
  UIColour mColour;
  std::string mPicture;
  bool mShown = true;
};

/// A hot key of a form: a key and up to three modifier keys (kuiNoKey for
/// none) that fire up to four events.
struct UIHotKeyRecord {
  uint32_t mKey = kuiNoKey;
  std::array<uint32_t, 3> mModifiers{kuiNoKey, kuiNoKey, kuiNoKey};
  std::array<UIEventRecord, 4> mEvents;
  uint32_t mValue = 0;
};

class UIHotKey {
 public:
  UIHotKey(uint32_t inKey, const std::array<uint32_t, 3>& inModifiers, const std::array<UIEvent*, 4>& inEvents,
           uint32_t inValue);
  /// The modifier word the hot key needs (bits of ISKeyboard::ComputeModifierState).
  uint32_t GetModifierWord() const;
  uint32_t GetKey() const { return mKey; }
  uint32_t GetValue() const { return mValue; }
  /// Fires every event in order; kuieFailed when one failed.
  int32_t Fire(UIForm* inForm) const;
  /// The events of one phase: press, held, release, double press.
  enum Phase : uint32_t { kPress = 0, kHeld = 1, kRelease = 2, kDoublePress = 3 };
  int32_t FirePhase(UIForm* inForm, Phase inPhase) const;
  bool HasEvent(Phase inPhase) const { return mEvents[inPhase].Get() != nullptr; }
  UIEvent* GetEvent(Phase inPhase) const { return mEvents[inPhase].Get(); }
  const std::array<uint32_t, 3>& GetModifiers() const { return mModifiers; }
  /// The hot-key group the binding belongs to (its value).
  uint32_t GetGroup() const { return mValue; }
  bool mEnabled = true;
  uint32_t mLastPressTime = 0;  ///< ms of TMGetTime; 0 never pressed
  /// The key's last press matched this binding: its release answers it alone.
  bool mPressed = false;

 private:
  uint32_t mKey;
  std::array<uint32_t, 3> mModifiers;
  std::array<UIEventReference, 4> mEvents;
  uint32_t mValue;
};

struct UIFormRecord {
  uint32_t mID = 0;
  std::string mName;
  std::vector<UIBackgroundRecord> mBackgrounds;
  std::vector<UIControlRecord> mControls;
  std::vector<UIHotKeyRecord> mHotKeys;
  UIEventRecord mOpenEvent;
  UIEventRecord mActivateEvent;
  UIEventRecord mCloseEvent;
};

class UIForm {
 public:
  UIForm(UIManager* inManager, const UIFormRecord& inRecord);
  virtual ~UIForm();
  UIForm(const UIForm&) = delete;
  UIForm& operator=(const UIForm&) = delete;

  uint32_t GetID() const { return mID; }
  const std::string& GetName() const { return mName; }
  /// A text the game may keep with the form (empty at making).
  const std::string& GetText() const { return mText; }
  void SetText(const std::string& inText) { mText = inText; }
  UIManager* GetManager() const { return mManager; }
  /// A form that fills the window (the world's view included) hides the
  /// forms under it: they are neither drawn nor shown through.
  void SetCoversFormsBelow(bool inCovers) { mCoversFormsBelow = inCovers; }
  bool GetCoversFormsBelow() const { return mCoversFormsBelow; }
  /// The screen's own state, owned by the form from now on; the one held
  /// before is deleted (null: none).
  void SetFormManager(std::unique_ptr<UIFormManager> inManager) { mFormManager = std::move(inManager); }
  UIFormManager* GetFormManager() const { return mFormManager.get(); }

  /// The form owns the control; inFlags is kept for the game's callers.
  void AddControl(UIControl* inControl, uint32_t inFlags = 0);
  /// Removes the control from the form and deletes it; false when the form
  /// does not hold it.
  bool RemoveControl(UIControl* inControl);
  /// Takes inBackground, drawn after the others, or just before inBefore
  /// when the form holds that one.
  void AddBackground(UIBackground* inBackground, const UIBackground* inBefore = nullptr);
  /// Removes and deletes background inID; false when there is none.
  bool RemoveBackground(uint32_t inID);
  void AddHotKey(uint32_t inKey, uint32_t inModifier1, uint32_t inModifier2, uint32_t inModifier3,
                 UIEvent* inFirst, UIEvent* inSecond, UIEvent* inThird, UIEvent* inFourth, uint32_t inValue,
                 bool inEnabled = true);
  /// As AddHotKey, a key of hot-key group inGroup with a press and a
  /// release event.
  void AddGroupHotKey(uint32_t inGroup, uint32_t inKey, uint32_t inModifier, UIEvent* inPress, UIEvent* inRelease);
  uint32_t CountHotKeysOfGroup(uint32_t inGroup) const;
  /// Entity groups: panels of the form that are open while enabled (all
  /// disabled at making).
  void SetEntityGroupEnabled(uint32_t inGroup, bool inEnabled);
  bool GetEntityGroupEnabled(uint32_t inGroup) const;
  /// Shown, and its entity group (when it has one) enabled.
  bool IsControlLive(const UIControl& inControl) const;
  /// Drops every hot key of the form (a form that binds its keys on each
  /// opening drops the old ones first).
  void RemoveAllHotKeys() { mHotKeys.clear(); }
  /// Hot keys of group inGroup (the value they were added with) answer or
  /// not; a disabled group stays bound. Groups start enabled.
  void SetHotKeyGroupEnabled(uint32_t inGroup, bool inEnabled);
  bool IsHotKeyGroupEnabled(uint32_t inGroup) const;
  /// Removes every hot key of group inGroup.
  void RemoveHotKeyGroup(uint32_t inGroup);
  uint32_t GetHotKeyCount() const { return static_cast<uint32_t>(mHotKeys.size()); }
  const UIHotKey& GetHotKeyAt(uint32_t inIndex) const { return *mHotKeys[inIndex]; }
  /// One line per hot key ("key 2 mod 224 group 0"), for the log.
  std::vector<std::string> OutputHotKeys() const;
  /// Once a pass: the held events of the hot keys whose key and modifiers
  /// are down (inKeyDown answers for a key code; inModifiers the word now).
  template <class KeyDown>
  void UpdateHeldHotKeys(KeyDown&& inKeyDown, uint32_t inModifiers) {
    for (const auto& theHotKey : mHotKeys) {
      if (theHotKey->mEnabled && theHotKey->HasEvent(UIHotKey::kHeld) && inKeyDown(theHotKey->GetKey()) &&
          theHotKey->GetModifierWord() == inModifiers) {
        theHotKey->FirePhase(this, UIHotKey::kHeld);
      }
    }
  }
  UIControl* GetControlByID(uint32_t inID) const;
  template <class T>
  T* GetControl(uint32_t inID) const {
    return dynamic_cast<T*>(GetControlByID(inID));
  }
  UIBackground* GetBackgroundByID(uint32_t inID) const;
  /// The inIndex-th background in the order added, or null.
  UIBackground* GetBackgroundAt(uint32_t inIndex) const {
    return inIndex < mBackgrounds.size() ? mBackgrounds[inIndex].get() : nullptr;
  }
  uint32_t GetControlCount() const { return static_cast<uint32_t>(mControls.size()); }
  UIControl* GetControlAt(uint32_t inIndex) const { return mControls[inIndex].get(); }

  void SetFormOpenEvent(UIEvent* inEvent) { mOpenEvent.Set(inEvent); }
  void SetFormActivateEvent(UIEvent* inEvent) { mActivateEvent.Set(inEvent); }
  /// Fired when another form is pushed over this one.
  void SetFormDeactivateEvent(UIEvent* inEvent) { mDeactivateEvent.Set(inEvent); }
  void SetFormCloseEvent(UIEvent* inEvent) { mCloseEvent.Set(inEvent); }
  /// The event fired when mouse button inButton (0..2) is let go over no control.
  void SetMouseButtonUnpressedEvent(uint32_t inButton, UIEvent* inEvent);
  /// The event fired when mouse button inButton (0..2) goes down anywhere
  /// while the form is current, before any control takes the press; it
  /// reads where from GetPressPoint.
  void SetMouseButtonPressedEvent(uint32_t inButton, UIEvent* inEvent);
  const UIPoint& GetPressPoint() const { return mPressPoint; }
  /// The event fired in a pass in which the mouse wheel turned while the
  /// form is current (the event reads the wheel's steps from the mouse).
  void SetMouseWheelMoveEvent(UIEvent* inEvent) { mWheelMoveEvent.Set(inEvent); }
  /// The events fired when the middle mouse button goes down and comes up
  /// while the form is current, wherever the pointer is.
  void SetMouseMiddleButtonPressedEvent(UIEvent* inEvent) { mMiddlePressedEvent.Set(inEvent); }
  void SetMouseMiddleButtonUnpressedEvent(UIEvent* inEvent) { mMiddleUnpressedEvent.Set(inEvent); }
  /// The event fired in a pass in which the mouse moved while the form is
  /// current (the event reads the movement from the mouse).
  void SetMouseMoveEvent(UIEvent* inEvent) { mMouseMoveEvent.Set(inEvent); }
  UIEvent* GetMouseMoveEvent() const { return mMouseMoveEvent.Get(); }
  /// The event fired when any key is let go (its argument is the key code).
  void SetAnyKeyReleasedEvent(UIEvent* inEvent) { mAnyKeyReleasedEvent.Set(inEvent); }
  /// The event fired at every update pass while the form is current.
  void SetFormUpdateEvent(UIEvent* inEvent) { mUpdateEvent.Set(inEvent); }
  UIEvent* GetFormUpdateEvent() const { return mUpdateEvent.Get(); }

  /// Called by the manager as the form enters, comes back to and leaves the top.
  virtual void Open();
  virtual void Activate();
  /// Another form goes on top of this one; it stays open beneath.
  virtual void Deactivate();
  virtual void Close();

  /// The control that takes typed characters (null for none).
  UIControl* GetFocus() const { return mFocus; }
  void SetFocus(UIControl* inControl);
  /// Moves the focus to the next shown control that takes it, in the order
  /// the controls were added (wrapping), and fires its tabbed-to trigger.
  void Tab();

  // ---- Input, from the manager's update (interface thread).
  /// A key went down with the modifier word inModifiers: a hot key first,
  /// else the focused control. True when used.
  virtual bool KeyPressed(uint32_t inKey, uint32_t inModifiers);
  virtual bool CharacterTyped(uint32_t inCharacter);
  /// A key went up: the any-key event, when set. True when used.
  virtual bool KeyReleased(uint32_t inKey, uint32_t inModifiers);
  virtual void MouseDown(const UIPoint& inPoint, uint32_t inButton);
  virtual void MouseUp(const UIPoint& inPoint, uint32_t inButton);
  virtual void DoubleClick(const UIPoint& inPoint, uint32_t inButton);
  /// The wheel turned by inSteps this pass (positive away from the user).
  virtual void MouseWheel(int32_t inSteps);
  /// The middle button went down (inDown) or came up this pass.
  virtual void MiddleButton(bool inDown);
  /// The mouse moved this pass.
  virtual void MouseMoved();
  /// The control a mouse button went down on, which gets the release (null
  /// for none).
  UIControl* GetPressedControl() const { return mPressed; }
  /// Lets go of the mouse when inControl holds it, so that the release goes
  /// to the form instead; a control may call it from its own MouseDown.
  void ReleaseCapture(const UIControl* inControl) {
    if (mPressed == inControl) mPressed = nullptr;
  }
  /// Once per pass, after input (the game's forms refresh themselves here).
  virtual void Update() { mUpdateEvent.Fire(this, 0); }
  /// The form's help line is to be rebuilt (the game's forms keep one).
  virtual void UpdateHelpString() {}

  /// The shown control under inPoint, topmost (last added) first.
  UIControl* FindControlAt(const UIPoint& inPoint) const;

  /// Appends what the form shows (graphics thread, manager lock held).
  virtual void CopyData(UIDrawList& outItems) const;
  /// The frame's step of the backgrounds, before CopyData (graphics thread,
  /// manager lock held).
  void DrawBackgrounds();
  /// The two values a running transition blends the form's drawing by
  /// (1: fully shown).
  void SetTransitionValues(float inFirst, float inSecond) {
    mTransitionValues[0] = inFirst;
    mTransitionValues[1] = inSecond;
  }
  float GetTransitionValue(uint32_t inWhich) const { return mTransitionValues[inWhich & 1]; }
  /// Adds a screen rectangle that must be drawn again.
  void MarkDirty(const UIRectangle& inRectangle);
  /// The rectangles marked since the last call, which empties the list.
  std::vector<UIRectangle> TakeDirtyRectangles();

 private:
  UIManager* mManager;
  uint32_t mID;
  std::string mName;
  std::string mText;
  std::vector<std::unique_ptr<UIBackground>> mBackgrounds;
  std::vector<std::unique_ptr<UIControl>> mControls;
  std::vector<std::unique_ptr<UIHotKey>> mHotKeys;
  std::vector<uint32_t> mDisabledHotKeyGroups;
  std::vector<uint32_t> mEnabledEntityGroups;
  UIEventReference mOpenEvent, mActivateEvent, mCloseEvent;
  UIEventReference mDeactivateEvent;
  std::array<UIEventReference, 3> mUnpressedEvents;
  std::array<UIEventReference, 3> mPressedEvents;
  UIPoint mPressPoint{};
  UIEventReference mAnyKeyReleasedEvent;
  UIEventReference mWheelMoveEvent;
  UIEventReference mMiddlePressedEvent, mMiddleUnpressedEvent, mMouseMoveEvent;
  UIEventReference mUpdateEvent;
  UIControl* mFocus = nullptr;
  UIControl* mPressed = nullptr;  ///< the control a button went down on
  float mTransitionValues[2] = {1.0f, 1.0f};
  std::vector<UIRectangle> mDirty;
  bool mCoversFormsBelow = false;
  std::unique_ptr<UIFormManager> mFormManager;
};
