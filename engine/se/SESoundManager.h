// Loads sounds by file name through a search path and plays them through a
// sound device (OpenAL where one opened, else the headless device). Sound and
// play ids are positive; -1 stands for none. Any thread may call; one lock
// guards the manager and its device.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSPath;
class SEConductor;
class SESMInstanceNode;
class SESoundDevice;

/// What to play: a loaded sample and how.
struct SESoundDescription {
  int32_t mSampleID = -1;
  float mVolume = 1.0f;           ///< 0..1
  float mPan = 0.0f;              ///< -1 left .. 1 right
  float mFrequency = 1.0f;        ///< factor, 1 = as recorded
  uint32_t mStartPosition = 0;    ///< ms into the sample
  uint8_t mLooping = 0;
  uint8_t mSecondFlag = 0;        ///< the definition's second byte, carried along
};

class SESoundManager {
 public:
  /// inPath: a reference is held. Plays through the device the sound service
  /// opened (SEInitialize), or a headless one of its own before that.
  /// inPoolSize and inFlags are the back-end's.
  SESoundManager(FSPath* inPath, SEConductor* inConductor, uint32_t inPoolSize, uint32_t inFlags);
  /// Plays through inDevice, which must outlive the manager.
  SESoundManager(FSPath* inPath, SEConductor* inConductor, SESoundDevice* inDevice);
  ~SESoundManager();
  SESoundManager(const SESoundManager&) = delete;
  SESoundManager& operator=(const SESoundManager&) = delete;

  /// Replaces the search path (a reference is held; null: none).
  void SetSearchPath(FSPath* inPath);
  FSPath* GetSearchPath() const { return mPath; }

  /// Loads the file inName ("Sounds\click.wav") found on the search path.
  /// keseFileNotFound when it is not there, keseInvalidName when the name
  /// would leave its folder, keseCorruptData when the device cannot play
  /// what it holds (the headless device takes any file).
  ESResult Load(const std::string& inName, uint32_t inCategory, uint32_t inFlags, int32_t& outSoundID);
  /// The id plays no more; the device lets the sample go once every sound
  /// playing it has ended.
  ESResult Unload(int32_t inSoundID);
  /// Starts a loaded sound once; keseNotFound for an id that is not loaded,
  /// keseFailed when every voice is busy.
  ESResult Play(int32_t inSoundID, float inVolume, int32_t& outPlayID);
  /// Marks a sound to be unloaded once it has played.
  ESResult RegisterOneShot(int32_t inSoundID);
  void StopAllOneShotSounds();
  /// Starts a loaded sound as an instance the caller may keep: the result
  /// carries one reference for the caller (null for an id not loaded or
  /// when every voice is busy). inFlag non-zero loops it.
  SESMInstanceNode* PlayAndReturnReferencedNode(int32_t inSoundID, float inVolume, uint8_t inFlag, float inPan,
                                                float inRate);
  /// Starts a described sound; its instance id, -1 when the sample is not
  /// loaded, the start lies beyond a sound that does not loop, or every
  /// voice is busy.
  int32_t Play(const SESoundDescription& inDescription);
  /// The same, returning the node with one reference for the caller.
  SESMInstanceNode* PlayAndReturnReferencedNode(const SESoundDescription& inDescription);
  /// Changes a playing sound; an id or node that ended is ignored.
  void SetSoundParameters(int32_t inID, float inVolume, float inPan, float inFrequency, bool inUnused);
  void SetSoundParameters(SESMInstanceNode* inNode, float inVolume, float inPan, float inFrequency, bool inUnused);
  /// Ends a sound (-1 and unknown ids are ignored). inFlag is carried by the
  /// callers and changes nothing here.
  void Stop(int32_t inID, bool inFlag);
  void Stop(SESMInstanceNode* inNode, bool inFlag);
  bool GetIsLooping(const SESMInstanceNode* inNode) const;
  /// StopAllOneShotSounds ends the sound inID of the sample too.
  void RegisterOneShotSound(int32_t inSampleID, int32_t inID);
  /// The sample a playing sound plays, -1 when none.
  int32_t GetSampleID(int32_t inID) const;
  /// The length of a loaded sample, ms (0 when the back-end cannot tell).
  uint32_t GetTotalPlayTimeInMilli(int32_t inSampleID) const;
  /// What is left of a playing sound, ms (0 when ended or unknown); for a
  /// looping sound, what is left of the current pass.
  uint32_t GetTimeLeftInMilli(int32_t inID) const;
  /// The back-end's notice that a node's sound ended of itself.
  static void LastDereference(SESMInstanceNode* inNode);
  /// Stops every playing instance and drops the manager's references.
  void StopAllInstances();
  uint32_t GetPlayingInstanceCount() const;

