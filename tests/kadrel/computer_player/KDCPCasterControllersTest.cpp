// The unit controllers by kind and the calamity casters: the factory, the
// analyzer base and its helpers, the analyzer tables, the cast decision and
// its cooldowns, kinds' quoted figures, the commissar and the commandos' bomb.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGUAirBomber.h"
#include "kadrel/ai/KDCPASGUAirFighter.h"
#include "kadrel/ai/KDCPASGUAircraftCarrier.h"
#include "kadrel/ai/KDCPASGUCommisar.h"
#include "kadrel/ai/KDCPASGUCrusader.h"
#include "kadrel/ai/KDCPASGUFactory.h"
#include "kadrel/ai/KDCPASGUHelicopter.h"
#include "kadrel/ai/KDCPASGUHero.h"
#include "kadrel/ai/KDCPASGUMechPriest.h"
#include "kadrel/ai/KDCPASGUMilitaryMagician.h"
#include "kadrel/ai/KDCPASGUPriest.h"
#include "kadrel/ai/KDCPASGUPriestProphet.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzers.h"
#include "kadrel/ai/KDCPASGUSea.h"
#include "kadrel/ai/KDCPASGUSpecialOps.h"
#include "kadrel/ai/KDCPASGUTransport.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

/// The dynamic type of the object.
template <class T>
const std::type_info& KindOf(const T* inObject) {
  // The pointer is dereferenced so that typeid sees the object: for a polymorphic T it gives the
  // most derived class, whereas typeid of the pointer would give only the static pointer type. A
  // null pointer makes typeid throw std::bad_typeid here, so tests that may get no object assert
  // non-null first.
  return typeid(*inObject);
}

/// A stand-in calamity class: refuses a dead caster, a caster short of mana
/// and the listed tiles; accepts everything else.
class KDTestCasterCalamity : public KDTestLocationKind {
 public:
  // The caster test comes first, so a dead or poor caster is refused at every tile. Mana equal to
  // the cost passes: with a cost of 50, a caster with 50 is accepted and one with 49 is refused. A
  // null caster skips that test and only the tile counts. The target unit and player are ignored.
  int32_t CheckTarget(KDComplexUnit* inCaster, int32_t inX, int32_t inY, bool, bool, bool, KDUnit*,
                      KDPlayer*) override {
    if (inCaster != nullptr && (inCaster->mHitPoints <= 0 || inCaster->mSpecialEnergy < GetManaCost())) {
      return kkdctcInvalid;
    }
    return mRefused.count({inX, inY}) != 0 ? kkdctcInvalid : kkdctcValid;
  }
  // Exact tiles that CheckTarget refuses. It starts empty, and tests add to it through an
  // analyzer's mCalamityClass, which they cast back to this type.
  std::set<std::pair<int32_t, int32_t>> mRefused;
};

/// An analyzer with a fixed score and tile, to drive the cast decision.
class KDTestFixedCastAnalyzer : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  // The score and the tile are only stored here. They reach the inherited fields when Evaluate
  // runs, so mTargetX and mScore do not show them before that.
  KDTestFixedCastAnalyzer(KDCPASGUProphet* inController, int32_t inCalamity, float inScore, int32_t inX, int32_t inY)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, 0, inCalamity), mFixed(inScore), mX(inX), mY(inY) {}
  // It reads mFixed, mX and mY afresh on each call, so a test can change them between two cast
  // decisions and see the new values at the next one. It sets a tile but no target unit, so the
  // cast is aimed at the ground.
  float Evaluate() override {
    mTargetX = mX;
    mTargetY = mY;
    mScore = mFixed;
    return mScore;
  }
  float mFixed;
  int32_t mX, mY;
};

/// An analyzer that aims its calamity at a given unit, at the unit's tile.
class KDTestAimedCastAnalyzer : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  // The aim must be a real unit by the time Evaluate runs, because its tile is read without a null
  // check.
  KDTestAimedCastAnalyzer(KDCPASGUProphet* inController, int32_t inCalamity, KDComplexUnit* inAim)
      : KDCPASGUProphetCalamityAnalyzerBase(inController, 0, inCalamity), mAim(inAim) {}
  // The tile is copied from the unit at the time of the call, so a unit that moves later leaves
  // the old tile behind. The unit itself goes through SetTarget, and the test that uses this type
  // calls SetTarget(nullptr) when it is done with each case.
  float Evaluate() override {
    mTargetX = mAim->mTileX;
    mTargetY = mAim->mTileY;
    SetTarget(mAim);
    mScore = 1.0f;
    return mScore;
  }
  // The unit to aim at next. A test may switch it between evaluations, as is done when the first
  // target has fallen.
  KDComplexUnit* mAim;
};

/// A two-stage analyzer whose enemy and own unit are given, with fixed
/// scores, to drive the shared evaluation.
class KDTestTwoStageAnalyzer : public KDCPASGUProphetCalamityAnalyzerTwoStage {
 public:
  // Either unit may be null, which leaves that stage without a candidate. The threshold is handed
  // on to EvaluateTwoStage and is the total that a cast has to reach.
  KDTestTwoStageAnalyzer(KDCPASGUProphet* inController, KDComplexUnit* inEnemy, KDComplexUnit* inOwn,
                         float inThreshold)
      : KDCPASGUProphetCalamityAnalyzerTwoStage(inController, 0), mEnemy(inEnemy), mOwn(inOwn),
        mThreshold(inThreshold) {}
  // The ranking gets one entry of score 1, or none when there is no enemy. TakeBest works on it as
  // it does for a real analyzer, so the empty case runs through the shared code and not through a
  // shortcut here.
  KDComplexUnit* FindBestTarget(float& outBest) override {
    KDCPASGURanking<KDComplexUnit*> theRanking;
    if (mEnemy != nullptr) theRanking.emplace(1.0f, mEnemy);
    return TakeBest(theRanking, outBest);
  }
  // The same for the second stage, but through TakeBestOwn, since the own unit is kept apart from
  // the enemy found in the first stage.
  KDComplexUnit* FindBestOwnUnit(float& outBest) override {
    KDCPASGURanking<KDComplexUnit*> theRanking;
    if (mOwn != nullptr) theRanking.emplace(1.0f, mOwn);
    return TakeBestOwn(theRanking, outBest);
  }
  // Both ends of the base range are 0.5, so the base is the same on each run and the total can be
  // compared exactly. The own unit's weight is 1.0, which lets its full score of 1 into the total.
  float Evaluate() override { return EvaluateTwoStage(0.5f, 0.5f, 1.0f, mThreshold); }
  KDComplexUnit* mEnemy;
  KDComplexUnit* mOwn;
  float mThreshold;
};

// The common ground of the caster tests: a computer player, one enemy player, an attack group
// whose task is that enemy, and one land subgroup. Tests put controllers into the subgroup with
// Controller and enemy records with Target, then ask an analyzer or a controller for its decision.
// Much of what they set up lives in global managers, so TearDown has to empty those again.
class KDCPCasterTest : public KDCPCombatFixture {
 protected:
  // The base SetUp has to run first, because the enemy, the soldier class and the computer player
  // used here come from it. The soldier class gets 100 hit points and to-hit row 0, which the
  // health shares and to-hit tables in the tests build on. The clock starts at 10000, so expected
  // times are written relative to mGameTime.
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    mEnemy = Enemy(1);
    mGroup = std::make_unique<KDCPAttackGroup>(&AC());
    mGroup->mTask.mTargetPlayer = mEnemy;
    mSub = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
    mSoldierClass->mBaseHitPoints = 100;
    mSoldierClass->mToHitRow = 0;
    gSimulationSeam.mGameTime = 10000;
  }
  // The order matters: the subgroup goes first, then its group, then the orders, then the global
  // tables, and the base fixture last. The calamity classes, unit sets, to-hit table, families and
  // AI values are global, so whatever a test leaves in them would reach the next test.
  void TearDown() override {
    // The subgroup is reference counted, so it is shut down and then given up with Dereference
    // instead of delete. This happens while its group still exists.
    mSub->Shutdown();
    mSub->Dereference();
    mGroup.reset();
    // Cast orders hold their targets: they go before the units do.
    for (KDComplexUnit* theUnit : mUnits) {
      // All eight queues of each unit are emptied, although these tests give their orders in queue
      // 0. A goal left in another queue would hold its target just the same.
      for (uint32_t theQueue = 0; theQueue < 8; ++theQueue) theUnit->ClearGoals(theQueue);
    }
    // The pointers returned by Calamities belong to this manager, and they are dangling after this
    // call.
    KDCalamityManager::Instance().DeleteClasses();
    gUnitSetManager.Release();
    // The commissar fixture turns the quick test off, so it is turned on again here for whichever
    // test runs next.
    gUnitSetManager.SetQuickTest(true);
    KDWeaponToHit::Release();
    KDFamilyTable::Release();
    KDCPClearAIValues();
    KDCPCombatFixture::TearDown();
  }
  /// Stand-in classes for the calamity ids, with the mana cost.
  std::vector<KDTestCasterCalamity*> Calamities(std::vector<int32_t> inIDs, int32_t inManaCost = 0) {
    std::vector<KDTestCasterCalamity*> theMade;
    for (int32_t theID : inIDs) {
      // The manager owns each class and the list returned to the caller only borrows them. Call
      // this before making analyzers: CreateAnalyzer gives null for an id whose class is not
      // registered.
      auto* const c = KDAddTestCalamityClass<KDTestCasterCalamity>(KDCalamityManager::Instance(),
                                                                   KDMakeTestCalamityRecord(theID, 5, 1000));
      // One cost applies to all ids of the call. The default of 0 keeps mana out of tests that are
      // about something else.
      c->mManaCost = inManaCost;
      c->mTargetUnitSet = -1;
      theMade.push_back(c);
    }
    return theMade;
  }
  /// A controller of the kind for a unit of the computer player, in the subgroup.
  template <class T = KDCPAttackSubGroupUnit>
  T* Controller(int32_t inKind, KDComplexUnit* inUnit) {
    // The controller is made by the same factory as in play and is then added to the subgroup by
    // hand. Its index in mUnits is therefore the order of the calls, which the factory test relies
    // on when it takes mUnits[15]. T has to fit the kind, since the dynamic_cast returns null for
    // a class that the factory did not make.
    KDCPAttackSubGroupUnit* const c = KDCPCreateSubGroupUnitController(inKind, mSub, inUnit);
    mSub->mUnits.push_back(c);
    return dynamic_cast<T*>(c);
  }
  // Null stands for the soldier class. The unit belongs to mEnemy but is not yet known to the
  // subgroup: that takes a call of Target as well.
  KDComplexUnit* Foe(int32_t inX, int32_t inY, KDUnitClass* inClass = nullptr) {
    return MakePlaced(inClass != nullptr ? inClass : mSoldierClass, inX, inY, mEnemy);
  }
  KDCPASTargetUnit* Target(KDComplexUnit* inUnit, int32_t inNeighbours = 0) {
    // Records are appended, so the order of the calls is the order of mTargets, which decides ties
    // and gives the indices some tests use. The tally is not brought up to date here: a test whose
    // analyzer reads mTargetTally calls RecountTargetTally after its last Target.
    KDCPASTargetUnit* const r = KDCPASTargetUnit::Make(inUnit);
    r->mNeighbourCount = inNeighbours;
    mSub->mTargets.push_back(r);
    return r;
  }
  /// A to-hit table where armour row 0 is hit only by weapon column 0 and
  /// row 1 by both: a class of row 1 cannot hurt one of row 0, but is hurt by it.
  void LoadOneSidedToHit(KDUnitClass* inWeak) {
    // mToHitRow serves as the armour row when a class is hit and as the weapon column when it
    // strikes. The weak class in row 1 striking a soldier in row 0 reads row 0, column 1, which is
    // 0. The soldier striking back reads row 1, column 0, which is 100.
    LoadToHit("100 0 100 100 100 100");
    inWeak->mToHitRow = 1;
  }
  /// A to-hit table of six rows: the first as given, the others all hits.
  void LoadToHit(const std::string& inFirstRow) {
    // The table is written as text, compiled to the binary form and loaded from memory, so it goes
    // through the real loader. inFirstRow must hold six percentages separated by spaces, like the
    // five rows added below it.
    std::string theText = "table = DBWeaponToHit\n[record]\nPercent = " + inFirstRow + "\n";
    for (int i = 0; i < 5; ++i) theText += "[record]\nPercent = 100 100 100 100 100 100\n";
    const std::vector<uint8_t> theBytes = KDTestCompile(theText);
    FSMemoryFile theFile = KDTestMemoryFile(theBytes);
    // A failed ASSERT leaves only this helper. The test that called it is marked as failed but
    // runs on, with the table not loaded as it expects.
    ASSERT_EQ(KDWeaponToHit::Load(theFile), keseOK);
  }
  /// A power of the computer player's tree whose record names the calamity.
  int32_t Power(int32_t inCalamity) {
    // The node id is 3000 plus the calamity id, so different calamities get different powers:
    // calamity 9 gives node 3009. The record is of type 5, the type that BuildAnalyzers accepts
    // from a class's tech list.
    KDTechTreeNode* const n = AddTech(3000 + inCalamity, 5, 0, {});
    // This is EXPECT because ASSERT can be used only in functions that return void, and this one
    // returns the id.
    EXPECT_NE(n, nullptr);
    // The node's data is const to its users, so the cast is needed to write the calamity id into
    // the record. It is this value that CreateAnalyzer goes by when it is given the power.
    const_cast<KDTechTreeNodeData*>(n->mData)->mCommandValue = inCalamity;
    return 3000 + inCalamity;
  }
  /// Every draw of the synchronized generator gives inValue (a multiple
  /// of 2^-24 in [0, 1)): the generator steps from its state to itself.
  void DrawAlways(float inValue) {
    // With a multiplier of 1 and an increment of 0, the next state is the present one, and the
    // modulus 2^24 turns it into the fraction. A value of 0.5 gives the state 8388608, and each
    // draw is 8388608 / 16777216 = 0.5. A value of 1 would equal the modulus and is out of range.
    mRandom.Setup(1u, 1u << 24, 0u, static_cast<uint32_t>(inValue * 16777216.0f));
  }
  /// A class of ships: naval targets of the tally.
  KDUnitClass* ShipClass() {
    // The id 700 is fixed, so a test calls this once and shares the class among its ships.
    KDUnitClass* const c = Kind(700, 4, {});
    c->mMovementDomain = kkdmdWater;
    return c;
  }
  // Each call makes a new unit on the same tile (10, 10), with full health and the given mana.
  // Distances in the tests are counted from that tile, so a foe at (14, 10) is 4 tiles away.
  KDComplexUnit* Caster(int32_t inMana = 100) {
    KDComplexUnit* const u = Soldier(10, 10);
    u->mHitPoints = u->GetMaxHitPoints();
    u->mSpecialEnergy = inMana;
    return u;
  }

  // Borrowed from the base fixture, and set anew for each test in SetUp.
  KDPlayer* mEnemy = nullptr;
  /// A class's upgrade for units made without one; it outlives the units.
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  KDUnitActionTable mScript;  ///< a class's behaviour; it outlives the classes
  std::unique_ptr<KDCPAttackGroup> mGroup;
  // This holds a reference to the subgroup, which TearDown gives up. Tests reach its units,
  // targets, tally and cooldowns directly.
  KDCPAttackSubGroup* mSub = nullptr;
};

