// Interface effect instances and the effect manager's interface starts:
// where an instance stands (free, on a control, on a scene model), its
// children, restarts under an old number, and its hold on the definition's
// media.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/UIControl.h"
#include "kadrel/graphics/KDFXEffectCreator.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDUIEffectInstance.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "tests/support/RTSPlainEffects.h"

namespace {

/// A scene model as an effect sees it: one attachment point, which moves
/// when the test moves it.
class PointModel : public KDFXEffectCreator {
 public:
  void CreateEffect(KDFXManager*, uint32_t) override {}
  void ComputeSoundPlacement(float, const GE3DPoint&, float&, float&, float&) override {}
  // For another index the result is false and outPoint keeps its old value. The last start in the
  // model test relies on this: it asks for index 2 and must stay at its own starting point.
  bool GetAttachPoint(int32_t inIndex, GE3DPoint& outPoint) const override {
    if (inIndex != mIndex) return false;
    outPoint = mPoint;
    return true;
  }
  int32_t mIndex = 7;
  GE3DPoint mPoint{3.0f, 4.0f, 5.0f};
};

class KDUIEffectInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An 800 × 600 window.
    mManager.mInterfaceCamera.mHalfWidth = 400.0f;
    // The half sizes are what turns window pixels into scene points: x is left minus 400 and z is
    // 300 minus top. The expected points of the control test follow from these two numbers.
    mManager.mInterfaceCamera.mHalfHeight = 300.0f;
  }
  // Waiting and filed instances point to their definitions and hold uses of their media, so both
  // groups are dropped before the definitions' references are given back.
  void TearDown() override {
    mManager.DropPendingInstances();
    mManager.RemoveAllInstances();
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
  }
  RTSEffect* Definition(int32_t inLifetime = 1000) {
    mDefinitions.push_back(RTSMakePlainEffect(inLifetime));
    return mDefinitions.back();
  }
  /// The instances filed under inNumber.
  std::vector<KDUIEffectInstance*> Instances(int32_t inNumber) {
    // A started instance first waits in a pending list and is not yet filed under its number, so
    // the list is processed before the package is looked up. The pointers returned last only as
    // long as the instances, which is why tests fetch them again after frames have run.
    mManager.ProcessPendingInstances();
    std::vector<KDUIEffectInstance*> theList;
    if (RTSEffectInstancePackage* thePackage = mManager.FindPackage(inNumber, true)) {
      for (uint32_t i = 0; i < thePackage->GetInstanceCount(); ++i) {
        theList.push_back(dynamic_cast<KDUIEffectInstance*>(thePackage->GetInstance(i)));
      }
    }
    return theList;
  }
  /// One interface frame: advance, then the draw pass that opens the next
  /// advance (as the interface manager runs them).
  void Frame(uint32_t inElapsed) {
    mNow += inElapsed;
    // The manager takes the step as a float and the running time as a whole number. Both come from
    // inElapsed, so they cannot drift apart.
    mManager.Update(static_cast<float>(inElapsed), mNow);
    mManager.PrepareDraw();
  }

  KDFXManager mManager;
  std::vector<RTSEffect*> mDefinitions;
  uint32_t mNow = 1000;
};

TEST_F(KDUIEffectInstanceTest, AnEffectStartsAdvancesAndEndsWithItsLifetime) {
  RTSEffect* const theDefinition = Definition(1000);
  const int32_t theNumber = mManager.StartUIEffectWithVelocity(theDefinition, nullptr, GE3DPoint(10.0f, 20.0f, 0.0f),
                                                               GEVector(100.0f, 0.0f, 0.0f), 2.0f, 1.0f);
  ASSERT_GE(theNumber, 0);
  std::vector<KDUIEffectInstance*> theInstances = Instances(theNumber);
  ASSERT_EQ(theInstances.size(), 1u);
  // Without a model or control it stays where it was started.
  EXPECT_FLOAT_EQ(theInstances[0]->mPosition.x, 10.0f);
  EXPECT_FLOAT_EQ(theInstances[0]->mPosition.y, 20.0f);
  EXPECT_FLOAT_EQ(theInstances[0]->mScale, 2.0f);
  // Five frames of 100 make 500 of the lifetime of 1000, so the instance must still be there,
  // older and moved along x.
  for (int i = 0; i < 5; ++i) Frame(100);
  theInstances = Instances(theNumber);
  ASSERT_EQ(theInstances.size(), 1u);
  EXPECT_GT(theInstances[0]->mAge, 0.0f);
  EXPECT_GT(theInstances[0]->mBasePosition.x, 10.0f);  // it moves at its velocity
  // Ten more frames bring the total to 1500, past the lifetime. The package must be gone along
  // with its last instance, and the media use must be back at 0 without a call to RemoveInstance.
  for (int i = 0; i < 10; ++i) Frame(100);
  EXPECT_EQ(mManager.FindPackage(theNumber, true), nullptr);
  EXPECT_EQ(theDefinition->mDataUseCount, 0);
}

