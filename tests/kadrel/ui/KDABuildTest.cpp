// The placement and power actions: the building's corner by footprint, the
// refusals of a wall and a gate, the attacking caster class and the
// disarming Perform; the caster search, the hover check and the pointer
// shapes of an aimed power; the power a technology grants.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {
// Exercises the placement and power actions and compares the messages they build, the answers they
// return and the events they raise with expected values. The main fixture makes player 1 the local
// player, lets a test choose the picked unit through sPickedTarget, and collects everything sent
// in mSent. A test first sets up the units, the selection or the power's answers, then calls the
// action, and then reads GetMessage() or mSent. The corner and technology type checks need none of
// that state and run without the fixture.
struct KDCornerCase {
  int32_t mSize;
  float mX, mY;
};
}  // namespace

class KDBuildingCornerTest : public ::testing::TestWithParam<KDCornerCase> {};

TEST_P(KDBuildingCornerTest, TheCornerLiesHalfTheFootprintBack) {
  const GE2DPoint theCorner = KDBuildingCorner({10.6f, 20.2f}, GetParam().mSize);
  EXPECT_FLOAT_EQ(theCorner.x, GetParam().mX);
  EXPECT_FLOAT_EQ(theCorner.y, GetParam().mY);
}
// The offset is the whole-number half of the size: 3 / 2 = 1 moves 10.6 to 9.6, 4 / 2 = 2 moves it
// to 8.6, and sizes 1 and 0 leave the point alone. The fraction of the point is kept, so nothing
// here snaps to whole tiles.
INSTANTIATE_TEST_SUITE_P(Footprints, KDBuildingCornerTest,
                         ::testing::Values(KDCornerCase{3, 9.6f, 19.2f}, KDCornerCase{4, 8.6f, 18.2f},
                                           KDCornerCase{1, 10.6f, 20.2f}, KDCornerCase{0, 10.6f, 20.2f}));

namespace {
/// A unit power whose current target the test names.
class KDTestPower : public KDUnitCalamityClass {
 public:
  bool Start(KDCalamity&) override { return false; }
  void Finish(KDCalamity&) override {}
  void InitFromDatabaseRecord(const KDRecord&) override {}
  void PrepareCalamity(KDCalamity&) override {}
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity&, float) override { return 0; }
  // Accepts whatever unit is picked, so the outcome of a test depends on the caster and the action
  // and not on the target.
  bool IsValidTargetUnit(KDComplexUnit*, KDUnit*) override { return true; }
};

/// A power whose target check answers from a table by caster and records
/// whom it asked.
class KDCheckedPower : public KDTestPower {
 public:
  // The caster is recorded before the answer is looked up, so one that refuses appears in mAsked
  // too. A caster without an entry accepts, which lets a test list only the refusals.
  int32_t CheckTarget(KDComplexUnit* inCaster, int32_t, int32_t, bool, bool, bool, KDUnit*, KDPlayer*) override {
    mAsked.push_back(inCaster);
    const auto theFound = mAnswers.find(inCaster);
    return theFound != mAnswers.end() ? theFound->second : kkdctcValid;
  }
  // Records a null caster, so that mAsked shows in one list whether the casters or the player were
  // asked, and in what order.
  int32_t CheckTargetWithoutCaster(KDUnit*, int32_t, int32_t, bool, KDPlayer*) override {
    mAsked.push_back(nullptr);
    return mPlayerAnswer;
  }
  std::map<const KDComplexUnit*, int32_t> mAnswers;
  int32_t mPlayerAnswer = kkdctcValid;
  std::vector<const KDComplexUnit*> mAsked;
};

// The picker is a free function and cannot reach the fixture, so its answer lives here. TearDown
// puts it back to -1 to keep one test's target out of the next.
int32_t sPickedTarget = -1;
int32_t PickedTarget(bool) { return sPickedTarget; }
}  // namespace

class KDABuildTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mSavedPicker = gCalamityUnitPicker;
    gCalamityUnitPicker = &PickedTarget;
    // The pointer is stored without taking a reference, and TearDown drops one for each entry: the
    // sender's reference passes to mSent. The callback captures the fixture, so it must be removed
    // before the fixture dies.
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
  }
  // Undoes the global changes of SetUp before the base class tears down its own state. A global
  // added to SetUp needs its restore here as well.
  void TearDown() override {
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    gCalamityUnitPicker = mSavedPicker;
    sPickedTarget = -1;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDOrderMessagesFixture::TearDown();
  }
  // Adds both event lists together, so a test can see that a refusal raised one event without
  // depending on which list received it.
  size_t EventCount() const { return mOwner->mEvents.GetMessageEvents().size() + mOwner->mEvents.GetPointEvents().size(); }

  int32_t mSavedLocal = -1;
  KDCalamityUnitPicker mSavedPicker = nullptr;
  std::vector<KDMessage*> mSent;
};

