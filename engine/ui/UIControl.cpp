// The control base and the basic controls.
#include "engine/ui/UIControl.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ge/GETexture.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIMarkupPictures.h"
#include "engine/ui/UIPictureDrawing.h"

namespace {
/// A rough advance for laying out spans before the face's own metrics are
/// known (the drawing back-end measures exactly).
float EstimateWidth(const std::string& inText, uint32_t inPixelHeight) {
  // Counts bytes, not characters: at a pixel height of 20 each byte takes 11 pixels, and a letter
  // of two UTF-8 bytes takes 22.
  return static_cast<float>(inText.size()) * static_cast<float>(inPixelHeight) * 0.55f;
}

/// The pictures a text's markup names, drawn from their textures: those
/// whose texture is found go into one drawing, run in its place among the
/// items; a picture without one stays a draw-list item of its colour (and
/// so do all of a control that is on no manager's form: it has no window).
class MarkupPictureBatch {
 public:
  explicit MarkupPictureBatch(const UIManager* inManager) : mManager(inManager) {}

  /// inItem is a kPicture item.
  void Add(UIDrawItem inItem, UIDrawList& outItems) {
    UIMarkupPictures::Picture theFound;
    if (mManager == nullptr || !UIMarkupPictures::Shared().Find(inItem.mPicture, theFound)) {
      outItems.push_back(std::move(inItem));
      return;
    }
    // Made for the first picture found, so a text without textured pictures adds no drawing to the
    // list.
    if (mDrawing == nullptr) {
      mDrawing = std::make_shared<UIPictureDrawing>(static_cast<float>(mManager->GetWindowWidth()),
                                                    static_cast<float>(mManager->GetWindowHeight()));
    }
    const float theWidth = static_cast<float>(theFound.mWidth), theHeight = static_cast<float>(theFound.mHeight);
    UIPictureDrawing::Picture thePicture;
    thePicture.mTexture = theFound.mTexture;
    thePicture.mRectangle = inItem.mRectangle;
    // A source of no width or height means the whole picture and leaves the default coordinates
    // alone. A part from 32, 16 wide, in a picture 64 wide gives 0.5 to 0.75.
    if (inItem.mSource.mWidth > 0.0f && inItem.mSource.mHeight > 0.0f) {
      // Only the part named, in the picture's pixels.
      thePicture.mU0 = inItem.mSource.mLeft / theWidth;
      thePicture.mV0 = inItem.mSource.mTop / theHeight;
      thePicture.mU1 = (inItem.mSource.mLeft + inItem.mSource.mWidth) / theWidth;
      thePicture.mV1 = (inItem.mSource.mTop + inItem.mSource.mHeight) / theHeight;
    }
    mDrawing->Add(thePicture);  // takes its own reference
    // Gives back the reference Find handed over. It has to come after Add, or the texture could go
    // before the drawing holds it.
    theFound.mTexture->Dereference();
    // The first rectangle starts the bounds by itself; a union with what mBounds held before would
    // stretch them over places nothing is drawn in.
    mBounds = mHasBounds ? Union(mBounds, inItem.mRectangle) : inItem.mRectangle;
    mHasBounds = true;
  }

  /// Appends the drawing of what was added since the last flush, if any.
  void Flush(UIDrawList& outItems) {
    // Moving the drawing out makes the next Add begin another one, so pictures added later are
    // drawn after whatever was appended to the list in between.
    if (mDrawing != nullptr) outItems.push_back(UIMakeHookItem(std::move(mDrawing), mBounds));
    mDrawing = nullptr;
    mHasBounds = false;
  }

 private:
  static UIRectangle Union(const UIRectangle& a, const UIRectangle& b) {
    const float theLeft = std::min(a.mLeft, b.mLeft), theTop = std::min(a.mTop, b.mTop);
    // The width is measured from the common left edge: 0 to 10 joined with 30 to 50 gives 0 with a
    // width of 50, the gap included.
    return UIRectangle{theLeft, theTop, std::max(a.mLeft + a.mWidth, b.mLeft + b.mWidth) - theLeft,
                       std::max(a.mTop + a.mHeight, b.mTop + b.mHeight) - theTop};
  }

  const UIManager* mManager;
  std::shared_ptr<UIPictureDrawing> mDrawing;
  UIRectangle mBounds;
  bool mHasBounds = false;
};

}  // namespace

