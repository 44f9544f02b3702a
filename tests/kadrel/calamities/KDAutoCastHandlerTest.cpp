// Auto-cast: the factory, switching powers on and off, the score, the
// choice of a target against the power's own test, the energy rule, the
// surgeon's fallen units, and the cast order a handler gives through the
// owner's state changes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDAutoCastHandler.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

// This number ties a power to its class. The fixture's technologies carry it as their command
// value and the calamity record has it as its type, so a handler built for power 1815 goes from
// the technology to 60 and from there to mPower.
constexpr int32_t kAcPowerType = 60;
// Index of the "Targets" row in the unit set table that SetUp loads. The unit class's set bit and
// the power's record both use it, so the three must agree or no unit qualifies as a target.
constexpr int32_t kAcTargetSet = 1;
constexpr int32_t kAcManaCost = 10;

/// A unit power that refuses the units it is told to.
class KDAcRefusingKind : public KDTestUnitKind {
 public:
  // Replaces the kind's own target test completely: null and listed units are refused, and every
  // other unit is accepted whatever its owner, state or place.
  bool IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) override {
    return inTarget != nullptr && mRefused.count(inTarget) == 0;
  }
  // Units are compared by address only and never dereferenced. While the set is empty, every
  // non-null unit passes.
  std::set<const KDUnit*> mRefused;
};

/// The SAS handler, counting its searches.
class KDAcCountingHandler : public KDACHSASHandler {
 public:
  using KDACHSASHandler::KDACHSASHandler;
  // Counts before handing on to the real search, so a search that finds nobody still counts.
  void CollectCandidates(KDComplexUnit& ioCaster, std::vector<KDUnit*>& outCandidates) override {
    ++mSearches;
    KDACHSASHandler::CollectCandidates(ioCaster, outCandidates);
  }
  int mSearches = 0;
};

// Gives each test a caster at (10, 10) with just enough energy, an owner whose tech tree holds
// seven powers, and one calamity class that all of them share. Tests then add enemies and change a
// single condition.
class KDAutoCastHandlerTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    // The empty first record takes up index 0, which puts "Targets" at index 1. The table must be
    // loaded before the class's bits are sized from the set count below.
    KDTestLoadTableText(kkdttUnitSet, "table = DBUnitSet\n[record]\n[record]\nName = \"Targets\"\nIndex = 1\n");
    // Behaviour 0 applies to all units and behaviour 1 leaves that field unset. The surgeon test
    // uses the pair as its applying and non-applying case.
    KDTestLoadTableText(kkdttUnitBehavior, "table = DBUnitBehavior\n[record]\nAllUnits = 1\n[record]\n");
    mUnitClass->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
    mUnitClass->mUnitSetBits.Set(kAcTargetSet);
    mOwner->mTechTree = std::make_unique<KDTechTree>();
    mOwner->mTechTree->SetPlayer(mOwner);
    // 1816 and 1821 are left out on purpose: the switching-on test adds them with command values
    // of its own.
    for (const int32_t thePower : {1815, 1817, 1818, 1819, 1820, 1982, 1984}) AddTechnology(thePower, 5, kAcPowerType);
    KDRecord theRecord = KDMakeTestCalamityRecord(kAcPowerType, 5, 60000);
    theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 3);
    theRecord.SetInt32(KDCalamityLayout::kManaCost.mOffset, kAcManaCost);
    theRecord.SetInt32(KDCalamityLayout::kTargetUnitSet.mOffset, kAcTargetSet);
    mPower = KDAddTestCalamityClass<KDAcRefusingKind>(Manager(), theRecord);
    mCaster = MakeKnown(10, 10);
    // Exactly the cost, the least that lets a cast through. One point less stops it, as the energy
    // test shows.
    mCaster->mSpecialEnergy = kAcManaCost;
    mOwner->mSeesAll = 1;  // the target tiles are in sight
  }
  // Takes things down from the users to the used. Handlers point at the player's power and the
  // unit set, and queued changes name units and goals, so these go before the tree, the sets and
  // finally the base fixture's classes and units.
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearAutoCast();
      theUnit->ClearGoals(0);
    }
    mOwner->mUnitStateChanges.clear();
    mOwner->mTechTree.reset();
    gUnitSetManager.Release();
    KDCalamityFixture::TearDown();
  }
  // Puts a technology in epoch 0, replacing a node already there under the same id. The tree owns
  // the node, while the data it points at stays in mTechData.
  void AddTechnology(int32_t inID, int32_t inKind, int32_t inCommandValue) {
    KDTechTreeNodeData& theData = mTechData.emplace_back();
    theData.mID = inID;
    theData.mKind = inKind;
    theData.mCommandValue = inCommandValue;
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = mOwner->mTechTree.get();
    mOwner->mTechTree->mEpochs[0].mTechnologies[inID] = std::move(theNode);
  }
  // The enemy shares the caster's unit class, so it is in the power's target set and has the same
  // rating unless a test uses another class.
  KDComplexUnit* Enemy(int32_t inX, int32_t inY) { return MakeKnown(inX, inY, mEnemy); }
  // Uses the id and kind that the factory gives 1815. The power is looked up during construction,
  // so changes to the tree must come before this call.
  KDACHSASHandler Handler() { return KDACHSASHandler(mCaster, 1815, 2); }

  // A deque because nodes keep pointers to its elements: emplace_back leaves existing elements in
  // place, where a vector could move them and leave the nodes dangling.
  std::deque<KDTechTreeNodeData> mTechData;
  KDAcRefusingKind* mPower = nullptr;
  KDComplexUnit* mCaster = nullptr;
};

