// The improvement button on the game form: which releases order what, when
// it gives help, and the button the form puts beside the portrait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <deque>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIBUpgrade.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"
#include "tests/kadrel/units/KDProductionFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {
/// The unit the editor's hook answers as its selection.
KDUnit* sEditorUnit = nullptr;
// The editor's hook is called without arguments, so a test hands its unit over through sEditorUnit
// and must clear that again afterwards.
KDUnit* EditorUnit() { return sEditorUnit; }
}  // namespace

// Puts an upgrade button of kind 0 on the game form. The tests click through the form at points
// inside or outside the button and read the orders that arrive in mSent.
class KDUIBUpgradeTest : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    UIControlRecord theRecord;
    theRecord.mID = 480;
    // The button covers x 600 to 640 and y 600 to 624, so the clicks at 610, 610 hit it. The last
    // argument turns editor mode off, which makes it work on the form's selection.
    mButton = new KDUIBUpgrade(mForm.get(), theRecord, {600.0f, 600.0f, 40.0f, 24.0f}, false);
    mButton->SetKind(0);
    mForm->AddControl(mButton);
    mSavedHelp = gPreferences.GetData().mUseAdvancedHelp;
  }
  void TearDown() override {
    gPreferences.GetData().mUseAdvancedHelp = mSavedHelp;
    // Tests switch this option off in the shared world. It is put back here so that a test which
    // stops early does not carry it into the next one.
    gWorld.mUnitImprovementOption = 1;
    KDGameFormFixture::TearDown();
  }
  // Counts only the orders that take a level back, so other messages in mSent do not disturb the
  // result.
  size_t Removals() const {
    size_t theCount = 0;
    for (const KDMessage* theMessage : mSent) theCount += theMessage->mType == KDMRemoveImprovement::kID ? 1 : 0;
    return theCount;
  }

  KDUIBUpgrade* mButton = nullptr;  ///< owned by the form
  uint8_t mSavedHelp = 1;
};

// The press lands on the button both times and only the place of the release differs. Letting go
// elsewhere calls the action off.
TEST_F(KDUIBUpgradeTest, RightReleaseTakesALevelBackOnlyOverTheButton) {
  KDComplexUnit* theUnit = Placed(mLand, 4, 4);
  Select({theUnit});
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({300.0f, 300.0f}, 1);
  EXPECT_TRUE(mSent.empty()) << "released outside: nothing";
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({612.0f, 612.0f}, 1);
  ASSERT_EQ(Removals(), 1u);
  // The cast relies on the count just checked: one removal was sent, and nothing was sent before
  // it.
  const auto* theOrder = static_cast<const KDMRemoveImprovement*>(mSent.back());
  EXPECT_EQ(theOrder->mUnitID, theUnit->mUnitID);
  // The order carries the button's kind, set to 0 in SetUp.
  EXPECT_EQ(theOrder->mImprovementID, 0u);
}

// Both mouse buttons are tried. With no unit to act on, a click must send nothing, and it must not
// show a refusal either, as there is no failed purchase to explain.
TEST_F(KDUIBUpgradeTest, WithoutASelectionNothingIsOrderedOrRefused) {
  EXPECT_TRUE(mButton->IsUnavailable());
  mForm->MouseDown({610.0f, 610.0f}, 0);
  mForm->MouseUp({610.0f, 610.0f}, 0);
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({610.0f, 610.0f}, 1);
  EXPECT_TRUE(mSent.empty());
  EXPECT_EQ(mButton->GetRefusalsShown(), 0u);
}

// Takes the conditions away one at a time. The selection stays once it is made, and advanced help
// is switched on again before the kind is cleared, so each failure has a single cause.
TEST_F(KDUIBUpgradeTest, HelpNeedsASelectionAKindAndAdvancedHelp) {
  std::string theText;
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "no selection";
  Select({Placed(mLand, 4, 4)});
  gPreferences.GetData().mUseAdvancedHelp = 0;
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "advanced help off";
  gPreferences.GetData().mUseAdvancedHelp = 1;
  mButton->SetKind(KDUIBUpgrade::kNoKind);
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "kind 16";
}

TEST_F(KDUIBUpgradeTest, EditorModeWithoutItsUnitGivesNoHelp) {
  UIControlRecord theRecord;
  theRecord.mID = 481;
  // This button lives on the stack and is not added to the form, which would otherwise take
  // ownership of it. In editor mode it asks the editor's hook for its unit instead of the form's
  // selection.
  KDUIBUpgrade theEditorButton(mForm.get(), theRecord, {0, 0, 10, 10}, true);
  theEditorButton.SetKind(0);
  std::string theText;
  EXPECT_FALSE(theEditorButton.SetHelpString(theText));
  EXPECT_TRUE(theEditorButton.IsUnavailable());
}

