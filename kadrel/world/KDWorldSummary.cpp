// The post-game summary and its scores. Building it reads the world and
// changes nothing the simulation keeps: the online statistics report builds
// it on the host alone before the world builds it again, so every cut,
// record and random draw works on copies.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/u/URandom.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Statistics the scores read.
enum : uint32_t {
  kStatBuildingsDestroyed = 2,
  kStatUnitsKilled = 3,
  kStatUnitsLost = 4,
  kStatMilitaryD = 5,
  kStatEpoch = 12,
  kStatMilitaryE = 13,
  kStatTechnologyA = 14,
  kStatTechnologyB = 15,
  kStatTechnologyC = 16,
  kStatGathered = 18,
  kStatTechnologyD = 19,
  kStatRating = 24,
};

/// The resource each gathering statistic 7..11 counts.
constexpr int32_t kGatherResource[5] = {2, 3, 5, 4, 6};

/// A player's scores with the resource amounts they were computed from.
struct KDScoredPlayer {
  uint32_t mSlot = 0;
  // The order is total, economy, progress, military, technology, as ScorePlayer fills it; slot 0
  // keeps the zeros.
  std::array<int32_t, KDPlayerStatisticsEntry::kScoreCount> mScores{};
  std::array<int32_t, 7> mResources{};  ///< after the cut of unspent resources
  // The total score, or INT_MAX for slot 0, so that the descending sort puts that slot ahead of
  // the scored players.
  int64_t mSortKey = 0;
};

// The sign is dropped before rounding, so 2.5 and -2.5 both give 3; the callers here pass values
// that are not negative.
int32_t RoundHalfUp(double inValue) { return static_cast<int32_t>(std::floor(std::fabs(inValue) + 0.5)); }

/// The cut of a computer player's unspent resources, on the copy.
void CutUnspentResources(std::array<int32_t, 7>& ioResources) {
  // Death-match games cut above the maximum of statistic 7 instead; the
  // game variants that make a death match come with the computer player.
  const int32_t theLimit = 500;
  // Whole steps are taken off until the amount is 500 or less: 1300 goes to 900 and then 500,
  // while 501 drops straight to 101. An amount above the limit therefore ends between 101 and 500.
  const int32_t theStep = 400;
  // Kind 6 is also counted as gathered but is not cut.
  for (int32_t theKind : {2, 3, 5, 4}) {
    while (ioResources[static_cast<size_t>(theKind)] > theLimit) ioResources[static_cast<size_t>(theKind)] -= theStep;
  }
}

KDScoredPlayer ScorePlayer(const KDPlayer& inPlayer, uint32_t inSlot, uint32_t inEndTime, bool inScenario) {
  KDScoredPlayer theScored;
  theScored.mSlot = inSlot;
  theScored.mResources = inPlayer.mResources;
  // Slot 0 is listed but not scored: it leaves with zero scores and its resources uncut.
  if (inSlot == 0) {
    theScored.mSortKey = INT_MAX;
    return theScored;
  }
  // Compacting rewrites the history, so it runs on a copy, and before the samples and maxima below
  // are read from it.
  KDPlayerStatistics theStatistics(inPlayer.mStatistics);
  theStatistics.CompactEpochHistory();
  // The cut also raises the economy score, because what is no longer held counts as spent. With
  // 200 at the start, 1000 gathered and 900 left, cutting to 500 turns (1200 - 900) / 4 = 75 into
  // (1200 - 500) / 4 = 175.
  if (!inPlayer.IsHuman()) CutUnspentResources(theScored.mResources);
  const auto Max = [&](uint32_t inIndex) { return static_cast<int64_t>(theStatistics.GetStatMaximum(inIndex)); };

  int64_t theGathered = 0, theGatherScore = 0, theCurrent = 0, theStart = 0;
  for (uint32_t theIndex = 7; theIndex <= 11; ++theIndex) {
    const int64_t theValue = Max(theIndex);
    theGathered += theValue;
    // Each statistic is divided and truncated by itself. A value of 1000 gives 125 points for
    // statistics 9 and 11, and 100 points for the other three.
    theGatherScore += theValue / (theIndex == 9 || theIndex == 11 ? 8 : 10);
    const auto theKind = static_cast<size_t>(kGatherResource[theIndex - 7]);
    theCurrent += theScored.mResources[theKind];
    theStart += inPlayer.mStartResources[theKind];
  }
  // Statistic 18 enters the spending balance below but earns no gathering points of its own.
  theGathered += Max(kStatGathered);

  int64_t theProgress = 0;
  const auto& theSamples = theStatistics.mStats[kStatEpoch].mSamples;
  // The second sample's value is the level progress is measured from; samples at or below it add
  // nothing. With fewer than two samples the level is 0.
  const double theBase = theSamples.size() >= 2 ? static_cast<double>(theSamples[1].first) : 0.0;
  for (const auto& [theValue, theTime] : theSamples) {
    const double theRise = std::max(static_cast<double>(theValue), theBase) - theBase;
    // An early rise is worth more. With an end time of 6000, a rise of 1 at time 1999 gives 6000 /
    // 2000 * 100 = 300, and at time 5999 it gives 100. The added 1 keeps a sample at time 0 from
    // dividing by zero.
    theProgress += RoundHalfUp(static_cast<double>(inEndTime) / (static_cast<double>(theTime) + 1.0) * theRise * 100.0);
  }
  const int64_t theTechnology = Max(kStatTechnologyA) * 10 + theStatistics.CountIncreases(kStatTechnologyB) * 100 +
                                Max(kStatTechnologyC) * 500 + Max(kStatTechnologyD) * 2;

  // At least one loss is assumed, since both ratios below divide by it.
  const double theLosses = static_cast<double>(std::max<int64_t>(Max(kStatUnitsLost), 1));
  const double theKills = static_cast<double>(Max(kStatUnitsKilled));
  const double theBuildings = static_cast<double>(Max(kStatBuildingsDestroyed));
  // Kills and buildings count squared against losses: 10 kills, 2 buildings and 5 losses give 200
  // + 16, and the constant makes it 226. A player with nothing to show still gets 10.
  const int64_t theMilitary = std::llround(theKills * theKills * 10.0 / theLosses +
                                           theBuildings * theBuildings * 20.0 / theLosses +
                                           static_cast<double>(Max(kStatMilitaryD)) * 20.0 +
                                           static_cast<double>(Max(kStatMilitaryE)) * 10.0 + 10.0);

  const int64_t theSpent = (theStart + theGathered - theCurrent) / 4;
  // The spent part can be negative when a player holds more than was started with and gathered,
  // hence the floor. In a scenario or campaign the unspent amount is the floor instead: 500 at the
  // start, 2000 gathered and 1500 left give 1500 there and 250 elsewhere.
  const int64_t theKept = inScenario ? std::max(theSpent, theCurrent) : std::max<int64_t>(theSpent, 0);
  const int64_t theEconomy = theGatherScore + theKept;
  const int64_t theTotal = theMilitary + theTechnology + theProgress + theEconomy;
  theScored.mScores = {static_cast<int32_t>(theTotal), static_cast<int32_t>(theEconomy),
                       static_cast<int32_t>(theProgress), static_cast<int32_t>(theMilitary),
                       static_cast<int32_t>(theTechnology)};
  theScored.mSortKey = theTotal;
  return theScored;
}

}  // namespace