TEST_F(KDABuildTest, ARefusedWallShowsItsEventAndARefusedGateNothing) {
  KDABuild theBuild;
  theBuild.mUnitClassID = 99999;  // no technology of the player's tree
  // The gate is tried first: the count it must leave unchanged is then also the base for the
  // single event of the wall.
  const size_t theBefore = EventCount();
  theBuild.PlaceGate(5, 5, 1);
  EXPECT_EQ(theBuild.GetMessage(), nullptr);
  EXPECT_EQ(EventCount(), theBefore);
  theBuild.PlaceWall({2.0f, 2.0f}, {6.0f, 2.0f});
  EXPECT_EQ(theBuild.GetMessage(), nullptr);
  EXPECT_EQ(EventCount(), theBefore + 1);
}

// A building's command arms its technology record, whose id is not the id
// of the class it raises: the corner comes from that class's footprint.
TEST_F(KDABuildTest, ABuildingsCornerComesFromTheFootprintOfTheClassItsRecordRaises) {
  KDTestGiveTree(mOwner);
  KDUnitClass* theHouse = MakeClass(949, 4);
  theHouse->mFootprintSize = 3;
  gUnitClasses[949] = theHouse;
  std::deque<KDTechTreeNodeData> theData;
  KDTestAddTechItem(theData, mOwner, 1121, 949, {}, 0, 0);
  KDABuild theBuild;
  theBuild.mUnitClassID = 1121;
  EXPECT_EQ(theBuild.GetBuildingClassID(), 949);
  theBuild.PlaceBuilding({10.0f, 20.0f, 0.0f}, 0.0f);
  // The global slot is cleared before the assertions, because a failing ASSERT returns at once and
  // would leave the entry behind for later tests.
  gUnitClasses[949] = nullptr;
  ASSERT_NE(theBuild.GetMessage(), nullptr);
  ASSERT_EQ(theBuild.GetMessage()->mType, KDMBuildUnit::kID);
  const auto& theMessage = static_cast<const KDMBuildUnit&>(*theBuild.GetMessage());
  // Footprint 3 gives an offset of 1, so the point (10, 20) becomes the corner (9, 19). The
  // message still carries the technology id 1121, not the class id 949.
  EXPECT_FLOAT_EQ(theMessage.mX, 9.0f);
  EXPECT_FLOAT_EQ(theMessage.mY, 19.0f);
  EXPECT_EQ(theMessage.mEntryID, 1121u);
  theBuild.mUnitClassID = 1122;  // no record of the player's
  EXPECT_EQ(theBuild.GetBuildingClassID(), 0);
}

TEST_F(KDABuildTest, ACasterOfClass1463AttacksItsTarget) {
  KDComplexUnit* theTarget = Placed(mLand, 8, 8, mEnemy);
  sPickedTarget = static_cast<int32_t>(theTarget->mUnitID);
  // The same steps run for both classes, so only the caster's class can account for the different
  // message: an attack order for 1463, a cast for 22.
  for (const int32_t theCasterClass : {1463, 22}) {
    KDComplexUnit* theCaster = Placed(MakeClass(theCasterClass, 1), 4, 4);
    KDTestPower thePower;
    KDACalamity theCast;
    theCast.Arm(&thePower, 77);
    theCast.SetCaster(theCaster->mUnitID);
    theCast.TargetPoint({3.0f, 3.0f, 0.0f}, false);
    ASSERT_NE(theCast.GetMessage(), nullptr);
    if (theCasterClass == 1463) {
      ASSERT_EQ(theCast.GetMessage()->mType, KDMAttackUnit::kID);
      EXPECT_EQ(static_cast<const KDMAttackUnit*>(theCast.GetMessage())->mTargetID, theTarget->mUnitID);
    } else {
      ASSERT_EQ(theCast.GetMessage()->mType, KDMCastCalamity::kID);
      const auto& theMessage = static_cast<const KDMCastCalamity&>(*theCast.GetMessage());
      EXPECT_EQ(theMessage.mTargetID, theTarget->mUnitID);
      EXPECT_FLOAT_EQ(theMessage.mPoint[0], 8.0f);  // the target's position, not the click
      EXPECT_EQ(theMessage.mCalamityID, 77u);
    }
    // Performing sends once and disarms the power.
    theCast.Perform();
    EXPECT_FALSE(theCast.IsArmed());
    EXPECT_EQ(theCast.mPowerID, kkdNoDatabaseID);
    // The click that built a message above now builds none, so a further click cannot repeat the
    // cast until a power is armed again.
    theCast.TargetPoint({3.0f, 3.0f, 0.0f}, false);
    EXPECT_EQ(theCast.GetMessage(), nullptr);
  }
  // One message for each of the two casters; the clicks after disarming added nothing.
  EXPECT_EQ(mSent.size(), 2u);
}