struct KDAcFactoryCase {
  int32_t mPower;
  int32_t mKind;  ///< 0: no handler
  // May be null only where mKind is 0, since the loop moves on before calling it.
  bool (*mIsClass)(const KDAutoCastHandlerBase*);
};

// The cast also accepts classes derived from T, so a match means "T or something built on it".
template <class T>
bool KDAcIs(const KDAutoCastHandlerBase* inHandler) {
  return dynamic_cast<const T*>(inHandler) != nullptr;
}

// Class and kind are checked separately because neither settles the other: 1815 and 1818 share the
// SAS class with kinds 2 and 3, while 1817 and 1818 share kind 3 with different classes.
TEST_F(KDAutoCastHandlerTest, TheFactoryMakesTheHandlerOfEachPower) {
  const KDAcFactoryCase theCases[] = {
      {1815, 2, &KDAcIs<KDACHSASHandler>},          {1817, 3, &KDAcIs<KDACHSaboteurHandler>},
      {1818, 3, &KDAcIs<KDACHSASHandler>},          {1819, 6, &KDAcIs<KDACHWhitePhosphorusHandler>},
      {1820, 4, &KDAcIs<KDACHEngineerHandler>},     {1982, 1, &KDAcIs<KDACHBattlefieldSurgeon>},
      {1984, 5, &KDAcIs<KDACHBargeHandler>},        {1816, 0, nullptr},
      {37, 0, nullptr},
  };
  for (const KDAcFactoryCase& theCase : theCases) {
    const auto theHandler = KDCreateAutoCastHandler(theCase.mPower, mCaster);
    if (theCase.mKind == 0) {
      EXPECT_EQ(theHandler, nullptr) << theCase.mPower;
      continue;
    }
    ASSERT_NE(theHandler, nullptr) << theCase.mPower;
    EXPECT_TRUE(theCase.mIsClass(theHandler.get())) << theCase.mPower;
    EXPECT_EQ(theHandler->mKind, theCase.mKind) << theCase.mPower;
    EXPECT_TRUE(theHandler->IsUnitTargeted());
    EXPECT_EQ(theHandler->mCalamityClass, mPower) << theCase.mPower;
    EXPECT_EQ(theHandler->mTargetUnitSet, gUnitSetManager.GetUnitSet(kAcTargetSet)) << theCase.mPower;
  }
}

