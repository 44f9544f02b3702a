// The template analyses and the kind table of the one-time power analyzers.
#include "kadrel/ai/KDCPSPAnalyzers.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCCCreateUnit.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// Least number of targets per controller in rows with the ratio test. For 3 controllers, 4 targets
// give 1.33 and fail, while 5 give 1.67 and pass.
constexpr float kSPARatioTest = 1.39f;
constexpr int32_t kSPAMinimumControllers = 3;
// The number of players is taken off this to get how many armies a package analysis may try: 4
// players leave 12 tries.
constexpr int32_t kSPASlots = 16;

// The unit's experience serves as its kill count in the scores. Units without a complex part count
// as 0.
int32_t SPAKills(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mComplexUnit != nullptr ? inUnit->mComplexUnit->mExperience : 0;
}

/// Units of players the owner treats as hostile that are not buildings.
uint32_t SPAGatherHostileUnits(const KDComputerPlayer& inOwner, const KDCPIArmy& inArmy, std::vector<KDUnit*>& outUnits) {
  auto IsHostileUnit = [&inOwner](const KDUnit& inUnit) {
    const KDPlayer* thePlayer = inUnit.GetOwner();
    return thePlayer != nullptr && thePlayer != &inOwner && inOwner.IsHostileToward(thePlayer->GetNumber()) &&
           inUnit.mUnitClass != nullptr && !inUnit.mUnitClass->IsBuilding();
  };
  const U2DRectangle& b = inArmy.GetTileBounds();
  return KDGatherUnitsInRectangle(b.mLeastX, b.mLeastY, b.mGreatestX, b.mGreatestY, outUnits, IsHostileUnit, true);
}

bool SPANightFallInEffect() { return gWorld.mNightFallRadius != 0.0f; }

/// Units counted by an intelligence file: all of them or the sea units.
bool SPAUnitCount(const KDComputerPlayer& inOwner, uint32_t inPlayer, bool inSea, int32_t& outCount) {
  if (inOwner.mCombatManager == nullptr || inOwner.mCombatManager->mIntelligence == nullptr) return false;
  const auto& theFiles = inOwner.mCombatManager->mIntelligence->GetFiles();
  const auto theFile = theFiles.find(inPlayer);
  if (theFile == theFiles.end() || theFile->second == nullptr) return false;
  const KDCPIntelligencePlayerFile& f = *theFile->second;
  outCount = inSea ? f.mSeaUnitCount : f.mLandUnitCount + f.mAirUnitCount + f.mSeaUnitCount;
  return true;
}
}  // namespace

// Rows: name; subgroup: least T, sea targets, no night fall, ratio test,
// short retry, terms; package: anchors, skip moving armies, terms.
const KDCPOTOTemplateRow kkdOTOHurricaneRow{"Hurricane", 3, true, false, true, false,
                                            {0.15f, 0.75f, 0.2f, 0.06666667f, 0.3f, 0.05f, 0.3f, 0.2f, true},
                                            {3, 4.5f, 6}, true,
                                            {0.15f, 0.75f, 0.2f, 0.06666667f, 0.3f, 0.05f, 0.3f, 0.2f, true}};
const KDCPOTOTemplateRow kkdOTOBattlefieldConfusionRow{"BattlefieldConfusion", 5, false, false, true, false,
                                                       {0.35f, 1.0f, 0.4f, 0, 0, 0.05f, 0.3f, 0.3f, false},
                                                       {5, 7.5f, 10}, false,
                                                       {0.35f, 1.0f, 1.0f, 0, 0, 0, 0, 0, false}};
const KDCPOTOTemplateRow kkdOTOThunderstormRow{"Thunderstorm", 8, false, false, true, false,
                                               {0.15f, 0.75f, 0.2f, 0.06666667f, 0.2f, 0.025f, 0.3f, 0.3f, false},
                                               {8, 12, 16}, false,
                                               {0.15f, 0.75f, 0.2f, 0.06666667f, 0.2f, 0.025f, 0.3f, 0.3f, false}};