// The factory ----------------------------------------------------------------------------

TEST_F(KDCPCasterTest, TheFactoryMakesEveryKindAndItsRecordReadsBackAsTheSameKind) {
  // The list is in the order of the kinds, so entry i is also unit i of the subgroup. Kind 17 lies
  // past the last known kind, and the factory answers it with the plain controller, as for kind 0.
  const std::vector<std::pair<int32_t, const std::type_info*>> kKinds = {
      {0, &typeid(KDCPAttackSubGroupUnit)},   {1, &typeid(KDCPASGUAirBomber)},      {2, &typeid(KDCPASGUAircraftCarrier)},
      {3, &typeid(KDCPASGUAirFighter)},       {4, &typeid(KDCPASGUTransport)},      {5, &typeid(KDCPASGUSea)},
      {6, &typeid(KDCPASGUPriest)},           {7, &typeid(KDCPASGUMechPriest)},     {8, &typeid(KDCPASGUProphet)},
      {9, &typeid(KDCPASGUHero)},             {10, &typeid(KDCPASGUMechProphet)},   {11, &typeid(KDCPASGUHelicopter)},
      {12, &typeid(KDCPASGUSpecialOps)},      {13, &typeid(KDCPASGUCrusader)},      {14, &typeid(KDCPASGUMilitaryMagician)},
      {15, &typeid(KDCPASGUCommisar)},        {16, &typeid(KDCPASGUPriestProphet)}, {17, &typeid(KDCPAttackSubGroupUnit)}};
  for (const auto& [theKind, theType] : kKinds) {
    KDCPAttackSubGroupUnit* const c = Controller(theKind, Soldier(10 + theKind % 4, 10));
    EXPECT_EQ(KindOf(c), *theType) << "kind " << theKind;
    // Kind 17 is left out of this check, since it has no controller kind of its own to compare
    // with.
    if (theKind <= 16) EXPECT_EQ(c->mControllerKind, theKind);
  }
  auto* const theCommissar = dynamic_cast<KDCPASGUCommisar*>(mSub->mUnits[15]);
  // An easily recognised value in a field that only the derived class has. If the commissar read
  // or wrote too much or too little for itself, this value or the units after it would come back
  // wrong.
  theCommissar->mCastTimer = 123456;
  FSMemoryFile theFile;
  ASSERT_EQ(mSub->Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  // The bytes are read into a second, empty subgroup of the same group, so nothing seen there can
  // be left over from the one that was written.
  KDCPAttackSubGroup* const theLoaded = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theIn = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theLoaded->Restore(2, 25, theIn), keseOK);
  // RepairPointers comes after Restore and before the units are inspected. It gets the same two
  // numbers as Persist and Restore.
  ASSERT_EQ(theLoaded->RepairPointers(2, 25), keseOK);
  ASSERT_EQ(theLoaded->mUnits.size(), kKinds.size());
  // The classes are compared at each index, so this also shows that the order of the units is
  // kept.
  for (size_t i = 0; i < kKinds.size(); ++i) EXPECT_EQ(KindOf(theLoaded->mUnits[i]), *kKinds[i].second) << i;
  EXPECT_EQ(dynamic_cast<KDCPASGUCommisar*>(theLoaded->mUnits[15])->mCastTimer, 123456u)
      << "the commissar's timer follows the base record";
  // The second subgroup is not known to TearDown, so it is shut down and given up here in the same
  // two steps as mSub.
  theLoaded->Shutdown();
  theLoaded->Dereference();
}

// The analyzer base ----------------------------------------------------------------------

struct KDCasterMeanRow {
  std::vector<U2DPoint> mPoints;
  // Whether the mean is moved onto the nearest of the given points, or is returned as it is.
  bool mSnap;
  U2DPoint mMean;
};

class KDCPCasterMeanTilePoint : public ::testing::TestWithParam<KDCasterMeanRow> {};

TEST_P(KDCPCasterMeanTilePoint, TruncatesAndSnapsToTheLowestIndexOnTies) {
  EXPECT_EQ(KDMeanTilePoint(GetParam().mPoints, GetParam().mSnap), GetParam().mMean);
}

// The mean of (0, 0), (1, 0) and (0, 1) is a third on each axis and truncates to (0, 0). For (0,
// 0) and (2, 2) the mean (1, 1) is equally far from both, so the point listed first wins, and
// turning the list round turns the answer round. Without snapping, (1, 1) itself comes back. An
// empty list gives (0, 0) even when snapping is asked for.
INSTANTIATE_TEST_SUITE_P(Examples, KDCPCasterMeanTilePoint,
                         ::testing::Values(KDCasterMeanRow{{}, true, {0, 0}},
                                           KDCasterMeanRow{{{0, 0}, {1, 0}, {0, 1}}, true, {0, 0}},
                                           KDCasterMeanRow{{{0, 0}, {2, 2}}, true, {0, 0}},
                                           KDCasterMeanRow{{{2, 2}, {0, 0}}, true, {2, 2}},
                                           KDCasterMeanRow{{{0, 0}, {2, 2}}, false, {1, 1}}));

// Which of the two units exist, the total needed, and whether a cast should come of it.
struct KDTwoStageRow {
  bool mEnemy, mOwn;
  float mThreshold;
  bool mCasts;
};

class KDCPCasterTwoStageTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDTwoStageRow> {};

// A two-stage analyzer first picks an enemy and then an own unit. The cast goes to the own unit,
// but at the tile the enemy stands on, so the expected target and the expected tile belong to
// different units.
TEST_P(KDCPCasterTwoStageTest, TheOwnUnitIsTheTargetAtTheEnemysTileOrTheCastIsRejected) {
  const KDTwoStageRow& r = GetParam();
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDComplexUnit* const theFoe = Foe(14, 11);
  KDComplexUnit* const theOwn = Soldier(11, 10);
  // The foe and the own unit are both on the map in every row. A row without one of them only
  // withholds it from the analyzer.
  KDTestTwoStageAnalyzer a(p, r.mEnemy ? theFoe : nullptr, r.mOwn ? theOwn : nullptr, r.mThreshold);
  const float s = a.Evaluate();
  EXPECT_EQ(a.mSecondTarget, nullptr) << "the second reference is held within one evaluation only";
  if (r.mCasts) {
    // 1 x 0.35 for the enemy, 0.5 x 0.35 for the base, 1 x 1 for the own unit.
    EXPECT_FLOAT_EQ(s, 1.525f);
    EXPECT_EQ(a.mTarget, theOwn);
    EXPECT_EQ(a.mTargetX, 14);
    EXPECT_EQ(a.mTargetY, 11);
    EXPECT_EQ(a.mRejected, 0);
  } else {
    // A rejection has to leave no trace that a caller could take for a cast: the score is 0, the
    // target is empty and mRejected is set.
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(a.mTarget, nullptr);
    EXPECT_NE(a.mRejected, 0);
  }
  EXPECT_EQ(a.mScore, s);
}

// The total is 0.35 + 0.175 + 1 = 1.525, so a threshold of 1.525 is just met and 1.6 is not. In
// the last two rows the threshold is only 0.05, which the enemy and base parts (0.525) would pass
// by themselves. It is the absent unit that rejects the cast there, not a low score.
INSTANTIATE_TEST_SUITE_P(Rows, KDCPCasterTwoStageTest,
                         ::testing::Values(KDTwoStageRow{true, true, 1.525f, true},
                                           KDTwoStageRow{true, true, 1.6f, false},
                                           KDTwoStageRow{true, false, 0.05f, false},
                                           KDTwoStageRow{false, true, 0.05f, false}));

// CanCast has two conditions, enough mana and a cooldown that is over, and each is tried at its
// boundary.
TEST_F(KDCPCasterTest, ManaAtTheCostCastsAndACooldownEndingNowStillBlocks) {
  Calamities({9}, 50);
  auto* const p = Controller<KDCPASGUProphet>(8, Caster(50));
  KDTestFixedCastAnalyzer a(p, 9, 1.0f, 0, 0);
  EXPECT_TRUE(a.CanCast());
  p->mUnit->mSpecialEnergy = 49;
  EXPECT_FALSE(a.CanCast());
  p->mUnit->mSpecialEnergy = 50;
  // mKindValues is indexed by the cooldown slot and holds the time at which that slot's cooldown
  // ends. It belongs to the subgroup, so all its casters share it.
  mSub->mKindValues[2] = gSimulationSeam.mGameTime;
  EXPECT_TRUE(a.CanCast()) << "slot 0 never waits";
  a.mCooldownSlot = 2;
  EXPECT_FALSE(a.CanCast()) << "a cooldown ending now still blocks";
  // One millisecond past the stored end the slot is free again, so the comparison is strict: end
  // 10000 blocks at 10000 and not at 10001.
  ++gSimulationSeam.mGameTime;
  EXPECT_TRUE(a.CanCast());
}

