// The unit portrait: its research and improvement bars, the count over it,
// and the clicks that cancel what a bar shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
// Serves both as the queued attribute and as the offset into the table: the durations for kind 3
// sit in row 57 + 3 = 60.
constexpr int32_t kPortraitKind = 3;

/// A world table: row 47 the most improvement points, row 57 + kind 3 the
/// improvement's first and second duration.
void LoadPortraitRows(int32_t inLimit, int32_t inFirst, int32_t inSecond) {
  // 64 rows are enough to hold row 60, the highest one written here. What is not written stays
  // zero.
  constexpr uint32_t kRows = 64;
  std::vector<uint8_t> theBytes(4 + kRows * 32, 0);
  std::memcpy(theBytes.data(), &kRows, 4);
  // A row starts after the 4-byte count and the rows before it, 32 bytes each. Row 47 starts at
  // byte 4 + 47 * 32 = 1508, so its value goes to byte 1528.
  std::memcpy(theBytes.data() + 4 + 47 * 32 + 20, &inLimit, 4);
  std::memcpy(theBytes.data() + 4 + (57 + kPortraitKind) * 32 + 20, &inFirst, 4);
  std::memcpy(theBytes.data() + 4 + (57 + kPortraitKind) * 32 + 24, &inSecond, 4);
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  // A failed ASSERT leaves only this helper, not the test that called it, so the test would go on
  // without these rows.
  ASSERT_EQ(KDWorldTable::Load(theFile), keseOK);
}

UIControlRecord PortraitRecord() {
  UIControlRecord theRecord;
  theRecord.mID = 469;
  theRecord.mType = KDUICPortrait::kControlType;
  return theRecord;
}
}  // namespace

class KDUICPortraitTest : public KDGameFormFixture {
 protected:
  // The base fixture runs first because the portrait is built on its form. The durations 10000 and
  // 20000 differ on purpose: 7500 left gives a share of 0.25 only when the first one is used.
  void SetUp() override {
    KDGameFormFixture::SetUp();
    LoadPortraitRows(5, 10000, 20000);
    // Left 600, right 699, top 600, bottom 640.
    mPortrait = new KDUICPortrait(mForm.get(), PortraitRecord(), {600.0f, 600.0f, 100.0f, 41.0f});
    mForm->AddControl(mPortrait);
    mBuilding = Placed(MakeClass(60, 2), 10, 10);
    mBuilding->mIsComplete = 1;
  }
  // The form goes first and takes the portrait with it, so the control is gone before the world
  // table is released and the base fixture takes down the rest.
  void TearDown() override {
    mOwner->mQueuedImprovements.clear();
    mForm.reset();
    KDWorldTable::Release();
    KDGameFormFixture::TearDown();
  }
  // The queue belongs to the owner and is keyed by the building's class, not by the building. A
  // second call overwrites the timer and the one attribute instead of adding another.
  void Improve(float inTimeLeft) {
    KDPQueuedImprovements& theQueue = mOwner->mQueuedImprovements[mBuilding->mUnitClass->mClassID];
    theQueue.mTimer = inTimeLeft;
    theQueue.mAttributes = {kPortraitKind};
  }
  void Research() {
    mBuilding->mResearchItem = 1001;
    mBuilding->mProductionTimeLeft = 500;
  }
  template <class T>
  std::vector<const T*> SentOf() const {
    // Compares the type ID before the cast, so the static_cast only meets messages of type T. The
    // pointers are borrowed from mSent, and the list is a snapshot: call again after further
    // clicks.
    std::vector<const T*> theFound;
    for (const KDMessage* theMessage : mSent) {
      if (theMessage->mType == T::kID) theFound.push_back(static_cast<const T*>(theMessage));
    }
    return theFound;
  }
  // The x of 650 is near the middle of the portrait, so only the height decides which bar a click
  // picks.
  void ClickAt(float inY) {
    mForm->MouseDown({650.0f, inY}, 0);
    mForm->MouseUp({650.0f, inY}, 0);
  }

  KDUICPortrait* mPortrait = nullptr;  ///< owned by the form
  KDComplexUnit* mBuilding = nullptr;
};

TEST_F(KDUICPortraitTest, OneBarTakesTheWholeHeightAndAClickCancelsIt) {
  Improve(7500.0f);
  mPortrait->SetUnit(mBuilding);
  EXPECT_FALSE(mPortrait->GetShowResearch());
  ASSERT_TRUE(mPortrait->GetShowImprovement());
  // 7500 of 10000 left means a quarter is done, 24.75 of 99 pixels. The bar's filled part ends at
  // x 624.75, yet the click at x 650 still cancels: the area that takes clicks is not limited to
  // the filled width.
  EXPECT_EQ(mPortrait->GetImprovementBar(), (UIRectangle{600.0f, 600.0f, 99.0f * 0.25f, 41.0f}));
  ClickAt(635.0f);
  ASSERT_EQ(SentOf<KDMRemoveImprovement>().size(), 1u);
  EXPECT_EQ(SentOf<KDMRemoveImprovement>()[0]->mUnitID, mBuilding->mUnitID);
  EXPECT_EQ(SentOf<KDMRemoveImprovement>()[0]->mImprovementID, static_cast<uint32_t>(kPortraitKind));

  mOwner->mQueuedImprovements.clear();
  Research();
  // The portrait already has its unit. Update makes it read the emptied queue and the new research
  // item again.
  mPortrait->Update();
  ASSERT_TRUE(mPortrait->GetShowResearch());
  EXPECT_FLOAT_EQ(mPortrait->GetResearchBar().mHeight, 41.0f);
  ClickAt(605.0f);
  ASSERT_EQ(SentOf<KDMRemoveTechnology>().size(), 1u);
  EXPECT_EQ(SentOf<KDMRemoveTechnology>()[0]->mEntryID, 1001u);
  EXPECT_TRUE(SentOf<KDMRemoveTechnology>()[0]->mCancelResearch);
}