  /// Where the listener stands and which way is its right (need not be of
  /// unit length); sounds are heard from there.
  void SetListener(const GE3DPoint& inPosition, const GE3DPoint& inRight);
  /// A sound at inPoint as the listener hears it: attenuation 1 up to
  /// kFullVolumeDistance, falling linearly to 0 at kSilentDistance; pan -1
  /// (left) to 1 (right); the volume is the attenuation.
  void ComputePositional(const GE3DPoint& inPoint, float& outVolume, float& outPan, float& outAttenuation) const;
  static constexpr float kFullVolumeDistance = 10.0f;
  static constexpr float kSilentDistance = 60.0f;
  uint32_t GetLoadedCount() const;
  SEConductor* GetConductor() const { return mConductor; }

  /// Sounds that may play at once: the device keeps that many voices.
  void SetMaxChannels(uint32_t inCount);
  uint32_t GetMaxChannels() const { return mMaxChannels; }
  /// Scales every sound, playing ones too.
  void SetMasterVolume(float inVolume);
  float GetMasterVolume() const { return mMasterVolume; }
  /// The share of the master volume a category's sounds get (1 when unset).
  void SetCategory(uint32_t inCategory, uint32_t inPriority, float inShare);
  SESoundDevice* GetDevice() const { return mDevice; }

  static void InitializeSoundsPool(uint32_t inPerBlock, uint32_t inBlocks, uint32_t inGrowBy);
  static void DumpMemoryPoolInfo();
  static void ReleaseSoundsPool();

  /// Pauses every sound while the program is away (minimised or without
  /// focus) and lets them go on; a suspended object keeps its state.
  void Suspend();
  void Resume();
  bool GetSuspended() const { return mSuspended; }

 private:
  struct Sample {
    std::string mName;
    uint32_t mCategory = 0;
    uint32_t mDeviceSample = 0;
    uint32_t mLength = 0;    ///< ms, 0 when the back-end cannot tell
    bool mUnloaded = false;  ///< no more plays; freed once its sounds end
  };
  /// Under mLock: the playing node of an id, or null.
  SESMInstanceNode* FindNode(int32_t inID) const;
  /// Under mLock: whether the node still plays on the device.
  bool NodePlaying(const SESMInstanceNode* inNode) const;
  /// Under mLock: a new playing node held by the manager, or null.
  SESMInstanceNode* StartNode(const SESoundDescription& inDescription);
  /// Under mLock: forgets nodes that ended and frees samples nothing plays
  /// that were unloaded or played once.
  void Reap();
  /// Under mLock: ends a node and its voice.
  void EndNode(SESMInstanceNode* inNode);
  /// Under mLock: the device gain of a sound of inVolume of the sample.
  float Gain(int32_t inSampleID, float inVolume) const;
  /// Under mLock: gives every playing node its gain again.
  void ApplyGains();

  std::atomic<bool> mSuspended{false};
  mutable std::mutex mLock;
  FSPath* mPath = nullptr;
  SEConductor* mConductor;
  std::unique_ptr<SESoundDevice> mOwnedDevice;
  SESoundDevice* mDevice = nullptr;
  std::map<int32_t, Sample> mSamples;         ///< sound id → sample, unloaded ones until freed
  std::set<int32_t> mOneShots;                ///< samples freed once they have played
  std::map<int32_t, int32_t> mOneShotSounds;  ///< instance id → sample id
  std::vector<SESMInstanceNode*> mInstances;  ///< one reference each, in start order
  GE3DPoint mListener{0.0f, 0.0f, 0.0f};
  GE3DPoint mListenerRight{1.0f, 0.0f, 0.0f};
  int32_t mNextSoundID = 1;
  int32_t mNextPlayID = 1;
  uint32_t mMaxChannels = 8;
  float mMasterVolume = 1.0f;
  std::map<uint32_t, std::pair<uint32_t, float>> mCategories;
};

/// The game's sound manager, made by its sound set-up (null before and after).
extern SESoundManager* gSoundManager;
