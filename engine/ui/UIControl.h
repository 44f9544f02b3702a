// The base of every control of a form and the engine's basic controls: button,
// text label, edit box, status bar, check box, combo box, list box and
// picture. Mouse and keyboard operations run on the interface thread;
// CopyData runs under the manager's lock on the graphics thread and turns the
// live state into draw items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UITypes.h"

class UIForm;

/// Control types of the form database; 1000 to 1026 belong to the game.
enum UIControlType : uint32_t {
  kuictButton = 1,
  kuictTextLabel = 2,
  kuictEditBox = 3,
  kuictStatusBar = 4,
  kuictCheckBox = 5,
  kuictComboBox = 6,
  kuictListBox = 7,
  kuictPicture = 8,
  kuictFirstCustom = 1000,
  kuictLastCustom = 1026,
};

/// Trigger codes a control fires its events on.
enum UITrigger : uint32_t {
  kuitrPressed = 1,
  kuitrReleased = 2,
  kuitrDoubleClicked = 3,
  kuitrChanged = 4,
  kuitrEntered = 5,
  kuitrRightReleased = 6,  ///< a button's right mouse button let go over it
  kuitrAutoRepeat = 7,     ///< an auto-repeat button held: at the press, after the first delay, then each period
  kuitrTabbedTo = 8,       ///< the focus came to the control by the Tab key
  kuitrScrollFinished = 9, ///< a label's rolling text has left it
  kuitrEnded = 10,         ///< an animated control's animation ran to its end
};

/// An event as the form database names it: a game event by id (made by the
/// manager's event factory), or one of the engine's own: push a form, pop.
struct UIEventRecord {
  uint32_t mID = 0;        ///< the game's event id; 0 for none
  uint32_t mPushForm = 0;  ///< push this form; 0 for none
  bool mPop = false;       ///< pop the top form
  bool IsEmpty() const { return mID == 0 && mPushForm == 0 && !mPop; }
};

/// What the form database gives a control.
struct UIControlRecord {
  uint32_t mID = 0;
  uint32_t mType = 0;
  UIRectangle mRectangle;  ///< design pixels (800 x 600)
  std::string mText;       ///< UTF-8, may hold markup
  std::string mFace = "DejaVu Sans";
  uint32_t mPixelHeight = 14;
  UIColour mColour;
  UIColour mBackColour{0.15f, 0.15f, 0.2f, 1.0f};
  bool mVisible = true;
  uint32_t mMaxLength = 256;  ///< edit boxes
  std::vector<std::string> mLines;           ///< combo and list boxes
  std::map<uint32_t, UIEventRecord> mEvents;  ///< by trigger code
  std::string mPicture;                      ///< picture controls
  int32_t mGraphicIndex = -1;                ///< animated controls: database graphic object
  float mScale = 0.0f;                       ///< animated controls: model scale (used above 0)
  float mYaw = 0.0f;                         ///< animated controls: model yaw, radians
  uint32_t mEntityGroup = 0;                 ///< 0: in no group, always live
  uint32_t mRadioGroup = 0;                  ///< radio buttons: the group of which one is checked
};

