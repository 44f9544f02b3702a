// Background sound of the part of the world on screen: looping sounds whose
// volumes follow what is in view and the time of day, and single sounds now
// and then. The world analyzer counts what the graphics thread draws; every
// tenth counted frame the manager turns the counts into target volumes and
// one-shot sounds.
//
// Counting and Update run on the graphics thread; SetEnabled, StopAll,
// StopAllAndHold and Resume come from the interface and loading code. The
// entries and their nodes are touched only under the manager's lock, so
// that switching sound off never frees a node the frame is stepping.
// Randomness is the manager's own generator, never the synchronized one.
// Times are the machine clock's milliseconds (TMGetTime).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/URandom.h"

class FSBasicFile;
class KDPlayer;
class KDUnit;
class KDSoundObject;
class SESMInstanceNode;

/// One entry of the ambient table.
class KDAmbientSound {
 public:
  KDAmbientSound() = default;
  KDAmbientSound(const KDAmbientSound&) = delete;
  KDAmbientSound& operator=(const KDAmbientSound&) = delete;
  /// Stops its node and gives its sound object's media back.
  virtual ~KDAmbientSound();

  KDSoundObject* mSoundObject = nullptr;  ///< while ambient sound is on
  int32_t mSoundObjectID = 0;
  SESMInstanceNode* mNode = nullptr;  ///< one reference, or null
  float mChance = 0.0f;
  float mVolume = 0.0f;
  float mTarget = 0.0f;
  float mMaximum = 0.0f;
  float mStartVolume = 0.0f;
  float mFadeUp = 0.0f;
  float mFadeDown = 0.0f;
  float mPan = 0.0f;
  float mFrequency = 1.0f;
  uint32_t mInterval = 0;  ///< ms
  uint32_t mNextTime = 0;  ///< ms of TMGetTime
  uint8_t mLooping = 0;
  bool mInTable = false;  ///< a record filled it
};

/// What counting reads of one unit in view.
struct KDAmbientUnitFacts {
  int32_t mKind = -1;        ///< the class kind (6 land citizen, 22 naval citizen, 24 mining building)
  int32_t mObjectType = -1;  ///< 326, 327: the animals whose calls play
  int32_t mClassType = -1;   ///< the class family; 20: a unit that sounds the alarm in a town
  int32_t mAttackType = 0;
  bool mMarker = false;
  std::function<bool(uint32_t)> mHasAbility;  ///< the class's flag bits; null: none
  int32_t mGoalCode = 0;       ///< 4002, 4004
  int32_t mMovementKind = 0;   ///< 1: moving
  int32_t mActionKind = 0;     ///< 2 attacking, 6 gathering
  bool mActionTargetAbility53 = false;
  bool mActionTargetMarker = false;
  bool mHasActionTarget = false;
  intptr_t mGroup = -1;  ///< the group the unit moves with; -1: in no group
  /// Another player's unit in one of the local player's town areas, while
  /// the local player is at war with it and in epoch 8 or later.
  bool mIntruder = false;
};

/// The counts of one update (cleared after each).
struct KDAmbientCounts {
  uint32_t mE = 0, mC = 0, mA2 = 0, mG2 = 0, mA8 = 0, mA53 = 0, mM = 0, mB44 = 0, mB53 = 0, mT326 = 0, mT327 = 0,
           mT = 0;
  int32_t mForestType = -1;  ///< of the first tree counted
  std::map<intptr_t, uint32_t> mGroups;  ///< group → moving members
  uint32_t GetLargestGroup() const;
};

class KDAmbientWorldAnalyzer {
 public:
  void CountUnit(const KDAmbientUnitFacts& inFacts);
  /// The unit's facts as the counting reads them, seen by the local player
  /// (null: a watcher, for whom no unit intrudes).
  static KDAmbientUnitFacts FactsOf(const KDUnit& inUnit, const KDPlayer* inLocal);
  /// Whether the unit stands in one of the local player's towns as an enemy
  /// the town would raise the alarm for: another player's unit of class
  /// family 20 without flag 32, while the local player is hostile to its owner
  /// and in epoch 8 or later.
  static bool IsIntruder(const KDUnit& inUnit, const KDPlayer& inLocal);
  /// The type of the forest the tree stands in (-1: in none).
  static int32_t ForestTypeOf(const KDUnit& inTree);
  void CountTree(int32_t inForestType);
  /// Only the first tree of a frame names the forest.
  bool NeedsForestType() const { return mCounts.mT == 0; }
  void Clear() { mCounts = KDAmbientCounts{}; }
  KDAmbientCounts mCounts;
};