// A single target is enough here, but the power is held back while a night fall is already in
// effect. It is also the one row with the short retry times.
const KDCPOTOTemplateRow kkdOTONightfallRow{"Nightfall", 1, false, true, false, true,
                                            {0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f, false},
                                            {1, 1.5f, 2}, false,
                                            {0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f, false}};
// The zero anchors switch the package analysis off: AnalyzePackage returns 0 at once when the
// first anchor is 0. The package terms are therefore left empty.
const KDCPOTOTemplateRow kkdOTORebellionRow{"Rebellion", 7, false, false, true, false,
                                            {0.35f, 1.0f, 0.4f, 0, 0, 0.05f, 0.3f, 0.3f, false},
                                            {0, 0, 0}, false, {}};
// The three anchors are scaled by difficulty and rounded down, and an army needs more targets than
// the result. If the scaling gives 9, ten targets are needed.
const KDCPOTOTemplateRow kkdOTOBattlecryRow{"Battlecry", 6, false, false, true, false,
                                            {0.15f, 0.75f, 0.2f, 0, 0, 0.025f, 0.3f, 0.3f, false},
                                            {6, 9, 12}, false,
                                            {0.15f, 0.75f, 0.2f, 0, 0, 0.025f, 0.3f, 0.3f, false}};
const KDCPOTOTemplateRow kkdOTOPanicRow{"Panic", 6, false, false, true, false,
                                        {0.15f, 0.75f, 0.2f, 0.11111111f, 0.2f, 0.025f, 0.3f, 0.3f, false},
                                        {6, 9, 12}, false,
                                        {0.15f, 0.75f, 0.2f, 0.11111111f, 0.2f, 0.025f, 0.3f, 0.3f, false}};
const KDCPOTOTemplateRow kkdOTOBlackoutRow{"Blackout", 8, false, false, true, false,
                                           {0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f, false},
                                           {8, 12, 16}, false,
                                           {0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f, false}};
// The -1 makes the template's subgroup analysis return 0 at once, so its subgroup terms stay
// empty. KDCPOTOLightningRod has a subgroup analysis of its own and uses only the package half of
// the row.
const KDCPOTOTemplateRow kkdOTOLightningRodRow{"LightningRod", -1, false, false, true, false, {},
                                               {1, 1.5f, 2}, false,
                                               {0.25f, 0.55f, 0.15f, 0.06666667f, 0.2f, 0.025f, 0.15f, 0.3f, false}};

KDCPOTOTemplateAnalyzer::KDCPOTOTemplateAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType, int32_t inPowerID,
                                                 KDCalamityClass* inClass, const KDCPOTOTemplateRow& inRow)
    : KDCPOTOCalamityBasedAnalyzer(inPlayer, inPowerType, inPowerID, inClass, kNeverDue), mRow(inRow) {}

// Adds a weighted random draw to terms for target count, kills and army ratio. Each of those three
// is capped at 1 before its weight is applied, so no term can add more than its weight. The result
// is unscaled; the callers pass it through ScaleScore.
float KDCPOTOTemplateAnalyzer::ScoreTerms(const KDCPOTOTerms& inTerms, size_t inTargets, int32_t inKills,
                                          const KDUnit* inOpponentUnit) const {
  float theScore = KDCPOTODrawInRange(inTerms.mRandomLow, inTerms.mRandomHigh) * inTerms.mRandomWeight;
  if (inTerms.mSizeWeight != 0)
    theScore += std::min(1.0f, static_cast<float>(inTargets) * inTerms.mSizeFactor) * inTerms.mSizeWeight;
  if (inTerms.mKillWeight != 0)
    theScore += std::min(1.0f, static_cast<float>(inKills) * inTerms.mKillFactor) * inTerms.mKillWeight;
  const KDPlayer* theOpponent = inOpponentUnit != nullptr ? inOpponentUnit->GetOwner() : nullptr;
  int32_t a = 0, b = 0;
  // Both counts must be known and the opponent must have at least one unit, otherwise the term is
  // left out. The opponent is the owner of the one unit passed in, which the callers take from the
  // end of their target list.
  if (inTerms.mRatioWeight != 0 && theOpponent != nullptr &&
      SPAUnitCount(*mComputerPlayer, theOpponent->GetNumber(), inTerms.mSeaRatio, a) &&
      SPAUnitCount(*mComputerPlayer, mComputerPlayer->GetNumber(), inTerms.mSeaRatio, b) && a >= 1) {
    // The added 1 keeps the division defined when the player has no such units. An opponent with
    // 10 against the player's 9 gives 10 / 10 and reaches the cap; 5 against 9 gives half the
    // weight.
    theScore += std::min(1.0f, static_cast<float>(a) / static_cast<float>(b + 1)) * inTerms.mRatioWeight;
  }
  return theScore;
}