// The score is multiplied by mana over cost, held between 0.25 and 2. With a cost of 100, 10 mana
// gives 0.1, raised to 0.25, so 2 becomes 0.5. 500 mana gives 5, lowered to 2, so 2 becomes 4. 150
// mana gives 1.5, which is inside the limits, so 2 becomes 3.
TEST_F(KDCPCasterTest, TheManaFactorIsClampedBetweenAQuarterAndTwo) {
  Calamities({9, 10}, 100);
  auto* const p = Controller<KDCPASGUProphet>(8, Caster(10));
  KDTestFixedCastAnalyzer a(p, 9, 1.0f, 0, 0);
  EXPECT_FLOAT_EQ(a.ScaleScoreByMana(2.0f), 0.5f);
  p->mUnit->mSpecialEnergy = 500;
  EXPECT_FLOAT_EQ(a.ScaleScoreByMana(2.0f), 4.0f);
  p->mUnit->mSpecialEnergy = 150;
  EXPECT_FLOAT_EQ(a.ScaleScoreByMana(2.0f), 3.0f);
  // The analyzer keeps its own copy of the cost, so it can be changed here without touching the
  // class. With a cost of 0 there is no ratio to form, and the score stays as it was.
  a.mManaCost = 0;
  EXPECT_FLOAT_EQ(a.ScaleScoreByMana(2.0f), 2.0f);
}

// The two foes differ only in their tile and score alike. FindBestTarget does more than return the
// winner: it also leaves the unit and its tile in the analyzer, where the cast decision reads
// them.
TEST_F(KDCPCasterTest, ATieGoesToTheRecordFirstInTheTargetList) {
  Calamities({14});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDCPASGUProphetCalamityAnalyzerNegativeMorale a(p, 0, 14);
  KDComplexUnit* const theFirst = Foe(14, 10);
  KDComplexUnit* const theSecond = Foe(14, 12);
  Target(theFirst);
  Target(theSecond);
  float theBest = 0.0f;
  EXPECT_EQ(a.FindBestTarget(theBest), theFirst);
  EXPECT_EQ(a.mTarget, theFirst);
  EXPECT_EQ(a.mTargetX, 14);
  EXPECT_EQ(a.mTargetY, 10);
}

// T is the number of targets and U the number of units, here the caster and two soldiers. One
// target against three units is not worth a cast by a healthy caster, and two are.
TEST_F(KDCPCasterTest, NegativeMoraleCapsKillsAt27AndNeedsTwoTargetsUnlessHurt) {
  Calamities({14});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  Controller(0, Soldier(11, 10));
  Controller(0, Soldier(12, 10));
  KDCPASGUProphetCalamityAnalyzerNegativeMorale a(p, 0, 14);
  KDComplexUnit* const theFoe = Foe(14, 10);
  Target(theFoe);
  EXPECT_FALSE(a.IsWorthConsidering()) << "T = 1, U = 3, not hurt";
  Target(Foe(15, 10));
  EXPECT_TRUE(a.IsWorthConsidering()) << "T = 2";
  const float theBase = a.ScoreCandidate(theFoe);
  // The same foe is scored before and after, so all other parts of the score cancel out and only
  // the kills remain: 27 x 0.06 = 1.62. At 30 kills it would be 1.80 without the cap.
  theFoe->mCombatState.mKillCount = 27;
  const float the27 = a.ScoreCandidate(theFoe);
  EXPECT_NEAR(the27 - theBase, 1.62f, 1e-5f);
  theFoe->mCombatState.mKillCount = 30;
  EXPECT_FLOAT_EQ(a.ScoreCandidate(theFoe), the27) << "30 kills count as 27";
  // Only this foe's own tile is refused. The score drops to 0 however many kills the foe has,
  // since the check of the place overrides the rest.
  dynamic_cast<KDTestCasterCalamity*>(a.mCalamityClass)->mRefused.insert({14, 10});
  EXPECT_EQ(a.ScoreCandidate(theFoe), 0.0f) << "a refused place scores nothing";
}

TEST_F(KDCPCasterTest, NegativeMoraleCountsAnEnemysDamageUpTo310) {
  Calamities({14});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDCPASGUProphetCalamityAnalyzerNegativeMorale a(p, 0, 14);
  // The class's attack of 4 plus the bonus: 155, 310 and 620.
  std::vector<float> theScores;
  // The three foes stand on the same tile, so they differ only in their damage. The part for
  // damage grows evenly to 0.32 at 310: 155 gives 0.16, 310 gives 0.32, and 620 would give 0.64
  // but is held at 0.32.
  for (float theBonus : {151.0f, 306.0f, 616.0f}) {
    KDComplexUnit* const theFoe = Foe(14, 10);
    theFoe->mAttackBonus = theBonus;
    ASSERT_FLOAT_EQ(theFoe->GetAttackDamage(), theBonus + 4.0f);
    theScores.push_back(a.ScoreCandidate(theFoe));
  }
  EXPECT_NEAR(theScores[1] - theScores[0], 0.16f, 1e-5f) << "half of 310 is half of 0.32";
  EXPECT_FLOAT_EQ(theScores[2], theScores[1]) << "damage above 310 counts as 310";
}

// The subgroup has five units, the caster and four soldiers, and the barrage needs four targets.
// Three targets are refused and the fourth tips the decision.
TEST_F(KDCPCasterTest, AClusteredKindNeedsItsTargetCountOrAHurtCaster) {
  Calamities({2});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  for (int i = 0; i < 4; ++i) Controller(0, Soldier(11 + i, 10));
  // CreateAnalyzer hands the new analyzer to its caller, so a test either keeps it in a
  // unique_ptr, as here, or puts it into a controller's mAnalyzers.
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(2), 2));
  ASSERT_NE(dynamic_cast<KDCPASGUProphetCalamityAnalyzerBarrage*>(a.get()), nullptr);
  auto& c = dynamic_cast<KDCPASGUProphetCalamityAnalyzerClusteredUnitBase&>(*a);
  EXPECT_EQ(c.mTargetsNeeded, 4u);
  for (int i = 0; i < 3; ++i) Target(Foe(20 + i, 10));
  EXPECT_FALSE(c.IsWorthConsidering()) << "three targets, five units, not hurt";
  Target(Foe(24, 10));
  EXPECT_TRUE(c.IsWorthConsidering());
}

// The target has two neighbours and scores above 0 at first. The order that changes this is given
// by a second caster of the subgroup, so the analyzer must look at its comrades' orders and not
// only at its own caster's.
TEST_F(KDCPCasterTest, AClusteredTargetUnderAnExcludedCalamityOrAlreadyOrderedScoresNothing) {
  Calamities({58, 2});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  auto* const theOther = Controller<KDCPASGUProphet>(8, Caster());
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(2), 2));
  auto& c = dynamic_cast<KDCPASGUProphetCalamityAnalyzerClusteredUnitBase&>(*a);
  KDComplexUnit* const theFoe = Foe(20, 10);
  KDCPASTargetUnit* const r = Target(theFoe, 2);
  EXPECT_GT(c.ScoreCandidate(r), 0.0f);
  // The order names the same foe, the foe's tile and the same calamity as the analyzer under test.
  // All three come from the set-up above, so the only thing that changes between the two scores is
  // this order.
  ASSERT_TRUE(mSub->IssueGoal(theOther->mUnit,
                              std::make_unique<KDUGCastCalamity>(theOther->mUnit, theFoe, 20, 10, 0, 1, c.mCalamityID), 0,
                              8000));
  EXPECT_EQ(c.ScoreCandidate(r), 0.0f) << "one cast of a calamity at a unit at a time";
}

// Analyzer tables ------------------------------------------------------------------------

TEST_F(KDCPCasterTest, TheAnalyzerTablesMakeTheKindOfEveryIdAndNothingForOthers) {
  std::vector<int32_t> theIDs;
  // Classes are registered for all ids from 1 to 110, so a null analyzer further down can only
  // mean that the id is not in the controller's table.
  for (int32_t i = 1; i <= 110; ++i) theIDs.push_back(i);
  Calamities(theIDs);
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  auto* const m = Controller<KDCPASGUMechProphet>(10, Caster());
  // These ids are common to the prophet and the mechanical prophet, and both are asked for each of
  // them. Several ids may share one analyzer class, since the analyzer is told which calamity it
  // serves.
  const std::vector<std::pair<std::vector<int32_t>, const std::type_info*>> kTable = {
      {{2, 27, 58, 76, 79, 81, 83, 103}, &typeid(KDCPASGUProphetCalamityAnalyzerBarrage)},
      {{3}, &typeid(KDCPASGUProphetCalamityAnalyzerEarthquake)},
      {{4}, &typeid(KDCPASGUProphetCalamityAnalyzerHurricane)},
      {{7}, &typeid(KDCPASGUProphetCalamityAnalyzerPlague)},
      {{8}, &typeid(KDCPASGUProphetCalamityAnalyzerFamine)},
      {{9}, &typeid(KDCPASGUProphetCalamityAnalyzerVolcano)},
      {{10}, &typeid(KDCPASGUProphetCalamityAnalyzerFire)},
      {{14, 20, 21, 22, 78, 89}, &typeid(KDCPASGUProphetCalamityAnalyzerNegativeMorale)},
      {{23, 74}, &typeid(KDCPASGUProphetCalamityAnalyzerFlamingArrows)},
      {{35, 101}, &typeid(KDCPASGUProphetCalamityAnalyzerBanzai)},
      {{36, 37}, &typeid(KDCPASGUProphetCalamityAnalyzerBoilingOil)},
      {{38, 95, 96, 97, 105}, &typeid(KDCPASGUProphetCalamityAnalyzerResourceRubbler)},
      {{40}, &typeid(KDCPASGUProphetCalamityAnalyzerSmokeScreenShot)},
      {{56, 57, 107}, &typeid(KDCPASGUProphetCalamityAnalyzerBioChemicalShot)},
      {{65}, &typeid(KDCPASGUProphetCalamityAnalyzerWhirlingThunder)},
      {{68, 106}, &typeid(KDCPASGUProphetCalamityAnalyzerStampede)},
      {{69}, &typeid(KDCPASGUProphetCalamityAnalyzerNobleCharge)},
      {{70}, &typeid(KDCPASGUProphetCalamityAnalyzerParalysis)},
      {{73}, &typeid(KDCPASGUProphetCalamityAnalyzerCharge)},
      {{75}, &typeid(KDCPASGUProphetCalamityAnalyzerSonar)},
      {{80}, &typeid(KDCPASGUProphetCalamityAnalyzerPanzerfaust)},
      {{84, 108, 109}, &typeid(KDCPASGUProphetCalamityAnalyzerTorpedoRun)}};
  std::set<int32_t> theKnown;
  for (const auto& [theGroup, theType] : kTable) {
    for (int32_t theID : theGroup) {
      theKnown.insert(theID);
      const int32_t thePower = Power(theID);
      for (KDCPASGUProphet* theCaster : {p, static_cast<KDCPASGUProphet*>(m)}) {
        std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(theCaster->CreateAnalyzer(thePower, theID));
        ASSERT_NE(a, nullptr) << theID;
        EXPECT_EQ(KindOf(a.get()), *theType) << theID;
      }
    }
  }
  // These six are asked of the mechanical prophet only. It therefore knows the common table and
  // these on top.
  const std::vector<std::pair<int32_t, const std::type_info*>> kMech = {
      {13, &typeid(KDCPASGUProphetCalamityAnalyzerShieldBattery)}, {15, &typeid(KDCPASGUProphetCalamityAnalyzerTimeWarp)},
      {16, &typeid(KDCPASGUProphetCalamityAnalyzerTeleport)},      {17, &typeid(KDCPASGUProphetCalamityAnalyzerInferno)},
      {18, &typeid(KDCPASGUProphetCalamityAnalyzerAntiMatterStorm)}, {19, &typeid(KDCPASGUProphetCalamityAnalyzerNanoVirus)}};
  for (const auto& [theID, theType] : kMech) {
    std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(m->CreateAnalyzer(Power(theID), theID));
    ASSERT_NE(a, nullptr) << theID;
    EXPECT_EQ(KindOf(a.get()), *theType) << theID;
    theKnown.insert(theID);
  }
  // The range runs one past each end of the registered ids. Id 25 is among those that must give
  // nothing here, although the special operations controller does make an analyzer for it: each
  // kind has its own table.
  for (int32_t theID = 0; theID <= 111; ++theID) {
    if (theKnown.count(theID) != 0) continue;
    std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(m->CreateAnalyzer(0, theID));
    EXPECT_EQ(a, nullptr) << "id " << theID << " makes no analyzer";
  }
  // Ids of the tables whose class the calamity table lacks make nothing, and
  // so does a power whose record names such a calamity.
  EXPECT_EQ(std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase>(p->CreateAnalyzer(Power(500), 9)), nullptr);
  // Up to this point the class for calamity 9 existed, so the null just above came from the power,
  // whose record names calamity 500. Now the classes themselves are gone, and ids 9 and 16 of the
  // two tables give null as well. The analyzers made earlier pointed at these classes, but each
  // was destroyed at the end of its loop pass.
  KDCalamityManager::Instance().DeleteClasses();
  EXPECT_EQ(std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase>(p->CreateAnalyzer(0, 9)), nullptr);
  EXPECT_EQ(std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase>(m->CreateAnalyzer(0, 16)), nullptr);
}

