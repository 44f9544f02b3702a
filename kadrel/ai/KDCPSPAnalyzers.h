// The one-time power analyzer kinds whose analyses follow the two shared
// templates (a fight of an attack subgroup, an enemy army at a threatened
// town), each a row of terms, and the factory that makes the analyzer of a
// power type with the flags and interval of its kind.
//
// Simulation thread, inside the computer player's turn.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"

/// The terms of one template analysis: score = R(lo, hi) × w (drawn first)
/// + min(1, n × size factor) × size weight + min(1, K × kill factor) × kill
/// weight + the unit-count ratio term × its weight.
struct KDCPOTOTerms {
  float mRandomLow = 0, mRandomHigh = 0, mRandomWeight = 0;
  float mSizeFactor = 0, mSizeWeight = 0;
  float mKillFactor = 0, mKillWeight = 0;
  float mRatioWeight = 0;
  bool mSeaRatio = false;  ///< sea units only; otherwise every unit
};

/// One kind's rows of the two templates.
struct KDCPOTOTemplateRow {
  const char* mName = "";
  // Subgroup analysis; a minimum T of -1 means the kind has none.
  int32_t mMinimumTargets = -1;
  bool mNeedsSeaTargets = false;  ///< the tally's sea units at least 3
  bool mNeedsNoNightFall = false;
  bool mRatioTest = true;         ///< T / U at least 1.39
  bool mShortRetry = false;       ///< 8 s and 15 s instead of 15 s and 35 s
  KDCPOTOTerms mSubGroupTerms;
  // Package analysis; no anchors means the kind has none.
  float mAnchors[3] = {0, 0, 0};
  bool mSkipMovingArmies = false;
  KDCPOTOTerms mPackageTerms;
};

/// A calamity analyzer whose analyses are the shared templates.
class KDCPOTOTemplateAnalyzer : public KDCPOTOCalamityBasedAnalyzer {
 public:
  KDCPOTOTemplateAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID, KDCalamityClass* inClass,
                          const KDCPOTOTemplateRow& inRow);
  float AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) override;
  float AnalyzePackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) override;
  const KDCPOTOTemplateRow& GetRow() const { return mRow; }

  /// The terms for n targets, kill sum K and the ratio against the owner of
  /// inOpponentUnit (no ratio term when either side is unknown).
  float ScoreTerms(const KDCPOTOTerms& inTerms, size_t inTargets, int32_t inKills, const KDUnit* inOpponentUnit) const;

 protected:
  const KDCPOTOTemplateRow& mRow;
};

/// The rows of the template kinds.
extern const KDCPOTOTemplateRow kkdOTOHurricaneRow;
extern const KDCPOTOTemplateRow kkdOTOBattlefieldConfusionRow;
extern const KDCPOTOTemplateRow kkdOTOThunderstormRow;
extern const KDCPOTOTemplateRow kkdOTONightfallRow;
extern const KDCPOTOTemplateRow kkdOTORebellionRow;
extern const KDCPOTOTemplateRow kkdOTOBattlecryRow;
extern const KDCPOTOTemplateRow kkdOTOPanicRow;
extern const KDCPOTOTemplateRow kkdOTOBlackoutRow;
extern const KDCPOTOTemplateRow kkdOTOLightningRodRow;

/// One template kind: the analyzer with its row.
template <const KDCPOTOTemplateRow& Row>
class KDCPOTOTemplateKind : public KDCPOTOTemplateAnalyzer {
 public:
  KDCPOTOTemplateKind(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID, KDCalamityClass* inClass)
      : KDCPOTOTemplateAnalyzer(inPlayer, inPowerType, inPowerID, inClass, Row) {}
};
using KDCPOTOHurricane = KDCPOTOTemplateKind<kkdOTOHurricaneRow>;
using KDCPOTOBattlefieldConfusion = KDCPOTOTemplateKind<kkdOTOBattlefieldConfusionRow>;
using KDCPOTOThunderstorm = KDCPOTOTemplateKind<kkdOTOThunderstormRow>;
using KDCPOTONightfall = KDCPOTOTemplateKind<kkdOTONightfallRow>;
using KDCPOTORebellion = KDCPOTOTemplateKind<kkdOTORebellionRow>;
using KDCPOTOBattlecry = KDCPOTOTemplateKind<kkdOTOBattlecryRow>;
using KDCPOTOPanic = KDCPOTOTemplateKind<kkdOTOPanicRow>;
using KDCPOTOBlackout = KDCPOTOTemplateKind<kkdOTOBlackoutRow>;

/// The health term of a unit: 1 only at full health (whole-number
/// division); a maximum of 0 gives 0 rather than a division by zero.
float KDCPOTOHealthTerm(int32_t inHitPoints, int32_t inMaxHitPoints);

/// Lightning rod: the package template, and a subgroup analysis of its own
/// that prefers full-health buildings with long queues and aircraft.
class KDCPOTOLightningRod : public KDCPOTOTemplateAnalyzer {
 public:
  KDCPOTOLightningRod(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID, KDCalamityClass* inClass)
      : KDCPOTOTemplateAnalyzer(inPlayer, inPowerType, inPowerID, inClass, kkdOTOLightningRodRow) {}
  float AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) override;
  /// The score of one target unit before scaling: a random term, the
  /// production term for buildings at high difficulty, health and flight.
  float ScoreUnit(const KDUnit& inUnit) const;
};

/// Inflation: a random target of a subgroup that faces more targets than it
/// has units; no unit set and no visibility test.
class KDCPOTOInflation : public KDCPOTOCalamityBasedAnalyzer {
 public:
  KDCPOTOInflation(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID, KDCalamityClass* inClass)
      : KDCPOTOCalamityBasedAnalyzer(inPlayer, inPowerType, inPowerID, inClass, kNeverDue) {}
  float AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) override;
};

/// Prospecting: on its own timer, a new deposit on a free spot of the
/// owner's most valuable town; sparingly while the owner is rich in gold.
class KDCPOTOProspecting : public KDCPOTOCalamityBasedAnalyzer {
 public:
  static constexpr uint32_t kInterval = 25000;  ///< ms
  static constexpr int32_t kRichGold = 6000;
  static constexpr int32_t kTries = 20;

  KDCPOTOProspecting(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID, KDCalamityClass* inClass)
      : KDCPOTOCalamityBasedAnalyzer(inPlayer, inPowerType, inPowerID, inClass, kInterval) {}
  bool ShouldFire(uint32_t inNow) override;
  void Update(uint32_t inNow) override;
  /// The created class's footprint, one tile wider all round, is free and
  /// the calamity accepts the tile.
  bool IsGoodSite(const U2DPoint& inTile) const;
};

/// Diplomatic ties: an immediate order when a large enemy army stands at a
/// town under real threat; scores count only from 0.45.
class KDCPOTODiplomaticTies : public KDCPOTOActionMessageBasedAnalyzer {
 public:
  static constexpr float kThreshold = 0.45f;
  KDCPOTODiplomaticTies(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID)
      : KDCPOTOActionMessageBasedAnalyzer(inPlayer, inPowerType, inPowerID, kNeverDue) {}
  float AnalyzePackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) override;
};

/// The chance of the self-timed kinds: 0.85 at level 2, 0.69 at level 1,
/// 0.005 otherwise.
float KDCPOTODifficultyChance(const KDComputerPlayer& inPlayer);

/// The analyzer of a power type, with its kind's interval and flags; the
/// empty analyzer for a type without a kind built here.
std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> KDCPMakeOneTimeAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType,
                                                                        int32_t inPowerID, KDCalamityClass* inClass);