// Checks the button the form makes for itself during Update, which is not the fixture's mButton.
// It depends on a portrait being on the form and on a unit being selected.
TEST_F(KDUIBUpgradeTest, FormPutsOneBesideThePortrait) {
  UIControlRecord theRecord;
  theRecord.mID = 469;
  auto* thePortrait = new KDUICPortrait(mForm.get(), theRecord, {900.0f, 650.0f, 48.0f, 48.0f});
  mForm->AddControl(thePortrait);
  Select({Placed(mLand, 4, 4)});
  mForm->Update();
  ASSERT_NE(mForm->GetUpgradeButton(), nullptr);
  EXPECT_TRUE(mForm->GetUpgradeButton()->IsShown());
  EXPECT_LT(mForm->GetUpgradeButton()->GetRectangle().mLeft, 900.0f);
  mOwner->mSelection->Clear();
  mForm->Update();
  // After the selection is cleared the button is hidden, not removed, so the pointer can still be
  // used.
  EXPECT_FALSE(mForm->GetUpgradeButton()->IsShown());
}

/// A unit whose class takes hit-point levels (kind 9) at the price of its
/// technology, 100 wood, and an owner who cannot pay.
class KDUIBUpgradeRefusalTest : public KDUIBUpgradeTest {
 protected:
  // Serves both as the id of the message text and as the reason CanBuy reports, so a test can
  // compare the two directly.
  static constexpr uint32_t kCostRefusal = 10042;
  // Builds all that a purchase depends on: the rules, the texts, a technology with a price, an
  // upgrade table for the class and chat lines to show a refusal. The owner's resources are set to
  // zero, so the price is the one thing in the way.
  void SetUp() override {
    KDUIBUpgradeTest::SetUp();
    // The sample rules, with room for 30 improvements of a class (rule 47).
    std::string theRules = KDTestReadSample("dbworld.txt");
    const std::string theRule = "# rule 47\n[record]\n";
    const size_t theAt = theRules.find(theRule);
    ASSERT_NE(theAt, std::string::npos);
    // The new line goes in straight after the record's opening, which makes it a field of rule 47
    // and not of a neighbouring record.
    theRules.insert(theAt + theRule.size(), "IntValue = 30\n");
    KDTestLoadTableText(kkdttWorld, theRules);
    mStrings.SetString(kCostRefusal, UWideString("Not enough wood."));
    mSavedStrings = gResource;
    gResource = &mStrings;
    KDTestGiveTree(mOwner);
    // The fifth cost is the wood. The class gets the same id, 1500, on the next line, and that is
    // how the level finds its price.
    KDTestAddTechItem(mData, mOwner, 1500, 0, {0, 0, 0, 0, 100}, 1000, 1);
    mLand->mTechTreeID = 1500;
    mLand->mBaseHitPoints = 100;
    KDRecord theTableRecord(256);
    theTableRecord.SetFloat(104, 0.2f);  // the step fraction of hit points
    theTableRecord.SetFloat(160, 1.0f);  // its cost factor
    theTableRecord.SetInt32(216, 10);    // the highest level
    mTable = std::make_unique<KDUCUpgradeTable>(theTableRecord);
    // The class holds a bare pointer while mTable owns the table, so TearDown must clear it before
    // the fixture goes away.
    mLand->mUpgradeTableEntry = mTable.get();
    // The owner's improvements find the class by its id.
    mSavedClass = gUnitClasses[static_cast<size_t>(mLand->mClassID)];
    gUnitClasses[static_cast<size_t>(mLand->mClassID)] = mLand;
    mButton->SetKind(9);
    mOwner->SetAllResources(0);
    // Three chat lines, one below the other at y 400, 414 and 428. With more than one line to look
    // at, a refusal shown twice would be noticed.
    for (uint32_t i = 0; i < 3; ++i) {
      UIControlRecord theRecord;
      theRecord.mID = 460 + i;
      theRecord.mType = KDUICChatLine::kControlType;
      theRecord.mPixelHeight = 10;
      auto* theLine = new KDUICChatLine(mForm.get(), theRecord, {200.0f, 400.0f + 14.0f * static_cast<float>(i), 400.0f, 14.0f});
      mForm->AddControl(theLine);
      mLines.push_back(theLine);
    }
  }
  // Takes back the pointers and globals that lead to this fixture's own members, such as mTable
  // and mStrings, before the base fixture cleans up and those members are destroyed.
  void TearDown() override {
    mLand->mUpgradeTableEntry = nullptr;
    gUnitClasses[static_cast<size_t>(mLand->mClassID)] = mSavedClass;
    mOwner->mTechTree.reset();
    gResource = mSavedStrings;
    KDReleaseDatabaseTables();
    KDUIBUpgradeTest::TearDown();
  }
  void Click() {
    mForm->MouseDown({610.0f, 610.0f}, 0);
    mForm->MouseUp({610.0f, 610.0f}, 0);
  }
  // Hidden lines are skipped, since a line may still hold a text it no longer shows.
  size_t LinesSaying(const std::string& inText) const {
    size_t theCount = 0;
    for (const KDUICChatLine* theLine : mLines) {
      theCount += theLine->GetVisible() && UIMarkup::EncodeUTF8(theLine->GetMessage()) == inText ? 1 : 0;
    }
    return theCount;
  }

