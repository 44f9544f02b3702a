// The controller of a calamity caster in an attack subgroup (controller kind
// 8). It owns one analyzer per calamity power of its unit, asks them all in
// its attack state, ranks their scores and orders the cast of the best; it
// switches from a running cast only for a clearly better one. The analyzers
// also decide whether the caster withdraws and which targets count as
// attackable. The hero, military magician, priest-prophet and special
// operations kinds build on it.
//
// Simulation thread, inside the computer player's update; times are
// absolute game clock, ms. The analyzers are not saved: a loaded caster
// builds them again at its next think.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUProphetCalamityAnalyzerBase;
class KDUGCastCalamity;

class KDCPASGUProphet : public KDCPAttackSubGroupUnit {
 public:
  static constexpr float kSwitchFactor = 2.59f;  ///< a running cast gives way only above this times its score

  KDCPASGUProphet(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit);
  explicit KDCPASGUProphet(KDCPAttackSubGroup* inSubGroup);
  ~KDCPASGUProphet() override;

  /// The cast decision (true when a cast was attempted).
  bool PickOrKeepTarget() override { return TryCastCalamity(); }
  void SetState(int32_t inState, uint32_t inNow) override;
  bool CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  void Update(uint32_t inNow) override;
  bool ShouldWithdraw() override;

  virtual bool IsCastOrderValid(const KDUGCastCalamity* inOrder);
  /// A short step away from the current cast's target (not used by the
  /// controllers' own thinks).
  virtual void StepAwayFromCastTarget();
  /// The analyzer for the calamity; null for an id no kind serves or whose
  /// class the calamity table lacks.
  virtual KDCPASGUProphetCalamityAnalyzerBase* CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID);
  virtual void BuildAnalyzers();

  /// The prophet's table; the analyzer may lack a class.
  KDCPASGUProphetCalamityAnalyzerBase* MakeTableAnalyzer(int32_t inPowerID, int32_t inCalamityID);
  bool TryCastCalamity();
  void DeleteAnalyzers();
  /// The caster's primary goal when it is a cast order.
  const KDUGCastCalamity* GetCastOrder() const;
  /// The prophet's think and state entry, for the kinds that replace theirs.
  void ProphetUpdate(uint32_t inNow);
  void ProphetSetState(int32_t inState, uint32_t inNow);
  bool ProphetTestCondition(int32_t inCode, uint32_t inNow);
  /// The hero's target choice: a cast, else the base's when the class attacks.
  bool CastThenAttack();
  /// The difficulty cooldown: ScaleDownByDifficulty(360000, 120000, 30000), rounded.
  uint32_t GetDifficultyCooldown() const;

  std::vector<KDCPASGUProphetCalamityAnalyzerBase*> mAnalyzers;  ///< owned; not saved
};

/// The mechanical caster (controller kind 10): its own analyzer table for
/// the machine powers, and withdrawal before the validity of its cast.
class KDCPASGUMechProphet : public KDCPASGUProphet {
 public:
  KDCPASGUMechProphet(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit);
  explicit KDCPASGUMechProphet(KDCPAttackSubGroup* inSubGroup);

  bool PickOrKeepTarget() override { return CastThenAttack(); }
  void SetState(int32_t inState, uint32_t inNow) override;
  void Update(uint32_t inNow) override;
  KDCPASGUProphetCalamityAnalyzerBase* CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID) override;
};

/// The analyzer, or null (and the analyzer deleted) when it found no
/// calamity class.
KDCPASGUProphetCalamityAnalyzerBase* KDCPKeepIfClassed(KDCPASGUProphetCalamityAnalyzerBase* inAnalyzer);
/// The class attacks by the plain attack order (unit action 2016).
bool KDCPClassAttacks(const KDComplexUnit* inUnit);
/// The class converts (unit action 2004).
bool KDCPClassConverts(const KDComplexUnit* inUnit);
