// The selection and saved-group messages acting on their sender's
// selection, and the local application at sending time.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/units/KDSavedGroup.h"

namespace {

// The selection exists twice here: mSelection, which the simulation acts on, and mSelectionCopy,
// which is displayed. The fixture offers two units of the owner and one of the enemy, and local
// communications that hold the flag for applying a message at sending time.
class KDSelectionMessagesTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    mOwner->mSeesAll = 1;
    mFirst = Placed(mLand, 4, 4);
    mSecond = Placed(mLand, 6, 4);
    mForeign = Placed(mLand, 8, 4, mEnemy);
  }
  void TearDown() override {
    // The tracked unit, the displayed selection and the saved groups all refer to units, so they
    // are emptied before the base teardown releases those units.
    mOwner->SetTrackedUnit(nullptr, false);
    mOwner->mSelectionCopy->Clear();
    // Groups are numbered 0 to 9, and a number may have no group, hence the null test.
    for (int32_t n = 0; n < 10; ++n) {
      if (KDSavedGroup* theSaved = mOwner->GetSavedGroup(n)) theSaved->Clear();
    }
    gCommunications = mSavedCommunications;
    KDOrderMessagesFixture::TearDown();
  }
  std::vector<KDComplexUnit*> Selected() const { return mOwner->mSelection->GetMembers(); }

  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  KDComplexUnit* mFirst = nullptr;
  KDComplexUnit* mSecond = nullptr;
  KDComplexUnit* mForeign = nullptr;
};

// The message is a toggle: the first run adds the unit and the second, finding it selected, takes
// it out again while mFirst stays.
TEST_F(KDSelectionMessagesTest, AddUnitTwiceRestoresTheSelection) {
  Select({mFirst});
  KDMAddUnitToSelectedGroup theToggle(mSecond->mUnitID);
  Run(theToggle);
  EXPECT_EQ(Selected().size(), 2u);
  EXPECT_TRUE(mOwner->mSelection->Contains(mSecond));
  Run(theToggle);
  EXPECT_EQ(Selected(), (std::vector<KDComplexUnit*>{mFirst}));
}

TEST_F(KDSelectionMessagesTest, AddUnitAppliedLocallyLeavesTheDisplayedSelection) {
  mOwner->mSelectionCopy->AddMember(mFirst);
  KDMAddUnitToSelectedGroup theToggle(mSecond->mUnitID);
  // This message is applied directly rather than through Run, so its sender is filled in by hand.
  theToggle.mSource = kOwnerID;
  // The flag marks the call as local application and is lowered straight after it, so the later
  // Execute is treated as the simulation's turn.
  mCommunications.mSelection.mApplyingLocalSelection = true;
  mOwner->ApplySelectionLocally(theToggle);
  mCommunications.mSelection.mApplyingLocalSelection = false;
  EXPECT_EQ(mOwner->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{mFirst}));
  EXPECT_TRUE(Selected().empty());
  // The simulation's turn then adds it.
  theToggle.Execute();
  EXPECT_EQ(Selected(), (std::vector<KDComplexUnit*>{mSecond}));
}

// The first id decides for the whole list. A foreign unit in front empties the selection and is
// tracked instead, even though the list also holds a unit of the sender's.
TEST_F(KDSelectionMessagesTest, SelectUnitsWithAForeignFirstIdLooksAtThatUnitOnly) {
  Select({mFirst});
  KDMSelectUnits theLasso(2, {mForeign->mUnitID, mSecond->mUnitID}, 0, 1);
  Run(theLasso);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(mOwner->mTrackedUnit, mForeign);
  KDMSelectUnits theOwnLasso(1, {mSecond->mUnitID, mFirst->mUnitID}, 0, 1);
  Run(theOwnLasso);
  EXPECT_EQ(Selected().size(), 2u);
  // Selecting own units also ends the tracking that the earlier message began.
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
}

