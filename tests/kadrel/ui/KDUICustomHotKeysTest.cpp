// The custom hot-key screen on its form: keys refused, asked about and
// applied, and the thread's table changed only by OK and Apply.
#include "kadrel/ui/KDHotKeyTestSupport.h"
#include "kadrel/ui/KDUICustomHotKeys.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
// Drives the hot-key screen, form 46, through its lists, simulated keys and buttons. Set-up loads
// a small set of default keys, resets the thread's table and opens the screen from form 12. A test
// then picks a group and a line and lets go of a key, which the screen ignores, refuses, asks
// about or writes into its own copy. Comparing that copy with the thread's table and with the
// registry shows when a change leaves the screen.
class KDUICustomHotKeysTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The number after the key is the group: AttackMove and Stop are in group 1, TrainSpearman in
    // 5 and Heal in 17. S appears in both group 1 and group 5, and the load still has to succeed.
    ASSERT_EQ(KDLoadTestDefaults({{"Chat", kgeKeyEnter, 0, 1},
                                  {"Pause", 25, 0, 0, kgeKeyControl},
                                  {"AttackMove", static_cast<int32_t>(kKeyA), 1, 0, 0, 1},
                                  {"Stop", static_cast<int32_t>(kKeyS), 1, 0, 0, 2},
                                  {"TrainSpearman", static_cast<int32_t>(kKeyS), 5, 0},
                                  {"Heal", static_cast<int32_t>(kKeyH), 17, 0}}),
              keseOK);
    // This must come after the defaults are loaded and before the screen opens, because the screen
    // copies the table it finds.
    ASSERT_EQ(mInterface->GetHotKeyTable().Reset(), keseOK);
    gISKeyboard->StartThread();
    gUIManager->Push(Form(12), true);
    // The main screen's button opens the screen on the thread's table.
    Click(*Form(12)->GetControlByID(5));
    ASSERT_EQ(gUIManager->GetCurrentForm(), Form(46));
  }
  void TearDown() override {
    KDClearDefaultHotKeys();
    KDUIManagerFixture::TearDown();
  }
  UIListBoxBase& List(uint32_t inID) { return *Form(46)->GetControl<UIListBoxBase>(inID); }
  /// Picks a group and a key line, then lets go of a key held with inModifierKey.
  void Press(int32_t inGroup, int32_t inLine, uint32_t inKey, uint32_t inModifierKey = 0) {
    Choose(inGroup, inLine);
    Release(inKey, inModifierKey);
  }
  // The changed trigger is fired by hand so that the screen refills the key list for the new
  // group. The line is picked last, since its index refers to the refilled list.
  void Choose(int32_t inGroup, int32_t inLine) {
    List(kkdchkGroupList).SetCurrentSelection(inGroup);
    List(kkdchkGroupList).FireTrigger(kuitrChanged, 0);
    List(kkdchkKeyList).SetCurrentSelection(inLine);
  }
  // Sends one whole key stroke as a single batch, with the modifier around the key: Ctrl and J
  // give Ctrl down, J down, J up, Ctrl up. The modifier is therefore still held when J is let go.
  void Release(uint32_t inKey, uint32_t inModifierKey = 0) {
    std::vector<GEInputEvent> theEvents;
    const auto Key = [&](uint32_t inCode, bool inDown) {
      GEInputEvent theEvent;
      theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
      theEvent.mKey = inCode;
      theEvents.push_back(theEvent);
    };
    if (inModifierKey != 0) Key(inModifierKey, true);
    Key(inKey, true);
    Key(inKey, false);
    if (inModifierKey != 0) Key(inModifierKey, false);
    gISKeyboard->Apply(theEvents);
    gUIManager->UpdateKeyboard();
    // The pass is over: the next ones see no key.
    gISKeyboard->Apply({});
  }
  KDTestRegistry mRegistry;
};

TEST_F(KDUICustomHotKeysTest, OpensOnTheFirstCivilizationWithEveryGroupListed) {
  EXPECT_EQ(List(kkdchkGroupList).GetLineCount(), kkdHotKeyGroups);
  // Game commands: Pause (Ctrl-P) is the one assignable entry.
  EXPECT_EQ(List(kkdchkKeyList).GetLineCount(), 1u);
  // Group 1 holds AttackMove and Stop, hence the two lines, with AttackMove first on A.
  List(kkdchkGroupList).SetCurrentSelection(1);
  List(kkdchkGroupList).FireTrigger(kuitrChanged, 0);
  ASSERT_EQ(List(kkdchkKeyList).GetLineCount(), 2u);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(A)/fd");
  // A position in the screen's civilization list is not the civilization's number: position 2
  // stands for 3 and position 10 for 11.
  EXPECT_EQ(KDCustomHotKeyCivilization(2), 3);
  EXPECT_EQ(KDCustomHotKeyCivilization(10), 11);
}

struct IgnoredCase {
  const char* mName;
  uint32_t mKey;
};

// Each case presses its key with no modifier argument, so Shift and Ctrl are tested as the key
// itself.
class KDUICustomHotKeysIgnored : public KDUICustomHotKeysTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(KDUICustomHotKeysIgnored, ModifiersAloneAndSystemKeysChangeNothing) {
  // A refusal or a question would put a message box on top, so form 46 still being current shows
  // the key was passed over silently.
  Press(1, 0, GetParam().mKey);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(46));
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(A)/fd");
}

