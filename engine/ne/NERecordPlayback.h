// Recording of a game's turn bundles and their playback. A recording is
// the game's own header (written by the game before RecordMode) followed by
// one frame per bundle (engine/ne/README.md). Playback reads the frames
// back with every length bounded; a damaged frame ends the playback.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"

class NEMessage;

class NERecordPlayback {
 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kRecording = 1;
  static constexpr int32_t kPlaybackDone = 2;
  static constexpr int32_t kPlayingBack = 3;

  NERecordPlayback() = default;
  ~NERecordPlayback();
  NERecordPlayback(const NERecordPlayback&) = delete;
  NERecordPlayback& operator=(const NERecordPlayback&) = delete;

  /// Records every later bundle into inPath, after what it holds when
  /// inAppend is set (else the file is emptied).
  ESResult RecordMode(const std::string& inPath, bool inAppend);
  /// Appends one exported bundle; nothing unless recording.
  void RecordBundle(const std::vector<uint8_t>& inBundle);
  /// Plays inPath back from byte inPosition (where the bundles start).
  ESResult PlaybackMode(const std::string& inPath, uint32_t inPosition);
  /// The next recorded bundle (a reference for the caller), or null at the
  /// end or at a damaged frame, which ends the playback.
  NEMessage* NextBundle();
  void Stop();
  int32_t GetState() const;

  /// Reads every bundle frame of a recording's bytes; false at the first
  /// damaged frame. inHandler takes each bundle (a reference for it).
  template <typename F>
  static bool ReadBundles(const uint8_t* inData, size_t inSize, F&& inHandler) {
    size_t theAt = 0;
    while (theAt < inSize) {
      NEMessage* theBundle = ReadOneBundle(inData + theAt, inSize - theAt, theAt);
      if (theBundle == nullptr) return false;
      inHandler(theBundle);
    }
    return true;
  }

 private:
  static NEMessage* ReadOneBundle(const uint8_t* inData, size_t inSize, size_t& ioAt);
  mutable std::mutex mLock;
  FILE* mFile = nullptr;
  int32_t mState = kIdle;
};