TEST_F(KDUIEffectInstanceTest, AControlPlacesItsEffectAsAPointOfTheMenuScene) {
  struct Case {
    float mLeft, mTop;
    GE3DPoint mExpected;
  };
  // The window's centre is the origin; x to the right, z upward.
  const Case kCases[] = {
      {400.0f, 300.0f, GE3DPoint(0.0f, 0.0f, 0.0f)},
      {0.0f, 0.0f, GE3DPoint(-400.0f, 0.0f, 300.0f)},
      {800.0f, 600.0f, GE3DPoint(400.0f, 0.0f, -300.0f)},
  };
  for (const Case& c : kCases) {
    // The size of 40 by 20 shows which point of the control counts. At (400, 300) the expected
    // origin is its upper left corner; its middle, (420, 310), would give x 20 and z -10.
    UIControl theControl(nullptr, UIControlRecord{}, UIRectangle{c.mLeft, c.mTop, 40.0f, 20.0f});
    // The point (9, 9, 9) is a decoy: with a control given, the control's place must replace it.
    const int32_t theNumber = mManager.StartUIEffect(Definition(), &theControl, GE3DPoint(9.0f, 9.0f, 9.0f), 1.0f, 1.0f);
    const std::vector<KDUIEffectInstance*> theInstances = Instances(theNumber);
    ASSERT_EQ(theInstances.size(), 1u);
    EXPECT_EQ(theInstances[0]->GetControl(), &theControl);
    EXPECT_FLOAT_EQ(theInstances[0]->mPosition.x, c.mExpected.x) << c.mLeft;
    EXPECT_FLOAT_EQ(theInstances[0]->mPosition.y, c.mExpected.y) << c.mLeft;
    EXPECT_FLOAT_EQ(theInstances[0]->mPosition.z, c.mExpected.z) << c.mLeft;
    EXPECT_FLOAT_EQ(theInstances[0]->mBasePosition.z, c.mExpected.z) << c.mLeft;
    // The instance keeps a pointer to the control, which is a local of this loop pass, so it is
    // removed before the control is destroyed.
    mManager.RemoveInstance(theNumber);
  }
}

