// The civilization choice screen: the epoch of its value, the layout by the
// number of choices, and what closes it.
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/ui/KDUICivTransition.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

// The technology tables are written with designated initializers that name
// only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
// Checks the civilization choice screen from its parts up to its use. The first test fixes how a
// value becomes an epoch index. A parameterized fixture opens form 75 over form 90 with a faked
// list of choices, and its suites look at the buttons shown and at what closes the form. Between
// them, one test runs the real collection of choices on a small technology tree and another opens
// the screen through the game screen's command. The fake goes in through the static
// KDUIECSEOpen::sChoices, so whatever sets it must clear it again.
TEST(KDUICivTransition, EpochValuesAreIndexesOrTechnologyIds) {
  const std::pair<int32_t, int32_t> kCases[] = {{0, 0}, {4000, 3}, {13, 13}, {14000, 13}, {1000, 0}};
  for (const auto& [theValue, theIndex] : kCases) EXPECT_EQ(KDCivTransitionEpochIndex(theValue), theIndex) << theValue;
}

class KDUICivTransitionScreen : public KDUIManagerFixture, public ::testing::WithParamInterface<size_t> {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The epoch index arrives here, not the raw value: the event's 4000 becomes 3, so the made-up
    // ids are 1000 * (3 + 1) + i, that is 4000, 4001 and 4002.
    KDUIECSEOpen::sChoices = [this](int32_t inEpoch) {
      std::vector<KDCivTransitionChoice> theChoices;
      for (size_t i = 0; i < GetParam(); ++i) theChoices.push_back({1000 * (inEpoch + 1) + static_cast<int32_t>(i), 0});
      return theChoices;
    };
    gUIManager->Push(Form(90), true);
    UIEvent* theOpen = new KDUIECSEOpen(4000, 1, 2);
    // The event has to be on the form before the push below, because opening the form is what runs
    // it and asks for the choices.
    Form(75)->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
    gUIManager->Push(Form(75), true);
  }
  void TearDown() override {
    // The function is static and captures this fixture, so left in place it would point at a
    // destroyed object in later tests.
    KDUIECSEOpen::sChoices = nullptr;
    KDUIManagerFixture::TearDown();
  }
  bool Shown(uint32_t inID) { return Form(75)->GetControlByID(inID)->IsShown(); }
};

TEST_P(KDUICivTransitionScreen, ShowsTheLayoutOfTheChoicesFound) {
  const size_t theCount = GetParam();
  for (uint32_t theButton : {8u, 10u}) EXPECT_EQ(Shown(theButton), theCount == 2) << theButton;
  // Buttons 2, 4 and 6 fill from the first one up for one or three choices. Two choices use the
  // separate pair 8 and 10, so all three of these stay hidden then.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Shown(2 + 2 * i), theCount != 2 && i < theCount) << i;
  if (theCount == 2) EXPECT_EQ(Form(75)->GetControl<UIButton>(10)->GetText(), "4001");
  if (theCount == 3) EXPECT_EQ(Form(75)->GetControl<UIButton>(6)->GetText(), "4002");
  // A choice's button researches its technology with the command's values.
  if (theCount == 0) return;
  UIControl* const theFirst = Form(75)->GetControlByID(theCount == 2 ? 8 : 2);
  const auto* const theResearch = dynamic_cast<const KDUIEMGResearch*>(theFirst->GetTriggerEvent(kuitrReleased));
  ASSERT_NE(theResearch, nullptr);
  EXPECT_EQ(theResearch->GetTechID(), 4000);
}