struct KDCasterCooldownRow {
  // The difficulty slider of the computer player, and below it the wait in milliseconds that
  // follows from it.
  int32_t mSlider;
  uint32_t mCooldown;
};

class KDCPCasterCooldownTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDCasterCooldownRow> {};

TEST_P(KDCPCasterCooldownTest, TheVolcanoAndTheBombWaitTheDifficultyCooldown) {
  // The slider is set before the analyzers are made, because each analyzer takes its cooldown from
  // it and keeps it in mCooldown.
  mComputer->mDifficultySlider = GetParam().mSlider;
  Calamities({9, 25});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  auto* const s = Controller<KDCPASGUSpecialOps>(12, Caster());
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> theVolcano(p->CreateAnalyzer(Power(9), 9));
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> theBomb(s->CreateAnalyzer(Power(25), 25));
  ASSERT_NE(theBomb, nullptr);
  EXPECT_EQ(KindOf(theBomb.get()), typeid(KDCPASGUProphetCalamityAnalyzerBuildingBomb));
  // The volcano and the bomb use different slots of the subgroup's mKindValues, so a cast of one
  // does not hold up the other.
  EXPECT_EQ(theVolcano->mCooldownSlot, 2u);
  EXPECT_EQ(theBomb->mCooldownSlot, 4u);
  EXPECT_EQ(theVolcano->mCooldown, GetParam().mCooldown);
  EXPECT_EQ(theBomb->mCooldown, GetParam().mCooldown);
}

// The higher the slider, the shorter the wait: 6 minutes at 3, 2 minutes at 6 and 30 seconds at 9.
INSTANTIATE_TEST_SUITE_P(Sliders, KDCPCasterCooldownTest,
                         ::testing::Values(KDCasterCooldownRow{3, 360000}, KDCasterCooldownRow{6, 120000}, KDCasterCooldownRow{9, 30000}));

// The cast decision ----------------------------------------------------------------------

TEST_F(KDCPCasterTest, AVolcanoCastBlocksTheSubgroupsVolcanoesUntilTheCooldownHasPassed) {
  mComputer->mDifficultySlider = 6;
  Calamities({9});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  auto* const q = Controller<KDCPASGUProphet>(8, Caster());
  auto* a = new KDTestFixedCastAnalyzer(p, 9, 1.0f, 20, 20);
  a->mCooldownSlot = 2;
  // At slider 6 this is 120000 ms. TryCastCalamity adds it to the present time when the cast is
  // ordered.
  a->mCooldown = p->GetDifficultyCooldown();
  p->mAnalyzers.push_back(a);
  const uint32_t t = gSimulationSeam.mGameTime;
  EXPECT_TRUE(p->TryCastCalamity());
  const auto* const theOrder = dynamic_cast<const KDUGCastCalamity*>(p->mUnit->GetFrontGoal(0));
  ASSERT_NE(theOrder, nullptr);
  EXPECT_EQ(theOrder->mType, 9);
  // The clock stands at 10000, so the slot now holds 130000. The second caster is refused at
  // 130000 and may cast at 130001.
  EXPECT_EQ(mSub->mKindValues[2], t + 120000u);
  auto* b = new KDTestFixedCastAnalyzer(q, 9, 1.0f, 20, 20);
  b->mCooldownSlot = 2;
  q->mAnalyzers.push_back(b);
  gSimulationSeam.mGameTime = t + 120000;
  EXPECT_FALSE(q->TryCastCalamity()) << "the cooldown is shared by the subgroup and ends strictly after";
  gSimulationSeam.mGameTime = t + 120001;
  EXPECT_TRUE(q->TryCastCalamity());
}

// The test follows one caster through five decisions. Each step starts from the order left by the
// step before, so the order of the blocks matters.
TEST_F(KDCPCasterTest, ARunningCastGivesWayOnlyToAClearlyBetterOneOrANewTile) {
  Calamities({9, 10});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  auto* theCurrent = new KDTestFixedCastAnalyzer(p, 9, 1.0f, 10, 12);
  p->mAnalyzers.push_back(theCurrent);
  ASSERT_TRUE(p->TryCastCalamity());
  const KDUnitGoal* const theFirst = p->mUnit->GetFrontGoal(0);
  EXPECT_FALSE(p->TryCastCalamity()) << "the same calamity at the same tile gives no new order";
  EXPECT_EQ(p->mUnit->GetFrontGoal(0), theFirst);
  // The running analyzer's tile moves from (10, 12) to (11, 12). For the same calamity a move of
  // one tile is enough to replace the order, with no better score needed.
  theCurrent->mX = 11;
  EXPECT_TRUE(p->TryCastCalamity()) << "the next tile replaces the order";
  // A different calamity has to beat the running one by a factor of 2.6. The running score is 1.0,
  // so 2.59 loses and 2.6 itself is enough.
  auto* theOther = new KDTestFixedCastAnalyzer(p, 10, 2.59f, 30, 30);
  p->mAnalyzers.push_back(theOther);
  EXPECT_FALSE(p->TryCastCalamity()) << "2.59 times the running cast's score is not enough";
  EXPECT_EQ(dynamic_cast<const KDUGCastCalamity*>(p->mUnit->GetFrontGoal(0))->mType, 9);
  theOther->mFixed = 2.6f;
  EXPECT_TRUE(p->TryCastCalamity());
  EXPECT_EQ(dynamic_cast<const KDUGCastCalamity*>(p->mUnit->GetFrontGoal(0))->mType, 10);
  p->mUnit->mSpecialEnergy = 0;
  EXPECT_FALSE(p->TryCastCalamity()) << "no mana, no cast";
}

// BuildAnalyzers reads two places: the tech list of the unit's class and the class's special
// ability. Nothing in the ability's own record names a calamity here; 78 follows from the class id
// 1561.
TEST_F(KDCPCasterTest, TheSpecialAbilityOfClass1561GivesCalamity78FromATypeThreeRecord) {
  Calamities({78, 9});
  KDUnitClass* const theClass = Kind(1561, 5, {kBarracks});
  theClass->mContainerValues.mSpecialAbility.mTechID = 2001;
  KDTechTreeNode* const theAbility = AddTech(2001, 3, 0, {});
  ASSERT_NE(theAbility, nullptr);
  KDTechTreeNode* const thePower = AddTech(2002, 5, 0, {});
  const_cast<KDTechTreeNodeData*>(thePower->mData)->mCommandValue = 9;
  // This record also names calamity 9 and stands first in the tech list. The only difference from
  // the power is its type, 4 instead of 5, so the type alone keeps it out.
  KDTechTreeNode* const theOtherKind = AddTech(2003, 4, 0, {});
  const_cast<KDTechTreeNodeData*>(theOtherKind->mData)->mCommandValue = 9;
  theClass->mTechIDs = {2003, 2002};
  KDComplexUnit* const u = Own(theClass, 10, 10);
  auto* const p = Controller<KDCPASGUProphet>(8, u);
  p->BuildAnalyzers();
  // The powers of the list come first and the ability is appended last, so the indices below are
  // fixed.
  ASSERT_EQ(p->mAnalyzers.size(), 2u) << "a power of type 5, then the ability; a type-4 record makes none";
  EXPECT_EQ(p->mAnalyzers[0]->mCalamityID, 9);
  EXPECT_EQ(p->mAnalyzers[1]->mCalamityID, 78);
  EXPECT_EQ(KindOf(p->mAnalyzers[1]), typeid(KDCPASGUProphetCalamityAnalyzerNegativeMorale));
  EXPECT_EQ(p->mAnalyzers[1]->mUsesAcceptsTarget, 1);
}

// Both casters are healthy and face the same foe, at squared distance 2 from each, which can hurt
// them while they cannot hurt it. Both want to withdraw, yet their updates end in different
// states, because the two kinds check things in a different order.
TEST_F(KDCPCasterTest, AMechanicalCasterWithdrawsWhereAProphetDecidesAgain) {
  KDUnitClass* const theCasterClass = Kind(503, 5, {kBarracks});
  theCasterClass->mBaseHitPoints = 100;
  LoadOneSidedToHit(theCasterClass);
  mComputer->mDifficultySlider = 1;
  auto* const p = Controller<KDCPASGUProphet>(8, Own(theCasterClass, 10, 10));
  auto* const m = Controller<KDCPASGUMechProphet>(10, Own(theCasterClass, 10, 12));
  Target(Foe(11, 11));  // hurts both, and neither can answer it
  for (KDCPASGUProphet* c : {p, static_cast<KDCPASGUProphet*>(m)}) {
    c->mUnit->mHitPoints = c->mUnit->GetMaxHitPoints();
    c->mUnit->mSpecialEnergy = 10;
    // The state is written directly instead of through SetState. Entering the attack state the
    // regular way may order a cast, and here the casters must be in it without one.
    c->mState = KDCPAttackSubGroupUnit::kStateAttack;
    EXPECT_TRUE(c->ShouldWithdraw()) << "an unanswerable threat at every difficulty";
  }
  p->Update(gSimulationSeam.mGameTime);
  m->Update(gSimulationSeam.mGameTime);
  EXPECT_EQ(p->mState, KDCPAttackSubGroupUnit::kStateDecide) << "no valid cast order: decide again";
  EXPECT_EQ(m->mState, KDCPAttackSubGroupUnit::kStateWithdraw) << "the machine withdraws first";
}

// The caster is down to 1 hit point and under attack, so only its ability to hit back speaks
// against flight.
TEST_F(KDCPCasterTest, AtSliders0To2NoCasterFleesAThreatItCanAnswer) {
  Calamities({14});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDComplexUnit* const theFoe = Foe(11, 11);
  Target(theFoe);
  // Every class hurts every class here (one row, one column).
  LoadToHit("100 100 100 100 100 100");
  p->mUnit->mHitPoints = 1;
  ASSERT_TRUE(mSub->IssueGoal(theFoe, std::make_unique<KDUGAttackUnit>(theFoe, p->mUnit, 1), 0, 2016));
  for (int32_t theSlider : {0, 1, 2}) {
    mComputer->mDifficultySlider = theSlider;
    // The question is put 20 times at each of the three sliders. A decision that hung on a random
    // draw would have to fall the same way 60 times.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(p->ShouldWithdraw()) << "slider " << theSlider;
  }
}

// Controllers by kind --------------------------------------------------------------------

