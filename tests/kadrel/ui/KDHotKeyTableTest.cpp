// The default hot keys of table 41 and the user table over the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/u/URegistry.h"
#include "engine/ui/UIForm.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDHotKeyTestSupport.h"

namespace {
namespace fs = std::filesystem;
namespace L = KDHotKeyLayout;

// Loads a small set of default hot keys, fills a user table from them and follows entries through
// lookup, saving, loading, conflict counting, listing and binding to a form. The defaults are
// shared by the whole program, while each table holds its own entries by civilization, group and
// name. A table must therefore be filled after the defaults are loaded, and the defaults are
// cleared when a test ends. Saved entries go through the registry, and the last test damages a
// defaults file to check that loading refuses it.
constexpr uint32_t kKeyF8 = kgeKeyF8;

class KDHotKeyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = mRegistry.GetFolder();
    // The numbers after each name are the key, the group and the fixed flag, then optionally a
    // modifier key and the place in the list. Stop and TrainSpearman share the S key in groups 1
    // and 5, which the conflict test relies on.
    ASSERT_EQ(KDLoadTestDefaults({{"Screenshot", static_cast<int32_t>(kKeyF8), 0, 1},
                            {"Pause", 25, 0, 0, kgeKeyControl, 2},
                            {"Stop", static_cast<int32_t>(kKeyS), 1, 0, 0, 2},
                            {"AttackMove", static_cast<int32_t>(kKeyA), 1, 0, 0, 1},
                            {"Heal", static_cast<int32_t>(kKeyH), 17, 0},
                            {"TrainSpearman", static_cast<int32_t>(kKeyS), 5, 0},
                            {"Unused", -1, 1, 0},
                            {"", static_cast<int32_t>(kKeyQ), 1, 0}}),
              keseOK);
    mTable.FillFromDefaults();
  }
  void TearDown() override { KDClearDefaultHotKeys(); }
  KDTestRegistry mRegistry;
  fs::path mFolder;
  KDHotKeyTable mTable;
};

// Eight records are loaded and six remain: Unused has key -1 and the last record has no name. The
// others are filed under their name with Global_ in front. Lookups beyond civilization 11 or in
// group 18 find nothing.
TEST_F(KDHotKeyTableTest, DefaultsSkipNegativeKeysAndEmptyNames) {
  const auto& theDefaults = KDGetDefaultHotKeys();
  EXPECT_EQ(theDefaults.size(), 6u);
  EXPECT_EQ(theDefaults.count("Global_Unused"), 0u);
  EXPECT_EQ(theDefaults.count("Global_"), 0u);
  const KDDefaultHotKey& thePause = theDefaults.at("Global_Pause");
  // The record names Control by its key code, and loading turns that into a modifier bit.
  EXPECT_EQ(thePause.mCombination, (KDHotKeyCombination{0, kisModifierControl, 25}));
  EXPECT_EQ(thePause.mOrder, 2);
  EXPECT_EQ(theDefaults.at("Global_Screenshot").mAssigned, 0);
  // Fixed keys are reserved, never entries; assignable ones reach every civilization.
  KDHotKeyCombination theFound;
  EXPECT_FALSE(mTable.Find(0, 0, "Global_Screenshot", theFound));
  for (int32_t c = 0; c < 12; ++c) {
    ASSERT_TRUE(mTable.Find(c, 1, "Global_Stop", theFound));
    EXPECT_EQ(theFound.mKey, kKeyS);
  }
  EXPECT_FALSE(mTable.Find(12, 1, "Global_Stop", theFound));
  EXPECT_FALSE(mTable.Find(0, 18, "Global_Stop", theFound));
}

// F8 was loaded as a fixed key without modifiers, so adding any of them does not free it for
// another command.
TEST_F(KDHotKeyTableTest, ABareFixedKeyIsReservedUnderEveryModifier) {
  for (uint32_t theModifiers : {0u, 1u, 2u, 4u, 7u}) {
    EXPECT_TRUE(mTable.IsReserved(KDHotKeyCombination{0, theModifiers, kKeyF8})) << theModifiers;
  }
  EXPECT_FALSE(mTable.IsReserved(KDHotKeyCombination{0, 0, kKeyA}));
  // A reserved combination with modifiers holds for exactly that one.
  mTable.SetReservedDescription(KDHotKeyCombination{0, kisModifierAlt, kKeyA}, 1);
  EXPECT_TRUE(mTable.IsReserved(KDHotKeyCombination{0, kisModifierAlt, kKeyA}));
  EXPECT_FALSE(mTable.IsReserved(KDHotKeyCombination{0, kisModifierShift, kKeyA}));
}

