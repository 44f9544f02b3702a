// The unit icon bar on the game form: what the left part shows by mode, the
// slots and divider, and the orders its clicks send.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
/// The bar at (100, 700), 604 x 44: a 2-pixel frame leaves 600 x 40, so
/// each of the 30 slots is 20 pixels wide.
UIControlRecord IconBarRecord() {
  UIControlRecord theRecord;
  theRecord.mID = 501;
  theRecord.mType = KDUICUnitIconBar::kControlType;
  return theRecord;
}

/// Holds Shift and Ctrl as asked while it lives.
class KDHeldKeys {
 public:
  // Swaps the global keyboard for one of its own with the asked keys down. No key-up is ever sent:
  // the keys count as released once the destructor puts the old keyboard back.
  KDHeldKeys(bool inShift, bool inControl) : mSaved(gISKeyboard) {
    gISKeyboard = &mKeyboard;
    mKeyboard.StartThread();
    std::vector<GEInputEvent> theEvents;
    for (const auto& [theHeld, theKey] : {std::pair{inShift, kgeKeyShift}, std::pair{inControl, kgeKeyControl}}) {
      if (!theHeld) continue;
      GEInputEvent theEvent;
      theEvent.mKind = GEInputEvent::kKeyDown;
      theEvent.mKey = theKey;
      theEvents.push_back(theEvent);
    }
    mKeyboard.Apply(theEvents);
  }
  // Runs before mKeyboard is destroyed, so the global pointer does not outlast the keyboard it
  // points to. Keep these objects in a block of their own, as later presses would otherwise still
  // see the key held.
  ~KDHeldKeys() { gISKeyboard = mSaved; }

 private:
  ISKeyboard mKeyboard;
  ISKeyboard* mSaved;
};
}  // namespace

class KDUICUnitIconBarTest : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    // The preferences are global and outlive the test, so the stored divider is kept here and put
    // back in TearDown.
    mSavedDivider = gPreferences.GetData().mUnitIconBarSeparatorIndex;
    MakeBar(21);
  }
  void TearDown() override {
    // The tests fill these passenger lists by hand, so they are emptied here before the base
    // fixture takes down the units.
    for (KDComplexUnit* theHolder : mHolders) theHolder->mPassengers.clear();
    gPreferences.GetData().mUnitIconBarSeparatorIndex = mSavedDivider;
    KDGameFormFixture::TearDown();
  }
  /// A new bar on the form made with the stored divider at inDivider.
  void MakeBar(int32_t inDivider) {
    // The preference has to be written before the bar is made. A second call adds another bar in
    // the same place; mBar then means the newer one, while the form keeps both.
    gPreferences.GetData().mUnitIconBarSeparatorIndex = inDivider;
    mBar = new KDUICUnitIconBar(mForm.get(), IconBarRecord(), {100.0f, 700.0f, 604.0f, 44.0f});
    mForm->AddControl(mBar);
  }
  /// The middle of slot inSlot.
  static UIPoint Slot(uint32_t inSlot) { return {102.0f + 20.0f * static_cast<float>(inSlot) + 10.0f, 720.0f}; }
  // Goes through the form, as real input would. Slot 1 is pressed at x 102 + 20 + 10 = 132, slot
  // 21 at x 532. Button 0 selects, creates and unloads in these tests, button 1 clears a saved
  // group.
  void Press(uint32_t inSlot, uint32_t inButton = 0) {
    mForm->MouseDown(Slot(inSlot), inButton);
    mForm->MouseUp(Slot(inSlot), inButton);
  }
  template <class T>
  std::vector<const T*> SentOf() const {
    // A snapshot of borrowed pointers in the order sent. The messages are only collected, not
    // carried out, so the units and queues stay as they were between presses.
    std::vector<const T*> theFound;
    for (const KDMessage* theMessage : mSent) {
      if (theMessage->mType == T::kID) theFound.push_back(static_cast<const T*>(theMessage));
    }
    return theFound;
  }
  std::vector<KDComplexUnit*> Soldiers(int32_t inCount) {
    std::vector<KDComplexUnit*> theUnits;
    // Twenty to a row, so that no two share a place: number 19 stands at (21, 2), number 20 at (2,
    // 3).
    for (int32_t i = 0; i < inCount; ++i) theUnits.push_back(Placed(mLand, 2 + i % 20, 2 + i / 20));
    return theUnits;
  }
  /// A finished building of kind 2 selected alone.
  KDComplexUnit* SelectedBuilding(int32_t inClassID = 60) {
    KDComplexUnit* theBuilding = Placed(MakeClass(inClassID, 2), 10, 10);
    // Needed for the production and passenger modes, since an unfinished building shows itself as
    // a plain selection.
    theBuilding->mIsComplete = 1;
    Select({theBuilding});
    return theBuilding;
  }

  KDUICUnitIconBar* mBar = nullptr;  ///< owned by the form
  int32_t mSavedDivider = 21;
  // Units whose passenger lists a test filled; add each one here so that TearDown empties it.
  std::vector<KDComplexUnit*> mHolders;
};