TEST_F(KDCPCasterTest, AHeroBelowAQuarterWithdrawsFromAnEnemyThatCanHurtItNearBy) {
  KDUnitClass* const theHeroClass = Kind(503, 5, {kBarracks});
  theHeroClass->mBaseHitPoints = 100;
  LoadOneSidedToHit(theHeroClass);
  auto* const h = Controller<KDCPASGUHero>(9, Own(theHeroClass, 10, 10));
  // At 8 tiles the squared distance is 64, over the limit of 49, so this foe does not count even
  // though the hero is at a fifth of its health. The second foe at 7 tiles is exactly at 49 and
  // does.
  Target(Foe(18, 10));
  const int32_t theMax = h->mUnit->GetMaxHitPoints();
  ASSERT_GT(theMax, 0);
  h->mUnit->mHitPoints = theMax / 5;
  EXPECT_FALSE(h->ShouldWithdraw()) << "8 tiles away and short of reach";
  Target(Foe(17, 10));
  // Exactly a quarter is not below a quarter, so the hero stays, although the nearer foe is
  // already there.
  h->mUnit->mHitPoints = theMax / 4;
  EXPECT_FALSE(h->ShouldWithdraw()) << "at a quarter it stands";
  h->mUnit->mHitPoints = theMax / 5;
  EXPECT_TRUE(h->ShouldWithdraw()) << "7 tiles away: within 49";
  EXPECT_TRUE(h->IsHurtAndThreatened(0.01f)) << "withdrawal counts as hurt and threatened";
}

// These kinds override parts of the general target choice. The transport and the carrier refuse to
// pick a target with an enemy on the list, and the transport also refuses to attack it when asked
// directly.
TEST_F(KDCPCasterTest, TransportsCarriersAndAircraftKeepToTheirKind) {
  auto* const t = Controller<KDCPASGUTransport>(4, Soldier(10, 10));
  auto* const c = Controller<KDCPASGUAircraftCarrier>(2, Soldier(11, 10));
  auto* const b = Controller<KDCPASGUAirBomber>(1, Soldier(12, 10));
  auto* const f = Controller<KDCPASGUAirFighter>(3, Soldier(13, 10));
  KDCPASTargetUnit* const r = Target(Foe(20, 10));
  EXPECT_FALSE(t->PickOrKeepTarget());
  EXPECT_FALSE(t->CanAttack(*r, true, false));
  EXPECT_EQ(t->FindFallbackArea(0), nullptr);
  EXPECT_FALSE(c->PickOrKeepTarget());
  EXPECT_EQ(c->mTarget, nullptr);
  b->SetTarget(r->GetUnit());
  // The bomber's target is dead and the fighter has none at all, and both still answer that the
  // target is valid. Neither kind lets this check end its attack.
  r->GetUnit()->mHitPoints = 0;
  EXPECT_TRUE(b->IsTargetStillValid()) << "a bomber's target never becomes invalid";
  EXPECT_TRUE(f->IsTargetStillValid());
  b->mState = KDCPAttackSubGroupUnit::kStateIdle;
  // The update is given 1000 as the time while the global clock stands at 10000. The next think is
  // 2000, so it is counted from the argument, one second ahead.
  b->Update(1000);
  EXPECT_EQ(b->mNextThinkTime, 2000u);
}

/// A commissar (kind 15) and a mate of class 507 (of sample unit set 2,
/// which the buff class names, radius 2) with four comrades that fight, one
/// of them far off: three fight beside the mate.
class KDCPCommissarTest : public KDCPCasterTest {
 protected:
  // The subgroup holds only the commissar and the mate, so the mate is the one possible partner.
  // The four fighters are units of the computer player with attack orders but without controllers.
  // They count as combatants around the mate and not as candidates.
  void SetUp() override {
    KDCPCasterTest::SetUp();
    KDTestLoadSampleTable(kkdttUnitSet, "dbunitset.txt");
    KDUnitClass* const theMateClass = Kind(507, 5, {kBarracks});
    theMateClass->mBaseHitPoints = 100;
    gUnitSetManager.SetQuickTest(false);  // the class was made after the sets: test by the rules
    // A failed ASSERT in SetUp keeps the test body from running, so no test sees a fixture in
    // which the mate is outside the buff's unit set.
    ASSERT_TRUE(gUnitSetManager.UnitSetContainsClass(507, 2));
    auto theClass = std::make_unique<KDCCOneTimeAreaOfEffect>();
    theClass->mType = KDCPASGUCommisar::kBuffCalamity;
    theClass->mTargetUnitSet = 2;
    theClass->mRadius = 2.0f;
    // The class is handed over to the manager, which is emptied in TearDown. Unlike in the other
    // tests, this is a real area-of-effect class, because the commissar needs its unit set and its
    // radius.
    KDCalamityManager::Instance().SetCalamityClass(std::move(theClass));
    mCommissar = Controller<KDCPASGUCommisar>(15, Caster());
    mMate = Controller(0, Own(theMateClass, 30, 30));
    mMate->mUnit->mHitPoints = mMate->mUnit->GetMaxHitPoints();
    KDComplexUnit* const theFoe = Foe(40, 40);
    for (int i = 0; i < 4; ++i) {
      KDComplexUnit* const u = Soldier(29 + i, 31);
      // Each fighter needs an order to attack: a comrade that only stands near the mate is no
      // combatant. They stand at x = 29 to 32 on row 31, one row from the mate.
      ASSERT_TRUE(mSub->IssueGoal(u, std::make_unique<KDUGAttackUnit>(u, theFoe, 1), 0, 2016));
      mFighters.push_back(u);
    }
    // The last fighter is moved to x = 60, far outside the radius of 2, which leaves three beside
    // the mate.
    mFighters.back()->mTileX = 60;
  }
  /// The mate at 70 %: with the three beside it, a score of 3.6.
  void HurtTheMate() { mMate->mUnit->mHitPoints = mMate->mUnit->GetMaxHitPoints() * 7 / 10; }

  KDCPASGUCommisar* mCommissar = nullptr;
  KDCPAttackSubGroupUnit* mMate = nullptr;
  // Kept in the order they were made, so back() is the one that stands far off and that a test can
  // move back.
  std::vector<KDComplexUnit*> mFighters;
};

struct KDBomberRow {
  int32_t mHeldX;  ///< the held target's tile, on the bomber's row from (10, 10)
  bool mHeldAlive;
  bool mKeeps;
};

// One bomber holds one target while another, nearer one is on the subgroup's list. Each row
// decides whether it stays with the first.
class KDCPCasterBomberTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDBomberRow> {};

TEST_P(KDCPCasterBomberTest, ABomberKeepsALivingTargetWithinSquaredDistance100) {
  LoadToHit("100 100 100 100 100 100");
  KDUnitClass* const theBomberClass = Kind(511, 5, {kBarracks});
  theBomberClass->mBaseHitPoints = 100;
  theBomberClass->mBaseAttack = 4;
  // Its script knows both orders: the action the unit takes is the one given.
  for (int32_t theID : {2004, 2016}) mScript[theID] = std::make_unique<KDUnitAction>(theID);
  theBomberClass->mBehaviorScript = &mScript;
  auto* const b = Controller<KDCPASGUAirBomber>(1, Own(theBomberClass, 10, 10));
  b->mUnit->mHitPoints = b->mUnit->GetMaxHitPoints();
  // The held unit is not put on the subgroup's target list. If the bomber gives it up, the only
  // unit it can find is the one at (12, 10).
  KDComplexUnit* const theHeld = Foe(GetParam().mHeldX, 10);
  KDComplexUnit* const theFound = Foe(12, 10);
  Target(theFound);
  theHeld->mHitPoints = GetParam().mHeldAlive ? theHeld->GetMaxHitPoints() : 0;
  theFound->mHitPoints = theFound->GetMaxHitPoints();
  b->SetTarget(theHeld);
  // The answer is true either way, so it does not tell whether the target changed. The target and
  // the order below do.
  EXPECT_TRUE(b->PickOrKeepTarget());
  const auto* const g = dynamic_cast<const KDUGAttackUnit*>(b->mUnit->GetFrontGoal(0));
  if (GetParam().mKeeps) {
    EXPECT_EQ(b->mTarget, theHeld);
    EXPECT_EQ(g, nullptr) << "no new order";
  } else {
    EXPECT_EQ(b->mTarget, theFound);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetTargetUnit(), theFound);
    // 2016 is the action given with attack orders throughout these tests. The bomber's script also
    // knows 2004, so the action shows which of the two was ordered.
    EXPECT_EQ(b->mUnit->GetActionID(), 2016);
  }
  // The target and the order are let go here, while the units they refer to still exist.
  b->ReleaseTarget();
  b->mUnit->ClearGoals(0);
}

// The bomber is at x = 10, so the squared distances are 64, 100 and 121. At 100 the target is
// still kept, at 121 it is dropped. In the last row the distance would do, but the target is dead.
INSTANTIATE_TEST_SUITE_P(Held, KDCPCasterBomberTest,
                         ::testing::Values(KDBomberRow{18, true, true}, KDBomberRow{20, true, true},
                                           KDBomberRow{21, true, false}, KDBomberRow{18, false, false}));

// The score is one for each fighter near the mate plus twice the share of health the mate has
// lost. Healthy, it is 3 + 0 = 3 and too little. At 70 % it is 3 + 2 x 0.3 = 3.6, which is just
// enough.
TEST_F(KDCPCommissarTest, ACommissarKeepsALivePartnerAndChoosesANewOneOnlyAt3Point6) {
  auto* const k = mCommissar;
  std::vector<KDUnit*> theAround;
  // The rectangle is the mate's tile (30, 30) widened by the radius of 2 on each side. The three
  // fighters at x = 29, 30 and 31 are inside it and the one at x = 60 is not.
  KDGatherCombatantsInRect(*mMate->mUnit, *mComputer, 28, 28, 32, 32, theAround);
  EXPECT_EQ(theAround.size(), 3u);
  EXPECT_FALSE(k->FindBuffPartner()) << "three fighters round a healthy mate score 3";
  HurtTheMate();
  EXPECT_TRUE(k->FindBuffPartner()) << "three round a mate at 70 % score 3.6";
  EXPECT_EQ(k->mPartner, mMate);
  // With the mate healed, a new search would give 3 and fail. The answer stays true, so the
  // partner was kept without being scored again.
  mMate->mUnit->mHitPoints = mMate->mUnit->GetMaxHitPoints();
  EXPECT_TRUE(k->FindBuffPartner()) << "a live partner is kept without a new search";
  EXPECT_EQ(k->mPartner, mMate);
}

TEST_F(KDCPCommissarTest, AMateWithoutMaximumHitPointsCountsAsWhole) {
  mFighters.back()->mTileX = 32;  // all four fight beside the mate now
  // The maximum may come from the class or from the unit's upgrade, so both are set to 0. The
  // assertion below makes sure that the division by zero is really on the table.
  mMate->mUnit->mUnitClass->mBaseHitPoints = 0;
  if (mMate->mUnit->mClassUpgrade != nullptr) mMate->mUnit->mClassUpgrade->mHitPoints = 0;
  ASSERT_EQ(mMate->mUnit->GetMaxHitPoints(), 0);
  mMate->mUnit->mHitPoints = 50;
  // Whole (2 x 0) with four beside it scores 4; a fraction of 50 / 0 would
  // have ranked it below every other.
  EXPECT_TRUE(mCommissar->FindBuffPartner());
  EXPECT_EQ(mCommissar->mPartner, mMate);
}

/// The draws either side of 0.15: draws are multiples of 2^-24.
constexpr float kLastDrawBelow0Point15 = 2516582.0f / 16777216.0f;
// 0.15 x 16777216 = 2516582.4, so the limit falls between these two neighbouring draws. Both
// numerators are whole and below 2^24, so a float holds them exactly.
constexpr float kFirstDrawFrom0Point15 = 2516583.0f / 16777216.0f;

struct KDCommissarDrawRow {
  float mDraw;  ///< every synchronized draw
  bool mDue;
  // The bounds, both included, of the time until the next check. A check that fails is repeated
  // sooner than one that leads to a buff.
  uint32_t mLeast, mMost;  ///< the next check, ms after now
};

class KDCPCommissarDrawTest : public KDCPCommissarTest, public ::testing::WithParamInterface<KDCommissarDrawRow> {};

