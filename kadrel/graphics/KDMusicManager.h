// The music manager as the render data needs it: the action level (0 calm
// .. 100 battle) that the screen's activity asks for. Playing music by the
// level comes with the music thread; until then the level is recorded.
#pragma once

#include <atomic>
#include <cstdint>

class KDMusicManager {
 public:
  /// Asks for music of action level inLevel.
  void SetAction(uint32_t inLevel) {
    mAction.store(inLevel);
    mActionRequests.fetch_add(1);
  }
  uint32_t GetAction() const { return mAction.load(); }
  uint32_t GetActionRequests() const { return mActionRequests.load(); }
  /// The manager is ending its music (no more level changes).
  bool GetEnding() const { return mEnding.load(); }
  void SetEnding(bool inEnding) { mEnding.store(inEnding); }
  /// The music is switched on or off by the player: the manager plays (by
  /// the action level) only while started. Stop also ends the conductor's
  /// playing script.
  void Start() { mStarted.store(true); }
  void Stop();
  bool GetStarted() const { return mStarted.load(); }

 private:
  std::atomic<uint32_t> mAction{0};
  std::atomic<uint32_t> mActionRequests{0};
  std::atomic<bool> mEnding{false};
  std::atomic<bool> mStarted{true};
};

extern KDMusicManager gMusicManager;