// The selection slots, the divider's own slot and the group slots add up to 30: a divider at 24
// leaves 24 + 1 + 5. The stored value may run from 19 to 29. One outside falls back to 19 on
// either side, so 30 gives 19 and not 29.
struct KDIconBarDividerCase {
  int32_t mStored;
  int32_t mSelectionSlots;
  uint32_t mGroupSlots;
};

class KDUICUnitIconBarDivider : public KDUICUnitIconBarTest, public ::testing::WithParamInterface<KDIconBarDividerCase> {};

TEST_P(KDUICUnitIconBarDivider, StoredDividerGivesTheSlots) {
  MakeBar(GetParam().mStored);
  Select(Soldiers(35));
  mBar->Refresh();
  EXPECT_EQ(mBar->GetSelectionSlots(), GetParam().mSelectionSlots);
  EXPECT_EQ(mBar->GetGroupSlotCount(), GetParam().mGroupSlots);
  // Of 35 selected units only as many as there are selection slots show.
  EXPECT_EQ(mBar->GetEntries().size(), static_cast<size_t>(GetParam().mSelectionSlots));
}

INSTANTIATE_TEST_SUITE_P(Stored, KDUICUnitIconBarDivider,
                         ::testing::Values(KDIconBarDividerCase{19, 19, 10}, KDIconBarDividerCase{29, 29, 0},
                                           KDIconBarDividerCase{24, 24, 5}, KDIconBarDividerCase{30, 19, 10},
                                           KDIconBarDividerCase{18, 19, 10}));

TEST_F(KDUICUnitIconBarTest, SlotsFollowTheBarLaidOutAgain) {
  // The window takes its size after the form is made: the manager lays the
  // bar out again, and its slots and presses go with it.
  Select(Soldiers(4));
  mBar->Refresh();
  const UIRectangle theOld = mBar->GetRectangle();
  // The bar grows from 604 x 44 to 966.4 x 70.4, but the frame stays 2 pixels wide instead of
  // growing to 3.2. A slot becomes 962.4 / 30 = 32.08 pixels wide, so a point 4 pixels from the
  // right edge is inside slot 29.
  const UIRectangle theNew{theOld.mLeft * 1.6f, theOld.mTop * 1.6f, theOld.mWidth * 1.6f, theOld.mHeight * 1.6f};
  mBar->SetRectangle(theNew);
  mBar->Refresh();
  const UIRectangle theFirst = mBar->GetSlotRectangle(0);
  EXPECT_FLOAT_EQ(theFirst.mLeft, theNew.mLeft + 2.0f);
  EXPECT_FLOAT_EQ(theFirst.mTop, theNew.mTop + 2.0f);
  EXPECT_EQ(mBar->GetSlotAt({theNew.mLeft + theNew.mWidth - 4.0f, theNew.mTop + theNew.mHeight / 2.0f}), 29u);
  EXPECT_EQ(mBar->GetSlotAt({theFirst.mLeft + 1.0f, theFirst.mTop + 1.0f}), 0u);
}