void KDWorld::BuildGameSummary() {
  const uint32_t theEndTime = KDGetGameClock();
  KDGameSummary& theSummary = mGameSummary;
  // A campaign game names its campaign in the options' first text (read
  // field by field: the world does not link the options' code).
  const bool theCampaign = mGameOptions != nullptr && !mGameOptions->mText1.IsEmpty() && mGameOptions->mText1Valid != 0;
  const UWideString theCampaignName = theCampaign ? mGameOptions->mText1 : UWideString();
  theSummary.mGameNumber = mGameNumber;
  theSummary.mMapValue = mMap != nullptr ? static_cast<const KDMap*>(mMap)->GetSecondValue() : 0;
  theSummary.mDiplomacyLocked = mDiplomacyLocked ? 1 : 0;
  theSummary.mStandardVictory = mStandardVictory ? 1 : 0;
  // Scoring below reads this flag, so it has to be set before the players are scored; the last
  // line of the method may clear it again.
  theSummary.mScenarioOrCampaign = (mGameOptions != nullptr && mGameOptions->mFlagC != 0) || theCampaign ? 1 : 0;
  theSummary.mCampaign = theCampaign ? 1 : 0;
  theSummary.mReportResults = mGameOptions != nullptr && mGameOptions->mReportResults != 0 ? 1 : 0;
  theSummary.mEndTime = theEndTime;
  if (theCampaign) theSummary.mCampaignName = theCampaignName;

  const uint32_t theCount = mNumberOfPlayers < kMaxPlayers ? mNumberOfPlayers : kMaxPlayers;
  std::vector<KDScoredPlayer> theScored;
  bool theLocalListed = false;
  for (uint32_t i = 0; i < theCount; ++i) {
    const KDPlayer* thePlayer = GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    // A player who left is still listed if the game was decided for them or they were dropped; one
    // who left without either is omitted.
    const bool theListed =
        thePlayer->mHasLeft == 0 || thePlayer->mGameOverState != 0 || thePlayer->mWasDropped != 0;
    if (!theListed) continue;
    theLocalListed = theLocalListed || static_cast<int32_t>(i) == mLocalPlayerIndex;
    theScored.push_back(ScorePlayer(*thePlayer, i, theEndTime, theSummary.mScenarioOrCampaign != 0));
  }
  // Equal totals keep slot order because the sort is stable, so the ranking does not depend on the
  // sort's own choices.
  std::stable_sort(theScored.begin(), theScored.end(),
                   [](const KDScoredPlayer& inA, const KDScoredPlayer& inB) { return inA.mSortKey > inB.mSortKey; });

  // If the local player is not listed, the first entry in sorted order is marked local in their
  // place, and the flag is then cleared so that no second entry is.
  bool theSubstituteLocal = !theLocalListed;
  uint32_t theHumansAfterFirst = 0;
  bool theHumanSeen = false;
  uint32_t theReferenceRating = 0;
  theSummary.mEntries.clear();
  theSummary.mLocalEntryIndex = 0;
  for (const KDScoredPlayer& theScore : theScored) {
    const KDPlayer& thePlayer = *GetKDPlayer(theScore.mSlot);
    KDPlayerStatisticsEntry theEntry;
    static_cast<KDPlayerStatistics&>(theEntry) = thePlayer.mStatistics;
    theEntry.CompactEpochHistory();
    theEntry.SetStat(kStatTechnologyA, static_cast<uint32_t>(theEntry.GetStat(kStatTechnologyA)));
    theEntry.SetStat(kStatMilitaryE, static_cast<uint32_t>(theEntry.GetStat(kStatMilitaryE)));
    theEntry.mScores = theScore.mScores;
    theEntry.mColor = thePlayer.mColor;
    theEntry.mPlayerName = thePlayer.mName;
    theEntry.mPlayerID = thePlayer.mCommID;
    theEntry.mGameOverState = thePlayer.mGameOverState;
    // The options' slots start at player 1, so player 3 reads index 2. Slot 0, and a player beyond
    // the options' list, get team 0.
    theEntry.mTeam = theScore.mSlot > 0 && mGameOptions != nullptr && theScore.mSlot - 1 < mGameOptions->mPlayerSlots.size()
                         ? mGameOptions->mPlayerSlots[theScore.mSlot - 1].mTeam
                         : 0;
    // A resign time of 0 means the player stayed until the end.
    theEntry.mLeaveTime = thePlayer.mResignTime != 0 ? thePlayer.mResignTime : theEndTime;
    // The entry leaves out the first two resource kinds: its index 0 holds kind 2. The index r + 2
    // must stay below the seven amounts copied.
    for (size_t r = 0; r < theEntry.mResources.size(); ++r) theEntry.mResources[r] = theScore.mResources[r + 2];
    const bool theIsLocal = static_cast<int32_t>(theScore.mSlot) == mLocalPlayerIndex;
    if (theIsLocal || theSubstituteLocal) {
      if (!theIsLocal) theSubstituteLocal = false;
      theEntry.mIsLocal = 1;
      // The size before the push is the index this entry will get, so this must come before
      // push_back.
      theSummary.mLocalEntryIndex = static_cast<uint32_t>(theSummary.mEntries.size());
    }
    if (thePlayer.IsHuman()) {
      theEntry.mIsHuman = 1;
      if (theHumanSeen) ++theHumansAfterFirst;
      theHumanSeen = true;
      // The best human rating is the scale for the computer ratings below; without a human it
      // stays 0 and they all become 0.
      theReferenceRating = std::max(theReferenceRating, theEntry.GetStatMaximum(kStatRating));
    }
    theSummary.mEntries.push_back(std::move(theEntry));
  }

  // The ratings of computer players draw from a copy of the synchronized
  // generator: every machine draws the same numbers, and the game's own
  // series is not advanced.
  URandom theRandom = gSimulationSeam.mSynchronizedRandom != nullptr ? *gSimulationSeam.mSynchronizedRandom : URandom();
  const auto theReference = static_cast<double>(theReferenceRating);
  for (KDPlayerStatisticsEntry& theEntry : theSummary.mEntries) {
    if (theEntry.mIsHuman != 0) continue;
    // One number is drawn for each entry not marked human, even where the rating ignores it, so
    // the later draws do not shift with the branch taken.
    const double theDraw = static_cast<double>(theRandom.Generate());
    double theRating = 0.0;
    if (theEntry.mGameOverState == 1) {
      // A draw of 0.5 and a reference of 2000 give (0.075 + 0.75) * 2000 = 1650 here, 1350 in
      // state 2 and 1500 in the last branch.
      theRating = (theDraw * 0.15 + 0.75) * theReference;
    } else if (theEntry.mGameOverState == 2) {
      theRating = (theDraw * 0.15 + 0.6) * theReference;
    } else if (mGameOptions != nullptr && mGameOptions->mRevealMap != 0) {
      theRating = theReference;
    } else {
      theRating = (theDraw * 0.3 + 0.6) * theReference;
    }
    theEntry.SetStat(kStatRating, static_cast<uint32_t>(RoundHalfUp(theRating)));
  }
  // The counter leaves out the first human, so more than 1 means three or more humans. The scores
  // were already computed with the flag as it stood and are not changed by this.
  if (theHumansAfterFirst > 1 && theSummary.mScenarioOrCampaign != 0) theSummary.mScenarioOrCampaign = 0;
}

void KDGameSummary::Reset() {
  mEntries.clear();
  mCampaignName = UWideString();
  mGameNumber = 0;
  mLocalEntryIndex = 0;
  mEndTime = 0;
  mMapValue = 0;
  mDiplomacyLocked = 0;
  mStandardVictory = 0;
  mScenarioOrCampaign = 0;
  mCampaign = 0;
  mReportResults = 0;
}