TEST_F(KDABuildTest, TheCasterIsTheFirstSelectedUnitOfferingThePowerThatCanPayForIt) {
  constexpr int32_t kPower = 4321;
  KDUnitClass* thePriest = MakeClass(31, 1);
  thePriest->mTechIDs = {kPower};
  KDComplexUnit* theWeak = Placed(thePriest, 2, 2);
  KDComplexUnit* theExact = Placed(thePriest, 3, 2);
  KDComplexUnit* theStrong = Placed(thePriest, 4, 2);
  KDComplexUnit* theSoldier = Placed(mLand, 5, 2);  // energy, but no power
  // The energies lie around the cost of 80: 79 is one short, 80 is just enough and 500 is plenty.
  // The soldier's 1000 would pay, but its class does not list the power.
  theWeak->mSpecialEnergy = 79;
  theExact->mSpecialEnergy = 80;
  theStrong->mSpecialEnergy = 500;
  theSoldier->mSpecialEnergy = 1000;
  KDTestPower thePower;
  thePower.mManaCost = 80;
  // A real unit serves as the marker instead of null, so a failed search that overwrote the answer
  // with null would be noticed.
  KDComplexUnit* const theUntouched = mListed.front();
  KDComplexUnit* theFound = theUntouched;

  // An empty selection finds nothing and leaves the answer alone.
  EXPECT_FALSE(KDFindSelectedCaster(&thePower, kPower, theFound));
  EXPECT_EQ(theFound, theUntouched);
  Select({theSoldier, theWeak, theExact, theStrong});
  // The group keeps its own order: the answer is the first of its members
  // that offers the power and can pay, exactly the cost being enough.
  KDComplexUnit* theFirstPayer = nullptr;
  for (KDComplexUnit* theMember : mOwner->mSelection->GetMembers()) {
    if (theMember == theExact || theMember == theStrong) {
      theFirstPayer = theMember;
      break;
    }
  }
  ASSERT_TRUE(KDFindSelectedCaster(&thePower, kPower, theFound));
  EXPECT_EQ(theFound, theFirstPayer);
  // With the strong unit drained, only the one holding exactly 80 can pay. This settles the
  // boundary whatever order the group keeps, which the search above could not do if the strong
  // unit came first.
  theStrong->mSpecialEnergy = 0;
  ASSERT_TRUE(KDFindSelectedCaster(&thePower, kPower, theFound));
  EXPECT_EQ(theFound, theExact) << "exactly the cost is enough; units that cannot pay are passed over";
  // The energy is restored so that the next failures come from the wrong power id and the null
  // power, not from an empty store.
  theStrong->mSpecialEnergy = 500;
  theFound = theUntouched;
  EXPECT_FALSE(KDFindSelectedCaster(&thePower, kPower + 1, theFound));
  EXPECT_FALSE(KDFindSelectedCaster(nullptr, kPower, theFound));
  // One more than the 500 of the richest unit that offers the power. The soldier could pay 501 but
  // must still be passed over.
  thePower.mManaCost = 501;
  EXPECT_FALSE(KDFindSelectedCaster(&thePower, kPower, theFound));
  EXPECT_EQ(theFound, theUntouched);
}