TEST_F(KDUICPortraitTest, BothBarsShareTheHeightAndTheClickPicksByHalf) {
  Improve(5000.0f);
  Research();
  mPortrait->SetUnit(mBuilding);
  ASSERT_TRUE(mPortrait->GetShowResearch() && mPortrait->GetShowImprovement());
  // The halves meet at row 620 and both include it: rows 600 to 620 and 620 to 640 are 21 each,
  // one more in sum than the full height of 41.
  EXPECT_FLOAT_EQ(mPortrait->GetResearchBar().mTop, 600.0f);
  EXPECT_FLOAT_EQ(mPortrait->GetResearchBar().mHeight, 21.0f);
  EXPECT_FLOAT_EQ(mPortrait->GetImprovementBar().mTop, 620.0f);
  EXPECT_FLOAT_EQ(mPortrait->GetImprovementBar().mHeight, 21.0f);
  EXPECT_FLOAT_EQ(mPortrait->GetImprovementBar().mWidth, 99.0f * 0.5f);
  ClickAt(635.0f);
  EXPECT_EQ(SentOf<KDMRemoveImprovement>().size(), 1u) << "the lower half cancels the improvement";
  EXPECT_TRUE(SentOf<KDMRemoveTechnology>().empty());
  ClickAt(605.0f);
  EXPECT_EQ(SentOf<KDMRemoveTechnology>().size(), 1u) << "the upper half cancels the research";
  EXPECT_EQ(SentOf<KDMRemoveImprovement>().size(), 1u);
}

struct KDPortraitDurationCase {
  const char* mName;
  int32_t mDuration;
  float mTimeLeft;
  float mDone;
};

// The fixture is already a Test, so the parameter comes in through WithParamInterface rather than
// TestWithParam.
class KDUICPortraitDuration : public KDUICPortraitTest, public ::testing::WithParamInterface<KDPortraitDurationCase> {};

TEST_P(KDUICPortraitDuration, ImprovementShareStaysWithinTheBar) {
  // Replaces the rows from SetUp. Both durations get the same value, so the result does not depend
  // on which of them is read.
  LoadPortraitRows(5, GetParam().mDuration, GetParam().mDuration);
  Improve(GetParam().mTimeLeft);
  // Starts outside 0 to 1, so a share that was never written would show. With 1000 as duration,
  // 750 left gives 0.25, and 1500 left would give -0.5 but is held at 0. A duration of zero or
  // less counts as done.
  float theDone = -1.0f;
  EXPECT_EQ(KDUICPortrait::GetImprovement(*mBuilding, theDone), kPortraitKind);
  EXPECT_FLOAT_EQ(theDone, GetParam().mDone);
  mPortrait->SetUnit(mBuilding);
  EXPECT_LE(mPortrait->GetImprovementBar().mWidth, 99.0f);
  EXPECT_GE(mPortrait->GetImprovementBar().mWidth, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Durations, KDUICPortraitDuration,
                         ::testing::Values(KDPortraitDurationCase{"Zero", 0, 300.0f, 1.0f},
                                           KDPortraitDurationCase{"Negative", -50, 300.0f, 1.0f},
                                           KDPortraitDurationCase{"TimeLeftAboveDuration", 1000, 1500.0f, 0.0f},
                                           KDPortraitDurationCase{"Quarter", 1000, 750.0f, 0.25f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUICPortraitTest, CountIsHiddenAtZeroAndCappedByTheTable) {
  ASSERT_NE(mBuilding->mClassUpgrade, nullptr);
  mPortrait->SetUnit(mBuilding);
  EXPECT_EQ(mPortrait->GetCount(), 0);
  EXPECT_TRUE(mPortrait->GetCountText().empty());
  mBuilding->mClassUpgrade->mImprovements.mPoints = 3;
  mPortrait->Update();
  EXPECT_EQ(mPortrait->GetCountText(), "3");
  // Nine points are over the limit of 5 that SetUp wrote to row 47, so the count stops at 5.
  mBuilding->mClassUpgrade->mImprovements.mPoints = 9;
  mPortrait->Update();
  EXPECT_EQ(mPortrait->GetCount(), 5);
  mBuilding->mClassUpgrade->mImprovements.mPoints = 0;
}

TEST_F(KDUICPortraitTest, DeadUnitOrNoneOnlyTakesTheClick) {
  Improve(5000.0f);
  ClickAt(635.0f);
  mPortrait->SetUnit(mBuilding);
  // The unit dies after it was handed over and no Update follows, so the click itself has to
  // notice the missing hit points. The click before had an improvement queued but no unit set.
  mBuilding->mHitPoints = 0;
  ClickAt(635.0f);
  EXPECT_TRUE(mSent.empty());
  mBuilding->mHitPoints = mBuilding->GetMaxHitPoints();
}

TEST_F(KDUICPortraitTest, GameFormHandsItTheFirstSelectedUnit) {
  KDComplexUnit* theSoldier = Placed(mLand, 4, 4);
  Select({theSoldier, mBuilding});
  mForm->Update();
  // Compared with the selection's own first member instead of theSoldier, so the order in which
  // Select was given the units does not matter.
  EXPECT_EQ(mPortrait->GetUnit(), mOwner->mSelection->GetMember(0));
  mOwner->mSelection->Clear();
  mForm->Update();
  EXPECT_EQ(mPortrait->GetUnit(), nullptr);
}