// One building is changed step by step, with a Refresh after each change because the mode is
// worked out there. The steps also show which rule wins: passenger room over production, and the
// unit list over passenger room.
TEST_F(KDUICUnitIconBarTest, ModeFollowsTheOneSelectedUnit) {
  Select(Soldiers(2));
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kSelection);
  // The mode depends on a single selected unit, so the soldiers have to go before the building is
  // selected.
  mOwner->mSelection->Clear();

  KDComplexUnit* theBuilding = SelectedBuilding();
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kProduction);
  EXPECT_TRUE(mBar->GetEntries().empty()) << "nothing in production and an empty queue";

  theBuilding->mIsComplete = 0;
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kSelection) << "an unfinished building shows itself";
  theBuilding->mIsComplete = 1;

  theBuilding->mUnitClass->mFlags.Set(32 + 21);
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kSelection) << "a building that makes nothing";
  // Cleared again so that the next step differs from plain production only by its passenger
  // capacity.
  theBuilding->mUnitClass->mFlags.Set(32 + 21, false);

  theBuilding->mUnitClass->mContainerValues.mPassengerCapacity = 4;
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kPassengers);

  // The capacity of 4 is still set, so this flag has to win over the passengers.
  theBuilding->mUnitClass->mFlags.Set(32 + 5);
  mBar->Refresh();
  EXPECT_EQ(mBar->GetMode(), KDUICUnitIconBar::kUnitList);
}

TEST_F(KDUICUnitIconBarTest, ProductionShowsTheItemAndQueueAndCancels) {
  KDComplexUnit* theBuilding = SelectedBuilding();
  theBuilding->mResearchItem = 1001;
  // The item in production comes first and the queue follows, giving 1001, 1002, 1001, 1003. Item
  // 1001 is both running and queued, which the Shift press below relies on. Entries that are not
  // units carry the unit ID -1.
  for (int32_t theItem : {1002, 1001, 1003}) theBuilding->mProductionQueue.push_back(KDProductionEntry{theItem, {}});
  mBar->Refresh();
  ASSERT_EQ(mBar->GetEntries().size(), 4u);
  EXPECT_EQ(mBar->GetEntries()[0].mType, 1001);
  EXPECT_EQ(mBar->GetEntries()[0].mUnitID, -1);
  EXPECT_EQ(mBar->GetEntries()[3].mType, 1003);

  Press(0);
  ASSERT_EQ(SentOf<KDMRemoveTechnology>().size(), 1u);
  EXPECT_EQ(SentOf<KDMRemoveTechnology>()[0]->mBuildingID, theBuilding->mUnitID);
  EXPECT_EQ(SentOf<KDMRemoveTechnology>()[0]->mEntryID, 1001u);
  EXPECT_TRUE(SentOf<KDMRemoveTechnology>()[0]->mCancelResearch) << "the item in production is cancelled with flag 1";

  Press(1);
  ASSERT_EQ(SentOf<KDMRemoveTechnology>().size(), 2u);
  EXPECT_EQ(SentOf<KDMRemoveTechnology>()[1]->mEntryID, 1002u);
  EXPECT_FALSE(SentOf<KDMRemoveTechnology>()[1]->mCancelResearch);

  // Shift on a queued copy removes every copy: the running one first.
  {
    KDHeldKeys theShift(true, false);
    // Entry 2 is the queued 1001. The earlier cancel of the running 1001 was only recorded, so it
    // still runs, and this press sends two more messages for a total of four.
    Press(2);
  }
  const auto theRemoved = SentOf<KDMRemoveTechnology>();
  ASSERT_EQ(theRemoved.size(), 4u);
  EXPECT_EQ(theRemoved[2]->mEntryID, 1001u);
  EXPECT_TRUE(theRemoved[2]->mCancelResearch);
  EXPECT_EQ(theRemoved[3]->mEntryID, 1001u);
  EXPECT_FALSE(theRemoved[3]->mCancelResearch);
}