TEST_F(KDHotKeyTableTest, AGameCommandSetForOneCivilizationIsSavedOnceAndReadIntoEvery) {
  const KDHotKeyCombination theNew{0, kisModifierShift, 33};
  // Pause is in group 0, which the civilizations share, so setting it through civilization 5
  // changes it for all twelve.
  mTable.SetEntry(5, 0, "Global_Pause", theNew);
  ASSERT_EQ(mTable.Save(), keseOK);
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey), keseOK);
  std::vector<std::string> theNames;
  ASSERT_EQ(theRegistry.GetValueNames(theNames), keseOK);
  uint32_t thePauseValues = 0;
  for (const std::string& theName : theNames) thePauseValues += theName.find("_Global_Pause") != std::string::npos;
  EXPECT_EQ(thePauseValues, 1u);
  uint32_t theValue = 0;
  // The value name is civilization, group and entry name. A shared entry is written under
  // civilization 0, although it was set through 5.
  ASSERT_EQ(theRegistry.ReadDWord("0_0_Global_Pause", theValue), keseOK);
  // The key fills the low byte, the modifiers the next one, and bit 16 marks the entry as
  // assigned: 33 + 256 + 65536 = 65825.
  EXPECT_EQ(theValue, 33u | (1u << 8) | (1u << 16));
  theRegistry.CloseKey();

  // The new table below has to find the saved value after this call, so Save must already have
  // stored it.
  URegistry::DiscardPendingChanges();
  KDHotKeyTable theRead;
  ASSERT_EQ(theRead.Reset(), keseOK);
  KDHotKeyCombination theFound;
  for (int32_t c = 0; c < 12; ++c) {
    ASSERT_TRUE(theRead.Find(c, 0, "Global_Pause", theFound)) << c;
    EXPECT_EQ(theFound, theNew);
  }
}

TEST_F(KDHotKeyTableTest, LoadReadsKeyModifiersAndAssignedBitsAndIgnoresStrangers) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey), keseOK);
  // Any bit of 16-23 reads as assigned; no bit there reads as unassigned.
  ASSERT_EQ(theRegistry.WriteDWord("3_1_Global_Stop", 20u | (2u << 8) | (1u << 20)), keseOK);
  // Key 21 with no assigned bit: Find then reports nothing for civilization 4 and does not fall
  // back to the default S.
  ASSERT_EQ(theRegistry.WriteDWord("4_1_Global_Stop", 21u), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("3_1_Global_Nobody", 22u | (1u << 16)), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  ASSERT_EQ(mTable.Load(), keseOK);
  KDHotKeyCombination theFound;
  ASSERT_TRUE(mTable.Find(3, 1, "Global_Stop", theFound));
  EXPECT_EQ(theFound, (KDHotKeyCombination{0, 2, 20}));
  EXPECT_FALSE(mTable.Find(4, 1, "Global_Stop", theFound));
  EXPECT_EQ(mTable.GetEntry(3, 1, "Global_Nobody"), nullptr);
  // Civilization 5 has no stored value, so Load leaves the default entry in place.
  ASSERT_TRUE(mTable.Find(5, 1, "Global_Stop", theFound));
  EXPECT_EQ(theFound.mKey, kKeyS);
}

TEST_F(KDHotKeyTableTest, AFailedWriteIsReportedAndNotPassedForSuccess) {
  mTable.SetEntry(0, 1, "Global_Stop", KDHotKeyCombination{0, 0, 20});
  // The user folder cannot be made: a plain file stands where it should be.
  std::ofstream(mFolder / "blocked") << "x";
  ASSERT_EQ(URegistry::SetFolders((mFolder / "blocked" / "user").string(), (mFolder / "machine").string()), keseOK);
  EXPECT_NE(mTable.Save(), keseOK);
}