UIControl::UIControl(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : mForm(inForm), mID(inRecord.mID), mType(inRecord.mType), mRectangle(inRectangle),
      mDisplayMode(inRecord.mVisible ? 1 : 0), mFace(inRecord.mFace), mPixelHeight(inRecord.mPixelHeight),
      mColour(inRecord.mColour), mBackColour(inRecord.mBackColour), mEntityGroup(inRecord.mEntityGroup) {}

void UIControl::SetRectangle(const UIRectangle& inRectangle) {
  mRectangle = inRectangle;
  Invalidate();
}

void UIControl::SetDisplayMode(uint32_t inMode) {
  mDisplayMode = inMode;
  Invalidate();
}

void UIControl::SetFont(const std::string& inFace, uint32_t inPixelHeight) {
  mFace = inFace;
  mPixelHeight = inPixelHeight;
  Invalidate();
}

void UIControl::SetColours(const UIColour& inText, const UIColour& inBack) {
  mColour = inText;
  mBackColour = inBack;
  Invalidate();
}

// The slot is made on first use here, while GetTriggerEvent and FireTrigger look it up with find
// and so never add one.
void UIControl::SetTriggerEvent(uint32_t inTrigger, UIEvent* inEvent) { mTriggers[inTrigger].Set(inEvent); }

UIEvent* UIControl::GetTriggerEvent(uint32_t inTrigger) const {
  const auto theFound = mTriggers.find(inTrigger);
  return theFound != mTriggers.end() ? theFound->second.Get() : nullptr;
}

// A trigger that was never set counts as kuieDone, so controls fire their triggers without asking
// whether an event is attached; otherwise the slot's own result is passed back.
int32_t UIControl::FireTrigger(uint32_t inTrigger, uintptr_t inArgument) {
  const auto theFound = mTriggers.find(inTrigger);
  return theFound != mTriggers.end() ? theFound->second.Fire(mForm, inArgument) : kuieDone;
}

void UIControl::Invalidate() {
  mDirty = true;
  // A control on no form just keeps its own dirty mark.
  if (mForm != nullptr) mForm->MarkDirty(mRectangle);
}

void UIControl::UpdateTextBlink(uint32_t inNow) {
  const bool theLit = IsBlinkPhaseLit(inNow);
  if (theLit == mTextShownLit) return;
  // Noted even when no text blinks, because AppendText reads it: a text that begins to blink later
  // starts in the phase of the moment.
  mTextShownLit = theLit;
  if (mTextBlinks) Invalidate();
}

void UIControl::CopyData(UIDrawList& outItems) const { AppendBack(outItems); }

void UIControl::AppendBack(UIDrawList& outItems) const {
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kRectangle;
  theItem.mRectangle = mRectangle;
  theItem.mColour = mBackColour;
  outItems.push_back(theItem);
}

// Lays the text out by estimated widths. Each line starts at the left or right edge, a span with a
// column jumps to it, and the other spans follow on from where the last one ended. inClip hides
// lines that are not wholly inside it without moving the rest, and inOverBacks is an item to lay
// between the lines' backgrounds and their contents; both may be null.
void UIControl::AppendText(UIDrawList& outItems, const std::string& inText, const UIRectangle& inRectangle,
                           const UIRectangle* inClip, const UIDrawItem* inOverBacks) const {
  const float theLineHeight = static_cast<float>(mPixelHeight) + 2.0f;
  const std::vector<UIMarkupLine> theLines = UIMarkup::Parse(inText, mColour);
  // A single line gets the whole rectangle, which leaves room to align it vertically: at pixel
  // height 14 in a rectangle 30 high the line is 16, the row 30, and a centred line starts 7 down.
  // With several lines the row is one line high and nothing is left over.
  const float theRowHeight = theLines.size() == 1 ? std::max(theLineHeight, inRectangle.mHeight) : theLineHeight;
  const float theRight = inRectangle.mLeft + inRectangle.mWidth;
  const auto IsShown = [&](float inY) {
    return inClip == nullptr || (inY >= inClip->mTop && inY + theLineHeight <= inClip->mTop + inClip->mHeight);
  };
  // Every item is appended in drawing order, in two passes over the lines:
  // first the lines' own backgrounds, then (after inOverBacks) what stands
  // on them. Nothing is put between items already in the list. Pictures
  // with a texture are drawn from it: one drawing for the backgrounds, one
  // for the rest.
  MarkupPictureBatch thePictures(mForm != nullptr ? mForm->GetManager() : nullptr);
  float theY = inRectangle.mTop;
  for (const UIMarkupLine& theLine : theLines) {
    if (IsShown(theY) && !theLine.mBackPicture.empty()) {
      // Under the whole line. Its colour is the control's own back: where the
      // picture cannot be drawn, the row shows as the control does.
      UIDrawItem theBack;
      theBack.mKind = UIDrawItem::kPicture;
      theBack.mRectangle = UIRectangle{inRectangle.mLeft, theY, inRectangle.mWidth, theRowHeight};
      theBack.mColour = mBackColour;
      theBack.mPicture = theLine.mBackPicture;
      theBack.mSource = theLine.mBackSource;
      thePictures.Add(std::move(theBack), outItems);
    }
    // Hidden lines and lines without a background advance too, so the backgrounds stay level with
    // the texts of the second pass.
    theY += theLineHeight;
  }
  // Flushed before the mark and the texts so that the backgrounds lie beneath both; the same batch
  // then gathers the inline pictures into a second drawing.
  thePictures.Flush(outItems);
  if (inOverBacks != nullptr) outItems.push_back(*inOverBacks);
  theY = inRectangle.mTop;
  for (const UIMarkupLine& theLine : theLines) {
    if (!IsShown(theY)) {
      theY += theLineHeight;
      continue;
    }
    const float theFree = theRowHeight - theLineHeight;
    const float theTop = theY + (theLine.mVertical == UIMarkupVertical::kCentre   ? theFree / 2.0f
                                 : theLine.mVertical == UIMarkupVertical::kBottom ? theFree
                                                                                   : 0.0f);
    // The frame the columns are laid out in.
    const float theFrameLeft = inRectangle.mLeft + std::min(static_cast<float>(theLine.mColumnsFrom), inRectangle.mWidth);
    // An end below 0 means the right edge. The start was held within the rectangle just above, so
    // the lower bound given to clamp cannot pass the upper one, which clamp requires.
    const float theFrameRight =
        theLine.mColumnsTo < 0 ? theRight : std::clamp(inRectangle.mLeft + static_cast<float>(theLine.mColumnsTo), theFrameLeft, theRight);
    const float theFrameWidth = theFrameRight - theFrameLeft;
    const auto SpanWidth = [&](const UIMarkupSpan& inSpan) {
      return inSpan.mPicture.empty() ? EstimateWidth(inSpan.mText, mPixelHeight) : theLineHeight;
    };
    float theWidth = 0.0f;
    for (const UIMarkupSpan& theSpan : theLine.mSpans) theWidth += SpanWidth(theSpan);
    // The width of all the spans together sets a right-aligned line's start; a span with a column
    // of its own still leaves this flow below.
    float theX = theLine.mAlignRight ? theRight - theWidth : inRectangle.mLeft;
    float theColumnLeft = theFrameLeft;
    for (size_t s = 0; s < theLine.mSpans.size(); ++s) {
      const UIMarkupSpan& theSpan = theLine.mSpans[s];
      if (theSpan.mColumn >= 0) {
        // Columns are percentages of the frame: in one that starts at 20 and is 400 wide, column
        // 25 begins at 120. Later spans without a column keep measuring from this left edge.
        theX = theFrameLeft + theFrameWidth * static_cast<float>(theSpan.mColumn) / 100.0f;
        theColumnLeft = theX;
      }
      // The width is also a percentage of the frame and counts from the column's left, not from
      // the span. A column at 120 with a width of 50 in a frame 400 wide ends at 320, or at the
      // right edge if that comes sooner.
      const float theColumnRight =
          theSpan.mColumnWidth < 0
              ? theRight
              : std::min(theRight, theColumnLeft + theFrameWidth * static_cast<float>(theSpan.mColumnWidth) / 100.0f);
      // A span that opens a column without giving a width stays at the column's start, even when
      // the right-hand part begins with it.
      if (s == theLine.mRightFrom && (theSpan.mColumn < 0 || theSpan.mColumnWidth >= 0)) {
        // The rest of the line ends at the right edge, of its column when it has one.
        float theRest = 0.0f;
        for (size_t r = s; r < theLine.mSpans.size(); ++r) theRest += SpanWidth(theLine.mSpans[r]);
        // Only ever moves to the right, so the rest cannot cover what stands before it: with the
        // end at 200, a rest of 80 and theX already at 150, 120 is passed over and 150 stays.
        theX = std::max(theX, theColumnRight - theRest);
      }
      if (theSpan.mBlink && !mTextShownLit) {
        // Dark half of a blink: the span's place stays, so nothing beside it moves.
        theX += SpanWidth(theSpan);
        continue;
      }
      if (!theSpan.mPicture.empty()) {
        // An inline picture: a square one line high.
        UIDrawItem thePicture;
        thePicture.mKind = UIDrawItem::kPicture;
        thePicture.mRectangle = UIRectangle{theX, theTop, theLineHeight, theLineHeight};
        thePicture.mPicture = theSpan.mPicture;
        thePictures.Add(std::move(thePicture), outItems);
        theX += theLineHeight;
        continue;
      }
      // Text that would run past its column is cut there, at a whole character.
      std::string theText = theSpan.mText;
      if (theSpan.mColumnWidth >= 0 && theX + EstimateWidth(theText, mPixelHeight) > theColumnRight) {
        // Cut as code points, since a cut among the bytes could split a UTF-8 sequence.
        std::u32string theCharacters = UIMarkup::DecodeUTF8(theText);
        const float theAdvance = EstimateWidth("x", mPixelHeight);
        // When the column is already full the room is 0 and not negative, which could not be
        // turned into a size_t. At pixel height 20 a room of 50 holds 50 / 11, so 4 characters.
        const float theRoom = std::max(0.0f, theColumnRight - theX);
        // A font of no height has no advance: nothing of it fits.
        const size_t theFits = theAdvance > 0.0f ? static_cast<size_t>(theRoom / theAdvance) : 0;
        // The minimum matters because resize would fill a text shorter than the room with null
        // characters.
        theCharacters.resize(std::min(theCharacters.size(), theFits));
        theText = UIMarkup::EncodeUTF8(theCharacters);
      }
      if (theText.empty()) continue;
      UIDrawItem theItem;
      theItem.mKind = UIDrawItem::kText;
      theItem.mRectangle = UIRectangle{theX, theTop, EstimateWidth(theText, mPixelHeight), theLineHeight};
      theItem.mColour = theSpan.mColour;
      theItem.mText = theText;
      theItem.mFace = mFace;
      theItem.mPixelHeight = mPixelHeight;
      theItem.mStyle = theSpan.mStyle;
      outItems.push_back(std::move(theItem));
      // Moves on by the text as cut, not as written, so the next span follows what is really
      // shown.
      theX += EstimateWidth(theText, mPixelHeight);
    }
    theY += theLineHeight;
  }
  // Inline pictures with a texture come after the texts of all the lines, in one drawing.
  thePictures.Flush(outItems);
}

// ---- Button

UIButton::UIButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mText(inRecord.mText) {
  NoteTextBlink(mText);
}

void UIButton::SetText(const std::string& inText) {
  mText = inText;
  // Noted again at each change of text, since UpdateTextBlink redraws the control only while its
  // text is known to blink.
  NoteTextBlink(mText);
  Invalidate();
}

bool UIButton::MouseDown(const UIPoint&, uint32_t inButton) {
  if (!mButtonEnabled) return false;
  // The right button only remembers the press; its release fires.
  if (inButton == 1) {
    mRightPressed = true;
    return true;
  }
  if (inButton != 0) return false;
  // Set before the triggers fire, so that an event run by them already finds the button pressed.
  mPressed = true;
  Invalidate();
  FireTrigger(kuitrPressed, 0);
  if (mRepeatFirst > 0) {
    // The first repeat fires at once and the wait begins after it: pressed at 1000 with
    // mRepeatFirst at 500, the button fires at 1000 and is next due at 1500.
    mNextRepeat = TMGetTime() + mRepeatFirst;
    FireTrigger(kuitrAutoRepeat, 0);
  }
  return true;
}

void UIButton::UpdateAutoRepeat(uint32_t inNow) {
  if (!mPressed || mRepeatFirst == 0 || !mButtonEnabled) return;
  // Wrap-safe: due once the time has reached the next repeat.
  if (static_cast<int32_t>(inNow - mNextRepeat) < 0) return;
  // Counted from inNow and not from the time that was due, so a late update gives one repeat
  // instead of a burst. The floor of 1 keeps an interval of 0 from being due again at the same
  // moment.
  mNextRepeat = inNow + std::max<uint32_t>(mRepeatEvery, 1);
  FireTrigger(kuitrAutoRepeat, 0);
}

bool UIButton::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (!mButtonEnabled) return false;
  if (inButton == 1 && mRightPressed) {
    // Cleared even when the pointer has left the button, or a later release without a press would
    // fire.
    mRightPressed = false;
    if (inInside) FireTrigger(kuitrRightReleased, 0);
    return true;
  }
  if (inButton != 0 || !mPressed) return false;
  // The pressed state ends before the trigger, so an event that looks at the button or draws it
  // sees it up.
  mPressed = false;
  Invalidate();
  // A press dragged off the button and let go outside does nothing.
  if (inInside) FireTrigger(kuitrReleased, 0);
  return true;
}