TEST_F(KDUICUnitIconBarTest, SelectionClicksSelectOrWithCtrlDeselect) {
  const std::vector<KDComplexUnit*> theUnits = Soldiers(4);
  Select(theUnits);
  mForm->Update();
  ASSERT_EQ(mBar->GetEntries().size(), 4u);
  // Taken from the bar rather than from theUnits, so the order in which the bar shows the units
  // does not matter.
  const uint32_t theSecond = static_cast<uint32_t>(mBar->GetEntries()[1].mUnitID);
  Press(1);
  ASSERT_EQ(SentOf<KDMSelectUnit>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSelectUnit>()[0]->mUnitID, theSecond);
  {
    KDHeldKeys theControl(false, true);
    Press(1);
  }
  ASSERT_EQ(SentOf<KDMRemoveUnitFromSelectedGroup>().size(), 1u);
  EXPECT_EQ(SentOf<KDMRemoveUnitFromSelectedGroup>()[0]->mUnitID, theSecond);
  // A slot past the entries (left of the divider) takes nothing.
  Press(10);
  // Slot 10 lies between the last entry, 3, and the divider at 21. The two messages are the select
  // and the deselect from above.
  EXPECT_EQ(mSent.size(), 2u);
}

TEST_F(KDUICUnitIconBarTest, SavedGroupSlotsCreateSelectAndClear) {
  Select(Soldiers(3));
  mBar->Refresh();
  // Saved group n sits in slot 22 + n, so a changed divider would move these slots.
  const uint32_t theFirstGroup = 22;  // divider at 21; group 0 right of it
  Press(theFirstGroup);
  // A double press arrives as down, up, double click, up. On an empty group the second press
  // creates again instead of selecting.
  mForm->DoubleClick(Slot(theFirstGroup), 0);
  mForm->MouseUp(Slot(theFirstGroup), 0);
  // An empty group: both presses create, the double press never selects.
  ASSERT_EQ(SentOf<KDMSavedGroupCreate>().size(), 2u);
  EXPECT_EQ(SentOf<KDMSavedGroupCreate>()[1]->mGroupNumber, 0u);
  EXPECT_TRUE(SentOf<KDMSavedGroupSelect>().empty());
  Press(theFirstGroup, 1);
  EXPECT_TRUE(SentOf<KDMSavedGroupClear>().empty()) << "an empty group is not cleared";

  // Filled directly, because the create messages above were only collected and left the groups
  // empty.
  mOwner->GetSavedGroup(1)->StoreSelection(*mOwner->mSelection);
  mBar->Refresh();
  Press(theFirstGroup + 1);
  mForm->DoubleClick(Slot(theFirstGroup + 1), 0);
  mForm->MouseUp(Slot(theFirstGroup + 1), 0);
  Press(theFirstGroup + 1, 1);
  {
    KDHeldKeys theShift(true, false);
    Press(theFirstGroup + 1);
  }
  const auto theSelects = SentOf<KDMSavedGroupSelect>();
  // One from the plain press and one from the double press. Button 1 and Shift send their own
  // messages and no select.
  ASSERT_EQ(theSelects.size(), 2u);
  EXPECT_EQ(theSelects[0]->mGroupNumber, 1u);
  EXPECT_FALSE(theSelects[0]->mCentreCamera);
  EXPECT_TRUE(theSelects[1]->mCentreCamera) << "a double press selects and centres";
  ASSERT_EQ(SentOf<KDMSavedGroupClear>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSavedGroupClear>()[0]->mGroupNumber, 1u);
  ASSERT_EQ(SentOf<KDMSavedGroupAddSelection>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSavedGroupAddSelection>()[0]->mGroupNumber, 1u);
}