TEST_F(KDSelectionMessagesTest, SavedGroupsStoreRecallAndClear) {
  Select({mFirst, mSecond});
  KDMSavedGroupCreate theCreate(3);
  Run(theCreate);
  KDMUnselectAllUnits theUnselect;
  // Emptying the selection first proves that the two units found after the recall came from the
  // saved group and were not simply still selected.
  Run(theUnselect);
  EXPECT_TRUE(Selected().empty());
  KDMSavedGroupSelect theRecall(3, false);
  Run(theRecall);
  EXPECT_EQ(Selected().size(), 2u);
  // The selection remembers which group it was recalled from.
  EXPECT_EQ(mOwner->mSelection->GetSourceSavedGroup(), mOwner->GetSavedGroup(3));
  KDMSavedGroupClear theClear(3);
  Run(theClear);
  EXPECT_EQ(mOwner->GetSavedGroup(3)->GetMemberCount(), 0u);
}

TEST_F(KDSelectionMessagesTest, ARecallWithTheCentreFlagCentresTheSendersCameraOnItsFirstUnit) {
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  // The camera belongs to the local player, so the sender has to be that player for the centring
  // to show.
  gWorld.mLocalPlayerIndex = mOwner->GetNumber();
  Select({mSecond});
  KDMSavedGroupCreate theCreate(2);
  Run(theCreate);
  const GE3DPoint theUnit = mSecond->GetPosition();
  for (const bool theCentre : {false, true}) {
    // The camera is put at a known point before each pass, so the second does not start from where
    // the first ended. The resulting look-at point is read back instead of being assumed equal to
    // the one asked for.
    gCameraControl.CenterOnPoint({20.0f, 25.0f, 0.0f}, true);
    const GE3DPoint theBefore = gCameraControl.GetLookAt();
    KDMSavedGroupSelect theRecall(2, theCentre);
    theRecall.mSource = kOwnerID;
    mCommunications.mSelection.mApplyingLocalSelection = true;
    mOwner->ApplySelectionLocally(theRecall);
    mCommunications.mSelection.mApplyingLocalSelection = false;
    const GE3DPoint theAfter = gCameraControl.GetLookAt();
    if (theCentre) {
      EXPECT_NEAR(theAfter.x, theUnit.x, 0.01f);
      EXPECT_NEAR(theAfter.y, theUnit.y, 0.01f);
    } else {
      EXPECT_EQ(theAfter.x, theBefore.x);
      EXPECT_EQ(theAfter.y, theBefore.y);
    }
  }
  gWorld.mLocalPlayerIndex = theSavedLocal;
}

TEST_F(KDSelectionMessagesTest, SavedGroupNumbersAboveNineAreIgnored) {
  Select({mFirst});
  // 10 is the first number past the last group and 200 lies far beyond it; both fit the uint8_t of
  // the message, so the range check has to be made when the message is carried out.
  for (uint8_t theNumber : {uint8_t{10}, uint8_t{200}}) {
    KDMSavedGroupCreate theCreate(theNumber);
    KDMSavedGroupSelect theRecall(theNumber, true);
    KDMSavedGroupAddSelection theAdd(theNumber);
    KDMSavedGroupClear theClear(theNumber);
    // The element type is spelled out because pointers to four different message classes give no
    // common type to deduce.
    for (KDMessage* theMessage : std::initializer_list<KDMessage*>{&theCreate, &theRecall, &theAdd, &theClear}) {
      Run(*theMessage);
    }
  }
  EXPECT_EQ(Selected(), (std::vector<KDComplexUnit*>{mFirst}));
}

TEST_F(KDSelectionMessagesTest, SelectTheseUnitsReplacesTheSelectionInListOrder) {
  Select({mFirst});
  // 0xFFFFFF names no unit here. It is skipped rather than ending the list, so mFirst behind it is
  // still selected.
  KDMSelectTheseUnits theMessage({mSecond->mUnitID, 0xFFFFFFu, mFirst->mUnitID});
  Run(theMessage);
  EXPECT_EQ(Selected().size(), 2u);
  EXPECT_TRUE(mOwner->mSelection->Contains(mSecond));
  EXPECT_TRUE(mOwner->mSelection->Contains(mFirst));
}

}  // namespace