bool UIButton::DoubleClick(const UIPoint&, uint32_t inButton) {
  if (inButton != 0) return false;
  FireTrigger(kuitrDoubleClicked, 0);
  return true;
}

// The back is appended first, then the picture, then the text. UIBlinkingButton::CopyData
// brightens the first item added here, so the back has to stay in front of the others.
void UIButton::CopyData(UIDrawList& outItems) const {
  UIDrawItem theBack;
  theBack.mRectangle = mRectangle;
  theBack.mColour = mPressed ? UIColour{mBackColour.mRed * 0.6f, mBackColour.mGreen * 0.6f,
                                        mBackColour.mBlue * 0.6f, mBackColour.mAlpha}
                             : mBackColour;
  outItems.push_back(theBack);
  // Without a picture for the pressed state the normal one stays, and the darkened back alone
  // shows the press.
  const std::shared_ptr<const UIDrawHook>& thePicture =
      mPressed && mPressedPicture != nullptr ? mPressedPicture : mNormalPicture;
  if (thePicture != nullptr) outItems.push_back(UIMakeHookItem(thePicture, mRectangle));
  AppendText(outItems, mText, UIRectangle{mRectangle.mLeft + 4, mRectangle.mTop + 2, mRectangle.mWidth - 8,
                                          mRectangle.mHeight - 4});
}