TEST_F(KDUICUnitIconBarTest, DividerDragStopsAtTheEndsAndIsStored) {
  mBar->Refresh();
  mForm->MouseDown(Slot(21), 0);
  ASSERT_TRUE(mBar->GetDragging());
  // The bar ends at x 704, so both moves point outside it and the divider stops at its limits, 29
  // on the right and 19 on the left.
  mBar->MouseMove({1000.0f, 720.0f});
  EXPECT_EQ(mBar->GetSelectionSlots(), 29);
  mBar->MouseMove({0.0f, 720.0f});
  EXPECT_EQ(mBar->GetSelectionSlots(), 19);
  // The release lies outside the bar and still ends the drag. Its position counts too: the last
  // move had left the divider at 19, and the release takes it to 29, which is what gets stored.
  mForm->MouseUp({1010.0f, 720.0f}, 0);
  EXPECT_FALSE(mBar->GetDragging());
  EXPECT_EQ(mBar->GetSelectionSlots(), 29);
  EXPECT_EQ(mBar->GetGroupSlotCount(), 0u);
  EXPECT_EQ(gPreferences.GetData().mUnitIconBarSeparatorIndex, 29);
  EXPECT_TRUE(mSent.empty());
}

// The green width is cut to whole pixels: 50 of 100 hit points would be 7.5 of 15 and gives 7.
// Health above the full value is held at 15 and leaves no red.
struct KDIconBarHealthCase {
  const char* mName;
  int32_t mHitPoints;  ///< of 100
  float mGreen;        ///< green band's width, pixels of the 15 the slot's band holds
  bool mRed;
};

class KDUICUnitIconBarHealth : public KDUICUnitIconBarTest, public ::testing::WithParamInterface<KDIconBarHealthCase> {};

TEST_P(KDUICUnitIconBarHealth, BarSplitsAtTheHealth) {
  KDComplexUnit* theUnit = Soldiers(1)[0];
  theUnit->mHitPoints = GetParam().mHitPoints;
  Select({theUnit});
  mBar->Refresh();
  UIDrawList theItems;
  mBar->CopyData(theItems);
  // Slot 0 spans x 102..120 (19 pixels); the band is inset 2 on each side.
  float theGreen = 0.0f;
  bool theRed = false;
  for (const UIDrawItem& theItem : theItems) {
    // Slot 1 starts at x 122, and its inset band would start at 124. What begins beyond 125
    // belongs further right and is left out of slot 0's sum.
    if (theItem.mKind != UIDrawItem::kRectangle || theItem.mRectangle.mLeft > 125.0f) continue;
    if (theItem.mColour == UIColour{0, 1, 0, 1}) theGreen += theItem.mRectangle.mWidth;
    if (theItem.mColour == UIColour{1, 0, 0, 1}) theRed = true;
  }
  EXPECT_FLOAT_EQ(theGreen, GetParam().mGreen);
  EXPECT_EQ(theRed, GetParam().mRed);
}

