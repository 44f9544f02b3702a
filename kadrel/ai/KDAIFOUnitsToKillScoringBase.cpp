// Kill scorers of the computer player.
#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// Ranks the units a computer player could give up to free population, and tells which of them may
// be considered at all. IsCandidate filters by the unit's state and by the counts still allowed to
// go; Score then picks the citizen or the unit formula, both shared through the base class.
// Citizens score from 9950 to 10100 and other units 0 or less, so citizens rank ahead wherever
// both are candidates. The scorers only read the counts, so whoever removes units must lower them.
constexpr int32_t kGatherFromAction = 4026;

/// The class's cost to the player, all resources together.
int32_t ClassWorth(const KDComputerPlayer* inPlayer, const KDUnitClass& inClass, const KDTechTreeNode*& outNode) {
  // Handed back so that the caller can test for obsolescence without a second lookup; null without
  // a player or a tree.
  outNode = inPlayer != nullptr && inPlayer->mTechTree != nullptr
                ? inPlayer->mTechTree->GetDatabaseRecord(inClass.mTechTreeID)
                : nullptr;
  int32_t theWorth = 0;
  // Without a node the loop never runs and the worth is 0; a negative cost counts as 0.
  for (int32_t theKind = KDPlayer::kFirstResource; outNode != nullptr && theKind <= KDPlayer::kLastResource; ++theKind)
    theWorth += std::max(outNode->GetCost(theKind, 0, 1.0f), 0);
  return theWorth;
}
}  // namespace

int32_t KDAIFOUnitsToKillScoringBase::ScoreCitizen(const KDComplexUnit& inUnit) const {
  // Asked before the goal, so an idle citizen scores 10070 even if a goal is still attached.
  if (inUnit.GetActionID() == kkdIdleActionID) return 10070;
  // The cast gives null for a missing goal as well as for another kind of goal; a citizen without
  // a goal therefore scores 10000.
  const auto* const theGather = dynamic_cast<const KDUGGather*>(inUnit.mCurrentGoal);
  if (theGather == nullptr) {
    return inUnit.mCurrentGoal != nullptr && inUnit.mCurrentGoal->mGoalType == kkdugtBuildRepair ? 9950 : 10000;
  }
  int32_t theScore = inUnit.GetActionID() == kGatherFromAction ? 10060 : 10000;
  const KDComplexUnit* const theResource = theGather->GetResource();
  const int32_t theKind = theResource != nullptr && theResource->mUnitClass != nullptr ? theResource->mUnitClass->mResourceType : 0;
  static constexpr int32_t kBonus[] = {0, 0, 10, 40, 30, 15, 20};
  // Action 4026 on resource type 3 gives 10060 + 40 = 10100, above an idle citizen; another action
  // on type 5 gives 10000 + 15. Types outside the table add nothing.
  if (theKind >= 0 && theKind < static_cast<int32_t>(std::size(kBonus))) theScore += kBonus[theKind];
  return theScore;
}

int32_t KDAIFOUnitsToKillScoringBase::ScoreUnit(const KDComplexUnit& inUnit) const {
  if (inUnit.mUnitClass == nullptr) return 0;
  const KDTechTreeNode* theNode = nullptr;
  // The score starts negative and each raise takes away a share of what is left, so it never gets
  // above 0. A worth of 200 starts at -200; exploring makes it -100, an obsolete class -35, and
  // health below a fifth -10.5, which rounds up to -10.
  float s = -static_cast<float>(ClassWorth(mPlayer, *inUnit.mUnitClass, theNode));
  if (inUnit.mCurrentGoal != nullptr && inUnit.mCurrentGoal->mGoalType == kkdugtExplore && s != 0.0f)
    s += std::fabs(s * 0.5f);
  if (theNode != nullptr && theNode->IsObsolete() && s < 0.0f) s += std::fabs(s * 0.65f);
  const int32_t theMaximum = inUnit.GetMaxHitPoints();
  // Keeps the division below from a zero maximum.
  if (theMaximum >= 1) {
    const float theHealth = static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum);
    if (theHealth < 0.5f) s += std::fabs(s * (theHealth < 0.2f ? 0.7f : 0.35f));
  }
  return static_cast<int32_t>(std::ceil(s));
}

bool KDAIFOUnitsToKillScoringBase::IsLiveMember(const KDComplexUnit& inUnit) const {
  // Both IsCandidate methods call this first and then read mUnitClass without a test of their own.
  return inUnit.mHitPoints > 0 && inUnit.mUnitClass != nullptr && mPlayer != nullptr &&
         mPlayer->GetPopulationCost(inUnit.mUnitClass) > 0 && inUnit.mIsValid && inUnit.mQueuedForDelete == 0;
}

KDAIFOUnitsToKillForMilitary::KDAIFOUnitsToKillForMilitary(const KDComputerPlayer* inPlayer, int32_t inCitizens,
                                                           int32_t inTransports, int32_t inOthers)
    : KDAIFOUnitsToKillScoringBase(inPlayer) {
  mCitizensMayGo = inCitizens;
  mTransportsMayGo = inTransports;
  mOthersMayGo = inOthers;
}

bool KDAIFOUnitsToKillForMilitary::IsCandidate(const KDComplexUnit& inUnit) const {
  if (!IsLiveMember(inUnit) || inUnit.mContainer != nullptr) return false;
  if (KDIsCitizenUnit(inUnit)) return mCitizensMayGo > 0;
  return inUnit.mUnitClass->mIsTransport == 0 && mOthersMayGo > 0;
}

int32_t KDAIFOUnitsToKillForMilitary::Score(const KDComplexUnit& inUnit) const {
  if (KDIsCitizenUnit(inUnit)) return ScoreCitizen(inUnit);
  // A 0 would outrank any unit with a cost, but IsCandidate already keeps transports out.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mIsTransport != 0) return 0;
  return ScoreUnit(inUnit);
}

bool KDAIFOUnitsToKillForNavalMaintenance::IsCandidate(const KDComplexUnit& inUnit) const {
  // The inherited constructor takes only the player and leaves mCitizensMayGo at 0, so nothing
  // qualifies until the count is set.
  return IsLiveMember(inUnit) && KDIsCitizenUnit(inUnit) && !inUnit.mUnitClass->IsWaterClass() && mCitizensMayGo >= 1;
}

int32_t KDAIFOUnitsToKillForNavalMaintenance::Score(const KDComplexUnit& inUnit) const {
  return KDIsCitizenUnit(inUnit) ? ScoreCitizen(inUnit) : ScoreUnit(inUnit);
}