// Scores a power for one subgroup and leaves the result in mScore as well as returning it. The
// early returns write no retry time, so whatever mSubGroupRetryTimes holds for this subgroup stays
// in force.
float KDCPOTOTemplateAnalyzer::AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) {
  mScore = 0;
  const int32_t u = inFacts.mControllerCount;
  const auto t = static_cast<int32_t>(inFacts.mTargetUnits.size());
  if (mRow.mMinimumTargets < 0 || u < kSPAMinimumControllers || t < mRow.mMinimumTargets) return 0;
  if (mRow.mNeedsSeaTargets && inFacts.mTargetSeaUnits < 3) return 0;
  if (mRow.mNeedsNoNightFall && SPANightFallInEffect()) return 0;
  uint32_t theRetry = inNow + (mRow.mShortRetry ? 8000u : 15000u);
  std::vector<KDUnit*> theRecords;
  for (auto r = inFacts.mTargetUnits.rbegin(); r != inFacts.mTargetUnits.rend(); ++r) {
    KDUnit* theUnit = *r;
    if (theUnit == nullptr) continue;
    // When the calamity has a unit set, units outside it can't be hit and are dropped. Without a
    // set every unit stays in.
    if (mCalamityUnitSet != nullptr &&
        (theUnit->mUnitClass == nullptr || !mCalamityUnitSet->ContainsUnitClass(theUnit->mUnitClass->mClassID)))
      continue;
    theRecords.push_back(theUnit);
  }
  // The records were gathered from back to front, so reversing them again gives CollectTargets the
  // units in their original order.
  std::vector<KDUnit*> theUnits(theRecords.rbegin(), theRecords.rend());
  std::vector<KDUnit*> c;
  int32_t v = 0;
  CollectTargets(theUnits, c, v, false, true, true);
  // The ratio uses the full target count t from before the filter above, while the size term
  // further down uses only the units that CollectTargets kept.
  const bool thePassesRatio =
      !mRow.mRatioTest || static_cast<float>(t) / static_cast<float>(u) >= kSPARatioTest;
  if (!c.empty() && v > 0 && thePassesRatio) {
    // A subgroup that got as far as being scored waits longer before the next look than one that
    // failed the tests, whether or not the score is high enough in the end.
    theRetry = inNow + (mRow.mShortRetry ? 15000u : 35000u);
    int32_t k = 0;
    for (const KDUnit* theUnit : theRecords) k += SPAKills(theUnit);
    mScore = ScoreTerms(mRow.mSubGroupTerms, c.size(), k, c.back());
  }
  mScore = ScaleScore(mScore);
  // ChooseTargetUnit is asked only once the score has reached the threshold. If it finds no unit
  // to aim at, the score is cleared, so a score above zero always comes with a target.
  if (mScore < kScoreThreshold || ChooseTargetUnit(c, true) == nullptr) mScore = 0;
  mSubGroupRetryTimes[inFacts.mSerialID] = theRetry;
  return mScore;
}

