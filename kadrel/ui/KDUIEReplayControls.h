// The game screen's controls for a recorded game played back: the button
// that shows them, pause and the three speeds, fog of war, loop and whose
// view is followed; and the two actions they queue. Interface thread; the
// actions run on the action runner under the world's write lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDServer;

/// The game form's playback controls.
enum : uint32_t {
  kkdrcRestart = 309,
  kkdrcPause = 310,
  kkdrcSlow = 311,
  kkdrcPlay = 312,
  kkdrcFast = 313,
  kkdrcShowFog = 314,
  kkdrcLoop = 315,
  kkdrcRecordControls = 316,
  kkdrcPlayerSelector = 317,
};
/// The event id of the record-controls button.
inline constexpr uint32_t kkdrcToggleEvent = 257;
/// Shown when the selector names a player nobody played.
inline constexpr uint32_t kkdrcNotAPersonString = 33002;
/// Asked when a recording has run out: play it again?
inline constexpr uint32_t kkdrcPlayAgainString = 33110;
/// Asked by the restart button: start the recording over?
inline constexpr uint32_t kkdrcRestartString = 33111;

/// What the playback controls carry to the next playback.
struct KDReplaySettings {
  uint8_t mShowFogOfWar = 1;
  uint8_t mLoop = 0;
  uint8_t mSpeedCode = 2;  ///< 1 slow, 2 normal, 3 fast
  int32_t mSelectedEntry = 0;
  bool mSelectorShown = false;
};
KDReplaySettings& KDGetReplaySettings();

/// The machine's host while it plays a recording back, else null.
KDServer* KDGetPlaybackHost();

/// Keeps the controls' state (fog, loop, speed, selector) for the next
/// playback, then asks kkdrcRestartString; a yes plays the recording again
/// from its start. Nothing unless a recording is being played back.
void KDRequestPlaybackRestart(UIForm& inForm);

/// The recording has run out (interface thread): the controls' state is
/// kept; with the loop box ticked the recording plays again at once,
/// otherwise kkdrcPlayAgainString asks whether to play it again or end the
/// game.
void KDHandlePlaybackEnded();

/// The game form's part as it opens: while a recording plays back, button
/// 316 blinks and shows and the selector lists the players with the local
/// one chosen; otherwise 316 is hidden and fog of war is back on.
void KDPrepareReplayControls(UIForm& ioForm);

/// One playback control's event: 257 the record-controls button, 309 to
/// 317 the controls it shows.
class KDUIEReplayControl : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};
/// The event of id inID (257, 309 to 317), or null.
UIEvent* KDCreateReplayControlEvent(uint32_t inID);

/// Fog of war off (1) or on (0) for the viewer; the minimap is redrawn.
class KDASwitchFOW : public KDAction {
 public:
  explicit KDASwitchFOW(uint8_t inNoFog) : KDAction(false), mNoFog(inNoFog) {}
  void Perform() override;
  void Undo() override {}

 private:
  uint8_t mNoFog;
};

/// The viewer follows player inIndex: its slot becomes the local one.
class KDASwitchLocalPlayers : public KDAction {
 public:
  explicit KDASwitchLocalPlayers(uint8_t inIndex) : KDAction(false), mIndex(inIndex) {}
  void Perform() override;
  void Undo() override {}

 private:
  uint8_t mIndex;
};