void UIButton::SetPictures(std::shared_ptr<const UIDrawHook> inNormal, std::shared_ptr<const UIDrawHook> inPressed) {
  mNormalPicture = std::move(inNormal);
  mPressedPicture = std::move(inPressed);
  Invalidate();
}

// ---- Text label

UITextLabel::UITextLabel(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mText(inRecord.mText) {
  NoteTextBlink(mText);
}

void UITextLabel::SetText(const std::string& inText) {
  mText = inText;
  NoteTextBlink(mText);
  Invalidate();
}

void UITextLabel::AppendText(const std::string& inText, bool inNewLine) {
  // The break goes only between texts, so the first one appended to an empty label does not start
  // on its second line.
  if (inNewLine && !mText.empty()) mText += '\n';
  mText += inText;
  NoteTextBlink(mText);
  Invalidate();
}

int32_t UITextLabel::GetLineFromMousePosition(const UIPoint& inPoint) const {
  if (!mRectangle.Contains(inPoint)) return -1;
  // Lines are drawn one under another from the top, as AppendText places them.
  const float theLineHeight = static_cast<float>(mPixelHeight) + 2.0f;
  const auto theLine = static_cast<int64_t>(std::floor((inPoint.mY - mRectangle.mTop) / theLineHeight));
  const int64_t theCount = 1 + std::count(mText.begin(), mText.end(), '\n');
  return theLine >= 0 && theLine < theCount ? static_cast<int32_t>(theLine) : -1;
}

void UITextLabel::DeleteArray() {
  mText.clear();
  mTextBlinks = false;
  Invalidate();
}

// Only prepares the roll. The clock starts at the next Tick, which brings the time, and a duration
// of 0 puts the text back in its normal place.
void UITextLabel::ScrollText(uint32_t inDuration, uint32_t inFromLine) {
  mScrollDuration = inDuration;
  mScrollFromLine = inFromLine;
  mScrollStarted = false;
  mScrollOffset = 0.0f;
  Invalidate();
}

float UITextLabel::GetScrollDistance() const {
  const float theLineHeight = static_cast<float>(mPixelHeight) + 2.0f;
  const auto theLines = static_cast<uint32_t>(1 + std::count(mText.begin(), mText.end(), '\n'));
  // The subtraction is unsigned, so a first line past the end has to give 0 here instead of
  // wrapping to a huge count.
  const uint32_t theShown = theLines > mScrollFromLine ? theLines - mScrollFromLine : 0;
  return mRectangle.mHeight + static_cast<float>(theShown) * theLineHeight;
}

void UITextLabel::Tick(uint32_t inNow, const UIPoint&) {
  if (mScrollDuration == 0) return;
  if (!mScrollStarted) {
    mScrollStarted = true;
    mScrollStart = inNow;
  }
  // Unsigned, so the elapsed time stays right when the millisecond clock wraps during a roll.
  const uint32_t theElapsed = inNow - mScrollStart;
  if (theElapsed < mScrollDuration) {
    mScrollOffset = GetScrollDistance() * static_cast<float>(theElapsed) / static_cast<float>(mScrollDuration);
    Invalidate();
    return;
  }
  // The roll is closed before its trigger fires, and nothing is written after that, so an event
  // that calls ScrollText again starts a new roll that stays. The offset is left at the full
  // distance, which keeps the rolled text out of sight.
  mScrollDuration = 0;
  mScrollOffset = GetScrollDistance();
  Invalidate();
  FireTrigger(kuitrScrollFinished, 0);
}

void UITextLabel::CopyData(UIDrawList& outItems) const {
  if (mBackColour.mAlpha > 0.0f) AppendBack(outItems);
  // Both are tested because a roll that has not moved yet has a duration but an offset of 0; it
  // should begin below the label, not show its text in place first.
  if (mScrollDuration == 0 && mScrollOffset == 0.0f) {
    // Qualified because the label's own AppendText, which adds to the text, hides the base's
    // drawing method of that name.
    UIControl::AppendText(outItems, mText, mRectangle);
    return;
  }
  // Rolling: the lines from the first rolled one, risen by the offset from
  // the bottom edge, and only those wholly inside the label.
  size_t theFrom = 0;
  // Steps past one line break for each line skipped: in "a\nb\nc" two skipped lines lead to
  // position 4, the "c". With too few lines the search ends at npos and no text is drawn.
  for (uint32_t i = 0; i < mScrollFromLine && theFrom != std::string::npos; ++i) {
    theFrom = mText.find('\n', theFrom);
    if (theFrom != std::string::npos) ++theFrom;
  }
  if (theFrom == std::string::npos) return;
  UIRectangle theRolled = mRectangle;
  // At an offset of 0 the first line's top lies on the bottom edge; a greater offset lifts it. The
  // clip stays the label's own rectangle, so lines appear and vanish at its edges.
  theRolled.mTop = mRectangle.mTop + mRectangle.mHeight - mScrollOffset;
  UIControl::AppendText(outItems, mText.substr(theFrom), theRolled, &mRectangle);
}

// ---- Edit box

UIEditBox::UIEditBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mText(UIMarkup::DecodeUTF8(inRecord.mText)), mMaxLength(inRecord.mMaxLength) {}

std::string UIEditBox::GetText(uint32_t inLine) const { return inLine == 0 ? UIMarkup::EncodeUTF8(mText) : std::string(); }

void UIEditBox::SetText(const std::string& inText) {
  mText = UIMarkup::DecodeUTF8(inText);
  // The limit counts characters, not UTF-8 bytes, as the text is kept as code points.
  if (mText.size() > mMaxLength) mText.resize(mMaxLength);
  Invalidate();
}

bool UIEditBox::CharacterTyped(uint32_t inCharacter) {
  if (inCharacter < 32 || inCharacter == 127 || inCharacter > 0x10FFFF) return false;
  // A full box still takes the character and drops it, without a redraw or kuitrChanged.
  if (mText.size() >= mMaxLength) return true;
  mText += static_cast<char32_t>(inCharacter);
  Invalidate();
  FireTrigger(kuitrChanged, 0);
  return true;
}

bool UIEditBox::KeyPressed(uint32_t inKey, uint32_t) {
  constexpr uint32_t kBackspace = 14, kEnter = 28;
  if (inKey == kBackspace) {
    if (!mText.empty()) {
      mText.pop_back();
      Invalidate();
      FireTrigger(kuitrChanged, 0);
    }
    // Taken even when there is nothing to delete; only a real deletion fires kuitrChanged.
    return true;
  }
  if (inKey == kEnter) {
    FireTrigger(kuitrEntered, 0);
    return true;
  }
  return false;
}

void UIEditBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  // One star stands for each character, and a composition in progress adds a single star however
  // long it is. Unmasked, the composition is shown after the text but is not part of what GetText
  // returns.
  const std::string theShown =
      mMasked ? std::string(mText.size() + (mComposition.empty() ? 0 : 1), '*') : UIMarkup::EncodeUTF8(mText) + mComposition;
  UIControl::AppendText(outItems, theShown,
                        UIRectangle{mRectangle.mLeft + 3, mRectangle.mTop + 2, mRectangle.mWidth - 6,
                                    mRectangle.mHeight - 4});
}

