// Auto-cast: the handlers that let a unit use a special power by itself.
// For each power its player has switched to auto-cast on a unit, the unit
// keeps one handler. The unit class's target search gives each handler a
// turn; a handler collects the units around the caster that its power may
// aim at, scores them, checks the best against the power's own target test
// and orders the caster to cast at the first one accepted. The order goes
// through the owner's unit state changes, which hand it to the unit later
// in the tick.
// Handlers keep no state between calls beyond their fixed fields: they are
// neither saved nor checksummed, and the unit's saved power ids remake them.
// Simulation thread, under the world write lock; distances are tiles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KDCalamityClass;
class KDComplexUnit;
class KDTechTreeNode;
class KDUnit;
class KDUnitSet;

/// The power ids that have a handler.
enum KDAutoCastPowerID : int32_t {
  kkdacpSASHunt = 1815,
  kkdacpSabotage = 1817,
  kkdacpSASStrike = 1818,
  kkdacpWhitePhosphorus = 1819,
  kkdacpEngineer = 1820,
  kkdacpBattlefieldSurgeon = 1982,
  kkdacpBarge = 1984,
};

class KDAutoCastHandlerBase {
 public:
  /// Stores the power and kind; with a unit, the owner's technology of the
  /// power, the power's calamity class and the unit set it may target
  /// (each null when not found).
  KDAutoCastHandlerBase(KDComplexUnit* inUnit, int32_t inPowerID, int32_t inKind);
  virtual ~KDAutoCastHandlerBase() = default;
  KDAutoCastHandlerBase(const KDAutoCastHandlerBase&) = delete;
  KDAutoCastHandlerBase& operator=(const KDAutoCastHandlerBase&) = delete;

  virtual bool IsUnitTargeted() const { return false; }
  /// True when the caster was given an order to cast. inTileX and inTileY
  /// go unchanged to the power's target test.
  virtual bool TryAutoCast(KDComplexUnit& ioCaster, int32_t inTileX, int32_t inTileY) {
    (void)ioCaster;
    (void)inTileX;
    (void)inTileY;
    return false;
  }

  // Fixed at construction.
  int32_t mPowerID = 0;
  KDCalamityClass* mCalamityClass = nullptr;    ///< not owned
  const KDUnitSet* mTargetUnitSet = nullptr;    ///< not owned
  /// Only ever tested against null: the owner had the power when the
  /// handler was made.
  const KDTechTreeNode* mPlayerPower = nullptr;
  int32_t mKind = 0;  ///< 1 to 6, as the factory gives it
};

/// The handlers that aim at units: a search for candidates, a score, and
/// the choice of the best one the power accepts.
class KDACHUnitTargetedHandlerBase : public KDAutoCastHandlerBase {
 public:
  using KDAutoCastHandlerBase::KDAutoCastHandlerBase;
  bool IsUnitTargeted() const override { return true; }
  bool TryAutoCast(KDComplexUnit& ioCaster, int32_t inTileX, int32_t inTileY) override;
  /// The candidate with the highest score (the later of equal ones) when the
  /// power's test accepts it; else the best-scored one it accepts; null
  /// when it accepts none.
  virtual KDUnit* ChooseTarget(KDComplexUnit& ioCaster, const std::vector<KDUnit*>& inCandidates, int32_t inTileX,
                               int32_t inTileY);
  virtual void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) = 0;
  virtual float ScoreTarget(const KDComplexUnit& inCaster, const KDUnit& inTarget) const {
    return Score(inCaster, inTarget, kFarReach);
  }

  /// How far beyond its sight the caster still values a target (k).
  static constexpr float kFarReach = 2.5f;
  /// 75 for nearness (full inside the caster's sight, falling to 0 at k
  /// times the sight) plus 25 for the target's class rating against the
  /// caster's; a caster class rated 0 gives no class part.
  static float Score(const KDComplexUnit& inCaster, const KDUnit& inTarget, float inReach);

 protected:
  /// The units whose tile or footprint lies in the square of floor(inRadius)
  /// tiles around the caster's tile and that pass inTest, ordered by id.
  static void CollectInSquare(const KDComplexUnit& inCaster, float inRadius, const std::function<bool(KDUnit&)>& inTest,
                              std::vector<KDUnit*>& outCandidates);
  /// The caster's owner sees the unit and stands in the relation to its
  /// owner.
  static bool SeesWithRelation(const KDComplexUnit& inCaster, const KDUnit& inUnit, int32_t inRelation);
  bool InTargetSet(const KDUnit& inUnit) const;
  /// The power's relation code; 0 (none) without a calamity class.
  int32_t PowerRelation() const;
};

/// Power 1982: raises fallen units in sight.
class KDACHBattlefieldSurgeon : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
  float ScoreTarget(const KDComplexUnit& inCaster, const KDUnit& inTarget) const override {
    return Score(inCaster, inTarget, 1.0f);
  }
};

/// Powers 1815 and 1818: complete, unhidden units in sight.
class KDACHSASHandler : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
};

/// Power 1820: complete, unhidden enemies in attack range of the class set
/// 446.
class KDACHEngineerHandler : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
};

/// Power 1984: enemy water units in attack range.
class KDACHBargeHandler : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
};

/// Power 1819: enemies in attack range whose class is in the power's set.
class KDACHWhitePhosphorusHandler : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
};

/// Power 1817: untouched oil and gold deposits in attack range.
class KDACHSaboteurHandler : public KDACHUnitTargetedHandlerBase {
 public:
  using KDACHUnitTargetedHandlerBase::KDACHUnitTargetedHandlerBase;
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override;
};

/// The handler of a power for the unit; null for a power without one.
std::unique_ptr<KDAutoCastHandlerBase> KDCreateAutoCastHandler(int32_t inPowerID, KDComplexUnit* inUnit);