  UResourceFile mStrings;
  UResourceFile* mSavedStrings = nullptr;
  std::deque<KDTechTreeNodeData> mData;
  std::unique_ptr<KDUCUpgradeTable> mTable;
  std::vector<KDUICChatLine*> mLines;  ///< owned by the form
  KDUnitClass* mSavedClass = nullptr;
};

TEST_F(KDUIBUpgradeRefusalTest, ClicksWithoutTheCostAreRefusedOnceAWhile) {
  // The three clicks below come one right after the other. The interval has to be long enough for
  // all of them to fall inside it, or a second refusal would be due.
  ASSERT_GT(KDWorldTable::GetIntValue(KDUIBUpgrade::kRefusalIntervalRow), 1000) << "the sample's refusal interval";
  Select({Placed(mLand, 4, 4)});
  // Being unavailable and being too expensive are different things: the button stays usable, and
  // the click is what brings up the reason.
  ASSERT_FALSE(mButton->IsUnavailable()) << "the kind can be bought, only not paid";
  KDComplexUnit* theUnit = nullptr;
  int32_t theRefusal = 0;
  EXPECT_FALSE(mButton->CanBuy(theUnit, theRefusal));
  EXPECT_EQ(theRefusal, static_cast<int32_t>(kCostRefusal));
  for (int i = 0; i < 3; ++i) Click();
  EXPECT_TRUE(mSent.empty()) << "nothing bought";
  EXPECT_EQ(mButton->GetRefusalsShown(), 1u);
  EXPECT_EQ(LinesSaying("Not enough wood."), 1u) << "the refusal shows once in the chat column";
  // Shown three times the integer value of rule 25 (1000 in the sample), in
  // milliseconds: long enough to be read.
  for (const KDUICChatLine* theLine : mLines) {
    if (!theLine->GetVisible()) continue;
    // The line starts with 3 × 1000 = 3000. The lower bound leaves up to half a second for the
    // time that passes between the click and this check.
    EXPECT_GT(theLine->GetTimeLeft(), 2500u);
    EXPECT_LE(theLine->GetTimeLeft(), 3000u);
  }
  // Paid for, the click orders the level instead.
  mOwner->SetAllResources(1000);
  Click();
  ASSERT_EQ(mSent.size(), 1u);
  EXPECT_EQ(mSent[0]->mType, KDMImproveUnit::kID);
  // The count stays at 1, so a click that succeeds adds no refusal.
  EXPECT_EQ(mButton->GetRefusalsShown(), 1u);
}

