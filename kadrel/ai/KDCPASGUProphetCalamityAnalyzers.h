// The calamity analyzer kinds: one per group of calamities, each with its
// own test of when the calamity is worth considering, where and at whom it
// is aimed and how good a cast would be. The clustered kinds differ only by
// their row of the candidate score table; the building bomb of commandos
// picks enemy buildings, the farthest wonder first.
//
// Owned by their caster controller; never saved. Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"

class KDCPAttackSubGroupUnit;

/// A single enemy target scored by a kind's own candidate score (negative
/// morale, the model kind; time warp with its own values).
class KDCPASGUProphetCalamityAnalyzerNegativeMorale : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerBase::KDCPASGUProphetCalamityAnalyzerBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest);
  virtual float ScoreCandidate(const KDComplexUnit* inUnit);
};

class KDCPASGUProphetCalamityAnalyzerTimeWarp : public KDCPASGUProphetCalamityAnalyzerNegativeMorale {
 public:
  KDCPASGUProphetCalamityAnalyzerTimeWarp(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerNegativeMorale(inController, inPowerID, 0) {}
  bool IsWorthConsidering() override;
  float Evaluate() override;
  float ScoreCandidate(const KDComplexUnit* inUnit) override;
};

/// The two-stage kinds: an enemy first, then one of the subgroup's own units
/// becomes the target unit while the target tile stays the enemy's.
class KDCPASGUProphetCalamityAnalyzerTwoStage : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerTwoStage(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  ~KDCPASGUProphetCalamityAnalyzerTwoStage() override;
  void ClearTarget() override;
  KDComplexUnit* FindTarget() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest) = 0;
  virtual KDComplexUnit* FindBestOwnUnit(float& outBest) = 0;
  void SetSecondTarget(KDComplexUnit* inUnit);

  KDComplexUnit* mSecondTarget = nullptr;  ///< one reference, held within one evaluation

 protected:
  /// The enemy's score and a base drawn from [inLow, inHigh) weigh 0.35
  /// each, the own unit's score inOwnWeight; the own unit becomes the
  /// target at inThreshold or more, else the cast is rejected.
  float EvaluateTwoStage(float inLow, float inHigh, float inOwnWeight, float inThreshold);
  /// The best-ranked own unit becomes the second target.
  KDComplexUnit* TakeBestOwn(const KDCPASGURanking<KDComplexUnit*>& inRanking, float& outBest);
};

class KDCPASGUProphetCalamityAnalyzerTeleport : public KDCPASGUProphetCalamityAnalyzerTwoStage {
 public:
  using KDCPASGUProphetCalamityAnalyzerTwoStage::KDCPASGUProphetCalamityAnalyzerTwoStage;
  bool IsWorthConsidering() override;
  float Evaluate() override;
  KDComplexUnit* FindBestTarget(float& outBest) override;
  KDComplexUnit* FindBestOwnUnit(float& outBest) override;
  virtual bool CanPlaceNear(const KDComplexUnit& inUnit);
  virtual float ScoreTarget(const KDComplexUnit* inUnit);
  virtual float ScoreOwnUnit(const KDComplexUnit* inUnit);
};

class KDCPASGUProphetCalamityAnalyzerShieldBattery : public KDCPASGUProphetCalamityAnalyzerTwoStage {
 public:
  using KDCPASGUProphetCalamityAnalyzerTwoStage::KDCPASGUProphetCalamityAnalyzerTwoStage;
  float Evaluate() override;
  KDComplexUnit* FindBestTarget(float& outBest) override;
  KDComplexUnit* FindBestOwnUnit(float& outBest) override;
  virtual float ScoreTarget(const KDComplexUnit* inUnit);
  virtual float ScoreOwnUnit(KDCPAttackSubGroupUnit* inController);
};