TEST_P(KDCPCommissarDrawTest, ABuffIsDueFromADrawOf0Point15ElseThePartnerIsDropped) {
  // Without this the mate would score only 3, no partner would be found, and the check would fail
  // before the draw mattered.
  HurtTheMate();
  // All draws are fixed, the one for the buff and the one for the timer alike. The timer is
  // checked against its range, as its exact value depends on how the draw is spread over it.
  DrawAlways(GetParam().mDraw);
  const uint32_t t = gSimulationSeam.mGameTime;
  EXPECT_EQ(mCommissar->IsBuffDue(t), GetParam().mDue);
  EXPECT_EQ(mCommissar->mPartner, GetParam().mDue ? mMate : nullptr);
  EXPECT_GE(mCommissar->mCastTimer, t + GetParam().mLeast);
  EXPECT_LE(mCommissar->mCastTimer, t + GetParam().mMost);
}

// A draw below 0.15 gives no buff and a next check in 15 to 70 seconds. From 0.15 on the buff is
// due and the next check comes in 30 to 180 seconds. The two middle rows are the draws directly on
// either side of the limit.
INSTANTIATE_TEST_SUITE_P(Draws, KDCPCommissarDrawTest,
                         ::testing::Values(KDCommissarDrawRow{0.0f, false, 15000, 70000},
                                           KDCommissarDrawRow{kLastDrawBelow0Point15, false, 15000, 70000},
                                           KDCommissarDrawRow{kFirstDrawFrom0Point15, true, 30000, 180000},
                                           KDCommissarDrawRow{0.5f, true, 30000, 180000}));

// Being due is not enough: the commissar also needs a power among its class's techs whose record
// names the buff calamity. The commissar is a soldier, so its powers are those of mSoldierClass.
TEST_F(KDCPCommissarTest, TheBuffIsCastAtThePartnerWithThePowerThatNamesIt) {
  const int32_t theOther = Power(14);
  const int32_t theBuff = Power(KDCPASGUCommisar::kBuffCalamity);
  mSoldierClass->mTechIDs = {theOther};
  HurtTheMate();
  ASSERT_TRUE(mCommissar->FindBuffPartner());
  // Entering the cast state gives the order at once, without waiting for an update. It is entered
  // twice here, first with the wrong power alone and then with the right one.
  mCommissar->SetState(KDCPASGUCommisar::kStateCastBuff, gSimulationSeam.mGameTime);
  EXPECT_EQ(mCommissar->mUnit->GetFrontGoal(0), nullptr) << "no power of the buff: nothing is cast";
  mSoldierClass->mTechIDs = {theBuff, theOther};
  mCommissar->SetState(KDCPASGUCommisar::kStateCastBuff, gSimulationSeam.mGameTime);
  const auto* const g = dynamic_cast<const KDUGCastCalamity*>(mCommissar->mUnit->GetFrontGoal(0));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetTargetUnit(), mMate->mUnit);
  EXPECT_EQ(g->mTechID, theBuff);
  // Condition 202 ends the casting. It stays false while the partner lives, and becomes true when
  // the partner's hit points reach 0.
  EXPECT_FALSE(mCommissar->TestCondition(202, gSimulationSeam.mGameTime)) << "casting at a living partner";
  mMate->mUnit->mHitPoints = 0;
  EXPECT_TRUE(mCommissar->TestCondition(202, gSimulationSeam.mGameTime)) << "the partner has fallen";
}

// This test uses the plain caster fixture, in which no class for the buff is registered. The check
// fails and sets the timer as after a refused draw, so the commissar does not ask again at every
// think.
TEST_F(KDCPCasterTest, ACommissarWithoutItsBuffClassChecksAgain15To70SecondsLater) {
  auto* const k = Controller<KDCPASGUCommisar>(15, Caster());
  const uint32_t t = gSimulationSeam.mGameTime;
  EXPECT_FALSE(k->IsBuffDue(t));
  EXPECT_GE(k->mCastTimer, t + 15000u);
  EXPECT_LE(k->mCastTimer, t + 70000u);
  const uint32_t theTimer = k->mCastTimer;
  // A question asked before the timer is answered with no and leaves the timer alone. If it set a
  // new one each time, frequent questions would put off the check for ever.
  EXPECT_FALSE(k->IsBuffDue(theTimer - 1)) << "no check before the timer";
  EXPECT_EQ(k->mCastTimer, theTimer);
  // Going idle clears the timer, so the next check is not held up by the old wait.
  k->SetState(KDCPAttackSubGroupUnit::kStateIdle, t);
  EXPECT_EQ(k->mCastTimer, 0u);
}

// The bomb goes for wonders from the far end inwards. The list holds a near wonder at 4 tiles, a
// house at 2 and a far wonder at 20, so neither the order of the list nor the nearest distance
// would give the expected answer.
TEST_F(KDCPCasterTest, TheBombTriesTheFarthestWonderFirstAndSkipsABuildingAlreadyTargeted) {
  Calamities({25});
  mComputer->mDifficultySlider = 6;
  auto* const s = Controller<KDCPASGUSpecialOps>(12, Caster());
  auto* const theOther = Controller<KDCPASGUSpecialOps>(12, Caster());
  KDUnitClass* const theWonderClass = Kind(600, 2, {});
  KDUnitClass* const theHouseClass = Kind(601, 2, {});
  // Only class 600 is marked as a wonder. The AI values are global and are cleared in TearDown.
  KDCPEditAIValues(600).mWonder = 1;
  ASSERT_TRUE(theWonderClass->IsBuilding());
  KDComplexUnit* const theNear = Foe(14, 10, theWonderClass);
  KDComplexUnit* const theFar = Foe(30, 10, theWonderClass);
  KDComplexUnit* const theHouse = Foe(12, 10, theHouseClass);
  Target(theNear);
  Target(theHouse);
  Target(theFar);
  // The analyzers read the counts of the tally, so it must be recounted after the last target has
  // been added. It then shows the two wonders and leaves the house out.
  mSub->RecountTargetTally();
  ASSERT_EQ(mSub->mTargetTally.mBuildingsOfRecordKind4, 2);
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(s->CreateAnalyzer(Power(25), 25));
  auto& theBomb = dynamic_cast<KDCPASGUProphetCalamityAnalyzerBuildingBomb&>(*a);
  float x = 0.0f;
  EXPECT_EQ(theBomb.FindBestTarget(x), theFar);
  EXPECT_GT(x, 0.0f);
  // The other commando already has a bomb order at the far wonder. The building then scores 0 for
  // this one, and the search moves on to the near wonder.
  ASSERT_TRUE(mSub->IssueGoal(theOther->mUnit,
                              std::make_unique<KDUGCastCalamity>(theOther->mUnit, theFar, 30, 10, 0, 1, 25), 0, 8000));
  EXPECT_EQ(theBomb.ScoreCandidate(*mSub->mTargets[2]), 0.0f) << "one bomb at a building at a time";
  EXPECT_EQ(theBomb.FindBestTarget(x), theNear);
  // A building that fights this caster: + 0.075; one that fights a lead unit: + 0.07.
  const float thePlain = theBomb.ScoreCandidate(*mSub->mTargets[1]);
  // mTargets[1] is the house. Its score without any order is kept in thePlain, so the difference
  // shows just the part that comes from whom it fights.
  ASSERT_TRUE(mSub->IssueGoal(theHouse, std::make_unique<KDUGAttackUnit>(theHouse, s->mUnit, 1), 0, 2016));
  EXPECT_NEAR(theBomb.ScoreCandidate(*mSub->mTargets[1]) - thePlain, 0.075f, 1e-5f);
  // The new order replaces the house's attack on the caster. The difference is therefore 0.07
  // alone and not 0.075 + 0.07.
  ASSERT_TRUE(mSub->IssueGoal(theHouse, std::make_unique<KDUGAttackUnit>(theHouse, theOther->mUnit, 1), 0, 2016));
  theOther->mIsLead = 1;
  EXPECT_NEAR(theBomb.ScoreCandidate(*mSub->mTargets[1]) - thePlain, 0.07f, 1e-5f);
}

// Kinds' quoted figures ---------------------------------------------------------------------

/// A teleport whose enemy and own unit are given with fixed scores, so that
/// only its own evaluation (base 0.65 to 1.0, own weight 0.35, threshold
/// 0.8) decides.
class KDTestTeleport : public KDCPASGUProphetCalamityAnalyzerTeleport {
 public:
  // Only the own unit's score varies from row to row. The power id is 0, and the calamity is the
  // one that the teleport analyzer names itself.
  KDTestTeleport(KDCPASGUProphet* inController, KDComplexUnit* inEnemy, KDComplexUnit* inOwn, float inOwnScore)
      : KDCPASGUProphetCalamityAnalyzerTeleport(inController, 0), mEnemy(inEnemy), mOwn(inOwn), mOwnScore(inOwnScore) {}
  // The enemy is ranked at 1 without a null check, so both units must be given, unlike in
  // KDTestTwoStageAnalyzer.
  KDComplexUnit* FindBestTarget(float& outBest) override {
    KDCPASGURanking<KDComplexUnit*> theRanking;
    theRanking.emplace(1.0f, mEnemy);
    return TakeBest(theRanking, outBest);
  }
  KDComplexUnit* FindBestOwnUnit(float& outBest) override {
    KDCPASGURanking<KDComplexUnit*> theRanking;
    theRanking.emplace(mOwnScore, mOwn);
    return TakeBestOwn(theRanking, outBest);
  }
  KDComplexUnit* mEnemy;
  KDComplexUnit* mOwn;
  float mOwnScore;
};

struct KDTeleportRow {
  float mOwnScore;  ///< with the enemy's 1 and the base 0.65: the total is 0.5775 + 0.35 × this
  bool mCasts;
};

class KDCPCasterTeleportTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDTeleportRow> {};

// The shared two-stage evaluation is run with the teleport's real weights: 0.35 for the enemy,
// 0.65 x 0.35 = 0.2275 for the base, and 0.35 times the own unit's score.
TEST_P(KDCPCasterTeleportTest, ATeleportCastsFrom0Point8WithTheOwnUnitAtTheEnemysTile) {
  Calamities({16});
  DrawAlways(0.0f);  // the base is its least, 0.65
  auto* const m = Controller<KDCPASGUMechProphet>(10, Caster());
  KDComplexUnit* const theFoe = Foe(20, 14);
  KDComplexUnit* const theOwn = Soldier(12, 10);
  KDTestTeleport a(m, theFoe, theOwn, GetParam().mOwnScore);
  const float s = a.Evaluate();
  if (GetParam().mCasts) {
    EXPECT_GE(s, 0.8f);
    // The narrow band also shows that the base was at its least. A base of 0.66 would add 0.0035
    // to the total and leave the band.
    EXPECT_LT(s, 0.8001f);
    EXPECT_EQ(a.mTarget, theOwn);
    EXPECT_EQ(a.mTargetX, 20);
    EXPECT_EQ(a.mTargetY, 14);
  } else {
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(a.mTarget, nullptr);
    EXPECT_NE(a.mRejected, 0);
  }
}

// 0.5775 + 0.35 × 0.607 ≈ 0.7900 and 0.5775 + 0.35 × 0.6358 ≈ 0.8000.
INSTANTIATE_TEST_SUITE_P(Totals, KDCPCasterTeleportTest,
                         ::testing::Values(KDTeleportRow{0.607f, false}, KDTeleportRow{0.6358f, true}));

// The own units are scored by whether the enemy found in the first stage attacks them. The
// attacked comrade gets 0.5 and the one beside it gets nothing.
TEST_F(KDCPCasterTest, AShieldBatteryGivesTheUnitTheEnemyAttacks0Point5AndItsCasterOnlyWhenHurt) {
  Calamities({13});
  auto* const m = Controller<KDCPASGUMechProphet>(10, Caster());
  auto* const theAttacked = Controller(0, Soldier(12, 10));
  auto* const theOther = Controller(0, Soldier(13, 10));
  KDComplexUnit* const theFoe = Foe(16, 10);
  Target(theFoe);
  KDCPASGUProphetCalamityAnalyzerShieldBattery a(m, 0);
  // The first stage is skipped and its result set by hand, because ScoreOwnUnit measures each unit
  // against the analyzer's present target.
  a.SetTarget(theFoe);
  ASSERT_TRUE(mSub->IssueGoal(theFoe, std::make_unique<KDUGAttackUnit>(theFoe, theAttacked->mUnit, 1), 0, 2016));
  EXPECT_FLOAT_EQ(a.ScoreOwnUnit(theAttacked), 0.5f);
  EXPECT_EQ(a.ScoreOwnUnit(theOther), 0.0f);
  // The caster under the same attack: not while it is healthy.
  theFoe->ClearGoals(0);
  ASSERT_TRUE(mSub->IssueGoal(theFoe, std::make_unique<KDUGAttackUnit>(theFoe, m->mUnit, 1), 0, 2016));
  EXPECT_EQ(a.ScoreOwnUnit(m), 0.0f);
  m->mUnit->mHitPoints = m->mUnit->GetMaxHitPoints() / 4;
  EXPECT_FLOAT_EQ(a.ScoreOwnUnit(m), 0.5f) << "hurt to a quarter and attacked";
  // The foe is let go while it still exists, as the analyzer lives until the end of the test.
  a.SetTarget(nullptr);
}