// In editor mode the help gives the kind's name and its level. For a kind the class cannot take,
// it still returns true and says so, while the button itself counts as unavailable.
TEST_F(KDUIBUpgradeTest, EditorModeNamesTheKindAndLevelOrSaysItDoesNotApply) {
  UResourceFile theStrings;
  theStrings.SetString(KDUIBUpgrade::kNotApplicableString, UWideString("Does not apply."));
  theStrings.SetString(30002, UWideString("Hit points"));
  UResourceFile* theSaved = gResource;
  gResource = &theStrings;
  KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  const auto theSavedHook = theHooks.mFirstSelectedUnit;
  // The hooks are shared by the whole program, so the earlier one is saved above and put back at
  // the end.
  theHooks.mFirstSelectedUnit = &EditorUnit;
  mLand->mBaseHitPoints = 100;
  KDComplexUnit* theUnit = Placed(mLand, 4, 4);
  sEditorUnit = theUnit;
  UIControlRecord theRecord;
  theRecord.mID = 481;
  KDUIBUpgrade theEditorButton(mForm.get(), theRecord, {0, 0, 10, 10}, true);
  struct Case {
    int32_t mKind;
    const char* mText;
  };
  // Hit points (9) apply to the class; area effect (0) and kind 13 never do.
  for (const Case& theCase : {Case{9, "Hit points 1"}, Case{0, " Does not apply."}, Case{13, " Does not apply."}}) {
    theEditorButton.SetKind(theCase.mKind);
    std::string theText;
    EXPECT_TRUE(theEditorButton.SetHelpString(theText)) << theCase.mKind;
    EXPECT_EQ(theText, theCase.mText) << theCase.mKind;
    EXPECT_EQ(theEditorButton.IsUnavailable(), theCase.mKind != 9) << theCase.mKind;
  }
  // The hook stays in place but now answers null, and without a unit there is no text to give.
  sEditorUnit = nullptr;
  std::string theText;
  EXPECT_FALSE(theEditorButton.SetHelpString(theText)) << "no unit selected in the editor";
  theHooks.mFirstSelectedUnit = theSavedHook;
  // theStrings is local to this test, so the global pointer must stop referring to it before the
  // test returns.
  gResource = theSaved;
}

TEST_F(KDUIBUpgradeRefusalTest, WithImprovementsOffNothingIsBoughtRefusedOrOffered) {
  // The owner can pay and the button is seen to be available first, so the option switched off
  // below is the only thing that can stop the purchase.
  mOwner->SetAllResources(1000);
  KDComplexUnit* thePlaced = Placed(mLand, 4, 4);
  Select({thePlaced});
  ASSERT_FALSE(mButton->IsUnavailable());
  gWorld.mUnitImprovementOption = 0;
  KDComplexUnit* theUnit = nullptr;
  int32_t theRefusal = 0;
  EXPECT_FALSE(mButton->CanBuy(theUnit, theRefusal));
  EXPECT_EQ(theUnit, thePlaced) << "the unit in question is still given";
  EXPECT_EQ(theRefusal, 0) << "no reason to show: the game offers no improvements";
  EXPECT_TRUE(mButton->IsUnavailable());
  // Unlike clicks that fail for lack of wood, these must not show a refusal.
  for (int i = 0; i < 2; ++i) Click();
  EXPECT_TRUE(mSent.empty());
  EXPECT_EQ(mButton->GetRefusalsShown(), 0u);
  // With the option on again the same selection buys at once, so the clicks made before left
  // nothing behind that blocks it.
  gWorld.mUnitImprovementOption = 1;
  Click();
  ASSERT_EQ(mSent.size(), 1u);
  EXPECT_EQ(mSent[0]->mType, KDMImproveUnit::kID);
}

// Kind kSpecialKind has no level to show. The help gives its name when the class can carry an
// amount or objects, and one of the two above zero is enough. With both at zero, or a negative
// amount such as -1, the general text appears instead.
TEST_F(KDUIBUpgradeTest, TheCarryingKindNamesItselfOnlyForAClassThatCarries) {
  UResourceFile theStrings;
  theStrings.SetString(KDUIBUpgrade::kSpecialKindString, UWideString("No level yet."));
  theStrings.SetString(30003, UWideString("Carrying"));
  UResourceFile* theSaved = gResource;
  gResource = &theStrings;
  gPreferences.GetData().mUseAdvancedHelp = 1;
  Select({Placed(mLand, 4, 4)});
  mButton->SetKind(KDUIBUpgrade::kSpecialKind);
  struct Case {
    int32_t mCarryAmount, mObjectCarry;
    const char* mText;
  };
  for (const Case& theCase : {Case{0, 0, "No level yet."}, Case{5, 0, "Carrying"}, Case{0, 2, "Carrying"}, Case{-1, 0, "No level yet."}}) {
    mLand->mBaseCarryAmount = theCase.mCarryAmount;
    mLand->mBaseMaxObjectCarry = theCase.mObjectCarry;
    std::string theText;
    EXPECT_TRUE(mButton->SetHelpString(theText)) << theCase.mCarryAmount << " " << theCase.mObjectCarry;
    EXPECT_EQ(theText, theCase.mText) << theCase.mCarryAmount << " " << theCase.mObjectCarry;
  }
  // Returns the class to carrying nothing, so the last case's values do not stay on it.
  mLand->mBaseCarryAmount = 0;
  mLand->mBaseMaxObjectCarry = 0;
  gResource = theSaved;
}
