// What a spreading or lasting calamity does to the units of its contagion
// helper: whether a unit may be infected, how far and how often it spreads,
// and what happens when a unit is infected, on every tick it stays and when
// it is released. A functor belongs to its calamity class and lives as long;
// its only changing state is this tick's pulse count, set before any unit is
// acted on. Simulation thread. Times are ms.
#pragma once

#include <cstdint>
#include <vector>

class KDCalamity;
class KDCalamityClass;
class KDRecord;
class KDUnit;

class KDContagionFunctor {
 public:
  virtual ~KDContagionFunctor() = default;
  virtual bool AvoidsHostilePlayers() const { return true; }
  virtual bool MeasuresFromCalamityCenter() const { return false; }
  /// The functor's own eligibility test; the calamity may be null (a target
  /// test before any cast).
  virtual bool AcceptsUnit(const KDCalamity*, const KDUnit&) const { return true; }
  /// The target test of the spreading kinds: the functor's own test, and a
  /// living unit, or a dead resource object that is not growing and still
  /// holds resources (a felled tree can burn).
  bool CanInfect(const KDCalamity* inCalamity, const KDUnit& inUnit) const;
  virtual int32_t GetTargetUnitSet() const { return 0; }
  virtual int32_t GetMostInfected() const { return 1000; }
  virtual float GetSpreadRadius() const { return 0.0f; }
  virtual float GetSpreadChance() const { return 0.0f; }  ///< per second
  virtual int32_t GetSpreadPeriod() const { return 0; }
  virtual bool HasCustomSpread() const { return false; }
  virtual void Spread(std::vector<KDUnit*>&) {}
  virtual void CountPulses(float, KDCalamity&) {}
  /// The calamity mark of the type on a complex unit.
  virtual void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity);
  virtual void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity);
  virtual void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) = 0;

  int32_t GetPulses() const { return mPulses; }

 protected:
  /// Sets the calamity's period, adds the elapsed time and keeps the pulses.
  void TakePulses(float inPeriod, float inElapsed, KDCalamity& ioCalamity);
  /// The unit's class is in the unit set.
  static bool InUnitSet(const KDUnit& inUnit, int32_t inSet);
  /// The type's affected effect on a complex unit.
  static void StartAffectedEffect(KDUnit& ioUnit, const KDCalamity& inCalamity);
  static void StopAffectedEffect(KDUnit& ioUnit, const KDCalamity& inCalamity);
  /// 2 when the class is blocked by immunity, 3 otherwise.
  static int32_t DamageKindOf(const KDCalamityClass& inClass);

  int32_t mPulses = 0;  ///< this tick's, set by CountPulses
};

/// A lasting area effect: damage every pulse to the units the kind adds.
class KDAreaEffectFunctor : public KDContagionFunctor {
 public:
  explicit KDAreaEffectFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord);
  bool AcceptsUnit(const KDCalamity*, const KDUnit& inUnit) const override { return InUnitSet(inUnit, mTargetUnitSet); }
  int32_t GetTargetUnitSet() const override { return mTargetUnitSet; }
  bool HasCustomSpread() const override { return true; }
  void CountPulses(float inElapsed, KDCalamity& ioCalamity) override;
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) override;

  int32_t mDamage = 0;
  float mPeriod = 0.0f;
  int32_t mTargetUnitSet = 0;
  int32_t mDamageKind = 3;
  uint8_t mFixedDamage = 0;
};

/// A one-time change on infection, undone on release.
class KDAEOneTimeFunctor : public KDAreaEffectFunctor {
 public:
  explicit KDAEOneTimeFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord);
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit&, float, KDCalamity&) override {}

  float mBonusA = 0.0f;
  float mBonusB = 0.0f;
  int32_t mPercentage = 0;
};

/// Fire spreads by chance, hits once on infection and burns every pulse.
class KDFireFunctor : public KDContagionFunctor {
 public:
  explicit KDFireFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord);
  bool AvoidsHostilePlayers() const override { return true; }
  bool AcceptsUnit(const KDCalamity* inCalamity, const KDUnit& inUnit) const override;
  int32_t GetTargetUnitSet() const override { return mTargetUnitSet; }
  float GetSpreadRadius() const override { return mRadius; }
  float GetSpreadChance() const override { return mChance; }
  int32_t GetSpreadPeriod() const override { return static_cast<int32_t>(mPeriod); }
  void CountPulses(float inElapsed, KDCalamity& ioCalamity) override;
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) override;

  float mRadius = 0.0f;
  float mChance = 0.0f;
  int32_t mFirstHitPercentage = 0;
  int32_t mDamage = 0;
  float mPeriod = 0.0f;
  int32_t mTargetUnitSet = 0;
  int32_t mDamageKind = 3;
};

/// Leprosy wears units down every pulse but never kills. Its record holds
/// what an area effect's does, so it reads and counts as one.
class KDLeprosyFunctor : public KDAreaEffectFunctor {
 public:
  KDLeprosyFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord);
  void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) override;
};

/// The plague spreads by chance from unit to unit, measured from each
/// infected unit, and takes hit points (or a herd's resources) every pulse.
class KDPlagueFunctor : public KDContagionFunctor {
 public:
  explicit KDPlagueFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord);
  bool MeasuresFromCalamityCenter() const override { return false; }
  bool AcceptsUnit(const KDCalamity* inCalamity, const KDUnit& inUnit) const override;
  int32_t GetTargetUnitSet() const override { return mTargetUnitSet; }
  int32_t GetMostInfected() const override { return mMostInfected; }
  float GetSpreadRadius() const override { return mRadius; }
  float GetSpreadChance() const override { return mChance; }
  int32_t GetSpreadPeriod() const override { return 1000; }
  void CountPulses(float inElapsed, KDCalamity& ioCalamity) override;
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) override;

  float mRadius = 0.0f;
  float mChance = 0.0f;
  int32_t mDamage = 0;
  float mPeriod = 0.0f;
  int32_t mTargetUnitSet = 0;
  int32_t mMostInfected = 0;
  int32_t mDamageKind = 3;
};

/// Grows the trees a forest planted, ring by ring from the forest's centre:
/// a tree waits until half its ring's delay has passed, then its resources
/// rise with its growth period until it is grown.
class KDEcologyFunctor : public KDContagionFunctor {
 public:
  KDEcologyFunctor(int32_t inGrowthPeriod, int32_t inRings);
  bool HasCustomSpread() const override { return true; }
  void CountPulses(float inElapsed, KDCalamity& ioCalamity) override;
  void OnInfect(KDUnit&, KDCalamity&) override {}
  /// A tree that still stands and holds resources is grown.
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) override;
  /// The first ring 1 .. rings whose square exceeds the squared distance
  /// (the last when none does).
  int32_t RingOf(int64_t inSquaredDistance) const;

  int32_t mGrowthPeriod = 0;  ///< ms
  int32_t mRings = 0;
};

/// Players, not places: a held unit stands for its player, whose embargo
/// counter (types 66 and 92) is raised while it is held.
class KDPlayerEffectFunctor : public KDContagionFunctor {
 public:
  bool HasCustomSpread() const override { return true; }
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) override;
  void Apply(KDUnit&, float, KDCalamity&) override {}
};