struct KDFireRow {
  int32_t mShips;
  int32_t mBuildings;
  bool mConsidered;
};

class KDCPCasterFireTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDFireRow> {};

// Ships and buildings are counted from the tally, so it is recounted after the targets are made
// and before the analyzer is asked.
TEST_P(KDCPCasterFireTest, FireNeedsABuildingOrTwoNavalTargets) {
  Calamities({10});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDUnitClass* const theShip = ShipClass();
  KDUnitClass* const theHouse = Kind(601, 2, {});
  for (int32_t i = 0; i < GetParam().mShips; ++i) Target(Foe(20 + 2 * i, 20, theShip));
  for (int32_t i = 0; i < GetParam().mBuildings; ++i) Target(Foe(30 + 3 * i, 30, theHouse));
  mSub->RecountTargetTally();
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(10), 10));
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerFire));
  EXPECT_EQ(a->IsWorthConsidering(), GetParam().mConsidered);
}

// One ship is too few and two are enough, while a single building will do without any ship. With
// no target at all the fire is not considered.
INSTANTIATE_TEST_SUITE_P(Targets, KDCPCasterFireTest,
                         ::testing::Values(KDFireRow{1, 0, false}, KDFireRow{2, 0, true}, KDFireRow{0, 1, true},
                                           KDFireRow{0, 0, false}));

// The draw of 0.5 gives a base of 0.6 + 0.5 x 0.4 = 0.8, which the evaluation brings to 0.672 for
// three ships without kills.
TEST_F(KDCPCasterTest, AHurricaneOnThreeShipsWithBase0Point8Scores0Point672BeforeTheKills) {
  Calamities({4});
  DrawAlways(0.5f);  // random(0.6, 1.0) gives 0.8
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDUnitClass* const theShip = ShipClass();
  std::vector<KDComplexUnit*> theShips;
  for (int32_t i = 0; i < 3; ++i) {
    theShips.push_back(Foe(20 + 2 * i, 20, theShip));
    Target(theShips.back());
  }
  mSub->RecountTargetTally();
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(4), 4));
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerHurricane));
  EXPECT_TRUE(a->IsWorthConsidering());
  EXPECT_NEAR(a->Evaluate(), 0.672f, 1e-5f);
  // The ships stand at x = 20, 22 and 24 on one row. Their mean is (22, 20), which is the tile of
  // the second ship.
  EXPECT_EQ(a->mTarget, theShips[1]) << "the ship at the mean of the three";
  // The two kills belong to a ship other than the one aimed at, and the total rises by the full 2,
  // from 0.672 to 2.672.
  theShips[0]->mCombatState.mKillCount = 2;
  EXPECT_NEAR(a->Evaluate(), 2.672f, 1e-5f) << "then each candidate's kills";
}

// The house at 30 tiles is farther away than the far wonder at 20, yet the wonder is chosen:
// distance decides only among the wonders.
TEST_F(KDCPCasterTest, AnEarthquakeTriesTheFarthestWonderFirst) {
  Calamities({3});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDUnitClass* const theWonderClass = Kind(600, 2, {});
  KDUnitClass* const theHouseClass = Kind(601, 2, {});
  KDCPEditAIValues(600).mWonder = 1;
  KDComplexUnit* const theNear = Foe(14, 10, theWonderClass);
  KDComplexUnit* const theHouse = Foe(40, 10, theHouseClass);
  KDComplexUnit* const theFar = Foe(30, 10, theWonderClass);
  Target(theNear);
  Target(theHouse);
  Target(theFar);
  mSub->RecountTargetTally();
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(3), 3));
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerEarthquake));
  EXPECT_EQ(a->FindTarget(), theFar);
  EXPECT_EQ(a->mTargetX, 30);
  // The far wonder's tile is refused, and the search does not give up but tries the next wonder
  // inwards.
  dynamic_cast<KDTestCasterCalamity*>(a->mCalamityClass)->mRefused.insert({30, 10});
  EXPECT_EQ(a->FindTarget(), theNear) << "the next wonder inwards when the farthest is refused";
  a->SetTarget(nullptr);
}

struct KDBanzaiRow {
  // A count of 0 stands for a subgroup from which even the caster's controller has been taken.
  int32_t mUnits;    ///< controllers of the subgroup, the caster's among them
  int32_t mBanzai;   ///< of them under banzai, by the statistics
  bool mConsidered;
};

class KDCPCasterBanzaiTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDBanzaiRow> {};

TEST_P(KDCPCasterBanzaiTest, BanzaiWantsUnitsOfWhichAtMostSixInTenAreUnderIt) {
  const KDBanzaiRow& r = GetParam();
  Calamities({35});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  for (int32_t i = 1; i < r.mUnits; ++i) Controller(0, Soldier(11 + i % 8, 11 + i / 8));
  // With the largest subgroup of 10 units, 1.25 x 10 = 12.5, so 13 targets are enough in each row
  // and the number of targets does not decide the outcome.
  for (int32_t i = 0; i < 13; ++i) Target(Foe(30 + i % 6, 30 + i / 6));  // T ≥ 1.25 U
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(35), 35));
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerBanzai));
  // The count is written straight into the statistics, so no unit has to be under banzai for it.
  mSub->mStats.mBanzaiCount = r.mBanzai;
  // The controller is taken out only for the question and put back below, so that the subgroup
  // owns it again when TearDown shuts it down.
  if (r.mUnits == 0) mSub->mUnits.pop_back();  // the caster's own leaves: U = 0
  EXPECT_EQ(a->IsWorthConsidering(), r.mConsidered);
  if (r.mUnits == 0) mSub->mUnits.push_back(p);
}

// No units means no banzai. Of ten units, seven under it are too many and six are allowed. Four of
// four are more than six in ten and are considered all the same, so the share does not bind a
// subgroup this small.
INSTANTIATE_TEST_SUITE_P(Units, KDCPCasterBanzaiTest,
                         ::testing::Values(KDBanzaiRow{0, 0, false}, KDBanzaiRow{10, 7, false},
                                           KDBanzaiRow{10, 6, true}, KDBanzaiRow{4, 4, true}));

struct KDRubblerRow {
  bool mTown;       ///< the centre has a main building
  float mExpected;  ///< the evaluation
};

class KDCPCasterRubblerTest : public KDCPCasterTest, public ::testing::WithParamInterface<KDRubblerRow> {};

// The site belongs to the computer player itself and is worked by a citizen of the enemy. The
// rubbler is aimed at the site, to spoil it for the enemy, and not at the citizen.
TEST_P(KDCPCasterRubblerTest, TheRubblerScoresASiteOfKind4WithOneCitizenAtWork) {
  Calamities({38});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  // An enemy drop-off building (a resource sink), a citizen of the enemy at
  // work on the computer player's site of resource kind 4, and a bare site.
  KDUnitClass* const theSinkClass = Kind(602, 2, {});
  theSinkClass->mFlags.Set(39);
  KDUnitClass* const theCitizenClass = Kind(603, 6, {});
  theCitizenClass->mMovementFlags = 0x2;
  KDUnitClass* const theSiteClass = Kind(604, 0, {});
  theSiteClass->mResourceType = 4;
  KDUnitClass* const theBareClass = Kind(605, 0, {});
  Target(Foe(30, 30, theSinkClass));
  KDComplexUnit* const theSite = Own(theSiteClass, 20, 20);
  KDComplexUnit* const theBare = Own(theBareClass, 22, 20);
  KDComplexUnit* const theCitizen = Foe(21, 21, theCitizenClass);
  Target(theCitizen);
  // The gather order ties the citizen to the site, and this is what makes the site count as
  // worked. Its tile next to the site would not show it.
  theCitizen->PushGoalFront(std::make_unique<KDUGGather>(theSite, nullptr, uint8_t{1}, uint8_t{0}), false, 0);
  auto theCentre = std::make_unique<KDCPResourceCenter>(mComputer);
  // The bare site is added first, so an analyzer that simply took the first site of the centre
  // would fail the check of the target.
  theCentre->AddSite(theBare);
  theCentre->AddSite(theSite);
  if (GetParam().mTown) theCentre->SetMainBuilding(Own(Kind(606, 2, {}), 24, 24));
  mComputer->mResourceCenters.push_back(std::move(theCentre));
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(38), 38));
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerResourceRubbler));
  // The site scores 0.1 + 0.3 = 0.4 before the factor for a main building. With one it is 0.4 x
  // 16.666668 + 1 = 7.6666672, and without one 0.4 + 1 = 1.4.
  EXPECT_NEAR(a->Evaluate(), GetParam().mExpected, 1e-4f);
  EXPECT_EQ(a->mTarget, theSite);
  a->SetTarget(nullptr);
  theCitizen->ClearGoals(0);
  // The centre refers to the sites and the main building, so it is removed while these units still
  // exist.
  mComputer->mResourceCenters.clear();
}

// (0.1 + 0.3) × 16.666668 + 1.0 with a main building, 0.4 + 1.0 without.
INSTANTIATE_TEST_SUITE_P(Centres, KDCPCasterRubblerTest,
                         ::testing::Values(KDRubblerRow{true, 7.6666672f}, KDRubblerRow{false, 1.4f}));

class KDCPCasterTorpedoTest : public KDCPCasterTest, public ::testing::WithParamInterface<int32_t> {};

// The same transport is scored empty and then loaded, so the difference is just the part for its
// passengers.
TEST_P(KDCPCasterTorpedoTest, ATorpedoRunAdds0Point8ForALoadedTransportOnlyAboveDifficulty0) {
  const int32_t theLevel = GetParam();
  // The level is set before the analyzer is made, which takes it over into mDifficultyLevel.
  mComputer->mDifficultyLevel = theLevel;
  Calamities({84});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  KDComplexUnit* const theTransport = Foe(20, 20, ShipClass());
  KDCPASTargetUnit* const r = Target(theTransport);
  std::unique_ptr<KDCPASGUProphetCalamityAnalyzerBase> a(p->CreateAnalyzer(Power(84), 84));
  // The torpedo run derives from the Panzerfaust analyzer, so it can be used through that type.
  // The check below still asks for the exact class.
  auto& theRun = dynamic_cast<KDCPASGUProphetCalamityAnalyzerPanzerfaust&>(*a);
  ASSERT_EQ(KindOf(a.get()), typeid(KDCPASGUProphetCalamityAnalyzerTorpedoRun));
  EXPECT_EQ(theRun.mDifficultyLevel, theLevel);
  const float theEmpty = theRun.ScoreCandidate(*r);
  theTransport->mPassengers.push_back(Foe(21, 21));
  const float theLoaded = theRun.ScoreCandidate(*r);
  // The passenger is a unit of its own that the fixture cleans up, so it is taken off the
  // transport again before that.
  theTransport->mPassengers.clear();
  EXPECT_NEAR(theLoaded - theEmpty, theLevel != 0 ? 0.8f : 0.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Levels, KDCPCasterTorpedoTest, ::testing::Values(0, 1, 2));

// Six targets are on the list, so a lack of enemies is not what holds the charge back. The
// analyzer itself refuses and scores 0, and the regular cast decision never orders it.
// TryTargetSelf is a separate way in, used when the subgroup arrives at its target.
TEST_F(KDCPCasterTest, ANobleChargeIsNeverCastThoughItCanAimAtItsCaster) {
  Calamities({69});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  for (int32_t i = 0; i < 6; ++i) Target(Foe(14 + i, 10));
  p->mAnalyzers.push_back(p->CreateAnalyzer(Power(69), 69));
  auto* const a = dynamic_cast<KDCPASGUProphetCalamityAnalyzerNobleCharge*>(p->mAnalyzers.back());
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->IsWorthConsidering());
  EXPECT_EQ(a->Evaluate(), 0.0f);
  EXPECT_FALSE(p->TryCastCalamity());
  EXPECT_EQ(p->GetCastOrder(), nullptr);
  EXPECT_TRUE(a->TryTargetSelf());
  EXPECT_EQ(a->mTarget, p->mUnit);
  a->SetTarget(nullptr);
}