class UIControl {
 public:
  UIControl(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  virtual ~UIControl() = default;
  UIControl(const UIControl&) = delete;
  UIControl& operator=(const UIControl&) = delete;

  uint32_t GetID() const { return mID; }
  uint32_t GetType() const { return mType; }
  UIForm* GetForm() const { return mForm; }
  const UIRectangle& GetRectangle() const { return mRectangle; }
  void SetRectangle(const UIRectangle& inRectangle);
  /// 1 shown, 0 hidden.
  virtual void SetDisplayMode(uint32_t inMode);
  uint32_t GetDisplayMode() const { return mDisplayMode; }
  bool IsShown() const { return mDisplayMode != 0; }
  /// The form's entity group the control belongs to (0: none). A control of
  /// a group is drawn and hit only while its form enables the group.
  void SetEntityGroup(uint32_t inGroup) { mEntityGroup = inGroup; }
  uint32_t GetEntityGroup() const { return mEntityGroup; }
  /// The text's face and pixel height.
  void SetFont(const std::string& inFace, uint32_t inPixelHeight);
  const std::string& GetFace() const { return mFace; }
  uint32_t GetPixelHeight() const { return mPixelHeight; }
  void SetColours(const UIColour& inText, const UIColour& inBack);
  const UIColour& GetBackColour() const { return mBackColour; }
  const UIColour& GetTextColour() const { return mColour; }
  /// Whether the control takes typed characters when focused.
  virtual bool TakesFocus() const { return false; }

  void SetTriggerEvent(uint32_t inTrigger, UIEvent* inEvent);
  UIEvent* GetTriggerEvent(uint32_t inTrigger) const;
  /// Runs the event of inTrigger, if any, with this control's form.
  int32_t FireTrigger(uint32_t inTrigger, uintptr_t inArgument);

  // ---- Input (interface thread). True when the control used the input.
  virtual bool MouseDown(const UIPoint&, uint32_t /*inButton*/) { return false; }
  /// Once a pass of the form on top: inNow ms of TMGetTime, the pointer.
  virtual void Tick(uint32_t /*inNow*/, const UIPoint& /*inMouse*/) {}
  virtual bool MouseUp(const UIPoint&, uint32_t /*inButton*/, bool /*inInside*/) { return false; }
  virtual bool DoubleClick(const UIPoint&, uint32_t /*inButton*/) { return false; }
  virtual bool KeyPressed(uint32_t /*inKey*/, uint32_t /*inModifiers*/) { return false; }
  /// A typed character (a Unicode code point).
  virtual bool CharacterTyped(uint32_t /*inCharacter*/) { return false; }

  /// Appends what the control shows (graphics thread, manager lock held).
  virtual void CopyData(UIDrawList& outItems) const;
  /// Marks the control to be drawn again.
  void Invalidate();
  bool GetDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }
  /// One lit and one dark phase of a blink, in ms.
  static constexpr uint32_t kBlinkPhase = 500;
  /// Whether a blink shows lit at inNow (ms of TMGetTime): every other phase.
  static bool IsBlinkPhaseLit(uint32_t inNow) { return (inNow / kBlinkPhase) % 2 == 0; }
  /// Follows the blink phase at inNow (each update of the form on top): a
  /// control whose text blinks is drawn again when the phase turns, its
  /// blinking text left out in the dark half.
  void UpdateTextBlink(uint32_t inNow);

 protected:
  void AppendBack(UIDrawList& outItems) const;
  /// Lines that do not lie wholly between inClip's top and bottom are left
  /// out (their place is kept). One line of text stands in all of
  /// inRectangle's height (a list's row). The lines' own backgrounds come
  /// first among the items added, then inOverBacks when given (what lies
  /// over a row and under its text, such as its selection), then the texts
  /// and pictures; all are appended after what outItems already holds.
  void AppendText(UIDrawList& outItems, const std::string& inText, const UIRectangle& inRectangle,
                  const UIRectangle* inClip = nullptr, const UIDrawItem* inOverBacks = nullptr) const;
  /// Notes whether the control's text now holds blinking markup.
  void NoteTextBlink(const std::string& inText) { mTextBlinks = UIMarkup::HasBlink(inText); }

  UIForm* mForm;
  uint32_t mID;
  uint32_t mType;
  UIRectangle mRectangle;  ///< screen pixels
  uint32_t mDisplayMode;
  std::string mFace;
  uint32_t mPixelHeight;
  UIColour mColour;
  UIColour mBackColour;
  uint32_t mEntityGroup = 0;
  bool mDirty = true;
  bool mTextBlinks = false;    ///< the text holds "/bk" markup
  bool mTextShownLit = true;   ///< the blink phase the text is drawn in

 private:
  std::map<uint32_t, UIEventReference> mTriggers;
};

class UIButton : public UIControl {
 public:
  UIButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  void SetText(const std::string& inText);
  const std::string& GetText() const { return mText; }
  bool GetPressed() const { return mPressed; }
  /// A disabled button takes no press and fires nothing.
  void SetEnabled(bool inEnabled) { mButtonEnabled = inEnabled; }
  bool GetEnabled() const { return mButtonEnabled; }
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  void CopyData(UIDrawList& outItems) const override;
  /// While held the button fires kuitrAutoRepeat at the press, inFirst ms
  /// later, then every inEvery ms (0, 0: no repeat).
  void SetAutoRepeat(uint32_t inFirst, uint32_t inEvery) {
    mRepeatFirst = inFirst;
    mRepeatEvery = inEvery;
  }
  /// Fires the repeat that is due at inNow (ms of TMGetTime) while held.
  void UpdateAutoRepeat(uint32_t inNow);
  /// Pictures drawn over the button's face, under its text: inNormal while
  /// up, inPressed while held (null: the normal one). Null for none.
  void SetPictures(std::shared_ptr<const UIDrawHook> inNormal, std::shared_ptr<const UIDrawHook> inPressed);
  const std::shared_ptr<const UIDrawHook>& GetNormalPicture() const { return mNormalPicture; }
  const std::shared_ptr<const UIDrawHook>& GetPressedPicture() const { return mPressedPicture; }