// An enemy two tiles away and enough energy are both present, so the missing technology alone
// stops the cast. It is erased before the handler is built because the lookup happens in the
// constructor.
TEST_F(KDAutoCastHandlerTest, APowerTheOwnerLacksNeverCasts) {
  Enemy(12, 10);
  mOwner->mTechTree->mEpochs[0].mTechnologies.erase(1815);
  KDACHSASHandler theHandler(mCaster, 1815, 2);
  EXPECT_EQ(theHandler.mPlayerPower, nullptr);
  EXPECT_EQ(theHandler.mCalamityClass, nullptr);
  EXPECT_FALSE(theHandler.TryAutoCast(*mCaster, mCaster->mTileX, mCaster->mTileY));
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
}

struct KDAcAddCase {
  const char* mName;
  int32_t mID;
  int32_t mCommandValue;  ///< of the technology put in the tree; -1: none put there
  bool mTaken;
  bool mHandler;
};

// Being taken and having a handler are separate results. 1821 is switched on although the factory
// makes nothing for it, and 37 is taken with no technology at all, while 2000 is refused for
// lacking one. 1816 is refused under both command values tried.
TEST_F(KDAutoCastHandlerTest, SwitchingOnTakesOnlyPowersThatMayBeCastByThemselves) {
  const KDAcAddCase theCases[] = {
      {"LowIdIgnored", 30, -1, false, false},
      {"SpecialAbilityWithoutTree", 37, -1, true, false},
      {"PowerInTree", 1815, 60, true, true},
      {"ManualCommand", 1816, 33, false, false},
      {"AnotherManualCommand", 1816, 110, false, false},
      {"PowerWithoutHandler", 1821, 60, true, false},
      {"NotInTree", 2000, -1, false, false},
  };
  for (const KDAcAddCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    if (theCase.mCommandValue >= 0) {
      mOwner->mTechTree->mEpochs[0].mTechnologies.erase(theCase.mID);
      AddTechnology(theCase.mID, 5, theCase.mCommandValue);
    }
    // Each case starts with nothing switched on, otherwise the sizes checked below would include
    // the case before.
    mCaster->ClearAutoCast();
    mCaster->AddAutoCastAbility(theCase.mID);
    // The second call must change nothing: a repeated id may add neither a second entry nor a
    // second handler.
    mCaster->AddAutoCastAbility(theCase.mID);
    EXPECT_EQ(mCaster->HasAutoCast(theCase.mID), theCase.mTaken);
    EXPECT_EQ(mCaster->mAutoCastAbilities.size(), theCase.mTaken ? 1u : 0u);
    EXPECT_EQ(mCaster->mAutoCastHandlers.size(), theCase.mHandler ? 1u : 0u);
    // The bit follows the list of ids, not the list of handlers, so it is set for 1821 and 37 even
    // though they have none.
    EXPECT_EQ(mCaster->TestStateBit(KDComplexUnit::kStateBitAutoCast), theCase.mTaken);
  }
}

// Removing one power must leave the other's id, handler and state bit alone. The bit goes out only
// with the last id.
TEST_F(KDAutoCastHandlerTest, SwitchingOffRemovesTheIdAndItsHandler) {
  mCaster->AddAutoCastAbility(1815);
  mCaster->AddAutoCastAbility(1982);
  ASSERT_EQ(mCaster->mAutoCastHandlers.size(), 2u);
  mCaster->RemoveAutoCastAbility(1815);
  EXPECT_EQ(mCaster->mAutoCastAbilities, std::vector<int32_t>{1982});
  ASSERT_EQ(mCaster->mAutoCastHandlers.size(), 1u);
  EXPECT_EQ(mCaster->mAutoCastHandlers[0]->mPowerID, 1982);
  EXPECT_TRUE(mCaster->TestStateBit(KDComplexUnit::kStateBitAutoCast));
  mCaster->RemoveAutoCastAbility(1815);  // not on: nothing changes
  mCaster->RemoveAutoCastAbility(1982);
  EXPECT_TRUE(mCaster->mAutoCastHandlers.empty());
  EXPECT_FALSE(mCaster->TestStateBit(KDComplexUnit::kStateBitAutoCast));
}