// The first member of the combination differs, 7 against 0, but modifiers and key alone decide a
// match. Stop and TrainSpearman both use S, in different groups.
TEST_F(KDHotKeyTableTest, ConflictsIgnoreTheInputKind) {
  const KDHotKeyCombination theOtherKind{7, 0, kKeyS};
  std::string theText;
  EXPECT_EQ(mTable.CountAssigned(2, 1, theOtherKind, theText), 12u);  // shared group: every civilization
  EXPECT_EQ(mTable.CountAssigned(2, 5, theOtherKind, theText), 1u);   // a building's group: that one
  EXPECT_TRUE(mTable.FindAssignedDescription(theOtherKind, theText));
  // Only civilization 2 loses its TrainSpearman key, because group 5 is not shared.
  EXPECT_EQ(mTable.SetAssignedInGroup(theOtherKind, 2, 5, 0), 1u);
  EXPECT_TRUE(mTable.HasUnassigned(2, 5));
  EXPECT_FALSE(mTable.HasUnassigned(3, 5));
  EXPECT_EQ(mTable.CountAssigned(2, 5, theOtherKind, theText), 0u);
  // Stop and TrainSpearman in 12 civilizations make 24. The entry already unassigned above is
  // counted again, so the result is the number of matches and not of changes.
  EXPECT_EQ(mTable.SetAssignedForCombination(theOtherKind, 0), 24u);
  EXPECT_FALSE(mTable.FindAssignedDescription(theOtherKind, theText));
  EXPECT_EQ(mTable.CountAssigned(12, 1, theOtherKind, theText), 0u);
}

TEST_F(KDHotKeyTableTest, SetEntryFollowsTheGroupRules) {
  const KDHotKeyCombination theNew{0, 0, 20};
  // Shared groups change existing entries of every civilization and make none.
  mTable.SetEntry(4, 17, "Global_Heal", theNew);
  mTable.SetEntry(4, 17, "Global_NotThere", theNew);
  EXPECT_EQ(mTable.GetEntry(9, 17, "Global_Heal")->mCombination, theNew);
  EXPECT_EQ(mTable.GetEntry(4, 17, "Global_NotThere"), nullptr);
  // Other groups change that civilization alone, making the entry.
  mTable.SetEntry(4, 5, "Global_TrainSpearman", theNew);
  EXPECT_EQ(mTable.GetEntry(4, 5, "Global_TrainSpearman")->mCombination, theNew);
  EXPECT_EQ(mTable.GetEntry(3, 5, "Global_TrainSpearman")->mCombination.mKey, kKeyS);
  // Group 6 has no entry of this name, so one is made, for civilization 4 alone.
  mTable.SetEntry(4, 6, "Global_New", theNew);
  EXPECT_NE(mTable.GetEntry(4, 6, "Global_New"), nullptr);
  EXPECT_EQ(mTable.GetEntry(3, 6, "Global_New"), nullptr);
}

// AttackMove has place 1 and Stop place 2, so AttackMove is listed first although its record comes
// later. An index equal to the list's length gives false.
TEST_F(KDHotKeyTableTest, ListsFollowTheDefaultsOrderAndMarkUnassignedKeys) {
  const KDHotKeyTable::Listed theList = mTable.ListEntries(0, 1);
  ASSERT_EQ(theList.size(), 2u);
  EXPECT_EQ(theList[0].first, "Global_AttackMove");
  EXPECT_EQ(theList[1].first, "Global_Stop");
  std::string theName;
  EXPECT_TRUE(mTable.GetListedName(0, 1, 1, theName));
  EXPECT_EQ(theName, "Global_Stop");
  EXPECT_FALSE(mTable.GetListedName(0, 1, 2, theName));
  // Stop stays in the list after losing its assignment; its line gains the colour codes and a #
  // before the key text.
  mTable.SetAssignedInGroup(KDHotKeyCombination{0, 0, kKeyS}, 0, 1, 0);
  std::vector<std::string> theLines;
  mTable.BuildListLines(0, 1, theLines);
  ASSERT_EQ(theLines.size(), 2u);
  EXPECT_EQ(theLines[0], "/ar(A)/fd");
  EXPECT_EQ(theLines[1], "/ar/r255/g0/b0#(S)/fd");
}

TEST_F(KDHotKeyTableTest, KeyTextsNameModifiersAndLeaveUnknownKeys) {
  std::string theText = "kept";
  // Key 250 has no text, and the caller's string is left as it was instead of being emptied.
  KDHotKeyTable::GetKeyText(KDHotKeyCombination{0, 0, 250}, theText);
  EXPECT_EQ(theText, "kept");
  // Without string tables the modifier names are empty, each followed by "-".
  KDHotKeyTable::GetKeyText(KDHotKeyCombination{0, 5, kKeyA}, theText);
  EXPECT_EQ(theText, "(--A)");
}