 private:
  std::string mText;
  std::shared_ptr<const UIDrawHook> mNormalPicture;
  std::shared_ptr<const UIDrawHook> mPressedPicture;
  uint32_t mRepeatFirst = 0;
  uint32_t mRepeatEvery = 0;
  uint32_t mNextRepeat = 0;
  bool mPressed = false;
  bool mRightPressed = false;
  bool mButtonEnabled = true;
};

class UITextLabel : public UIControl {
 public:
  UITextLabel(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  void SetText(const std::string& inText);
  /// Adds text at the end; inNewLine starts it on a new line.
  void AppendText(const std::string& inText, bool inNewLine);
  /// Empties the label.
  void DeleteArray();
  const std::string& GetText() const { return mText; }
  /// The text line drawn under inPoint (an empty text is one empty line),
  /// -1 when none.
  int32_t GetLineFromMousePosition(const UIPoint& inPoint) const;
  /// The game's alignment code (1 left, 2 centred) and the first line shown
  /// of a long text; kept for the game, not drawn differently yet.
  void SetAlignment(uint32_t inAlignment) { mAlignment = inAlignment; }
  uint32_t GetAlignment() const { return mAlignment; }
  void SetStartingDisplayLine(uint32_t inLine) { mStartingLine = inLine; }
  uint32_t GetStartingDisplayLine() const { return mStartingLine; }
  /// Rolls the text up through the label, from line inFromLine on: the text
  /// comes in at the bottom edge at the first tick and its last line leaves
  /// the top edge inDuration ms later; then the label fires
  /// kuitrScrollFinished once. A duration of 0 stops a roll.
  void ScrollText(uint32_t inDuration, uint32_t inFromLine);
  bool IsScrolling() const { return mScrollDuration != 0; }
  /// How far the rolling text has risen from the bottom edge, design pixels.
  float GetScrollOffset() const { return mScrollOffset; }
  void Tick(uint32_t inNow, const UIPoint& inMouse) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  /// From the bottom edge to the last line above the top edge, design pixels.
  float GetScrollDistance() const;
  std::string mText;
  uint32_t mAlignment = 1;
  uint32_t mStartingLine = 0;
  uint32_t mScrollDuration = 0;  ///< ms; 0: not rolling
  uint32_t mScrollStart = 0;     ///< the engine clock at the roll's first tick, ms
  bool mScrollStarted = false;
  uint32_t mScrollFromLine = 0;
  float mScrollOffset = 0.0f;
};

class UIEditBox : public UIControl {
 public:
  UIEditBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  bool TakesFocus() const override { return true; }
  /// The text of line inLine (only line 0 exists).
  std::string GetText(uint32_t inLine = 0) const;
  void SetText(const std::string& inText);
  bool CharacterTyped(uint32_t inCharacter) override;
  bool KeyPressed(uint32_t inKey, uint32_t inModifiers) override;
  /// The input method's text being composed (shown after the text, not yet in it).
  void SetComposition(const std::string& inText) { mComposition = inText; Invalidate(); }
  const std::string& GetComposition() const { return mComposition; }
  /// A masked box (a password) draws one '*' per character in place of its text.
  void SetMasked(bool inMasked) {
    mMasked = inMasked;
    Invalidate();
  }
  bool GetMasked() const { return mMasked; }
  void CopyData(UIDrawList& outItems) const override;

 private:
  std::u32string mText;
  std::string mComposition;
  uint32_t mMaxLength;
  bool mMasked = false;
};

class UIStatusBar : public UIControl {
 public:
  UIStatusBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  /// inValue is a percent; clamped to 0..100.
  void SetValue(int32_t inValue);
  int32_t GetValue() const { return mValue; }
  /// A text drawn over the bar (a loading bar's player name).
  void SetText(const std::string& inText);
  const std::string& GetText() const { return mText; }
  /// The filled part's colour.
  void SetBarColour(const UIColour& inColour);
  const UIColour& GetBarColour() const { return mColour; }
  /// A drawing over the bar, under its text (a picture band); null for none.
  void SetForeground(std::shared_ptr<const UIDrawHook> inForeground);
  const std::shared_ptr<const UIDrawHook>& GetForeground() const { return mForeground; }
  void CopyData(UIDrawList& outItems) const override;