// ---- Status bar

UIStatusBar::UIStatusBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle) {}

void UIStatusBar::SetValue(int32_t inValue) {
  // Held to 0 to 100 because CopyData uses it as a percentage; a greater value would draw the bar
  // past the control.
  mValue = std::clamp(inValue, 0, 100);
  Invalidate();
}

void UIStatusBar::SetText(const std::string& inText) {
  mText = inText;
  Invalidate();
}

void UIStatusBar::SetBarColour(const UIColour& inColour) {
  mColour = inColour;
  Invalidate();
}

void UIStatusBar::SetForeground(std::shared_ptr<const UIDrawHook> inForeground) {
  mForeground = std::move(inForeground);
  Invalidate();
}

void UIStatusBar::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  UIDrawItem theBar;
  theBar.mRectangle = mRectangle;
  // A value of 25 in a bar 200 wide fills 50 from the left. The foreground and then the text are
  // laid over it.
  theBar.mRectangle.mWidth = mRectangle.mWidth * static_cast<float>(mValue) / 100.0f;
  theBar.mColour = mColour;
  if (mValue > 0) outItems.push_back(theBar);
  if (mForeground != nullptr) outItems.push_back(UIMakeHookItem(mForeground, mRectangle));
  if (!mText.empty()) AppendText(outItems, mText, mRectangle);
}