/// Counts its releases.
class CountingEvent : public UIEvent {
 public:
  // The counter is held by reference, so it must outlive the events that count into it.
  explicit CountingEvent(int& ioDeleted) : mDeleted(ioDeleted) {}
  ~CountingEvent() override { ++mDeleted; }
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieDone; }

 private:
  int& mDeleted;
};

TEST_F(KDHotKeyTableTest, BindingAnUnknownNameReleasesItsEventsAndAFixedDefaultBinds) {
  UIForm theForm(nullptr, UIFormRecord{});
  int theDeleted = 0;
  // The call takes over the events even when it binds nothing: both are deleted before it returns,
  // and the empty places are skipped.
  EXPECT_FALSE(mTable.AddHotKeyToForm(0, 1, "Global_Nobody", &theForm,
                                      {new CountingEvent(theDeleted), new CountingEvent(theDeleted), nullptr, nullptr}, 0));
  EXPECT_EQ(theDeleted, 2);
  // A fixed default binds from the defaults (not the user table) and the
  // form holds its event until it goes.
  {
    UIForm theBound(nullptr, UIFormRecord{});
    // False here does not mean that nothing was bound: the key press below is still handled. Only
    // the entry found in the user table, Pause, returns true.
    EXPECT_FALSE(mTable.AddHotKeyToForm(0, 0, "Global_Screenshot", &theBound,
                                        {new CountingEvent(theDeleted), nullptr, nullptr, nullptr}, 0));
    EXPECT_EQ(theDeleted, 2);
    EXPECT_TRUE(theBound.KeyPressed(kKeyF8, 0));
    EXPECT_TRUE(mTable.AddHotKeyToForm(0, 0, "Global_Pause", &theBound,
                                       {new CountingEvent(theDeleted), nullptr, nullptr, nullptr}, 0));
    // Pause was loaded with Control, so its key alone does nothing.
    EXPECT_FALSE(theBound.KeyPressed(25, 0));
    EXPECT_TRUE(theBound.KeyPressed(25, kisModifierControl));
  }
  // Two events were released at once for the unknown name, and two more when the bound form went
  // out of scope.
  EXPECT_EQ(theDeleted, 4);
}

TEST(KDHotKeyDefaults, ACountTheFileCannotHoldIsRefused) {
  FSMemoryFile theFile;
  ASSERT_EQ(KDWriteTable(theFile, L::kTable, std::vector<KDRecord>{KDHotKeyRecord({"Stop", 31, 1, 0})}), keseOK);
  // After writing, the position is the file's length; it must then go back to 0 before the bytes
  // can be read.
  std::vector<uint8_t> theBytes(theFile.GetPosition());
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  ASSERT_EQ(theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  // The first byte belongs to the record count. It now claims two records where the bytes hold
  // one, so the load must fail and leave no defaults behind.
  theBytes[0] = 2;
  FSMemoryFile theDamaged(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(KDLoadDefaultHotKeys(theDamaged), keseOK);
  EXPECT_TRUE(KDGetDefaultHotKeys().empty());
  // A name without its terminator ends at its 100 bytes.
  KDRecord theLong = KDHotKeyRecord({"x", 31, 1, 0});
  // Overwrites the whole name field, terminator included, so only the field's length can end the
  // name.
  for (uint32_t i = 0; i < L::kName.mCount; ++i) theLong.SetByte(L::kName.mOffset + i, 'n');
  FSMemoryFile theFile2;
  ASSERT_EQ(KDWriteTable(theFile2, L::kTable, std::vector<KDRecord>{theLong}), keseOK);
  ASSERT_EQ(theFile2.SetPosition(0), keseOK);
  ASSERT_EQ(KDLoadDefaultHotKeys(theFile2), keseOK);
  ASSERT_EQ(KDGetDefaultHotKeys().size(), 1u);
  EXPECT_EQ(KDGetDefaultHotKeys().begin()->first, "Global_" + std::string(100, 'n'));
  // This test has no fixture to clean up after it, and defaults left loaded would be seen by later
  // tests.
  KDClearDefaultHotKeys();
}
}  // namespace