 private:
  int32_t mValue = 0;
  std::string mText;
  std::shared_ptr<const UIDrawHook> mForeground;
};

class UICheckBox : public UIControl {
 public:
  UICheckBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  bool GetChecked() const { return mChecked; }
  void SetChecked(bool inChecked);
  /// A disabled box ignores clicks (its state is still set by the game).
  void SetEnabled(bool inEnabled) { mEnabled = inEnabled; }
  bool GetEnabled() const { return mEnabled; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  bool mChecked = false;
  bool mEnabled = true;
};

/// The list behind combo and list boxes: lines and one selection.
class UIListBoxBase : public UIControl {
 public:
  UIListBoxBase(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  void DeleteAllEntries();
  void AppendLine(const std::string& inLine);
  /// Selects line inIndex (0 is the first); an index past the end selects none.
  void SetCurrentSelection(int32_t inIndex);
  /// 0 with the selected line's index, or 1 when nothing is selected.
  int32_t GetCurrentSelection(int32_t& outIndex) const;
  uint32_t GetLineCount() const { return static_cast<uint32_t>(mLines.size()); }
  const std::string& GetLine(uint32_t inIndex) const { return mLines.at(inIndex); }
  /// Holds a right press so that its release fires kuitrRightReleased
  /// with the line under the pointer.
  bool MouseDown(const UIPoint&, uint32_t inButton) override { return inButton == 1; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The first line shown at the top (0 unless the list scrolls).
  uint32_t GetTopLine() const { return mTopLine; }
  /// Shows line inLine at the top (at most the last line), as a refilled
  /// list that keeps its place does.
  void SetTopLine(uint32_t inLine);
  /// The line under a point of the list (past the end when none is).
  int32_t LineAt(const UIPoint& inPoint) const;

 protected:
  float LineHeight() const { return static_cast<float>(mPixelHeight) + 4.0f; }
  /// Called after every change of the selection.
  virtual void SelectionChanged() {}
  std::vector<std::string> mLines;
  int32_t mSelection = -1;
  uint32_t mTopLine = 0;
};

class UIComboBox : public UIListBoxBase {
 public:
  using UIListBoxBase::UIListBoxBase;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;
  /// The text shown while no line is selected (empty: nothing).
  void SetEmptyText(const std::string& inText);
  const std::string& GetEmptyText() const { return mEmptyText; }

 private:
  std::string mEmptyText;
};

class UIListBox : public UIListBoxBase {
 public:
  using UIListBoxBase::UIListBoxBase;
  /// A double click selects the line under the pointer and fires
  /// kuitrDoubleClicked with it.
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// A typed character selects the next line (after the selected one,
  /// wrapping round to it) whose shown text starts with that character,
  /// letters in either case, and fires kuitrChanged with it as a click on
  /// the line does. False, with nothing changed, when no line starts so.
  bool CharacterTyped(uint32_t inCharacter) override;
  /// A list that takes the focus (SetTakesFocus) answers Enter with
  /// kuitrEntered and its selected line; with none selected the key is left
  /// to the form.
  bool KeyPressed(uint32_t inKey, uint32_t inModifiers) override;
  /// Whether a click on the list gives it the keys (off: the focus stays
  /// where it is, as on a chat line beside the list).
  void SetTakesFocus(bool inTakes) { mTakesFocus = inTakes; }
  bool TakesFocus() const override { return mTakesFocus; }
  void CopyData(UIDrawList& outItems) const override;
  /// A list longer than its box scrolls by a line when its first or last
  /// shown line is selected, so the lines beyond come into view without a
  /// scroll bar; a selection out of view is brought into it.
  void SetScrollsAtEdges(bool inScrolls);
  /// How many whole lines the box shows.
  uint32_t GetShownLineCount() const;

 protected:
  /// Pixels between the list's left edge and its lines' text.
  virtual float GetTextIndent() const { return 0.0f; }
  void SelectionChanged() override;

 private:
  /// Whether a point lies in the strip below the last whole line a
  /// scrolling list shows: no line is drawn there, so none is chosen.
  bool GetBelowShownLines(const UIPoint& inPoint) const;
  bool mScrollsAtEdges = false;
  bool mTakesFocus = false;
};

class UIPicture : public UIControl {
 public:
  UIPicture(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  void CopyData(UIDrawList& outItems) const override;
  void SetPicture(const std::string& inPicture) {
    mPicture = inPicture;
    Invalidate();
  }
  const std::string& GetPicture() const { return mPicture; }
  /// What is drawn in the picture's place (null: the named picture's item).
  void SetDrawing(std::shared_ptr<const UIDrawHook> inDrawing);
  const std::shared_ptr<const UIDrawHook>& GetDrawing() const { return mDrawing; }

 private:
  std::string mPicture;
  std::shared_ptr<const UIDrawHook> mDrawing;
};