// ---- Check box

UICheckBox::UICheckBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle) {}

void UICheckBox::SetChecked(bool inChecked) {
  mChecked = inChecked;
  Invalidate();
}

bool UICheckBox::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside || !mEnabled) return false;
  SetChecked(!mChecked);
  // Fired after the state has changed, with the new state as its argument. SetChecked alone fires
  // nothing, so setting the box from code does not look like a click.
  FireTrigger(kuitrChanged, mChecked ? 1 : 0);
  return true;
}

void UICheckBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  if (!mChecked) return;
  UIDrawItem theMark;
  // A quarter of the shorter side on every edge: a box of 40 by 20 gets an inset of 5 and a mark
  // of 30 by 10.
  const float theInset = std::min(mRectangle.mWidth, mRectangle.mHeight) / 4.0f;
  theMark.mRectangle = UIRectangle{mRectangle.mLeft + theInset, mRectangle.mTop + theInset,
                                   mRectangle.mWidth - 2 * theInset, mRectangle.mHeight - 2 * theInset};
  theMark.mColour = mColour;
  outItems.push_back(theMark);
}

// ---- Lists

UIListBoxBase::UIListBoxBase(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mLines(inRecord.mLines) {}

void UIListBoxBase::DeleteAllEntries() {
  mLines.clear();
  mSelection = -1;
  mTopLine = 0;
  Invalidate();
}

void UIListBoxBase::AppendLine(const std::string& inLine) {
  mLines.push_back(inLine);
  Invalidate();
}

void UIListBoxBase::SetCurrentSelection(int32_t inIndex) {
  // An index outside the lines clears the selection, so a click under the last line deselects. The
  // lists' click handlers pass on what LineAt gives and rely on this check.
  mSelection = inIndex >= 0 && static_cast<size_t>(inIndex) < mLines.size() ? inIndex : -1;
  // Called once the index is settled and before the redraw, so that a scrolling list can move its
  // top line to suit it.
  SelectionChanged();
  Invalidate();
}

void UIListBoxBase::SetTopLine(uint32_t inLine) {
  // The empty list is handled apart, as its size less 1 would wrap round.
  mTopLine = mLines.empty() ? 0 : std::min(inLine, static_cast<uint32_t>(mLines.size() - 1));
  Invalidate();
}

int32_t UIListBoxBase::LineAt(const UIPoint& inPoint) const {
  return static_cast<int32_t>((inPoint.mY - mRectangle.mTop) / LineHeight()) + static_cast<int32_t>(mTopLine);
}

int32_t UIListBoxBase::GetCurrentSelection(int32_t& outIndex) const {
  // With nothing selected outIndex is left as the caller had it, so the returned 1 has to be
  // checked first.
  if (mSelection < 0) return 1;
  outIndex = mSelection;
  return 0;
}

bool UIListBoxBase::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 1 && inInside) {
    // A right click names the line under the pointer without selecting it.
    const int32_t theLine = LineAt(inPoint);
    FireTrigger(kuitrRightReleased, static_cast<uintptr_t>(theLine));
    return true;
  }
  if (inButton != 0 || !inInside) return false;
  SetCurrentSelection(LineAt(inPoint));
  // No selection goes out as -1 cast to uintptr_t, so the receiver has to cast it back to int32_t
  // before comparing.
  FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
  return true;
}