// Tries the armies of a package one after another until one gives a score. As with the subgroups,
// the early returns leave the retry time alone; otherwise it is stored under the package's town.
float KDCPOTOTemplateAnalyzer::AnalyzePackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) {
  mScore = 0;
  if (mRow.mAnchors[0] == 0 || inPackage == nullptr || inPackage->GetThreat() < 0.5f) return 0;
  if (mRow.mNeedsNoNightFall && SPANightFallInEffect()) return 0;
  const int32_t theTries = kSPASlots - static_cast<int32_t>(gWorld.mNumberOfPlayers);
  uint32_t theRetry = inNow + 15000;
  std::vector<KDCPOTOArmyCandidate> theCandidates;
  KDCPOTOCollectArmyCandidates(inPackage, this, true, theCandidates);
  float m = 0;
  // The limit is rounded down and the comparison below is strict: a scaled value of 10.5 becomes
  // 10, and 11 targets are needed. It is worked out once for all armies, and only if there are
  // any.
  if (!theCandidates.empty())
    m = std::floor(mComputerPlayer->ScaleByDifficulty(mRow.mAnchors[0], mRow.mAnchors[1], mRow.mAnchors[2]));
  // Candidates are taken from the back of the list, so their order there decides which army is
  // tried first. The loop ends at the first score above zero.
  for (int32_t theTaken = 0; !theCandidates.empty() && theTaken < theTries && mScore == 0; ++theTaken) {
    const KDCPIArmy* theArmy = theCandidates.back().mArmy;
    theCandidates.pop_back();
    // A moving army that is skipped still uses up one of the tries, but it doesn't lengthen the
    // retry time. If all candidates move, the shorter time stays.
    if (mRow.mSkipMovingArmies && theArmy->GetMovementFlag() != 0) continue;
    theRetry = inNow + 35000;
    std::vector<KDUnit*> theUnits;
    SPAGatherHostileUnits(*mComputerPlayer, *theArmy, theUnits);
    std::vector<KDUnit*> c;
    int32_t v = 0;
    CollectTargets(theUnits, c, v, false, true, true);
    if (static_cast<float>(c.size()) > m && v > 0) {
      int32_t k = 0;
      // The kills are summed over the units CollectTargets kept, unlike the subgroup analysis,
      // which sums over all units that passed the unit set.
      for (const KDUnit* theUnit : c) k += SPAKills(theUnit);
      mScore = ScaleScore(ScoreTerms(mRow.mPackageTerms, c.size(), k, c.back()));
      if (mScore < kScoreThreshold || ChooseTargetUnit(c, true) == nullptr) mScore = 0;
    }
  }
  mPackageRetryTimes[inPackage->GetTownID()] = theRetry;
  return mScore;
}

float KDCPOTOHealthTerm(int32_t inHitPoints, int32_t inMaxHitPoints) {
  // Units with no maximum are given 0 here, which also keeps the division below from dividing by
  // zero.
  if (inMaxHitPoints == 0) return 0;
  return 0.45f * static_cast<float>(inHitPoints / inMaxHitPoints);
}

float KDCPOTOLightningRod::ScoreUnit(const KDUnit& inUnit) const {
  // The random part is small, from 0.0375 to 0.0825, so it mainly decides between units that are
  // otherwise equal.
  float s = KDCPOTODrawInRange(0.25f, 0.55f) * 0.15f;
  const KDUnitClass* theClass = inUnit.mUnitClass;
  if (mComputerPlayer->mDifficultySlider >= 6 && theClass != nullptr && inUnit.mComplexUnit != nullptr &&
      const_cast<KDUnitClass*>(theClass)->IsBuilding()) {
    const auto q = static_cast<int32_t>(inUnit.mComplexUnit->mProductionQueue.size());
    s += 0.25f * static_cast<float>(std::min(q, 10) / 10);
  }
  s += KDCPOTOHealthTerm(inUnit.mHitPoints, inUnit.GetMaxHitPoints());
  // Flying units get a large bonus, several times what the random part can give, so they are
  // strongly preferred as targets.
  if (theClass != nullptr && (theClass->mMovementDomain & kkdmdAir) != 0) s += 0.45f;
  return s;
}