struct KDAcScoreCase {
  const char* mName;
  int32_t mDistance;  ///< tiles east of the caster
  float mReach;       ///< k
  int32_t mOwnRating;
  int32_t mTargetRating;
  float mExpected;
};

// The expected values fit two parts. Distance gives 75 inside sight and, from the sight edge on,
// 75 * (1 - d² / (6k)²): at 6 tiles with k 2.5 that is 75 * (1 - 36 / 225) = 63. It is not held at
// zero, so 10 tiles with k 1 gives about -133. Ratings add 25 * (1 - target / (3.5 * own)): 7
// against 4 gives 12.5, and 14 against 2 gives -25.
TEST_F(KDAutoCastHandlerTest, TheScoreFallsWithDistanceAndWeighsTheRatings) {
  // The caster sees 6 tiles.
  const KDAcScoreCase theCases[] = {
      {"OnTheCaster", 0, 2.5f, 0, 0, 75.0f},
      {"InSight", 5, 2.5f, 0, 0, 75.0f},
      {"AtTheSightEdgeFar", 6, 2.5f, 0, 0, 63.0f},
      {"AtTheSightEdgeNear", 6, 1.0f, 0, 0, 0.0f},
      {"BeyondSightFar", 10, 2.5f, 0, 0, 75.0f * (1.0f - 100.0f / 225.0f)},
      {"BeyondSightNear", 10, 1.0f, 0, 0, 75.0f * (1.0f - 100.0f / 36.0f)},
      {"AtFarReach", 15, 2.5f, 0, 0, 0.0f},
      {"RatingsWeighed", 5, 2.5f, 4, 7, 75.0f + 12.5f},
      {"StrongerTargetLessWorth", 5, 2.5f, 2, 14, 75.0f + 25.0f * (1.0f - 2.0f)},
      {"UnratedCasterNoClassPart", 5, 2.5f, 0, 7, 75.0f},
  };
  // The target needs a class of its own, because the caster's rating sits in mUnitClass and the
  // two must vary independently.
  KDUnitClass* const theTargetClass = MakeFighter(302, 2, 0, 4.0f);
  for (const KDAcScoreCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    mUnitClass->mRating = theCase.mOwnRating;
    theTargetClass->mRating = theCase.mTargetRating;
    KDComplexUnit* const theTarget = MakePlaced(theTargetClass, 10 + theCase.mDistance, 10, mEnemy);
    const float theScore = KDACHUnitTargetedHandlerBase::Score(*mCaster, *theTarget, theCase.mReach);
    // With both ratings 0, an unguarded division by the caster's rating would be 0 / 0, which is
    // not a number. An unrated caster must simply get no rating part.
    EXPECT_FALSE(std::isnan(theScore));
    EXPECT_NEAR(theScore, theCase.mExpected, 0.001f);
  }
}

// Both enemies stand three tiles from the caster and share a class, so their scores are equal.
// Swapping the list swaps the choice, which shows that list order decides and not the side of the
// map.
TEST_F(KDAutoCastHandlerTest, OfEqualBestScoresTheLaterCandidateIsChosen) {
  KDComplexUnit* const theWest = Enemy(7, 10);
  KDComplexUnit* const theEast = Enemy(13, 10);
  KDACHSASHandler theHandler = Handler();
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, {theWest, theEast}, 10, 10), theEast);
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, {theEast, theWest}, 10, 10), theWest);
}

