// The analyzers that decide when and on what a computer player uses one of
// its one-time powers: the base (retry times per subgroup and per aid
// package, the difficulty factor, the usage flags), the calamity-casting
// analyzers with and without a caster unit, the analyzers that send an
// immediate order, the empty analyzer, and the shared helpers that score
// enemy armies near a threatened town.
//
// Simulation thread, inside the computer player's turn. Times are absolute
// game-clock ms; every draw uses the synchronized generator. Analyzers are
// not saved: the special powers manager rebuilds them after a load.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitCollection.h"

class KDCPAttackSubGroup;
class KDCPIArmy;
class KDCPMilitaryAidPackage;
class KDCPOneTimeObjectAnalyzerBase;
class KDCalamityClass;
class KDComplexUnit;
class KDComputerPlayer;
class KDUnit;
class KDUnitGoal;
class KDUnitSet;

/// What an analysis reads of an attack subgroup: its serial id, how many
/// unit controllers it has, the units of its primary targets and the sea
/// units of its target tally.
struct KDCPOTOSubGroupFacts {
  int32_t mSerialID = 0;
  int32_t mControllerCount = 0;          ///< U
  std::vector<KDUnit*> mTargetUnits;     ///< one per primary target record; T is the size
  int32_t mTargetSeaUnits = 0;
  /// The facts of a subgroup; the base subgroup keeps no target records.
  static KDCPOTOSubGroupFacts Of(const KDCPAttackSubGroup& inSubGroup);
};

/// An enemy army near a package's town, with the point it threatens.
struct KDCPOTOArmyCandidate {
  U2DPoint mPoint{0, 0};
  const KDCPMilitaryAidPackage* mPackage = nullptr;
  KDCPOneTimeObjectAnalyzerBase* mAnalyzer = nullptr;
  const KDCPIArmy* mArmy = nullptr;
  float mDistanceSquared = 0;  ///< tiles²
  float mScore = 0;
  void UpdateScore();
  bool operator<(const KDCPOTOArmyCandidate& inOther) const { return mScore < inOther.mScore; }
};

class KDCPOneTimeObjectAnalyzerBase {
 public:
  static constexpr float kScoreThreshold = 0.295f;
  static constexpr uint32_t kNeverDue = 16777215;  ///< ms; an interval that is never reached in practice

  KDCPOneTimeObjectAnalyzerBase(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID);
  virtual ~KDCPOneTimeObjectAnalyzerBase();
  KDCPOneTimeObjectAnalyzerBase(const KDCPOneTimeObjectAnalyzerBase&) = delete;
  KDCPOneTimeObjectAnalyzerBase& operator=(const KDCPOneTimeObjectAnalyzerBase&) = delete;

  /// With a package its analysis, otherwise the subgroup's.
  virtual float Analyze(const KDCPMilitaryAidPackage* inPackage, const KDCPAttackSubGroup* inSubGroup, uint32_t inNow);
  virtual float AnalyzeSubGroup(const KDCPAttackSubGroup* inSubGroup, uint32_t inNow);
  virtual float AnalyzePackage(const KDCPMilitaryAidPackage*, uint32_t) { return 0; }
  virtual bool ReadyForSubGroup(const KDCPAttackSubGroup* inSubGroup, uint32_t inNow) const;
  virtual bool ReadyForPackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) const;
  virtual float ScoreArmyTarget(const KDCPOTOArmyCandidate& inRecord) const;
  virtual void SetUsageParameters(int32_t inMinimumSlider, float inLow, float inMiddle, float inHigh);
  virtual void Reset() { mScore = 0; }
  virtual bool Fire() = 0;
  virtual bool IsBlocked() const { return false; }
  virtual bool IsUsed() const { return mUsed != 0; }
  /// Positive scores are scaled by the difficulty factor; others stay.
  virtual float ScaleScore(float inScore) const { return inScore > 0 ? inScore * mDifficultyFactor : inScore; }
  /// The timed evaluation.
  virtual void Update(uint32_t inNow) = 0;

  /// The subgroup analysis over facts already read off the subgroup.
  virtual float AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts&, uint32_t) { return 0; }

  bool IsUsableAtDifficulty() const;
  KDComputerPlayer* GetComputerPlayer() const { return mComputerPlayer; }
  int32_t GetPowerType() const { return mPowerType; }
  int32_t GetPowerID() const { return mPowerID; }
  float GetScore() const { return mScore; }

  std::map<int32_t, uint32_t> mSubGroupRetryTimes;  ///< subgroup serial id → game ms
  std::map<int32_t, uint32_t> mPackageRetryTimes;   ///< package town id → game ms
  KDComputerPlayer* mComputerPlayer;                ///< not owned
  uint32_t mNextEvaluationTime = 0;
  int32_t mPowerType;
  int32_t mPowerID;
  int32_t mMinimumSlider = 0;
  float mScore = 0;
  float mDifficultyFactor = 1.0f;
  uint8_t mUsed = 0;
  uint8_t mUsableWithSubGroups = 1;
  uint8_t mUsableWithPackages = 1;
  uint8_t mRespectsGlobalPause = 0;
};