/// The area kinds that walk candidate lists for a place.
class KDCPASGUProphetCalamityAnalyzerAreaBase : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerAreaBase(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  /// pre-check(n, f): false when T < U, T < n and the caster is not hurt
  /// and threatened at f.
  bool PreCheck(int32_t inN, float inF) const;
  /// Two passes in cluster order, each walked from the end.
  KDComplexUnit* TwoPassWalk(const KDCPASGUPCTargetIsUnitSetScreenBase& inA, const KDCPASGUPCTargetIsUnitSetScreenBase& inB);
  /// The candidate on the candidates' mean tile, else a walk from the end.
  KDComplexUnit* CentreWalk(std::vector<KDCPASTargetUnit*>& ioList);
  /// s, or 0 without a target; below a threshold above 0 the target is
  /// released and the analyzer rejects.
  float Finish(float inScore, float inThreshold);
};

class KDCPASGUProphetCalamityAnalyzerNanoVirus : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerInferno : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerFire : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerPlague : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerFamine : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerAntiMatterStorm : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerHurricane : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerEarthquake : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};
class KDCPASGUProphetCalamityAnalyzerVolcano : public KDCPASGUProphetCalamityAnalyzerAreaBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerAreaBase::KDCPASGUProphetCalamityAnalyzerAreaBase;
  KDComplexUnit* FindTarget() override;
  bool IsWorthConsidering() override;
  float Evaluate() override;
};

/// The self-cast kinds.
class KDCPASGUProphetCalamityAnalyzerBanzai : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerBanzai(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  bool IsWorthConsidering() override;
  float Evaluate() override;
};

class KDCPASGUProphetCalamityAnalyzerSonar : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerSonar(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  bool IsWorthConsidering() override;
  float Evaluate() override;
};

/// Never cast by the controllers: its only use is TryTargetSelf.
class KDCPASGUProphetCalamityAnalyzerNobleCharge : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerNobleCharge(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  bool TryTargetSelf() override;
  bool IsWorthConsidering() override { return false; }
  float Evaluate() override { return 0.0f; }
};

class KDCPASGUProphetCalamityAnalyzerBoilingOil : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  using KDCPASGUProphetCalamityAnalyzerBase::KDCPASGUProphetCalamityAnalyzerBase;
  bool IsWorthConsidering() override;
  bool AcceptsTarget(const KDComplexUnit* inUnit) override;
  float Evaluate() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest);
};

/// Aims at the resource sites of the computer player's resource centres
/// that enemy citizens work on.
class KDCPASGUProphetCalamityAnalyzerResourceRubbler : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  static constexpr float kMainBuildingFactor = 16.666668f;
  KDCPASGUProphetCalamityAnalyzerResourceRubbler(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}
  bool IsWorthConsidering() override;
  float Evaluate() override;
  KDComplexUnit* FindBestSite(float& outBest);
};

/// Panzerfaust and torpedo run: a scored single target with difficulty
/// bonuses.
class KDCPASGUProphetCalamityAnalyzerPanzerfaust : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerPanzerfaust(KDCPASGUProphet* inController, int32_t inPowerID);
  bool IsWorthConsidering() override;
  float Evaluate() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest);
  virtual float ScoreCandidate(const KDCPASTargetUnit& inRecord);

  int32_t mDifficultyLevel = 1;

 protected:
  bool mTorpedo = false;
};

