// Loads sounds by file name through a search path and plays them. Sound and
// play ids are positive; -1 stands for none.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSPath;
class SEConductor;
class SESMInstanceNode;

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
  /// inPath: a reference is held. inPoolSize and inFlags are the back-end's.
  SESoundManager(FSPath* inPath, SEConductor* inConductor, uint32_t inPoolSize, uint32_t inFlags);
  ~SESoundManager();
  SESoundManager(const SESoundManager&) = delete;
  SESoundManager& operator=(const SESoundManager&) = delete;

  /// Replaces the search path (a reference is held; null: none).
  void SetSearchPath(FSPath* inPath);
  FSPath* GetSearchPath() const { return mPath; }

  /// Loads the file inName ("Sounds\click.wav") found on the search path.
  /// keseFileNotFound when it is not there, keseInvalidName when the name
  /// would leave its folder.
  ESResult Load(const std::string& inName, uint32_t inCategory, uint32_t inFlags, int32_t& outSoundID);
  ESResult Unload(int32_t inSoundID);
  /// Starts a loaded sound; keseNotFound for an id that is not loaded.
  ESResult Play(int32_t inSoundID, float inVolume, int32_t& outPlayID);
  /// Marks a sound to be unloaded once it has played.
  ESResult RegisterOneShot(int32_t inSoundID);
  void StopAllOneShotSounds();
  /// Starts a loaded sound as an instance the caller may keep: the result
  /// carries one reference for the caller (null for an id not loaded).
  SESMInstanceNode* PlayAndReturnReferencedNode(int32_t inSoundID, float inVolume, uint8_t inFlag, float inPan,
                                                float inRate);
  /// Starts a described sound; its instance id, -1 when the sample is not
  /// loaded.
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
  /// What is left of a playing sound, ms (0 when ended or unknown).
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

  void SetMaxChannels(uint32_t inCount) { mMaxChannels = inCount; }
  uint32_t GetMaxChannels() const { return mMaxChannels; }
  void SetMasterVolume(float inVolume) { mMasterVolume = inVolume; }
  float GetMasterVolume() const { return mMasterVolume; }
  void SetCategory(uint32_t inCategory, uint32_t inPriority, float inShare);

  static void InitializeSoundsPool(uint32_t inPerBlock, uint32_t inBlocks, uint32_t inGrowBy);
  static void DumpMemoryPoolInfo();
  static void ReleaseSoundsPool();

  /// Silences everything while the program is away (minimised or without
  /// focus) and brings it back; a suspended object keeps its state.
  void Suspend() { mSuspended = true; }
  void Resume() { mSuspended = false; }
  bool GetSuspended() const { return mSuspended; }

 private:
  /// Under mLock: the playing node of an id, or null.
  SESMInstanceNode* FindNode(int32_t inID) const;
  /// Under mLock: a new playing node held by the manager, or null.
  SESMInstanceNode* StartNode(const SESoundDescription& inDescription);

  std::atomic<bool> mSuspended{false};
  mutable std::mutex mLock;
  FSPath* mPath = nullptr;
  SEConductor* mConductor;
  std::map<int32_t, std::string> mLoaded;  ///< sound id → file name
  std::set<int32_t> mOneShots;
  std::map<int32_t, int32_t> mOneShotSounds;  ///< instance id → sample id
  std::map<int32_t, uint32_t> mDurations;      ///< sample id → length, ms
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