TEST_F(KDABuildTest, TheHoverCheckAsksEveryCasterUntilOneRefusesOrThePlayerWithoutACaster) {
  constexpr int32_t kPower = 4322;
  KDUnitClass* thePriest = MakeClass(32, 1);
  thePriest->mTechIDs = {kPower};
  Select({Placed(thePriest, 2, 2), Placed(thePriest, 3, 2), Placed(thePriest, 4, 2)});
  KDCheckedPower thePower;
  KDACalamity theCast;
  // Without a power the last result stands.
  EXPECT_EQ(theCast.UpdateTargetValidity({10.0f, 10.0f}), kkdctcValid);
  EXPECT_TRUE(thePower.mAsked.empty());

  // In the group's own order: every caster is asked until the second one
  // refuses; the third is not asked.
  const std::vector<KDComplexUnit*>& theOrder = mOwner->mSelection->GetMembers();
  // Checked before the members are indexed below; a shorter group would make theOrder[2] and its
  // neighbours invalid.
  ASSERT_EQ(theOrder.size(), 3u);
  theCast.Arm(&thePower, kPower);
  // Only one member is named as the caster, yet the check goes on to the other selected casters,
  // as the list of those asked shows.
  theCast.SetCaster(theOrder[0]->mUnitID);
  thePower.mAnswers[theOrder[1]] = kkdctcOutOfRange;
  EXPECT_EQ(theCast.UpdateTargetValidity({10.0f, 10.0f}), kkdctcOutOfRange);
  EXPECT_EQ(thePower.mAsked, (std::vector<const KDComplexUnit*>{theOrder[0], theOrder[1]}));
  EXPECT_EQ(theCast.mTargetValid, 0);
  // All three accept: the target is valid.
  thePower.mAsked.clear();
  // Without entries each caster falls back to the valid answer, so the refusal from the previous
  // step no longer stops the round.
  thePower.mAnswers.clear();
  EXPECT_EQ(theCast.UpdateTargetValidity({10.0f, 10.0f}), kkdctcValid);
  EXPECT_EQ(thePower.mAsked.size(), 3u);

  // No caster: the player's own check, unless the form set it aside.
  thePower.mAsked.clear();
  theCast.SetCaster(KDACalamity::kNoUnit);
  thePower.mPlayerAnswer = kkdctcImmune;
  EXPECT_EQ(theCast.UpdateTargetValidity({10.0f, 10.0f}), kkdctcImmune);
  theCast.mIgnorePlayerCheck = 1;
  EXPECT_EQ(theCast.UpdateTargetValidity({10.0f, 10.0f}), kkdctcValid);
  // The single null entry comes from the first of the two calls. With mIgnorePlayerCheck set, the
  // second returned valid without asking the power at all.
  EXPECT_EQ(thePower.mAsked, (std::vector<const KDComplexUnit*>{nullptr}));
  EXPECT_EQ(theCast.mTargetValid, 1);
}

TEST_F(KDABuildTest, ThePointerShapesFollowTheCheckAndThePowersOwnShapes) {
  KDTestPower thePower;
  thePower.mParameter3 = 61;
  thePower.mParameter4 = 62;
  KDACalamity theCast;
  struct KDShapeRow {
    int32_t mKind, mUnarmed, mArmed;
  };
  // An armed power replaces only the shapes of kinds 0 and 1, with its mParameter3 (61) and
  // mParameter4 (62). Kinds 2 to 4 keep their shape either way, and the kinds outside that range,
  // 5 and -1, give 0.
  for (const KDShapeRow& theRow : {KDShapeRow{0, 13, 61}, KDShapeRow{1, 14, 62}, KDShapeRow{2, 17, 17},
                                   KDShapeRow{3, 3, 3}, KDShapeRow{4, 45, 45}, KDShapeRow{5, 0, 0}, KDShapeRow{-1, 0, 0}}) {
    // The previous row left the power armed, so each row disarms first to read the plain shape.
    theCast.Arm(nullptr, kkdNoDatabaseID);
    EXPECT_EQ(theCast.GetPointerID(theRow.mKind), theRow.mUnarmed) << theRow.mKind;
    theCast.Arm(&thePower, 1);
    EXPECT_EQ(theCast.GetPointerID(theRow.mKind), theRow.mArmed) << theRow.mKind;
  }
  theCast.Arm(nullptr, kkdNoDatabaseID);
  // With no power armed there is no radius to read, and the answer is 0.
  EXPECT_EQ(theCast.GetAreaRadius(), 0.0f);
}

TEST(KDTechnologyCalamityType, APowerOrAOneTimeCastNamesItsPowerByItsCommandParameter) {
  struct KDTypeRow {
    int32_t mKind, mCommand, mType;
  };
  EXPECT_EQ(KDCalamityManager::GetTechnologyCalamityType(nullptr), 0);
  // Kind 5 yields the value with command 0 as well as 41, kinds 8 and 3 yield it with 41 but not
  // with 40, and kind 0 does not yield it even with 41. The value is 37 throughout, so a 0 can
  // only mean that no power was named.
  for (const KDTypeRow& theRow : {KDTypeRow{5, 0, 37}, KDTypeRow{5, 41, 37}, KDTypeRow{8, 41, 37}, KDTypeRow{8, 40, 0},
                                  KDTypeRow{3, 41, 37}, KDTypeRow{3, 40, 0}, KDTypeRow{0, 41, 0}}) {
    KDTechTreeNodeData theData;
    theData.mKind = theRow.mKind;
    theData.mCommand = theRow.mCommand;
    theData.mCommandValue = 37;
    KDTechTreeNode theNode;
    theNode.mData = &theData;
    EXPECT_EQ(KDCalamityManager::GetTechnologyCalamityType(&theNode), theRow.mType)
        << "kind " << theRow.mKind << ", command " << theRow.mCommand;
    theNode.mData = nullptr;
  }
}