// With the caster rated 2, the weak unit scores about 96.4 and the equal one about 92.9. The unit
// ten tiles off falls well below both. Each refusal must therefore move the choice down exactly
// one place, and even the poorest score is still taken if it is the only one accepted.
TEST_F(KDAutoCastHandlerTest, ARefusedBestGivesTheNextAcceptedAndNoneAcceptedGivesNothing) {
  mUnitClass->mRating = 2;
  KDUnitClass* const theWeak = MakeFighter(303, 2, 0, 4.0f);
  theWeak->mRating = 1;
  KDComplexUnit* const theBest = MakePlaced(theWeak, 11, 10, mEnemy);       // near, weak: best
  KDComplexUnit* const theSecond = Enemy(12, 10);                             // near, as strong
  KDComplexUnit* const theThird = Enemy(20, 10);                              // far
  KDACHSASHandler theHandler = Handler();
  // Listed worst first, so simply taking the first accepted entry would return theThird and fail
  // at once.
  const std::vector<KDUnit*> theCandidates{theThird, theSecond, theBest};
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, theCandidates, 10, 10), theBest);
  mPower->mRefused = {theBest};
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, theCandidates, 10, 10), theSecond);
  mPower->mRefused = {theBest, theSecond};
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, theCandidates, 10, 10), theThird);
  mPower->mRefused = {theBest, theSecond, theThird};
  EXPECT_EQ(theHandler.ChooseTarget(*mCaster, theCandidates, 10, 10), nullptr);
}

// The energy test comes before the search, so a caster that cannot pay costs no map scan. The same
// handler then succeeds at exactly 10, so the failed try has left nothing behind that blocks it.
TEST_F(KDAutoCastHandlerTest, TooLittleEnergyNeverSearches) {
  Enemy(12, 10);
  KDAcCountingHandler theHandler(mCaster, 1815, 2);
  mCaster->mSpecialEnergy = kAcManaCost - 1;
  EXPECT_FALSE(theHandler.TryAutoCast(*mCaster, 10, 10));
  EXPECT_EQ(theHandler.mSearches, 0);
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
  mCaster->mSpecialEnergy = kAcManaCost;
  EXPECT_TRUE(theHandler.TryAutoCast(*mCaster, 10, 10));
  EXPECT_EQ(theHandler.mSearches, 1);
}

// The taken enemy is 4 and 2 tiles off, inside the 6-tile sight square. Each other unit breaks one
// condition only, so a dropped check shows up as one extra candidate.
TEST_F(KDAutoCastHandlerTest, TheSASHandlerTakesVisibleCompleteEnemiesOfTheSetInSight) {
  KDComplexUnit* const theTaken = Enemy(14, 12);
  Enemy(17, 10);                     // beyond the sight square
  MakeKnown(11, 10);                 // own unit: not hostile
  Enemy(12, 11)->mIsComplete = 0;    // not complete
  KDComplexUnit* const theDead = Enemy(9, 9);
  theDead->mHitPoints = 0;
  KDUnitClass* const theOutside = MakeFighter(304, 2, 0, 4.0f);
  MakePlaced(theOutside, 8, 10, mEnemy);  // class outside the power's set
  std::vector<KDUnit*> theCandidates;
  KDACHSASHandler theHandler = Handler();
  theHandler.CollectCandidates(*mCaster, theCandidates);
  EXPECT_EQ(theCandidates, std::vector<KDUnit*>{theTaken});
}

// Turns the usual condition round: zero hit points are required here, where the SAS search rejects
// them. The third enemy is fallen and near as well, so state bit 7 alone keeps it out.
TEST_F(KDAutoCastHandlerTest, TheSurgeonTakesOnlyFallenUnits) {
  mCaster->mBehavior = KDUnitBehavior::Get(0);
  KDComplexUnit* const theFallen = Enemy(12, 10);
  theFallen->mHitPoints = 0;
  Enemy(13, 10);  // alive
  KDComplexUnit* const theSkipped = Enemy(9, 10);
  theSkipped->mHitPoints = 0;
  theSkipped->SetStateBit(7, true);
  KDACHBattlefieldSurgeon theSurgeon(mCaster, 1982, 1);
  std::vector<KDUnit*> theCandidates;
  theSurgeon.CollectCandidates(*mCaster, theCandidates);
  EXPECT_EQ(theCandidates, std::vector<KDUnit*>{theFallen});
  // A behaviour that does not apply to the caster looks for nobody.
  mCaster->mBehavior = KDUnitBehavior::Get(1);
  // Emptied by hand so that the unit found by the first search cannot spoil the check below.
  theCandidates.clear();
  theSurgeon.CollectCandidates(*mCaster, theCandidates);
  EXPECT_TRUE(theCandidates.empty());
}