// Looks for a single unit to strike instead of rating the whole group, and takes the first one
// that reaches the threshold. Unlike the template it always stores a retry time: 3000 without
// controllers or targets, 15000 when nothing could be collected, and 35000 when units were scored.
float KDCPOTOLightningRod::AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) {
  // The wall case (a land subgroup stopped at an enemy wall) needs the
  // subgroup's staging point, which the subgroup kinds keep; here only the
  // fight case is looked at.
  mScore = 0;
  uint32_t theRetry = inNow + 3000;
  if (inFacts.mControllerCount >= 1 && !inFacts.mTargetUnits.empty()) {
    std::vector<KDUnit*> theRecords;
    for (KDUnit* theUnit : inFacts.mTargetUnits) {
      if (theUnit == nullptr) continue;
      if (mCalamityUnitSet != nullptr &&
          (theUnit->mUnitClass == nullptr || !mCalamityUnitSet->ContainsUnitClass(theUnit->mUnitClass->mClassID)))
        continue;
      theRecords.push_back(theUnit);
    }
    std::vector<KDUnit*> c;
    int32_t v = 0;
    // The collected list only answers whether there is anything worth striking. The unit itself is
    // then chosen from theRecords, going from the last to the first.
    CollectTargets(theRecords, c, v, false, true, true);
    theRetry = inNow + 15000;
    if (!c.empty() && v > 0) {
      theRetry = inNow + 35000;
      for (auto u = theRecords.rbegin(); u != theRecords.rend() && mScore == 0; ++u) {
        KDUnit* theUnit = *u;
        if (theUnit->mComplexUnit == nullptr) continue;
        const float s = ScaleScore(ScoreUnit(*theUnit));
        if (s >= kScoreThreshold && AcceptsTarget(theUnit, theUnit->mTileX, theUnit->mTileY)) {
          // The unit, the point and the score are set together, so a score above zero never stands
          // beside an old target. Setting the score also ends the loop.
          SetTargetUnit(theUnit);
          mTargetPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
          mScore = s;
        }
      }
    }
  }
  mSubGroupRetryTimes[inFacts.mSerialID] = theRetry;
  return mScore;
}

// Needs at least 5 controllers and one target, and sets its own target when the score is high
// enough. It doesn't use the template's rows, unit set or kill counts.
float KDCPOTOInflation::AnalyzeSubGroupFacts(const KDCPOTOSubGroupFacts& inFacts, uint32_t inNow) {
  mScore = 0;
  const int32_t u = inFacts.mControllerCount;
  const auto t = static_cast<int32_t>(inFacts.mTargetUnits.size());
  if (u <= 4 || t < 1) return 0;
  uint32_t theRetry = inNow + 15000;
  // With 5 controllers, 5 targets give 1.0 and fail, and 6 give 1.2 and pass. Failing here still
  // stores the shorter retry time.
  if (static_cast<float>(t) / static_cast<float>(u) >= 1.1f) {
    theRetry = inNow + 35000;
    // The score is purely a draw: 0.5 gives 0.5 * 0.6 + 0.15 = 0.45 before scaling.
    mScore = ScaleScore(KDCPOTODraw() * 0.6f + 0.15f);
    if (mScore >= kScoreThreshold) {
      // A second draw picks the target, with both ends of the range included, which is why the
      // upper one is t - 1. It is made only after the score has passed.
      const int32_t i = RTSPhysics::RandomIntFromDraw(KDCPOTODraw(), 0, t - 1);
      KDUnit* theUnit = inFacts.mTargetUnits[static_cast<size_t>(i)];
      if (theUnit != nullptr) {
        SetTargetUnit(theUnit);
        mTargetPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
      } else {
        mScore = 0;
      }
    } else {
      mScore = 0;
    }
  }
  mSubGroupRetryTimes[inFacts.mSerialID] = theRetry;
  return mScore;
}