INSTANTIATE_TEST_SUITE_P(Health, KDUICUnitIconBarHealth,
                         ::testing::Values(KDIconBarHealthCase{"Full", 100, 15.0f, false},
                                           KDIconBarHealthCase{"AboveFull", 180, 15.0f, false},
                                           KDIconBarHealthCase{"Half", 50, 7.0f, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUICUnitIconBarTest, PassengerClickUnloadsItOrWithShiftItsKind) {
  KDComplexUnit* theTransport = SelectedBuilding(70);
  theTransport->mUnitClass->mContainerValues.mPassengerCapacity = 4;
  mHolders.push_back(theTransport);
  std::vector<KDComplexUnit*> thePassengers = Soldiers(2);
  thePassengers.push_back(Placed(MakeClass(24, 1), 5, 5));
  // Two passengers of one class and a third of another, so that a Shift press can tell them apart.
  // The capacity of 4 is what puts the bar in passenger mode.
  for (KDComplexUnit* thePassenger : thePassengers) theTransport->mPassengers.push_back(thePassenger);
  mBar->Refresh();
  ASSERT_EQ(mBar->GetMode(), KDUICUnitIconBar::kPassengers);
  ASSERT_EQ(mBar->GetEntries().size(), 3u);
  Press(1);
  auto theUnloads = SentOf<KDMImmediateCargoUnload>();
  ASSERT_EQ(theUnloads.size(), 1u);
  EXPECT_EQ(theUnloads[0]->mContainerID, theTransport->mUnitID);
  EXPECT_EQ(theUnloads[0]->mPassengerID, thePassengers[1]->mUnitID);
  {
    KDHeldKeys theShift(true, false);
    Press(0);
  }
  // Fetched again because the earlier list does not grow. The first unload was not carried out, so
  // passenger 1 is still aboard and is named a second time: 1 + 2 = 3.
  theUnloads = SentOf<KDMImmediateCargoUnload>();
  ASSERT_EQ(theUnloads.size(), 3u) << "the two passengers of the clicked kind";
  EXPECT_EQ(theUnloads[1]->mPassengerID, thePassengers[0]->mUnitID);
  EXPECT_EQ(theUnloads[2]->mPassengerID, thePassengers[1]->mUnitID);
}

TEST_F(KDUICUnitIconBarTest, AircraftLaunchFromAnAirFieldUnlessARunwayOrTheAircraftIsBusy) {
  struct Case {
    const char* mName;
    bool mFieldBusy;
    bool mAircraftBusy;
    size_t mLaunches;
  };
  KDUnitClass* theFieldClass = MakeClass(71, 21);
  theFieldClass->mContainerValues.mPassengerCapacity = 4;
  theFieldClass->mContainerValues.mAirTrafficIndex = 2;
  KDUnitClass* theAircraftClass = MakeClass(25, 5);
  // Moves on by 4 within each round, so the units get places of their own: the first field at (4,
  // 12) with its aircraft at (8, 14), the next field at (8, 12).
  int32_t theX = 4;
  for (const Case& theCase : {Case{"free", false, false, 1}, Case{"runway busy", true, false, 0},
                              Case{"aircraft busy", false, true, 0}}) {
    KDComplexUnit* theField = Placed(theFieldClass, theX, 12);
    theX += 4;
    theField->mIsComplete = 1;
    mHolders.push_back(theField);
    KDComplexUnit* theAircraft = Placed(theAircraftClass, theX, 14);
    theField->mPassengers.push_back(theAircraft);
    // The runway list of aircraft (list 1), or the aircraft's own.
    for (KDComplexUnit* theUnit : {theField, theAircraft}) {
      while (theUnit->mGoalQueues.size() < 2) theUnit->mGoalQueues.emplace_back(theUnit);
    }
    // The goal has no target; it is there only to make list 1 non-empty, which is what counts as
    // busy. The loop above has made sure that list 1 exists.
    if (theCase.mFieldBusy) theField->AddGoal(std::make_unique<KDUGAttackUnit>(theField, nullptr, 0), 1);
    if (theCase.mAircraftBusy) theAircraft->AddGoal(std::make_unique<KDUGAttackUnit>(theAircraft, nullptr, 0), 1);
    mOwner->mSelection->Clear();
    Select({theField});
    mBar->Refresh();
    ASSERT_EQ(mBar->GetMode(), KDUICUnitIconBar::kPassengers) << theCase.mName;
    // The sent messages pile up over the three cases, so each case counts only what its own press
    // added.
    const size_t theBefore = SentOf<KDMScrambleAircraft>().size();
    Press(0);
    const auto theLaunches = SentOf<KDMScrambleAircraft>();
    ASSERT_EQ(theLaunches.size() - theBefore, theCase.mLaunches) << theCase.mName;
    EXPECT_TRUE(SentOf<KDMImmediateCargoUnload>().empty()) << theCase.mName << ": an air field never unloads";
    if (theCase.mLaunches == 1) EXPECT_EQ(theLaunches.back()->mAircraftID, theAircraft->mUnitID);
  }
}