// Two rows pass every condition and each other row breaks just one, so a wrong result points to
// the condition that failed. Bytes 3 and 11 are accepted while 12 counts as no civilization.
TEST(KDUICivTransitionChoices, AreTheEpochsAvailableCivilizationTechnologiesInOrder) {
  constexpr uint32_t kCivilizationByte = 204;
  std::vector<KDTestTech> theTechs(6);
  theTechs[0] = {.mID = 4001, .mKind = 2, .mBytes = {{kCivilizationByte, 3}}};
  theTechs[1] = {.mID = 4002, .mKind = 2, .mBytes = {{kCivilizationByte, 12}}};  // no civilization
  theTechs[2] = {.mID = 4003, .mKind = 1, .mBytes = {{kCivilizationByte, 4}}};   // no change of civilization
  theTechs[3] = {.mID = 4004, .mKind = 2, .mBytes = {{kCivilizationByte, 5}}};   // not available
  theTechs[4] = {.mID = 4005, .mKind = 2, .mBytes = {{kCivilizationByte, 11}}};
  theTechs[5] = {.mID = 3001, .mKind = 2, .mBytes = {{kCivilizationByte, 2}}};   // another epoch
  KDTechTree theTree;
  ASSERT_EQ(KDLoadTestTree(theTree, theTechs), keseOK);
  // 4004 is left out on purpose, which makes availability the one thing that excludes it.
  for (const int32_t theID : {4001, 4002, 4003, 4005, 3001}) theTree.SetTechnologyAvailable(theID, 1);
  std::vector<int32_t> theIDs;
  for (const KDCivTransitionChoice& theChoice : KDCollectCivTransitionChoices(theTree, 3)) {
    theIDs.push_back(theChoice.mTechnologyID);
  }
  EXPECT_EQ(theIDs, (std::vector<int32_t>{4001, 4005}));
  EXPECT_TRUE(KDCollectCivTransitionChoices(theTree, 14).empty());
  theTree.ReleaseTemplateNodes();
}

TEST_F(KDUIManagerFixture, TheGameScreensCommandOpensTheChoiceForItsTechnology) {
  std::vector<int32_t> theAsked;
  // The list of epochs asked for is captured by reference, so the function is cleared before the
  // checks, while that local still exists.
  KDUIECSEOpen::sChoices = [&theAsked](int32_t inEpoch) {
    theAsked.push_back(inEpoch);
    return std::vector<KDCivTransitionChoice>{{5001, 0}, {5002, 0}};
  };
  gUIManager->Push(Form(90), true);
  KDUIEMGCivTransition theCommand(5000, 7, 9);
  theCommand.ProcessEvent(nullptr, 0);
  Settle();
  KDUIECSEOpen::sChoices = nullptr;
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(75));
  // 5000 gives index 4, and a single entry shows that the choices were asked for once.
  EXPECT_EQ(theAsked, std::vector<int32_t>{4});
  EXPECT_EQ(Form(75)->GetControl<UIButton>(10)->GetText(), "5002");
}

INSTANTIATE_TEST_SUITE_P(Counts, KDUICivTransitionScreen, ::testing::Values(0u, 1u, 2u, 3u));

// The parameter does double duty here: it is still the number of choices the fixture supplies, and
// it also picks the way of closing, 0 for a click outside and 1 for Escape.
class KDUICivTransitionClosing : public KDUICivTransitionScreen {};

TEST_P(KDUICivTransitionClosing, AClickInsideKeepsItAndOutsideOrEscapeCloses) {
  // The form's back is 150..650 x 120..480 on an 800 x 600 design: at
  // 1024 x 768, (600, 400) is inside it and (50, 50) outside.
  const auto ClickAt = [&](float inX, float inY) {
    gUIManager->UpdateMouse(static_cast<int32_t>(inX), static_cast<int32_t>(inY));
    Form(75)->MouseDown(UIPoint{inX, inY}, 0);
    Form(75)->MouseUp(UIPoint{inX, inY}, 0);
  };
  ClickAt(600, 400);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(75));
  if (GetParam() == 0) {
    ClickAt(50, 50);
  } else {
    Form(75)->KeyPressed(kgeKeyEscape, 0);
  }
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(90));
}

INSTANTIATE_TEST_SUITE_P(Ways, KDUICivTransitionClosing, ::testing::Values(0u, 1u));
}  // namespace