bool UIListBox::GetBelowShownLines(const UIPoint& inPoint) const {
  // A box 100 high with rows of 16 shows 6 of them and leaves 4 pixels under the last. In a
  // scrolling list that strip would name a line not on show, and selecting it would make the list
  // jump.
  return mScrollsAtEdges && (inPoint.mY - mRectangle.mTop) >= static_cast<float>(GetShownLineCount()) * LineHeight();
}

bool UIListBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inInside && inButton <= 1 && GetBelowShownLines(inPoint)) return true;
  return UIListBoxBase::MouseUp(inPoint, inButton, inInside);
}

bool UIListBox::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton != 0) return false;
  if (GetBelowShownLines(inPoint)) return true;
  SetCurrentSelection(LineAt(inPoint));
  FireTrigger(kuitrDoubleClicked, static_cast<uintptr_t>(mSelection));
  return true;
}

bool UIListBox::KeyPressed(uint32_t inKey, uint32_t inModifiers) {
  constexpr uint32_t kEnter = 28;
  if (inKey != kEnter || inModifiers != 0 || mSelection < 0) return false;
  FireTrigger(kuitrEntered, static_cast<uintptr_t>(mSelection));
  return true;
}

namespace {
/// A code point with the letters of ASCII and Latin-1 in lower case, so that
/// a typed "s" finds "Spearman".
char32_t LowerCaseLetter(char32_t inCharacter) {
  const bool theUpperASCII = inCharacter >= U'A' && inCharacter <= U'Z';
  // The Latin-1 capitals lie 0x20 below their small letters, as 0xC9 does below 0xE9, except that
  // 0xD7 in their midst is the multiplication sign.
  const bool theUpperLatin1 = inCharacter >= 0xC0 && inCharacter <= 0xDE && inCharacter != 0xD7;
  return theUpperASCII || theUpperLatin1 ? inCharacter + 0x20 : inCharacter;
}
}  // namespace

bool UIListBox::CharacterTyped(uint32_t inCharacter) {
  // Control codes and spaces name no line; the form's keys keep them.
  if (inCharacter <= 0x20 || inCharacter == 0x7F || mLines.empty()) return false;
  const char32_t theWanted = LowerCaseLetter(static_cast<char32_t>(inCharacter));
  const auto theCount = static_cast<int32_t>(mLines.size());
  // From the line after the selection round to the selection itself, so that
  // typing one letter again walks through the lines that start with it.
  const int32_t theStart = mSelection < 0 ? 0 : mSelection + 1;
  for (int32_t theStep = 0; theStep < theCount; ++theStep) {
    const int32_t theLine = (theStart + theStep) % theCount;
    // The markup goes first so that the letter compared is the first one the player sees.
    const std::u32string theText = UIMarkup::DecodeUTF8(UIMarkup::StripMarkup(mLines[static_cast<size_t>(theLine)]));
    if (theText.empty() || LowerCaseLetter(theText.front()) != theWanted) continue;
    SetCurrentSelection(theLine);
    FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
    return true;
  }
  return false;
}