// Asks for twice the threat that the template does. Army size alone decides whether there is a
// score, and no target unit or point is set.
float KDCPOTODiplomaticTies::AnalyzePackage(const KDCPMilitaryAidPackage* inPackage, uint32_t inNow) {
  mScore = 0;
  if (inPackage == nullptr || inPackage->GetThreat() < 1.0f) return 0;
  const int32_t theTries = kSPASlots - static_cast<int32_t>(gWorld.mNumberOfPlayers);
  uint32_t theRetry = inNow + 15000;
  std::vector<KDCPOTOArmyCandidate> theCandidates;
  KDCPOTOCollectArmyCandidates(inPackage, this, true, theCandidates);
  for (int32_t theTaken = 0; !theCandidates.empty() && theTaken < theTries && mScore == 0; ++theTaken) {
    const KDCPIArmy* theArmy = theCandidates.back().mArmy;
    theCandidates.pop_back();
    std::vector<KDUnit*> theUnits;
    const uint32_t theCount = SPAGatherHostileUnits(*mComputerPlayer, *theArmy, theUnits);
    // A scaled limit of 13.5 is rounded down to 13, so 14 hostile units are needed. A draw of 0.5
    // then gives 0.675 before scaling.
    const float m = std::floor(mComputerPlayer->ScaleByDifficulty(9.0f, 13.5f, 18.0f));
    if (static_cast<float>(theCount) > m) mScore = KDCPOTODraw() * 0.65f + 0.35f;
    mScore = ScaleScore(mScore);
    if (mScore < kThreshold) mScore = 0;
    theRetry = inNow + 35000;
  }
  mPackageRetryTimes[inPackage->GetTownID()] = theRetry;
  return mScore;
}

// Chance that Prospecting goes ahead although the player is already rich. Every level other than 1
// and 2 gets the very small last value.
float KDCPOTODifficultyChance(const KDComputerPlayer& inPlayer) {
  if (inPlayer.mDifficultyLevel == 2) return 0.85f;
  if (inPlayer.mDifficultyLevel == 1) return 0.69f;
  return 0.005f;
}

bool KDCPOTOProspecting::IsGoodSite(const U2DPoint& inTile) const {
  const auto* theClass = dynamic_cast<const KDCCCreateUnit*>(mCalamityClass);
  const KDUnitClass* theCreated = theClass != nullptr ? KDGetUnitClass(theClass->mCreatedClass) : nullptr;
  // Only a calamity that creates a unit of a loaded class can have a good site. For any other
  // calamity every tile is refused.
  if (theCreated == nullptr) return false;
  // The two extra tiles leave a margin of one on each side, which is why the rectangle starts at
  // the tile minus 1. A footprint of 3 checks 5 by 5 tiles, from mX - 1 to mX + 3.
  const int32_t theSize = std::max(theCreated->mFootprintSize, 1) + 2;
  return KDCanPlaceOnTileRect(mComputerPlayer, theCreated->mClassID, inTile.mX - 1, inTile.mY - 1, theSize, theSize, 0,
                              false) &&
         AcceptsTarget(nullptr, inTile.mX, inTile.mY);
}