// The names become part of the test names, which is why they are plain letters.
INSTANTIATE_TEST_SUITE_P(Keys, KDUICustomHotKeysIgnored,
                         ::testing::Values(IgnoredCase{"Shift", kgeKeyShift}, IgnoredCase{"Ctrl", kgeKeyControl},
                                           IgnoredCase{"LeftSystem", kgeKeyLeftSystem},
                                           IgnoredCase{"RightSystem", kgeKeyRightSystem},
                                           IgnoredCase{"Unknown", 250}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUICustomHotKeysTest, AReservedKeyIsRefusedWithAMessage) {
  // Enter belongs to Chat, which the key list does not offer for assignment. Holding Shift with it
  // does not get round the refusal.
  Press(1, 0, kgeKeyEnter, kgeKeyShift);
  Settle();
  EXPECT_NE(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
  gUIManager->Pop(true);
  Settle();
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(A)/fd");
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(46));
}

TEST_F(KDUICustomHotKeysTest, ModifiersAreDroppedOutsideTheGameCommands) {
  // Ctrl-J in group 1 is stored as plain J, while Shift-J in group 0 keeps its modifier and shows
  // as -J.
  Press(1, 0, kKeyJ, kgeKeyControl);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(J)/fd");
  // The game commands keep them.
  Press(0, 0, kKeyJ, kgeKeyShift);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(-J)/fd");
}

TEST_F(KDUICustomHotKeysTest, AChangedKeyKeepsBothListsSelectedLinesAndPlaces) {
  // Choosing and releasing are separate steps here because the scroll positions have to be set
  // between them.
  Choose(1, 1);
  List(kkdchkGroupList).SetTopLine(1);
  List(kkdchkKeyList).SetTopLine(1);
  Release(kKeyJ);
  int32_t theLine = -1;
  ASSERT_EQ(List(kkdchkKeyList).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 1);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(1), "/ar(J)/fd");
  EXPECT_EQ(List(kkdchkKeyList).GetTopLine(), 1u);
  EXPECT_EQ(List(kkdchkGroupList).GetTopLine(), 1u);
  // Another group starts at its top.
  Choose(2, 0);
  EXPECT_EQ(List(kkdchkKeyList).GetTopLine(), 0u);
}

TEST_F(KDUICustomHotKeysTest, ASpecialActionsKeyAsksThenLeavesThatEntryUnassignedEverywhere) {
  // H is Heal's key in group 17, so giving it to AttackMove in group 1 raises the question, and
  // the line still shows A until it is answered.
  Press(1, 0, kKeyH);
  Settle();
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  EXPECT_EQ(theQuestion->GetDialogKind(), kkdDialogQuestion);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(A)/fd");
  Click(theQuestion->GetOK());
  Settle();
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(46));
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(H)/fd");
  // The screen's copy: Heal is unassigned in every civilization; the
  // thread's table has not changed.
  const KDHotKeyTable& theThread = mInterface->GetHotKeyTable();
  KDHotKeyCombination theFound;
  // This check has to precede the click on Apply, as it proves that answering OK changed only the
  // screen's copy.
  EXPECT_TRUE(theThread.Find(3, 1, "Global_AttackMove", theFound));
  EXPECT_EQ(theFound.mKey, kKeyA);
  Click(*Form(46)->GetControlByID(kkdchkApply));
  for (int32_t c = 0; c < 12; ++c) {
    // Unassigned does not mean removed: Find fails because the entry has no key, yet GetEntry
    // still returns the entry.
    EXPECT_FALSE(theThread.Find(c, 17, "Global_Heal", theFound)) << c;
    EXPECT_NE(theThread.GetEntry(c, 17, "Global_Heal"), nullptr);
  }
  ASSERT_TRUE(theThread.Find(3, 1, "Global_AttackMove", theFound));
  EXPECT_EQ(theFound.mKey, kKeyH);
  // Apply saved it: a table read from the registry has it.
  KDHotKeyTable theRead;
  ASSERT_EQ(theRead.Reset(), keseOK);
  // Civilization 7 is read here and 3 above, so the new key is seen to reach more than one
  // civilization.
  ASSERT_TRUE(theRead.Find(7, 1, "Global_AttackMove", theFound));
  EXPECT_EQ(theFound.mKey, kKeyH);
}

TEST_F(KDUICustomHotKeysTest, AnsweringNoLeavesTheCopy) {
  Press(1, 0, kKeyH);
  Settle();
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  // No ends the question without touching either entry, so AttackMove stays on A.
  Click(theQuestion->GetNo());
  Settle();
  Settle();
  EXPECT_EQ(List(kkdchkKeyList).GetLine(0), "/ar(A)/fd");
}

TEST_F(KDUICustomHotKeysTest, CancelLeavesTheRegistryAndTheThreadsTable) {
  // No default uses J, so the change goes into the copy at once and there is something for Cancel
  // to discard.
  Press(1, 1, kKeyJ);
  EXPECT_EQ(List(kkdchkKeyList).GetLine(1), "/ar(J)/fd");
  Click(*Form(46)->GetControlByID(kkdchkCancel));
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
  KDHotKeyCombination theFound;
  ASSERT_TRUE(mInterface->GetHotKeyTable().Find(3, 1, "Global_Stop", theFound));
  EXPECT_EQ(theFound.mKey, kKeyS);
  URegistry theRegistry;
  std::vector<std::string> theNames;
  // The registry key may not exist if nothing was ever saved. The list of names then stays empty,
  // which counts as unchanged just like an existing key without values.
  if (theRegistry.OpenKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey) == keseOK) {
    ASSERT_EQ(theRegistry.GetValueNames(theNames), keseOK);
  }
  EXPECT_TRUE(theNames.empty());
}
}  // namespace
