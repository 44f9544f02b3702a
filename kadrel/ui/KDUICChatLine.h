// One line of the game form's chat and message column (control type 1010):
// a coloured name, a prefix that may carry markup and the message text,
// shown for a given time and faded out over its last second.
//
// Interface thread (SetMessage, CopyFrom, Update), except CopyData
// (graphics thread, inside the UI manager's data copy; it reads the timer).
#pragma once

#include <cstdint>
#include <string>

#include "engine/tm/TMPoll.h"
#include "engine/ui/UIControl.h"

class KDUICChatLine : public UITextLabel {
 public:
  static constexpr uint32_t kControlType = 1010;
  /// The fade takes the last this many ms of a line's time.
  static constexpr uint32_t kFadeTime = 1000;

  KDUICChatLine(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);

  /// Shows the line for inDuration ms (1 ms for 0). The message is cut where
  /// it stops fitting the line after the name and prefix, or at its first
  /// line break; the result is how many of its characters are shown.
  uint32_t SetMessage(const UIColour& inNameColour, const std::string& inName, const std::string& inPrefix,
                      const std::u32string& inMessage, uint32_t inDuration, bool inFlag);
  /// Becomes a copy of inOther with inOther's time left (1 ms for none).
  void CopyFrom(const KDUICChatLine& inOther);
  void Hide();
  /// While held the line's time stands still: it keeps what it has left,
  /// and a message set meanwhile keeps its whole time, until Release.
  void Hold();
  void Release();
  bool IsHeld() const { return mHeld; }
  /// Once a pass: a line whose time ran out is hidden.
  void Update();
  /// Shown and its time not run out.
  bool GetVisible() const;
  /// The text's opacity now: 1 until the last second, then the time left.
  float GetOpacity() const;
  uint32_t GetTimeLeft() const { return !mVisible ? 0 : mHeld ? mHeldLeft : mTimer.GetTimeLeft(); }
  const std::string& GetName() const { return mName; }
  const std::string& GetPrefix() const { return mPrefix; }
  const std::u32string& GetMessage() const { return mMessage; }
  bool GetFlag() const { return mFlag; }
  void CopyData(UIDrawList& outItems) const override;
  /// Moves the line down by this many pixels (a dialog line stands above).
  float mVerticalOffset = 0.0f;

 private:
  // Presentation state of the interface thread; never saved.
  std::string mName;
  std::string mPrefix;       ///< markup of the game's own texts
  std::u32string mMessage;   ///< shown literally
  UIColour mNameColour;
  bool mVisible = false;
  bool mFlag = false;
  TMPoll mTimer{0, false, true};
  bool mHeld = false;
  uint32_t mHeldLeft = 0;  ///< the time left when held

  /// Gives the line inTime ms to show, from now or from its release.
  void StartTimer(uint32_t inTime);
};