// Picks a random tile in the player's most valuable town and returns true once one suits. The
// target point is cleared first, so after a failed call it is (0, 0) and not the site of an
// earlier one.
bool KDCPOTOProspecting::ShouldFire(uint32_t) {
  mTargetPoint = U2DPoint{0, 0};
  if (mCalamityClass == nullptr) return false;
  // The draw is made only while resource 5 is above kRichGold, so a poorer player is never held
  // back. A draw above the chance stops the attempt for this call.
  if (mComputerPlayer->GetResourceAmount(5) > kRichGold && KDCPOTODraw() > KDCPOTODifficultyChance(*mComputerPlayer))
    return false;
  // The most valuable town; scanning from the last keeps the later town on
  // equal costs.
  const KDTown* theTown = nullptr;
  for (auto t = mComputerPlayer->mTowns.rbegin(); t != mComputerPlayer->mTowns.rend(); ++t) {
    if (*t != nullptr && (theTown == nullptr || (*t)->mTownCost > theTown->mTownCost)) theTown = *t;
  }
  URandom* theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theTown == nullptr || theRandom == nullptr) return false;
  // The number of tries is limited because a crowded town may have no free spot. Giving up returns
  // false with the target point still cleared.
  for (int32_t i = 0; i < kTries; ++i) {
    const U2DPoint theTile = theTown->GetRandomPoint(*theRandom);
    if (IsGoodSite(theTile)) {
      mTargetPoint = theTile;
      return true;
    }
  }
  return false;
}

void KDCPOTOProspecting::Update(uint32_t inNow) {
  KDCPOTOCalamityBasedAnalyzer::Update(inNow);
  // The flag is read after the base update, so a use that happens during that call is reported in
  // the same update.
  if (mUsed != 0) mComputerPlayer->AddUnitStateChange(KDPUnitStateChange(4, nullptr, 0));
}

// Always returns an analyzer: unknown types get KDCPOTOEmpty, so callers need no null test. The
// two usable flags are written after the switch and replace whatever the constructors put there.
std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> KDCPMakeOneTimeAnalyzer(KDComputerPlayer* inPlayer, int32_t inPowerType,
                                                                        int32_t inPowerID, KDCalamityClass* inClass) {
  std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> theAnalyzer;
  // Both kinds of analysis are on by default, and a case switches off what its analyzer doesn't
  // offer.
  bool theSubGroups = true, thePackages = true;
  switch (inPowerType) {
    case 3: theAnalyzer = std::make_unique<KDCPOTOBattlecry>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 4: theAnalyzer = std::make_unique<KDCPOTOBattlefieldConfusion>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 12: theAnalyzer = std::make_unique<KDCPOTOHurricane>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 15: theAnalyzer = std::make_unique<KDCPOTONightfall>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 16: theAnalyzer = std::make_unique<KDCPOTOPanic>(inPlayer, inPowerType, inPowerID, inClass); break;
    // Packages stay switched on for this type, but the zero anchors in its row make the package
    // analysis return 0.
    case 18: theAnalyzer = std::make_unique<KDCPOTORebellion>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 22: theAnalyzer = std::make_unique<KDCPOTOThunderstorm>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 34: theAnalyzer = std::make_unique<KDCPOTOLightningRod>(inPlayer, inPowerType, inPowerID, inClass); break;
    case 13:
      theAnalyzer = std::make_unique<KDCPOTOInflation>(inPlayer, inPowerType, inPowerID, inClass);
      thePackages = false;
      break;
    case 9:
      theAnalyzer = std::make_unique<KDCPOTODiplomaticTies>(inPlayer, inPowerType, inPowerID);
      theSubGroups = false;
      break;
    // This analyzer looks at neither subgroups nor packages; it decides in ShouldFire from the
    // player's own towns and resources.
    case 42:
      theAnalyzer = std::make_unique<KDCPOTOProspecting>(inPlayer, inPowerType, inPowerID, inClass);
      theSubGroups = thePackages = false;
      theAnalyzer->mRespectsGlobalPause = 1;
      break;
    case 35: theAnalyzer = std::make_unique<KDCPOTOBlackout>(inPlayer, inPowerType, inPowerID, inClass); break;
    default:
      theAnalyzer = std::make_unique<KDCPOTOEmpty>(inPlayer, inPowerType, inPowerID);
      theSubGroups = thePackages = false;
      theAnalyzer->mRespectsGlobalPause = 1;
      break;
  }
  theAnalyzer->mUsableWithSubGroups = theSubGroups ? 1 : 0;
  theAnalyzer->mUsableWithPackages = thePackages ? 1 : 0;
  return theAnalyzer;
}