TEST_F(KDUIEffectInstanceTest, AModelEffectStandsAtItsAttachmentPointAndItsChildrenFollowTheModel) {
  PointModel theModel;
  RTSEffect* const theDefinition = Definition();
  // The child is not made through Definition(), so the fixture does not release it in TearDown.
  // Its one reference belongs to the parent's list of children.
  RTSEffect* const theChild = RTSMakePlainEffect(500);
  theDefinition->mChildren.push_back(theChild);  // the link's reference
  const int32_t theNumber =
      mManager.StartModelEffect(theDefinition, &theModel, GE3DPoint(1.0f, 1.0f, 1.0f), 7, 2.0f, 0.5f);
  std::vector<KDUIEffectInstance*> theInstances = Instances(theNumber);
  ASSERT_EQ(theInstances.size(), 1u);
  KDUIEffectInstance& theInstance = *theInstances[0];
  EXPECT_EQ(theInstance.GetModel3D(), &theModel);
  EXPECT_EQ(theInstance.GetAttachIndex(), 7);
  EXPECT_FLOAT_EQ(theInstance.mPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(theInstance.mPosition.z, 5.0f);
  // A child starts under the parent's number on the same model and point
  // index, at the parent's place, scaled by both factors, at time scale 1.
  theModel.mPoint = GE3DPoint(-6.0f, 0.0f, 2.0f);
  // The child's scale is the parent's 2.0 times 0.5, which is 1.0, while the parent's time scale
  // of 0.5 is not passed on. The model moved just before, so x -6 can't be the 3 at which the
  // parent began.
  theInstance.SpawnChild(0, 0.5f, GEVector(0.0f, 0.0f, 1.0f));
  theInstances = Instances(theNumber);
  ASSERT_EQ(theInstances.size(), 2u);
  const KDUIEffectInstance& theSpawned = *theInstances[1];
  EXPECT_EQ(theSpawned.mDefinition, theChild);
  EXPECT_EQ(theSpawned.GetModel3D(), &theModel);
  EXPECT_EQ(theSpawned.GetAttachIndex(), 7);
  EXPECT_FLOAT_EQ(theSpawned.mScale, 1.0f);
  EXPECT_FLOAT_EQ(theSpawned.mTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(theSpawned.mPosition.x, -6.0f);
  // A model without that point leaves the effect where it was started.
  const int32_t theOther = mManager.StartModelEffect(theDefinition, &theModel, GE3DPoint(8.0f, 0.0f, 0.0f), 2, 1.0f, 1.0f);
  ASSERT_EQ(Instances(theOther).size(), 1u);
  EXPECT_FLOAT_EQ(Instances(theOther)[0]->mPosition.x, 8.0f);
}

TEST_F(KDUIEffectInstanceTest, ARestartUnderTheOldNumberTakesNoNewNumber) {
  RTSEffect* const theFirst = Definition();
  RTSEffect* const theSecond = Definition();
  const int32_t theNumber = mManager.StartUIEffect(theFirst, nullptr, GE3DPoint(5.0f, 5.0f, 0.0f), 1.0f, 1.0f);
  // The counter is read after the first start has taken its number, so the comparison below sees
  // the restart alone.
  const uint32_t theNext = gNextEffectNumber;
  EXPECT_EQ(mManager.AddUIEffectInstance(theNumber, nullptr, theSecond, nullptr, nullptr, GE3DPoint(5.0f, 5.0f, 0.0f),
                                         GEVector(0.0f, 0.0f, 0.0f), 0, 1.0f, 1.0f, true),
            theNumber);
  EXPECT_EQ(gNextEffectNumber, theNext);
  const std::vector<KDUIEffectInstance*> theInstances = Instances(theNumber);
  ASSERT_EQ(theInstances.size(), 2u);
  // The two definitions must differ and each must be one of the pair, which proves that both are
  // present without fixing their order in the package.
  EXPECT_NE(theInstances[0]->mDefinition, theInstances[1]->mDefinition);
  for (const KDUIEffectInstance* theInstance : theInstances) {
    EXPECT_TRUE(theInstance->mDefinition == theFirst || theInstance->mDefinition == theSecond);
  }
}

TEST_F(KDUIEffectInstanceTest, EachInstanceHoldsOneUseOfItsDefinitionsMediaUntilItIsRemoved) {
  RTSEffect* const theDefinition = Definition();
  const int32_t theFirst = mManager.StartUIEffect(theDefinition, nullptr, GE3DPoint(1.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  const int32_t theSecond = mManager.StartUIEffect(theDefinition, nullptr, GE3DPoint(2.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  // The use is taken when the effect is started, while the instance is still waiting. The same
  // count after ProcessPendingInstances shows that filing does not take a second one.
  EXPECT_EQ(theDefinition->mDataUseCount, 2);
  mManager.ProcessPendingInstances();
  EXPECT_EQ(theDefinition->mDataUseCount, 2);
  mManager.RemoveInstance(theFirst);
  EXPECT_EQ(theDefinition->mDataUseCount, 1);
  mManager.RemoveInstance(theSecond);
  EXPECT_EQ(theDefinition->mDataUseCount, 0);
  // An instance still waiting to be filed gives its use back as well.
  mManager.StartUIEffect(theDefinition, nullptr, GE3DPoint(3.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  mManager.DropPendingInstances();
  EXPECT_EQ(theDefinition->mDataUseCount, 0);
}

TEST_F(KDUIEffectInstanceTest, AnOptionalEffectWithoutBloodStartsNothingAndTakesNoNumber) {
  RTSEffect* const theBlood = Definition();
  theBlood->mOptional = 1;
  PointModel theModel;
  mManager.mShowBlood = false;
  // A refused start must leave no trace: it returns -1, spends no number and takes no media use.
  // All three ways of starting are tried against the same saved counter.
  const uint32_t theNext = gNextEffectNumber;
  EXPECT_EQ(mManager.StartUIEffect(theBlood, nullptr, GE3DPoint(1.0f, 0.0f, 0.0f), 1.0f, 1.0f), -1);
  EXPECT_EQ(mManager.StartModelEffect(theBlood, &theModel, GE3DPoint(1.0f, 0.0f, 0.0f), 7, 1.0f, 1.0f), -1);
  EXPECT_EQ(mManager.StartUIEffectWithVelocity(theBlood, nullptr, GE3DPoint(1.0f, 0.0f, 0.0f),
                                               GEVector(0.0f, 0.0f, 0.0f), 1.0f, 1.0f),
            -1);
  EXPECT_EQ(gNextEffectNumber, theNext);
  EXPECT_EQ(theBlood->mDataUseCount, 0);
  mManager.mShowBlood = true;
  // With blood shown again, the same definition gets exactly the number that was next before the
  // three refusals.
  EXPECT_EQ(mManager.StartUIEffect(theBlood, nullptr, GE3DPoint(1.0f, 0.0f, 0.0f), 1.0f, 1.0f),
            static_cast<int32_t>(theNext));
}

}  // namespace