class KDAmbientSoundManager {
 public:
  static constexpr uint32_t kUpdateStep = 10;  ///< frames between updates
  static constexpr uint32_t kRecordSize = 152;
  /// The entries the rules address: 1 to 32.
  static constexpr uint32_t kEntryCount = 33;
  static constexpr uint32_t kDayAmbience = 13;

  /// The view the update reads besides the counts.
  struct View {
    float mTimeOfDay = 0.35f;       ///< 0 to 1
    bool mLimitedSight = false;
    uint32_t mVisibleTiles = 0;     ///< N
    float mVisibleFraction = 0.0f;  ///< F
  };
  /// How a one-shot sound is played (the game's: the sound object's
  /// PlayOneShot).
  using OneShotPlayer = std::function<void(uint32_t inEntry, float inVolume, float inPan, float inFrequency)>;

  KDAmbientSoundManager();
  ~KDAmbientSoundManager();

  /// Reads "db\dbambientsounds.dat": a count and 152-byte records. A record
  /// whose index is outside 0..32 is skipped. keseOK or the failing read.
  ESResult ReadTable(FSBasicFile& inFile);

  void SetEnabled(bool inOn, bool inReduced);
  void SetReduced(bool inReduced);
  void StopAll();
  void StopAllAndHold();
  void Resume();
  /// Advances the frame counter and tells whether this frame counts.
  bool IsUpdateDue();
  KDAmbientWorldAnalyzer& GetAnalyzer() { return mAnalyzer; }
  void Update(const View& inView, uint32_t inNow);

  /// The phase of a time of day: 1 dawn, 2 dusk, 3 day, 4 night.
  static uint32_t PhaseOf(float inTimeOfDay);

  const KDAmbientSound* GetEntry(uint32_t inIndex) const;
  /// For tests and tools: an entry as a record would fill it.
  KDAmbientSound* EditEntry(uint32_t inIndex);
  bool GetEnabled() const { return mOn; }
  bool GetHeld() const { return mHeld; }
  uint32_t GetPhase() const { return mPhase; }
  void SetOneShotPlayer(OneShotPlayer inPlayer) { mOneShot = std::move(inPlayer); }
  void SetRandomSeed(uint32_t inSeed) { mRandom.SetSeed(inSeed); }

 private:
  void ApplyPhase(uint32_t inPhase, float inTime, uint32_t inNow);
  void LoopRules(const View& inView, uint32_t inNow);
  void OneShotRules(const View& inView, uint32_t inNow);
  void PlayEntryNine(float inTime, uint32_t inNow);
  void Raise(uint32_t inEntry, float inFactor, uint32_t inCount);
  void Fade(uint32_t inEntry);
  void Step(KDAmbientSound& ioEntry);
  void SetVolume(KDAmbientSound& ioEntry, float inVolume);
  void StopEntry(KDAmbientSound& ioEntry);
  void PlayOnce(uint32_t inEntry, float inVolume, float inPan, float inFrequency);
  float Range(float inLow, float inHigh) { return inLow + mRandom.Generate() * (inHigh - inLow); }
  bool Valid(uint32_t inEntry) const { return inEntry < mEntries.size() && mEntries[inEntry]->mInTable; }
  void StopAllLocked();

  mutable std::recursive_mutex mLock;
  KDAmbientWorldAnalyzer mAnalyzer;
  URandom mRandom;
  std::vector<std::unique_ptr<KDAmbientSound>> mEntries;
  OneShotPlayer mOneShot;
  uint32_t mPhase = 0;
  bool mPhaseLimited = false;
  uint32_t mFrameCounter = 0;
  uint32_t mNextUpdateFrame = 0;
  bool mOn = false;
  bool mHeld = false;
  bool mReduced = false;
};

extern KDAmbientSoundManager gAmbientSoundManager;
