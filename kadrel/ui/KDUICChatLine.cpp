// The chat line: cutting a message to the line, the timer and the fade.
#include "kadrel/ui/KDUICChatLine.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIStringMetrics.h"

namespace {
/// "/rN/gN/bN#" for a colour of channels 0..1.
std::string ChatColourCode(const UIColour& inColour) {
  // Channels outside 0..1 are clamped and the rest rounded: 1, 0.5 and 0 give "/r255/g128/b0#".
  auto theChannel = [](float inValue) { return std::to_string(static_cast<int>(std::lround(std::clamp(inValue, 0.0f, 1.0f) * 255.0f))); };
  return "/r" + theChannel(inColour.mRed) + "/g" + theChannel(inColour.mGreen) + "/b" + theChannel(inColour.mBlue) + "#";
}

/// A name from a peer stays on its line and shows literally.
std::string ChatLiteral(std::string inText) {
  std::replace(inText.begin(), inText.end(), '\n', ' ');
  return UIMarkup::Escape(inText);
}
}  // namespace

KDUICChatLine::KDUICChatLine(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UITextLabel(inForm, inRecord, inRectangle) {
  // Starts in the same display mode that Hide sets.
  SetDisplayMode(0);
}

// Keeps as much of the message as fits after the name and prefix, and returns how many characters
// that was, so the caller can carry on from there: 12 of 20 fitting returns 12.
uint32_t KDUICChatLine::SetMessage(const UIColour& inNameColour, const std::string& inName, const std::string& inPrefix,
                                   const std::u32string& inMessage, uint32_t inDuration, bool inFlag) {
  mNameColour = inNameColour;
  mName = inName;
  mPrefix = inPrefix;
  mFlag = inFlag;
  // Markup in the prefix takes no room, so it is stripped for measuring; the name is shown
  // literally and measured as it is.
  const float theTaken = UIGetStringWidth(mName, mPixelHeight) + UIGetStringWidth(UIMarkup::StripMarkup(mPrefix), mPixelHeight);
  const uint32_t theFit = UIGetStringCutOffIndex(inMessage, mPixelHeight, mRectangle.mWidth - theTaken);
  mMessage = inMessage.substr(0, theFit);
  // At least 1 ms, because GetVisible treats a line with no time left as gone.
  StartTimer(std::max<uint32_t>(inDuration, 1));
  mVisible = true;
  SetDisplayMode(1);
  return theFit;
}

// The message is taken as already cut and is not measured again for this line. It goes on with the
// other line's remaining time; whether that time runs depends on this line's own hold.
void KDUICChatLine::CopyFrom(const KDUICChatLine& inOther) {
  mName = inOther.mName;
  mPrefix = inOther.mPrefix;
  mMessage = inOther.mMessage;
  mNameColour = inOther.mNameColour;
  mFlag = inOther.mFlag;
  StartTimer(std::max<uint32_t>(inOther.GetTimeLeft(), 1));
  mVisible = true;
  SetDisplayMode(1);
}

// A hold stays in force, so a message set on this line later still waits for Release.
void KDUICChatLine::Hide() {
  mVisible = false;
  mHeldLeft = 0;
  mTimer.Stop();
  SetDisplayMode(0);
}

// While the line is held, the time is only put aside in mHeldLeft, and Release starts the timer
// with it.
void KDUICChatLine::StartTimer(uint32_t inTime) {
  if (mHeld) {
    mHeldLeft = inTime;
    mTimer.Stop();
  } else {
    mTimer.Start(inTime);
  }
}

void KDUICChatLine::Hold() {
  // A second Hold would read the stopped timer and lose the time put aside by the first.
  if (mHeld) return;
  // Read before the timer is stopped on the next line.
  mHeldLeft = mVisible ? mTimer.GetTimeLeft() : 0;
  mTimer.Stop();
  mHeld = true;
}

void KDUICChatLine::Release() {
  if (!mHeld) return;
  mHeld = false;
  if (mVisible) mTimer.Start(std::max<uint32_t>(mHeldLeft, 1));
  mHeldLeft = 0;
}

void KDUICChatLine::Update() {
  // GetVisible turns false as soon as the time is out; this then does the actual hiding.
  if (mVisible && !GetVisible()) Hide();
}

bool KDUICChatLine::GetVisible() const {
  return mVisible && (mHeld ? mHeldLeft > 0 : mTimer.IsRunning() && mTimer.GetTimeLeft() > 0);
}

float KDUICChatLine::GetOpacity() const {
  if (!GetVisible()) return 0.0f;
  if (mName.empty() && mMessage.empty() && mPrefix.empty()) return 0.0f;
  const uint32_t theLeft = GetTimeLeft();
  // Below the fade limit the opacity is the time left in seconds: 250 ms gives 0.25.
  return theLeft > kFadeTime ? 1.0f : static_cast<float>(theLeft) * 0.001f;
}

void KDUICChatLine::CopyData(UIDrawList& outItems) const {
  if (!GetVisible()) return;
  const float theOpacity = GetOpacity();
  UIRectangle thePlace = mRectangle;
  thePlace.mTop += mVerticalOffset;
  UIDrawItem theBack;
  theBack.mKind = UIDrawItem::kRectangle;
  theBack.mRectangle = thePlace;
  theBack.mColour = mBackColour;
  // The background fades here with its own alpha; the loop at the end fades only the text items,
  // so neither is faded twice.
  theBack.mColour.mAlpha *= theOpacity;
  if (theBack.mColour.mAlpha > 0.0f) outItems.push_back(theBack);
  // The name in its colour, the prefix in white with its markup, the
  // message in the label's colour, each literal where it comes from players.
  const std::string theText = (mName.empty() ? std::string() : ChatColourCode(mNameColour) + ChatLiteral(mName)) +
                              "/r255/g255/b255#" + mPrefix + "/fd" + UIMarkup::Escape(UIMarkup::EncodeUTF8(mMessage));
  const size_t theFirst = outItems.size();
  UIControl::AppendText(outItems, theText, thePlace);
  for (size_t i = theFirst; i < outItems.size(); ++i) outItems[i].mColour.mAlpha *= theOpacity;
}