class KDCPASGUProphetCalamityAnalyzerTorpedoRun : public KDCPASGUProphetCalamityAnalyzerPanzerfaust {
 public:
  KDCPASGUProphetCalamityAnalyzerTorpedoRun(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerPanzerfaust(inController, inPowerID) {
    mTorpedo = true;
  }
};

// Clustered kinds -------------------------------------------------------------------

/// One row of the clustered candidate score: the kill cap and weight, the
/// amounts added for class tests (0: the kind makes no such test), the
/// neighbour factor and the attacked-controller bonus.
struct KDCPClusterScoreRow {
  float mKillCap, mKillWeight, mType3, mFlag23, mStatsType, mFlag0, mBuilding, mNaval, mFlag2or3, mNeighbour, mOwn,
      mLead;
};

class KDCPASGUProphetCalamityAnalyzerClusteredKind : public KDCPASGUProphetCalamityAnalyzerClusteredUnitBase {
 public:
  KDCPASGUProphetCalamityAnalyzerClusteredKind(KDCPASGUProphet* inController, int32_t inPowerID,
                                               const KDCPClusterScoreRow& inRow)
      : KDCPASGUProphetCalamityAnalyzerClusteredUnitBase(inController, inPowerID), mRow(inRow) {}
  float ScoreCandidateKind(const KDCPASTargetUnit& inRecord) override;
  const KDCPClusterScoreRow& mRow;
};

extern const KDCPClusterScoreRow kKDCPBarrageRow, kKDCPFlamingArrowsRow, kKDCPWhirlingThunderRow, kKDCPShotRow,
    kKDCPChargeRow;

class KDCPASGUProphetCalamityAnalyzerBarrage : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerBarrage(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPBarrageRow) {}
};
class KDCPASGUProphetCalamityAnalyzerFlamingArrows : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerFlamingArrows(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPFlamingArrowsRow) {}
};
class KDCPASGUProphetCalamityAnalyzerWhirlingThunder : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerWhirlingThunder(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPWhirlingThunderRow) {}
};
class KDCPASGUProphetCalamityAnalyzerBioChemicalShot : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerBioChemicalShot(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPShotRow) {}
};
class KDCPASGUProphetCalamityAnalyzerParalysis : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerParalysis(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPShotRow) {}
};
class KDCPASGUProphetCalamityAnalyzerSmokeScreenShot : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerSmokeScreenShot(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, kKDCPShotRow) {}
};

/// Stampede and charge cast at the caster itself once the cluster scores.
class KDCPASGUProphetCalamityAnalyzerStampede : public KDCPASGUProphetCalamityAnalyzerClusteredKind {
 public:
  KDCPASGUProphetCalamityAnalyzerStampede(KDCPASGUProphet* inController, int32_t inPowerID,
                                          const KDCPClusterScoreRow& inRow = kKDCPShotRow)
      : KDCPASGUProphetCalamityAnalyzerClusteredKind(inController, inPowerID, inRow) {}
  float Evaluate() override;
  float ScoreCandidate(const KDCPASTargetUnit* inRecord) override;

 protected:
  /// Stampede: on the caster's continent; charge: seen by its owner.
  virtual bool IsReachable(const KDComplexUnit& inUnit) const;
};

class KDCPASGUProphetCalamityAnalyzerCharge : public KDCPASGUProphetCalamityAnalyzerStampede {
 public:
  KDCPASGUProphetCalamityAnalyzerCharge(KDCPASGUProphet* inController, int32_t inPowerID)
      : KDCPASGUProphetCalamityAnalyzerStampede(inController, inPowerID, kKDCPChargeRow) {}
  bool IsWorthConsidering() override;

 protected:
  bool IsReachable(const KDComplexUnit& inUnit) const override;
};

/// The commandos' bomb: enemy buildings, the farthest castable wonder first.
class KDCPASGUProphetCalamityAnalyzerBuildingBomb : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerBuildingBomb(KDCPASGUProphet* inController, int32_t inPowerID);
  bool IsWorthConsidering() override;
  float Evaluate() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest);
  virtual float ScoreCandidate(const KDCPASTargetUnit& inRecord);
};

/// The commandos' screens: the buildings and wonders screens of the bomb.
class KDCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings : public KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings::KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings;
};
class KDCPASGUSOPCTargetIsUnitSetScreenOnlyWonders : public KDCPASGUPCTargetIsUnitSetScreenOnlyWonders {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenOnlyWonders::KDCPASGUPCTargetIsUnitSetScreenOnlyWonders;
};
