// A music mixer: on/off state, channel groups, volume, the current action and
// mood, the music scripts it has loaded and the score it plays from a music
// folder. With a sound device (AttachDevice) it plays the folder's score
// (SEScore.h): the loop that serves the action level and mood, the next one
// when a loop ends, the ending once "PlayEnding" was called; a volume moves
// over its fade time. Without a device (headless) it keeps what it is told,
// plays nothing, and an ending has played as soon as it is asked for.
// Script loads are counted by name; a script that is playing cannot be
// unloaded. Its score operations are virtual so that a recording conductor
// can stand in for it.
//
// Threads: any thread may call; one lock guards the state. A conductor with
// a device and a pump runs a thread of its own that calls Update every
// kPumpMilliseconds; times are ms of a steady clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/se/SEScore.h"

class SESoundDevice;

class SEConductor {
 public:
  /// How often the pump looks at the playing segment and the fade, ms.
  static constexpr uint32_t kPumpMilliseconds = 50;
  using Clock = std::function<uint32_t()>;

  SEConductor() = default;
  virtual ~SEConductor();
  SEConductor(const SEConductor&) = delete;
  SEConductor& operator=(const SEConductor&) = delete;

  /// Plays scores through inDevice (not owned; it must outlive the
  /// conductor and lock its own calls, as it is shared with the sound
  /// manager). inClock: ms (null: a steady clock). inPump starts the thread
  /// that calls Update; tests leave it off and call Update themselves.
  void AttachDevice(SESoundDevice* inDevice, Clock inClock, bool inPump);
  /// Looks at the playing segment: a loop that ended is followed by the next
  /// (or the ending, once asked for); the volume follows its fade.
  void Update();
  /// The index of the loop playing (-1: none; the ending is kEndingIndex).
  static constexpr int32_t kEndingIndex = 1000;
  int32_t GetPlayingSegment() const;
  /// How many segments were started since the conductor was made.
  uint32_t GetSegmentsStarted() const;
  /// The gain the playing segment has now (volume, fade, state, suspension).
  float GetCurrentGain() const;
  /// 0 off, 1 on. Setting the state it already has is accepted (keseOK).
  ESResult SetState(uint32_t inState);
  uint32_t GetState() const;
  ESResult SetChannelGroups(uint32_t inCount);
  uint32_t GetChannelGroups() const;
  /// The volume at once.
  void SetVolume(float inVolume);
  /// The volume reached over inFadeMilliseconds (0: at once).
  virtual void SetVolume(float inVolume, uint32_t inFadeMilliseconds);
  virtual float GetVolume() const;
  /// The action level of the score (0 calm .. 100 battle). inAtOnce cuts
  /// to the loop that serves it now; otherwise inForce fades the playing
  /// loop out over kSwitchFadeMilliseconds and then starts that loop, and
  /// without either the level waits for the playing loop's end. A loop that
  /// serves the new level plays on in every case.
  virtual void SetAction(uint32_t inLevel, bool inAtOnce, bool inForce);
  static constexpr uint32_t kSwitchFadeMilliseconds = 1500;
  virtual void SetMood(uint32_t inMood, bool inAtOnce);
  uint32_t GetAction() const;
  uint32_t GetMood() const;

  /// The folder of the score to play next (ends with a separator).
  /// inReverb plays its segments in a small room (SEReverb.h).
  virtual ESResult SetMusicFolder(const std::string& inFolder, bool inReverb);
  std::string GetMusicFolder() const;
  /// Whether a score is set and can play.
  virtual bool GetReady() const;
  virtual ESResult Play();
  virtual ESResult Stop();
  bool GetPlaying() const;
  /// Runs a routine of the score: "PlayEnding" lets the score end.
  virtual ESResult CallScriptRoutine(const std::string& inRoutine);
  /// A variable of the score: "MusicOn" is 1 until the ending has played.
  virtual ESResult GetScriptVariable(const std::string& inName, int32_t& outValue);

  /// Loads the music script inName (one more load when it is loaded
  /// already). inPlayAtOnce asks to start it once loaded. keseInvalidName
  /// for an empty name.
  ESResult LoadScript(const std::string& inName, bool inPlayAtOnce);
  /// Gives back one load of the script: keseOK; keseNotFound when it is not
  /// loaded; keseInUse when it is playing, and then the load is kept.
  ESResult UnloadScript(const std::string& inName);
  /// Makes a loaded script the one playing (keseNotFound when not loaded).
  ESResult PlayScript(const std::string& inName);
  /// Stops the playing script, if any.
  void StopScript();
  /// How many loads of inName are held (0: not loaded).
  uint32_t GetScriptLoadCount(const std::string& inName) const;
  std::string GetPlayingScript() const;

  /// Silences everything while the program is away (minimised or without
  /// focus) and brings it back; a suspended object keeps its state.
  void Suspend();
  void Resume();
  bool GetSuspended() const { return mSuspended; }

 private:
  /// What SetMusicFolder read: the score and its segments on the device.
  struct Loaded {
    SEScore mScore;
    std::vector<uint32_t> mLoopSamples;  ///< device samples, by loop
    uint32_t mEndingSample = 0;          ///< 0: no ending
  };
  uint32_t Now() const;
  /// Reads the score of inFolder and gives its segments to the device;
  /// false when the score or a segment cannot be read.
  bool LoadScore(const std::string& inFolder, bool inReverb, Loaded& outLoaded) const;
  void ReleaseScoreLocked();
  void StopVoiceLocked();
  /// Starts loop or ending inSegment (kEndingIndex); false when it cannot.
  bool StartSegmentLocked(int32_t inSegment);
  float GainLocked(uint32_t inNow) const;
  void ApplyGainLocked();
  /// At once: the loop that serves the action level and mood now.
  void SwitchLoopLocked();
  /// Whether the playing loop serves the action level and mood.
  bool LoopServesLocked() const;
  /// A forced switch has faded the playing loop out.
  bool SwitchDueLocked(uint32_t inNow) const;
  void PumpMain();

  std::atomic<bool> mSuspended{false};
  mutable std::mutex mLock;
  uint32_t mState = 0;
  uint32_t mChannelGroups = 0;
  float mVolume = 1.0f;  ///< where the fade ends
  float mFadeFrom = 1.0f;
  uint32_t mFadeStart = 0;   ///< ms
  uint32_t mFadeLength = 0;  ///< ms, 0: at the target
  uint32_t mAction = 0;
  uint32_t mMood = 0;
  std::string mMusicFolder;
  bool mScorePlaying = false;
  bool mEnding = false;       ///< the ending was asked for
  bool mEndingDone = false;   ///< and has played
  // Playback on a device.
  SESoundDevice* mDevice = nullptr;
  Clock mClock;
  Loaded mLoaded;
  bool mScoreReady = false;
  uint32_t mVoice = 0;         ///< 0: none
  int32_t mSegment = -1;       ///< what mVoice plays
  int32_t mLastLoop = -1;      ///< the loop that played last
  bool mSwitching = false;     ///< the playing loop fades out for a forced level
  uint32_t mSwitchStart = 0;   ///< ms
  uint32_t mSegmentsStarted = 0;
  // The pump.
  std::thread mPump;
  std::condition_variable mPumpWake;
  bool mPumpExit = false;
  std::map<std::string, uint32_t> mScripts;  ///< script name → loads held
  std::string mPlaying;                      ///< empty: none
};

/// The mixer the game uses for music, taken by its sound set-up (null before
/// and after; not owned).
extern SEConductor* gConductor;