// Trying the handlers does not cast on the spot: it queues one change on the owner, whose goal
// carries the caster, the target, the target's tile and the power's id.
TEST_F(KDAutoCastHandlerTest, ACastIsOrderedThroughTheOwnersStateChanges) {
  KDComplexUnit* const theTarget = Enemy(13, 11);
  mCaster->AddAutoCastAbility(1815);
  ASSERT_TRUE(mCaster->TryAutoCastHandlers(mCaster->mTileX, mCaster->mTileY));
  ASSERT_EQ(mOwner->mUnitStateChanges.size(), 1u);
  // Refers into the owner's list, so neither it nor the goal read from it may be used after the
  // clear further down.
  const KDPUnitStateChange& theChange = mOwner->mUnitStateChanges[0];
  EXPECT_EQ(theChange.mKind, 1);
  EXPECT_EQ(theChange.mActionID, kkdaidPrepareToMove);
  EXPECT_EQ(theChange.GetUnit(), mCaster);
  const auto* const theGoal = dynamic_cast<const KDUGCastCalamity*>(theChange.GetGoal());
  // The cast gives null for a missing goal as well as for one of another type, so the test must
  // stop here before reading it.
  ASSERT_NE(theGoal, nullptr);
  EXPECT_EQ(theGoal->GetTargetUnit(), theTarget);
  EXPECT_EQ(theGoal->GetCaster(), mCaster);
  EXPECT_EQ(theGoal->mTileX, 13);
  EXPECT_EQ(theGoal->mTileY, 11);
  EXPECT_EQ(theGoal->mTechID, 1815);
  // Without a target nothing is ordered.
  mOwner->mUnitStateChanges.clear();
  theTarget->mHitPoints = 0;
  EXPECT_FALSE(mCaster->TryAutoCastHandlers(mCaster->mTileX, mCaster->mTileY));
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
}

// The ids are written straight into the list, as AddAutoCastAbility would otherwise build the
// handlers itself. Rebuilding keeps the list's order and passes over 1821, so three ids give two
// handlers and the two lists need not match index for index. The state bit is restored too.
TEST_F(KDAutoCastHandlerTest, SavedPowersGetTheirHandlersBack) {
  mCaster->mAutoCastAbilities = {1982, 1815, 1821};
  mCaster->RebuildAutoCastHandlers();
  ASSERT_EQ(mCaster->mAutoCastHandlers.size(), 2u);
  EXPECT_EQ(mCaster->mAutoCastHandlers[0]->mPowerID, 1982);
  EXPECT_EQ(mCaster->mAutoCastHandlers[1]->mPowerID, 1815);
  EXPECT_TRUE(mCaster->TestStateBit(KDComplexUnit::kStateBitAutoCast));
}

TEST_F(KDAutoCastHandlerTest, TheSurgeonsPowerIsOnWhereTheClassListsIt) {
  mCaster->RefreshSurgeonAutoCast();
  EXPECT_FALSE(mCaster->HasAutoCast(1982));
  // 1815 is listed as well to show that the refresh switches on the surgeon's power alone and not
  // everything the class has.
  mUnitClass->mTechIDs = {1815, 1982};
  mCaster->RefreshSurgeonAutoCast();
  EXPECT_EQ(mCaster->mAutoCastAbilities, std::vector<int32_t>{1982});
  mUnitClass->mTechIDs.clear();
}

}  // namespace
