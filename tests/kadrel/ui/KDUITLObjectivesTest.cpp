// The objectives list on the game form: lines and their objectives, the
// done and unread looks, and the help line with the seen mark.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUITLObjectives.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

class KDUITLObjectivesTest : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    mScenario = new KDScenarioManager();
    // The world takes ownership of the manager; mScenario is a borrowed pointer, good only until
    // this slot is reset.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mScenario);
    // Objectives are known by their place here: 0, 1 and 2. The player is never given number 2, so
    // it must not be listed. Number 1 carries slashes and a colour tag to show that scenario text
    // is not read as markup.
    mScenario->mDescription.mObjectives = {{UWideString("Hold the ford"), UWideString("Keep the ford until dusk."), 1},
                                           {UWideString("Find /unit"), UWideString("Look //north/r255/g0/b0#"), 1},
                                           {UWideString("Unused"), UWideString("Never listed"), 1}};
    mPlayer = static_cast<int32_t>(gWorld.GetLocalPlayer()->GetIndex());
    mScenario->AddPlayerObjective(mPlayer, 0, 0);  // unread
    mScenario->AddPlayerObjective(mPlayer, 1, 0);
    mScenario->CompletePlayerObjective(mPlayer, 1);
    UIControlRecord theRecord;
    theRecord.mID = kkduiObjectivesControl;
    theRecord.mType = KDUITLObjectives::kControlType;
    theRecord.mPixelHeight = 10;  // lines 12 pixels apart
    mList = new KDUITLObjectives(mForm.get(), theRecord, {600, 180, 160, 120});
    mForm->AddControl(mList);
  }
  void TearDown() override {
    // The manager goes before the base fixture takes down the rest. Resetting a slot that a test
    // has already emptied does nothing.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDGameFormFixture::TearDown();
  }
  /// The pointer over text line inLine of the list, then one pass.
  void HoverLine(int32_t inLine) {
    mManager->UpdateMouse(620, 180 + 12 * inLine + 6);
    mForm->Update();
  }
  // Looks the objective up afresh on each call, so a test sees its current state. It throws when
  // the number is not there, as there would be nothing to refer to.
  const KDSMObjective& Objective(int32_t inNumber) const {
    for (const KDSMObjective& theObjective : *mScenario->GetPlayerObjectives(mPlayer)) {
      if (theObjective.mNumber == inNumber) return theObjective;
    }
    throw std::runtime_error("no objective");
  }

  KDScenarioManager* mScenario = nullptr;
  KDUITLObjectives* mList = nullptr;
  int32_t mPlayer = 0;
};

TEST_F(KDUITLObjectivesTest, FormListsHeadingsAndObjectivesLineByLine) {
  mForm->RefreshObjectivesList();
  ASSERT_EQ(mList->GetDisplayMode(), 1u);
  EXPECT_EQ(mList->GetLineObjectives(), (std::vector<int32_t>{-1, 0, 1, -1}));
  UIDrawList theItems;
  mList->CopyData(theItems);
  std::vector<std::string> thePictures;
  // These point into theItems, so the list must stay unchanged while they are used.
  const UIDrawItem* theUnread = nullptr;
  const UIDrawItem* theDone = nullptr;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kPicture) thePictures.push_back(theItem.mPicture);
    if (theItem.mKind != UIDrawItem::kText) continue;
    if (theItem.mText.find("Hold the ford") != std::string::npos) theUnread = &theItem;
    // The single slash matches because the drawn item holds the text as it is seen, not an escaped
    // form with doubled slashes.
    if (theItem.mText.find("Find /unit") != std::string::npos) theDone = &theItem;
  }
  EXPECT_EQ(thePictures, (std::vector<std::string>{KDUITLObjectives::kOpenPicture, KDUITLObjectives::kDonePicture}));
  // The unread objective in light blue, the done one grey in the done style
  // (its scenario text shown literally, tags and all).
  ASSERT_NE(theUnread, nullptr);
  EXPECT_EQ(theUnread->mColour, (UIColour{0.0f, 128 / 255.0f, 1.0f, 1.0f}));
  EXPECT_EQ(theUnread->mStyle, 0u);
  ASSERT_NE(theDone, nullptr);
  EXPECT_EQ(theDone->mColour, (UIColour{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f}));
  EXPECT_EQ(theDone->mStyle, KDUITLObjectives::kDoneStyle);
  // With the flag off, a refresh empties the list as well as switching its display mode to 0, so
  // no line is left to hover over.
  mForm->mObjectivesShown = false;
  mForm->RefreshObjectivesList();
  EXPECT_EQ(mList->GetDisplayMode(), 0u);
  EXPECT_TRUE(mList->GetLineObjectives().empty());
}

TEST_F(KDUITLObjectivesTest, HoverShowsTheHelpAndMarksTheObjectiveSeen) {
  mForm->RefreshObjectivesList();
  ASSERT_EQ(Objective(0).mNew, 1);
  HoverLine(1);
  EXPECT_EQ(mList->GetHoveredObjective(), 0);
  EXPECT_TRUE(mForm->GetHelpShown());
  EXPECT_EQ(mForm->GetHelpText(), "Keep the ford until dusk.");
  // Showing the help is what marks the objective as seen, and the same pass refreshes the list.
  EXPECT_EQ(Objective(0).mNew, 0);
  // The refreshed list shows it read: no longer light blue.
  UIDrawList theItems;
  mList->CopyData(theItems);
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mText.find("Hold the ford") != std::string::npos) EXPECT_EQ(theItem.mColour, (UIColour{1, 1, 1, 1}));
  }
  HoverLine(2);
  // The help text is escaped for the help line, so stripping the markup must return the scenario's
  // text, with its double slash and tag.
  EXPECT_EQ(UIMarkup::StripMarkup(mForm->GetHelpText()), "Look //north/r255/g0/b0#");
  // A heading gives no help: the help line hides.
  HoverLine(0);
  EXPECT_EQ(mList->GetHoveredObjective(), -1);
  EXPECT_FALSE(mForm->GetHelpShown());
}

TEST_F(KDUITLObjectivesTest, ObjectiveMissingFromTheScenarioGivesNoHelp) {
  mList->AddObjective("Stray", 7, true, false);
  HoverLine(0);
  // The line still reports its number; it is the search for a help text that finds nothing.
  EXPECT_EQ(mList->GetHoveredObjective(), 7);
  EXPECT_FALSE(mForm->GetHelpShown());
  // The second case has no scenario manager at all. The reset destroys it, so mScenario is cleared
  // too.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  mScenario = nullptr;
  std::string theText = "unchanged";
  EXPECT_FALSE(mList->SetHelpString(theText));
  // On failure the caller's string is emptied, so an old help text can't stay in it.
  EXPECT_TRUE(theText.empty());
}