bool UIComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton > 1 || !inInside) return false;
  // A click steps to the next line and a right click to the one before, each
  // wrapping round; the drop-down list is left to the game's own combo
  // boxes. Stepping back lets a box whose next line opens another form (the
  // lobby's game type) reach the lines after it.
  (void)inPoint;
  const auto theCount = static_cast<int32_t>(mLines.size());
  if (theCount > 0) {
    // Stepping back is a step of theCount - 1 forwards, which keeps the remainder from going
    // negative: of 4 lines, from 0 it gives (0 + 3) % 4 = 3. With nothing selected, a click takes
    // the first line and a right click the last.
    const int32_t theStep = inButton == 0 ? 1 : theCount - 1;
    SetCurrentSelection(((mSelection < 0 ? (inButton == 0 ? -1 : 0) : mSelection) + theStep) % theCount);
  }
  FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
  return true;
}

void UIComboBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  // The index needs no check here, because SetCurrentSelection tests it against the lines and
  // DeleteAllEntries clears it.
  if (mSelection >= 0) AppendText(outItems, mLines[static_cast<size_t>(mSelection)], mRectangle);
  else if (!mEmptyText.empty()) AppendText(outItems, mEmptyText, mRectangle);
}

void UIComboBox::SetEmptyText(const std::string& inText) {
  mEmptyText = inText;
  Invalidate();
}

void UIListBox::SetScrollsAtEdges(bool inScrolls) {
  mScrollsAtEdges = inScrolls;
  // Without scrolling SelectionChanged returns at once, so the list has to be put back to its
  // first line here.
  if (!inScrolls) mTopLine = 0;
  SelectionChanged();
  Invalidate();
}

uint32_t UIListBox::GetShownLineCount() const {
  const float theCount = mRectangle.mHeight / LineHeight();
  // Only whole rows count. A box of negative height gives 0, as a negative number cannot be cast
  // to an unsigned one.
  return theCount > 0.0f ? static_cast<uint32_t>(theCount) : 0u;
}

void UIListBox::SelectionChanged() {
  if (!mScrollsAtEdges) return;
  const auto theCount = static_cast<uint32_t>(mLines.size());
  const uint32_t theShown = GetShownLineCount();
  if (theShown == 0 || theCount <= theShown) {
    mTopLine = 0;
    return;
  }
  // The furthest the list may scroll with its last row still filled: 20 lines with 6 shown give
  // 14.
  const uint32_t theLastTop = theCount - theShown;
  if (mSelection >= 0) {
    const auto theSelection = static_cast<uint32_t>(mSelection);
    // The selection in view, with a line beyond it where there is one; a
    // box of one line can only show the selection itself.
    const uint32_t theMargin = theShown > 2 ? 1u : 0u;
    if (theSelection < mTopLine + theMargin) {
      mTopLine = theSelection > theMargin ? theSelection - theMargin : 0u;
    } else if (theSelection + theMargin >= mTopLine + theShown) {
      mTopLine = theSelection + theMargin + 1 - theShown;
    }
  }
  // Selecting the last of 20 lines asks for a top of 15 to make room for a line beyond it, and
  // this brings it back to 14. It also holds the top in range when nothing is selected.
  mTopLine = std::min(mTopLine, theLastTop);
}

void UIListBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  float theTop = mRectangle.mTop;
  for (size_t i = mTopLine; i < mLines.size() && theTop + LineHeight() <= mRectangle.mTop + mRectangle.mHeight; ++i) {
    const UIRectangle theLine{mRectangle.mLeft, theTop, mRectangle.mWidth, LineHeight()};
    const float theIndent = GetTextIndent();
    // The selection lies over the row's own background, under its text.
    UIDrawItem theMark;
    // The mark covers the whole row, the indent included, while only the text is moved in.
    theMark.mRectangle = theLine;
    theMark.mColour = UIColour{0.3f, 0.3f, 0.5f, 1.0f};
    // AppendText copies the mark into the list, so a local item is enough; the other rows pass
    // null and get none.
    AppendText(outItems, mLines[i], UIRectangle{theLine.mLeft + theIndent, theTop, theLine.mWidth - theIndent, LineHeight()},
               nullptr, static_cast<int32_t>(i) == mSelection ? &theMark : nullptr);
    theTop += LineHeight();
  }
}

// ---- Picture

UIPicture::UIPicture(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mPicture(inRecord.mPicture) {}

void UIPicture::SetDrawing(std::shared_ptr<const UIDrawHook> inDrawing) {
  mDrawing = std::move(inDrawing);
  Invalidate();
}

void UIPicture::CopyData(UIDrawList& outItems) const {
  // A drawing that was set stands in for the named picture altogether; setting null brings the
  // named one back.
  if (mDrawing != nullptr) {
    outItems.push_back(UIMakeHookItem(mDrawing, mRectangle));
    return;
  }
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kPicture;
  theItem.mRectangle = mRectangle;
  theItem.mColour = mColour;
  theItem.mPicture = mPicture;
  outItems.push_back(theItem);
}