/// An analyzer whose power casts a calamity.
class KDCPOTOCalamityBasedAnalyzer : public KDCPOneTimeObjectAnalyzerBase {
 public:
  KDCPOTOCalamityBasedAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID,
                               KDCalamityClass* inClass, uint32_t inInterval);
  ~KDCPOTOCalamityBasedAnalyzer() override;

  void Reset() override;
  bool Fire() override { return CastCalamity(); }
  void Update(uint32_t inNow) override;

  /// The candidate filter: walks the units from the last, drops those out
  /// of the calamity's unit set and, with inRequireVisible, those the owner
  /// cannot see; counts the visible ones as asked. Output in reverse order.
  virtual void CollectTargets(const std::vector<KDUnit*>& inUnits, std::vector<KDUnit*>& outUnits,
                              int32_t& outVisible, bool inRequireVisible, bool inCountVisible,
                              bool inCountOnlyFirst) const;
  virtual bool ShouldFire(uint32_t) { return false; }
  /// Casts at the remembered target; announces, spends a use and starts the
  /// cooldowns when it was cast.
  virtual bool CastCalamity();
  /// The unit nearest the mean tile of the units that the calamity accepts;
  /// sets the target.
  virtual KDUnit* ChooseTargetUnit(const std::vector<KDUnit*>& inUnits, bool inVisibleOnly);

  void SetTargetUnit(KDUnit* inUnit);
  /// Whether the calamity class accepts the unit (or none) at the tile.
  bool AcceptsTarget(KDUnit* inUnit, int32_t inX, int32_t inY) const;

  U2DPoint mTargetPoint{0, 0};
  KDUnit* mTargetUnit = nullptr;          ///< one reference; null when none
  KDCalamityClass* mCalamityClass;        ///< not owned; may be null
  const KDUnitSet* mCalamityUnitSet = nullptr;  ///< not owned; null: every class
  int32_t mCalamityType = 0;
  uint32_t mInterval;                     ///< ms
};

/// A calamity analyzer whose power one of the owner's units casts.
class KDCPOTOCalamityBasedAnalyzerWithCaster : public KDCPOTOCalamityBasedAnalyzer {
 public:
  using KDCPOTOCalamityBasedAnalyzer::KDCPOTOCalamityBasedAnalyzer;
  ~KDCPOTOCalamityBasedAnalyzerWithCaster() override;

  void Reset() override;
  /// Used as soon as the owner no longer has a use of the power.
  bool IsUsed() const override;
  bool CastCalamity() override;
  virtual bool OrderCaster(KDComplexUnit* inCaster, KDUnitGoal* inGoal, bool inQueue, int32_t inAction);
  void SetCaster(KDComplexUnit* inCaster);

  KDComplexUnit* mCaster = nullptr;  ///< one reference; null when none
};

/// An analyzer whose power is used by an immediate order of the owner.
class KDCPOTOActionMessageBasedAnalyzer : public KDCPOneTimeObjectAnalyzerBase {
 public:
  KDCPOTOActionMessageBasedAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID,
                                    uint32_t inInterval)
      : KDCPOneTimeObjectAnalyzerBase(inPlayer, inPowerType, inPowerID), mInterval(inInterval) {}
  bool Fire() override;
  void Update(uint32_t inNow) override;
  virtual bool ShouldFire(uint32_t) { return false; }

  uint32_t mInterval;  ///< ms
};

/// The analyzer of power types without a behaviour: it never scores, never
/// fires and never reports itself used.
class KDCPOTOEmpty : public KDCPOneTimeObjectAnalyzerBase {
 public:
  using KDCPOneTimeObjectAnalyzerBase::KDCPOneTimeObjectAnalyzerBase;
  bool Fire() override { return false; }
  void Update(uint32_t) override {}
};

/// The seeded permutation the analyzers use to randomise candidate orders.
template <class T>
void KDCPOTOShuffle(std::vector<T>& ioList, uint32_t inSeed) {
  KDShuffleBySeed(ioList, inSeed);
}

/// The enemy armies near the package's town, scored by the analyzer; with
/// inSort ascending by score (equal scores keep their order), best last.
void KDCPOTOCollectArmyCandidates(const KDCPMilitaryAidPackage* inPackage, KDCPOneTimeObjectAnalyzerBase* inAnalyzer,
                                  bool inSort, std::vector<KDCPOTOArmyCandidate>& outCandidates);
/// The rounded mean of the tiles, moved to the nearest listed tile.
U2DPoint KDMeanTilePoint(const std::vector<U2DPoint>& inPoints);
/// A value in [0, 1) from the synchronized generator (0 while none runs).
float KDCPOTODraw();
/// R(a, b) of the synchronized generator.
float KDCPOTODrawInRange(float inLow, float inHigh);