// At the target a land subgroup has each of its casters that knows the
// charge cast it on itself, the last caster first; casters of other powers
// are left alone, and the answer is false either way.
TEST_F(KDCPCasterTest, AtTheTargetTheCastersLeadWithTheChargeOnThemselves) {
  Calamities({14, 69});
  auto* const theCharger = Controller<KDCPASGUProphet>(8, Caster());
  // The first caster knows two powers and the second only calamity 14. The charge is thus found by
  // its id and not by its place in the list.
  theCharger->mAnalyzers.push_back(theCharger->CreateAnalyzer(Power(14), 14));
  theCharger->mAnalyzers.push_back(theCharger->CreateAnalyzer(Power(69), 69));
  KDComplexUnit* const theOther = Soldier(12, 10);
  auto* const theOtherCaster = Controller<KDCPASGUProphet>(8, theOther);
  theOtherCaster->mAnalyzers.push_back(theOtherCaster->CreateAnalyzer(Power(14), 14));
  Target(Foe(14, 10));
  std::vector<KDCPAttackSubGroup::CalamityAnalyzerPair> thePairs;
  // Each pair joins a caster with its analyzer for the calamity asked for. Only one caster knows
  // 69, so one pair comes back.
  mSub->CollectCalamityAnalyzers(thePairs, 69);
  ASSERT_EQ(thePairs.size(), 1u);
  EXPECT_EQ(thePairs[0].first, theCharger);
  auto* const theLand = dynamic_cast<KDCPASGLand*>(mSub);
  ASSERT_NE(theLand, nullptr);
  // False does not mean that nothing happened: the order has been given by then, as the lines
  // below show.
  EXPECT_FALSE(theLand->CastCalamitiesAtTarget());
  const KDUGCastCalamity* const theCast = theCharger->GetCastOrder();
  ASSERT_NE(theCast, nullptr) << "the charge was ordered";
  EXPECT_EQ(theCast->GetTargetUnit(), theCharger->mUnit);
  EXPECT_EQ(theCast->mType, 69);
  EXPECT_EQ(theOtherCaster->GetCastOrder(), nullptr);
}

// Each case gives a cast order at the first foe, lets something happen to that foe, and checks
// whether the order still counts. If not, the prophet must return to deciding and be able to aim
// at the second foe.
TEST_F(KDCPCasterTest, ACastOrderAtAFallenTargetIsOverAndTheProphetAimsAnew) {
  struct Case {
    const char* mName;
    int32_t mCalamity;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*mFate)(KDComplexUnit&);
    bool mKept;
  };
  // Death and leaving the map both end an order of calamity 14. For calamity 5 a dead target is
  // kept, since the dead are what that power is for.
  const Case theCases[] = {
      {"alive", 14, [](KDComplexUnit&) {}, true},
      {"killed", 14, [](KDComplexUnit& u) { u.mHitPoints = 0; }, false},
      {"off the map", 14, [](KDComplexUnit& u) { u.mTileX = kRTSOffMap; }, false},
      {"killed, for a power that raises the dead", 5, [](KDComplexUnit& u) { u.mHitPoints = 0; }, true},
  };
  Calamities({5, 14});
  for (const Case& c : theCases) {
    KDComplexUnit* const theFirst = Foe(14, 10);
    KDComplexUnit* const theSecond = Foe(15, 12);
    Target(theFirst);
    Target(theSecond);
    auto* const p = Controller<KDCPASGUProphet>(8, Caster());
    auto* const a = new KDTestAimedCastAnalyzer(p, c.mCalamity, theFirst);
    p->mAnalyzers.push_back(a);
    const uint32_t theNow = gSimulationSeam.mGameTime;
    // Entering the attack state makes the cast decision at once, so the order exists before the
    // foe's fate is sealed.
    p->SetState(KDCPAttackSubGroupUnit::kStateAttack, theNow);
    ASSERT_NE(p->GetCastOrder(), nullptr) << c.mName;
    ASSERT_EQ(p->GetCastOrder()->GetTargetUnit(), theFirst) << c.mName;
    c.mFate(*theFirst);
    EXPECT_EQ(p->IsCastOrderValid(nullptr), c.mKept) << c.mName;
    // The next think, well before the cast state's own timer runs out.
    p->Update(theNow + 1000);
    EXPECT_EQ(p->mState, c.mKept ? KDCPAttackSubGroupUnit::kStateAttack : KDCPAttackSubGroupUnit::kStateDecide)
        << c.mName;
    if (!c.mKept) {
      // Deciding again, the prophet takes up the cast state and aims at a
      // living enemy at once; the order at the fallen one is replaced.
      a->mAim = theSecond;
      p->SetState(KDCPAttackSubGroupUnit::kStateAttack, theNow + 2000);
      ASSERT_NE(p->GetCastOrder(), nullptr) << c.mName;
      EXPECT_EQ(p->GetCastOrder()->GetTargetUnit(), theSecond) << c.mName;
      EXPECT_TRUE(p->IsCastOrderValid(nullptr)) << c.mName;
    }
    // The subgroup serves all four cases. The aim, the order and the target list are cleared so
    // that the next case starts with its own two foes.
    a->SetTarget(nullptr);
    p->mUnit->ClearGoals(0);
    mSub->ClearTargets();
  }
}

// An order to cast may have a walk in front of it. GetCastOrder has to look past that walk, or the
// prophet would take its order for lost and give it again at each think.
TEST_F(KDCPCasterTest, ACastOrderStaysTheOrderWhileTheCasterWalksIntoRange) {
  Calamities({9});
  auto* const p = Controller<KDCPASGUProphet>(8, Caster());
  p->mAnalyzers.push_back(new KDTestFixedCastAnalyzer(p, 9, 1.0f, 30, 30));
  ASSERT_TRUE(p->TryCastCalamity());
  ASSERT_NE(p->GetCastOrder(), nullptr);
  // The walk into range that the caster puts in front of its order.
  auto theWalk = std::make_unique<KDUGLocation>(20.0f, 20.0f, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0);
  // This marks the walk as a waypoint on the way to the order behind it. It is pushed with true,
  // which leaves that order in the queue.
  theWalk->mAutoWaypoint = 1;
  p->mUnit->PushGoalFront(std::move(theWalk), true, 0);
  ASSERT_NE(p->mUnit->GetFrontGoal(0)->mGoalType, kkdugtCastCalamity);
  ASSERT_NE(p->GetCastOrder(), nullptr) << "still the order";
  EXPECT_EQ(p->GetCastOrder()->mType, 9);
  EXPECT_TRUE(p->IsCastOrderValid(nullptr));
  EXPECT_FALSE(p->TryCastCalamity()) << "the same cast at the same tile gives no new order";
  // A new order put in its place replaces the cast.
  p->mUnit->PushGoalFront(std::make_unique<KDUGLocation>(22.0f, 22.0f, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), false, 0);
  EXPECT_EQ(p->GetCastOrder(), nullptr);
  EXPECT_FALSE(p->IsCastOrderValid(nullptr));
}

}  // namespace

namespace {
// The priest's kind picks only targets that its unit can convert, so a foe it cannot convert
// leaves it without target and order. The crusader and the plain unit attack the same kind of foe,
// which shows that the foe itself is not at fault.
TEST_F(KDCPCasterTest, WithNoEnemyItCanConvertAPriestHoldsNoTargetWhereACrusaderAttacks) {
  // The soldier class converts nobody: the enemy soldier is no one's
  // conversion target. Every weapon hits every armour.
  LoadToHit("100 100 100 100 100 100");
  struct Case {
    int32_t mKind;
    bool mAttacks;
  };
  // The plain soldier (kind 0) shows the enemy is one to attack.
  for (const Case& c : {Case{6, false}, Case{13, true}, Case{0, true}}) {
    KDComplexUnit* const theFoe = Foe(14, 10);
    Target(theFoe);
    auto* const u = Controller(c.mKind, Caster());
    EXPECT_EQ(u->PickOrKeepTarget(), c.mAttacks) << "kind " << c.mKind;
    EXPECT_EQ(u->mTarget, c.mAttacks ? theFoe : nullptr) << "kind " << c.mKind;
    const auto* const g = dynamic_cast<const KDUGAttackUnit*>(u->mUnit->GetFrontGoal(0));
    // The order is checked together with its target, so an attack on some other unit would not
    // pass for the expected one.
    EXPECT_EQ(g != nullptr && g->GetTargetUnit() == theFoe, c.mAttacks) << "kind " << c.mKind;
    u->ReleaseTarget();
    u->mUnit->ClearGoals(0);
  }
}
}  // namespace

namespace {
// Priests and mechanical priests give their order as an attack goal too, so the goal's type does
// not tell a conversion from an attack. The action id does: 2004 for the conversion, 2016 for the
// attack.
TEST_F(KDCPCasterTest, APriestOrdersItsTargetsConversionAndNeverAnAttack) {
  LoadToHit("100 100 100 100 100 100");
  KDTestLoadSampleTable(kkdttFamily, "dbfamily.txt");
  KDUnitClass* const thePriestClass = Kind(510, 5, {kBarracks});
  thePriestClass->mBaseHitPoints = 50;
  thePriestClass->mBaseAttack = 4;  // armed: every order is a conversion all the same
  thePriestClass->mConversionRate = 10.0f;
  thePriestClass->mMovementDomain = kkdmdLand;
  // The upgrade is built from the class after the conversion rate has been set, or it would be
  // copied without it. It is a member of the fixture because the units keep a plain pointer to it.
  mUpgrade = std::make_unique<KDUnitClassUpgrade>(*thePriestClass);  // with the class's rate
  // Its script knows both orders: the action the unit takes is the one given.
  for (int32_t theID : {2004, 2016}) mScript[theID] = std::make_unique<KDUnitAction>(theID);
  thePriestClass->mBehaviorScript = &mScript;
  KDComplexUnit* const theFoe = Foe(14, 10);
  theFoe->mHitPoints = theFoe->GetMaxHitPoints();
  Target(theFoe);
  for (int32_t theKind : {6, 7}) {
    auto* const p = Controller(theKind, Own(thePriestClass, 10, 10));
    p->mUnit->mHitPoints = p->mUnit->GetMaxHitPoints();
    p->mUnit->mClassUpgrade = mUpgrade.get();
    // This is the ground for all that follows: if the unit could not convert the foe, the priest
    // would hold no target, as the test before this one shows.
    ASSERT_TRUE(p->mUnit->CanConvertTarget(theFoe)) << "kind " << theKind;
    EXPECT_TRUE(p->PickOrKeepTarget()) << "kind " << theKind;
    EXPECT_EQ(p->mTarget, theFoe) << "kind " << theKind;
    const auto* const g = dynamic_cast<const KDUGAttackUnit*>(p->mUnit->GetFrontGoal(0));
    ASSERT_NE(g, nullptr) << "kind " << theKind;
    EXPECT_EQ(g->GetTargetUnit(), theFoe);
    EXPECT_EQ(p->mUnit->GetActionID(), 2004) << "kind " << theKind << ": the order converts";
    EXPECT_TRUE(p->PickOrKeepTarget()) << "the same target keeps its order";
    // The pointer is the same as before, so the order was left in place and not replaced by an
    // equal one, which would begin the conversion anew.
    EXPECT_EQ(p->mUnit->GetFrontGoal(0), g);
    p->ReleaseTarget();
    p->mUnit->ClearGoals(0);
  }
}
}  // namespace
