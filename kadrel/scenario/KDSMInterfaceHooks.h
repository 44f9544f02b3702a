// What the scenario presentation asks of the user-interface thread: the
// dialog lines on the game screen, hiding and showing the game interface
// for cinematics, and the end of a scenario. The interface installs them
// when it starts; tests put recorders in their place; an empty one does
// nothing. Called on the simulation thread: each only posts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/u/UWideString.h"

class KDSMDialogMessage;

struct KDSMInterfaceHooks {
  /// Shows a dialog line (message 1058) with the speaker's name and the
  /// time the text scrolls, ms.
  std::function<void(const KDSMDialogMessage& inMessage, const UWideString& inSpeaker, uint32_t inDisplayTime)>
      mAddDialogLine;
  /// Stops the game screen's scrolling texts (message 1074).
  std::function<void()> mStopScreenText;
  /// Back to the game form, closing any form above it.
  std::function<void()> mPopToGameForm;
  /// Hides the game interface for a cinematic.
  std::function<void()> mBeginCinematic;
  /// Shows the game interface again with the view rectangle (left, top,
  /// right, bottom).
  std::function<void(float inLeft, float inTop, float inRight, float inBottom)> mEndCinematic;
  /// The scenario-finished handling with the outcome.
  std::function<void(int32_t inOutcome)> mScenarioEnd;
  /// The game's end for this machine with the local player's game-over
  /// state, in a game whose options name the campaign inCampaign.
  std::function<void(int32_t inLocalState, const UWideString& inCampaign)> mCampaignGameEnd;
  /// Fades the music towards a level (300: cinematic start, 100: end).
  std::function<void(int32_t inValue)> mFadeMusic;
  /// The editor's test game: item inItem of the game screen's debug output
  /// (0 the triggers tested, 1 the slowest triggers and effects) becomes
  /// inText. Any thread.
  std::function<void(uint32_t inItem, const std::string& inText)> mDebugOutput;
};

KDSMInterfaceHooks& KDSMGetInterfaceHooks();
