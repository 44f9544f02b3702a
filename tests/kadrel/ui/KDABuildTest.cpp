// The placement and power actions: the building's corner by footprint, the
// refusals of a wall and a gate, the attacking caster class and the
// disarming Perform.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"

namespace {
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
  bool IsValidTargetUnit(KDComplexUnit*, KDUnit*) override { return true; }
};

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
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
  }
  void TearDown() override {
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    gCalamityUnitPicker = mSavedPicker;
    sPickedTarget = -1;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDOrderMessagesFixture::TearDown();
  }
  size_t EventCount() const { return mOwner->mEvents.GetMessageEvents().size() + mOwner->mEvents.GetPointEvents().size(); }

  int32_t mSavedLocal = -1;
  KDCalamityUnitPicker mSavedPicker = nullptr;
  std::vector<KDMessage*> mSent;
};

TEST_F(KDABuildTest, ARefusedWallShowsItsEventAndARefusedGateNothing) {
  KDABuild theBuild;
  theBuild.mUnitClassID = 99999;  // no technology of the player's tree
  const size_t theBefore = EventCount();
  theBuild.PlaceGate(5, 5, 1);
  EXPECT_EQ(theBuild.GetMessage(), nullptr);
  EXPECT_EQ(EventCount(), theBefore);
  theBuild.PlaceWall({2.0f, 2.0f}, {6.0f, 2.0f});
  EXPECT_EQ(theBuild.GetMessage(), nullptr);
  EXPECT_EQ(EventCount(), theBefore + 1);
}

TEST_F(KDABuildTest, ACasterOfClass1463AttacksItsTarget) {
  KDComplexUnit* theTarget = Placed(mLand, 8, 8, mEnemy);
  sPickedTarget = static_cast<int32_t>(theTarget->mUnitID);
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
    theCast.TargetPoint({3.0f, 3.0f, 0.0f}, false);
    EXPECT_EQ(theCast.GetMessage(), nullptr);
  }
  EXPECT_EQ(mSent.size(), 2u);
}
