// A music mixer: on/off state, channel groups, volume, the current action and
// mood, the music scripts it has loaded and the score it plays from a music
// folder. The headless back-end counts script loads by name, keeps what it
// is told and plays nothing; a script that is playing cannot be unloaded.
// Its score operations are virtual so that a recording conductor can stand
// in for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "engine/es/ESResult.h"

class SEConductor {
 public:
  virtual ~SEConductor() = default;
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
  /// The action level of the score (0 calm .. 100 battle); inAtOnce changes
  /// the loop now rather than at its end.
  virtual void SetAction(uint32_t inLevel, bool inAtOnce, bool inForce);
  virtual void SetMood(uint32_t inMood, bool inAtOnce);
  uint32_t GetAction() const;
  uint32_t GetMood() const;

  /// The folder of the score to play next (ends with a separator).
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
  void Suspend() { mSuspended = true; }
  void Resume() { mSuspended = false; }
  bool GetSuspended() const { return mSuspended; }

 private:
  std::atomic<bool> mSuspended{false};
  mutable std::mutex mLock;
  uint32_t mState = 0;
  uint32_t mChannelGroups = 0;
  float mVolume = 1.0f;
  uint32_t mAction = 0;
  uint32_t mMood = 0;
  std::string mMusicFolder;
  bool mScorePlaying = false;
  bool mEnding = false;
  std::map<std::string, uint32_t> mScripts;  ///< script name → loads held
  std::string mPlaying;                      ///< empty: none
};

/// The mixer the game uses for music, taken by its sound set-up (null before
/// and after; not owned).
extern SEConductor* gConductor;
