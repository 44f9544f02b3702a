// One use of a special power: the units it concerns, its sounds and visual
// effect, its timing and the general fields its class keeps its state in.
// Its class drives it; the calamity manager owns it while it runs. Saved,
// checksummed and dumped. Simulation thread, under the world write lock.
// Times are ms of game time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/fs/FSRestorable.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDCalamityClass;
class KDUnit;
class SESMInstanceNode;
class UReferenceCounter;

/// The unit effect a calamity type shows; 0 for a type not listed.
int32_t KDGetCalamityCastEffect(int32_t inType);
int32_t KDGetCalamityInfectionEffect(int32_t inType);
int32_t KDGetCalamityAffectedEffect(int32_t inType);

/// The visual effects that calamities start, as the world effects offer
/// them; installed by the graphics. Without it nothing is shown.
class KDCalamityEffects {
 public:
  virtual ~KDCalamityEffects() = default;
  /// A world effect of the new-graphic-effect table at the point; the
  /// instance number, or -1.
  virtual int32_t StartEffect(int32_t inEffectIndex, const GE3DPoint& inPoint, float inScale) = 0;
  /// Removes the instance at once, or lets it end.
  virtual void RemoveInstance(int32_t inInstance, bool inAtOnce) = 0;
};
inline KDCalamityEffects* gCalamityEffects = nullptr;

class KDCalamity : public FSRestorable {
 public:
  /// For restoring: no class, no caster.
  KDCalamity();
  /// A new use of the class by the caster (null: none) for player 0 until
  /// the class sets the player number.
  KDCalamity(KDCalamityClass* inClass, KDUnit* inCaster);
  ~KDCalamity() override;
  KDCalamity(const KDCalamity&) = delete;
  KDCalamity& operator=(const KDCalamity&) = delete;

  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override { return Save(outFile); }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  uint32_t ComputeChecksum() const;
  /// The class's OnCalamityLoaded, once the saved game's pointers were repaired.
  void OnLoaded();

  void Reset();
  void SetCaster(KDUnit* inUnit);
  void SetTargetUnit(KDUnit* inUnit);
  bool GetTargetUnit(KDUnit*& outUnit) const;
  void ReplaceUnitReferences(KDUnit* inOld, KDUnit* inNew);
  /// Takes the ids of the held caster and target again. A unit the calamity
  /// makes gets its id only when its owner takes it in, after the calamity
  /// holds it; without this its id stayed -1 here while a saved game wrote
  /// the real one, and a loaded game's checksum differed.
  void RefreshUnitIDs();
  /// With inReshow the ground area moves with the point.
  void SetTargetLocation(const GE3DPoint& inPoint, bool inReshow);
  void SetLinkedObject(UReferenceCounter* inObject);
  /// Takes a reference on the instance after stopping the current one.
  void SetSound1(SESMInstanceNode* inSound);
  void SetSound2(SESMInstanceNode* inSound);
  void StopSound1() { StopSound(mSound1); }
  void StopSound2() { StopSound(mSound2); }
  /// A world effect of the index (>= 0) at the target, or the type's cast
  /// effect on the caster (-1); the instance number, 0 when nothing starts.
  int32_t StartVisualEffect(int32_t inEffectIndex);
  void RemoveVisualEffect(bool inAtOnce);
  /// The whole pulses gathered (nearest whole number of periods).
  int32_t TakeDiscretePulses();
  /// The owner: the caster's player number, else the calamity's.
  uint32_t GetOwnerNumber() const;
  int32_t GetType() const;

  // Saved, checksummed (see ComputeChecksum for which), dumped.
  GERectangle mArea;
  GE3DPoint mTargetLocation;
  GE3DPoint mSecondLocation;
  std::vector<int32_t> mEffectGenerationIDs = std::vector<int32_t>(6, 0);
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  KDUnit* mTargetUnit = nullptr;  ///< one reference
  KDUnit* mCaster = nullptr;      ///< one reference
  KDCalamityClass* mClass = nullptr;  ///< not owned
  // Presentation: not saved.
  SESMInstanceNode* mSound1 = nullptr;  ///< one reference
  SESMInstanceNode* mSound2 = nullptr;
  UReferenceCounter* mLinkedObject = nullptr;  ///< one reference; the kind re-makes it on load
  // Saved.
  float mScale = 1.0f;
  float mFloat1 = 0.0f;
  float mFloat2 = 0.0f;
  float mHeight = 0.0f;
  float mElapsedTime = 0.0f;         ///< ms
  float mDiscreteUpdateTime = 0.0f;  ///< ms, the pulse period
  float mTimeSinceLastUpdate = 0.0f; ///< ms gathered towards the next pulse
  int32_t mEffectInstanceID = -1;
  int32_t mInteger1 = 0;  ///< the contagion kinds' helper id
  int32_t mInteger2 = 0;
  int32_t mTargetUnitID = -1;
  int32_t mCasterID = -1;
  int32_t mPlayerNumber = 0;
  uint8_t mBool1 = 0;
  uint8_t mBool2 = 0;
  uint8_t mInitialized = 0;
  uint8_t mHasTargetLocation = 0;
  uint8_t mHasTargetUnit = 0;
  // Derived: the class index read from a saved game, until the class is found.
  int32_t mRestoredType = -1;
  // Derived: the version of the saved game it was read from (what its units'
  // records already hold); a calamity never saved counts as newer than any.
  uint32_t mRestoredMajor = UINT32_MAX;
  uint32_t mRestoredMinor = UINT32_MAX;

 private:
  static void StopSound(SESMInstanceNode*& ioSound);
  static void Hold(KDUnit*& ioLink, int32_t& ioID, KDUnit* inUnit);
};
