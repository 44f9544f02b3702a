// The editor's Players tab: technology lists and their cascade, the player
// rows with refresh and commit, the technology page's buttons and the
// diplomacy and settings page, on a small tree and a four-slot world.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ui/UISlider.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEPlayerScreenControls.h"
#include "kadrel/editor/KDSEPlayerSettingsPage.h"
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {

// SetUp writes 1 to this byte of every fixture record before the tree is loaded, so the
// technologies start with the same flag and differ just in id, class, prerequisite and name.
constexpr uint32_t kListed = KDTechRecordOffset::kFlags2To5;  // record byte of flag bit 2
// Offset of the first of the four bytes that hold the id of the name's string; KDPutTestString
// fills them.
constexpr uint32_t kNameString = KDTechRecordOffset::kNameString;

/// A technology of the fixture tree: id, class (0 none), prerequisite, name.
struct KDSEFixtureTech {
  // The id also settles the epoch the tests count on: 1001 lies in epoch 0, 2500 in epoch 1 and
  // 6000 in epoch 5. Line texts show the epoch plus one, so 2500 reads "2: ". Changing an id here
  // can therefore move a node to another epoch and upset the sorting and reset tests.
  int32_t mID;
  // A positive value other than 650 gets a unit class object in SetUp. Both -1 and 650 leave the
  // technology without a loaded class, and the classification test expects those two, 4002 and
  // 4003, among the other technologies.
  int32_t mClass;
  // Goes into the first prerequisite slot, with 0 for none. Just 2002 and 2003 use it: 2003 needs
  // 2002, which needs 2001. Every cascade test relies on this one chain and on the remaining nodes
  // being independent.
  int32_t mPrerequisite;
  const char* mName;
};
// Classes 601..606 are land units, 611..615 buildings, 621 of category 27;
// 650 is never loaded.
const std::vector<KDSEFixtureTech> kFixtureTechs = {
    {1001, 601, 0, "Mike"},    {2001, 602, 0, "Chain one"}, {2002, 603, 2001, "Chain two"},
    {2003, 604, 2002, "Chain three"}, {2500, 605, 0, "Zulu"},  {6000, 606, 0, "Bravo"},
    {3001, 611, 0, "Hall"},    {3002, 612, 0, "Keep"},       {3003, 613, 0, "Mill"},
    {3004, 614, 0, "Tower"},   {3005, 615, 0, "Wall"},       {4001, 621, 0, "Hero"},
    {4002, -1, 0, "Writing"},  {4003, 650, 0, "Lost"},
};


// Fixture for the whole tab. It loads small world, variant and civilization tables, builds a
// technology tree with matching unit classes, fills four player slots and opens the editor on the
// Players tab. Tests then work the controls through the helpers and compare the rows with gWorld,
// the players and mOptions. Much of the state is global, so whatever SetUp installs has to be
// taken out again in TearDown, or the next test would start with it.
class KDSEPlayersTabTest : public KDSEEditorFixture {
 public:
  // The order matters: tables first, then the base fixture, then classes and tree, then players,
  // map and options, and the editor last, so that the tab opens on a complete world. A test that
  // changes the world directly afterwards has to call Refresh before the controls show it.
  void SetUp() override {
    // World entries: unit limit 200..1200 starting at 400, speeds 1, 2 | 3,
    // 4 (each entry's two floats), damage scales 1, 1.25, 1.5. Variants: two
    // of kind 1, one of kind 2.
    // Civilizations 1, 3 and 4 for epochs 5..9 (entry 0 is none).
    const auto Float = [](float inValue) { return std::bit_cast<int32_t>(inValue); };
    // Each field is record, byte offset and a 32-bit value, in a table of 100 records of 32 bytes.
    // The fields hold integers, so floats go in by bit pattern. The limits 200 and 1200 sit at
    // offsets 20 and 24 of entry 26.
    FSMemoryFile theWorld = KDSEMakeTable(100, 32, {{26, 20, 200}, {26, 24, 1200}, {27, 20, 400}, {81, 0, Float(1.0f)},
                                                    {81, 4, Float(2.0f)}, {82, 0, Float(3.0f)}, {82, 4, Float(4.0f)},
                                                    {90, 0, Float(1.0f)}, {91, 0, Float(1.25f)},
                                                    {92, 0, Float(1.5f)}});
    ASSERT_EQ(KDWorldTable::Load(theWorld), keseOK);
    // The word at offset 104 is what the variant test turns on: going from record 0 to record 1
    // keeps the value 1 and resets nobody, while record 2 has the value 2 and resets every player.
    FSMemoryFile theVariants = KDSEMakeTable(3, 332, {{0, 104, 1}, {1, 104, 1}, {2, 104, 2}});
    ASSERT_EQ(KDGameVariant::Load(theVariants), keseOK);
    std::vector<KDSEField> theCivs;
    // Records 1, 2 and 3 receive the ids 1, 3 and 4, so a record's index and its civilization id
    // differ and mixing them up shows. The name strings follow the id: 9001, 9003 and 9004.
    for (uint32_t i = 1; i <= 3; ++i) {
      const int32_t theID = i == 1 ? 1 : static_cast<int32_t>(i + 1);
      theCivs.insert(theCivs.end(), {{i, 4, theID}, {i, 208, 9000 + theID}, {i, 212, 5}, {i, 216, 9}});
      mStrings.SetString(static_cast<uint32_t>(9000 + theID), UWideString("Civ " + std::to_string(theID)));
    }
    FSMemoryFile theCivilizations = KDSEMakeTable(4, 344, theCivs);
    ASSERT_EQ(KDDuvozerCivilizationTable::Load(theCivilizations), keseOK);
    kdtest::RegisterSectionsOnce();
    KDSEEditorFixture::SetUp();
    // Kept so that TearDown can put the global back; mDBStrings is a member of this fixture and
    // must not stay installed after the test object is gone.
    mOldDBStrings = gDBResource;
    gDBResource = &mDBStrings;
    KDUnitClass::SetStringTables(&mStrings, &mStrings);
    std::vector<KDTestTech> theTechs;
    // Each technology takes the next string id from here, 9100 for 1001 up to 9113 for 4003. Class
    // names lie 500 higher, so neither range touches the civilization names from 9001 on.
    uint32_t theString = 9100;
    for (const KDSEFixtureTech& theTech : kFixtureTechs) {
      KDTestTech t;
      t.mID = theTech.mID;
      t.mUnitClass = theTech.mClass;
      t.mPrerequisites[0] = theTech.mPrerequisite;
      KDPutTestString(t, theString);
      // Technology names come from the database strings; the interface
      // strings hold another text under the same id.
      mDBStrings.SetString(theString, UWideString(theTech.mName));
      mStrings.SetString(theString, UWideString("wrong table"));
      t.mBytes[kListed] = 1;
      theTechs.push_back(t);
      // A class of -1 would be a wild index into gUnitClasses, and 650 has to stay unloaded for
      // the classification test, so neither gets an object.
      if (theTech.mClass > 0 && theTech.mClass != 650) {
        // Kind 2 makes the five classes 611 to 615 buildings. The rest get kind 5, including 621,
        // which is told apart from the units by its category alone.
        const int32_t theKind = theTech.mClass >= 611 && theTech.mClass <= 615 ? 2 : 5;
        KDUnitClass* theClass = MakeClass(theTech.mClass, theKind);
        // Class names sort the other way round from technology names.
        theClass->mNameStringID = static_cast<int32_t>(theString + 500);
        // Letters run down from z by position in the fixture table: 1001 gets "Class z", 2001 y,
        // 2002 x, 2003 w, 2500 v and 6000 u. The list tests spell out this order.
        mStrings.SetString(theString + 500, UWideString(std::string("Class ") + static_cast<char>('z' - (theString - 9100))));
        if (theTech.mClass == 621) theClass->mPlayerValues.mCategory = 27;
      }
      // Stepped for technologies without a class too, so the letter of a class name depends on the
      // place in kFixtureTechs. Inserting a line there shifts the letters of all later ones.
      ++theString;
    }
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
    // Ten strings, 30145 to 30154, give the names "Epoch 0" to "Epoch 9".
    for (uint32_t theID = 30145; theID <= 30154; ++theID) mStrings.SetString(theID, UWideString("Epoch " + std::to_string(theID - 30145)));
    mStrings.SetString(20523, UWideString("Player"));
    // Slot 0 holds a player as well, but in the tab its row serves as the template. The people and
    // computers being edited start at slot 1, and their option records are mPlayerSlots[p - 1].
    gWorld.mPlayers[0] = new KDHumanPlayer(UWideString("Nature"), 0);
    gWorld.mPlayers[1] = new KDHumanPlayer(UWideString("A"), 1);
    gWorld.mPlayers[2] = new KDHumanPlayer(UWideString("B"), 2);
    // The one computer player of the world. The slot owns it and mComputer is a second pointer for
    // the tests, so it must not be deleted through both.
    mComputer = new KDComputerPlayer(UWideString("C"), 3);
    gWorld.mPlayers[3] = mComputer;
    // Epochs 5 to 9 match the range given to the civilization records above, and 3 is the first
    // civilization the tab offers, so an untouched row commits what the player already has.
    for (uint32_t p = 0; p < 4; ++p) {
      Player(p).mTechTree->SetEpochs(5, 9);
      Player(p).mTechTree->mCivilization = 3;
    }
    gWorld.mNumberOfPlayers = 4;
    // This count includes player 0: 4 stands for three real players. That is why the per-player
    // unit limit for 1000 is 333 and not 250.
    gWorld.mScenarioPlayerCount = 4;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mMap = new KDMap(8, 8, 3, 0);
    // The world just points at the fixture's own options. TearDown clears the pointer and deletes
    // nothing.
    gWorld.mGameOptions = &mOptions;
    OpenEditor();
    Settle();
    ClickTab(kSETabPlayers);
    ASSERT_NE(Tab(), nullptr);
  }
  // Takes things down in dependency order: dialogs, unit references, players and map, then the
  // base fixture, and after that the strings, classes and tables that the earlier objects may
  // still refer to.
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    // Gives back the reference taken in AddUnit, while the units' players still exist. Units that
    // a reset already took from their player are kept alive by that reference until here.
    for (KDComplexUnit* theUnit : mUnits) theUnit->Dereference();
    mUnits.clear();
    // Runs over every slot, not just four, because one test fills all seventeen. Deleting an empty
    // slot's null pointer does nothing.
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mScenarioPlayerCount = 3;
    gWorld.mGameOptions = nullptr;
    gGameState.Reset();
    KDSEEditorFixture::TearDown();
    gDBResource = mOldDBStrings;
    for (KDUnitClass* theClass : mClasses) {
      // The global entry is cleared before the reference goes, so gUnitClasses holds no pointer to
      // a class that may just have been freed.
      gUnitClasses[static_cast<size_t>(theClass->mClassID)] = nullptr;
      theClass->Dereference();
    }
    gTechTree.ReleaseTemplateNodes();
    KDUnitClass::SetStringTables(nullptr, nullptr);
    KDWorldTable::Release();
    // A load took one of this test's variants into play; the next test's
    // players must not read it after the table is freed.
    KDUnitClassUpgrade::SetGameVariant(KDUpgradeVariant{});
    KDGameVariant::Release();
    KDDuvozerCivilizationTable::Release();
    // The hold state is global, and the hold test ends with its button still down at time 5000.
    // Without this the next test would begin in the middle of a press.
    gSelectRepeat = KDSESelectRepeat{};
  }

  // Stores the id low byte first, as the record layout keeps it: 9100 is 0x238C, so the bytes
  // become 8C 23 00 00.
  static void KDPutTestString(KDTestTech& ioTech, uint32_t inString) {
    for (uint32_t i = 0; i < 4; ++i) ioTech.mBytes[kNameString + i] = static_cast<uint8_t>(inString >> (8 * i));
  }
  // Builds a class from a one-record text table, enters it in gUnitClasses under its id and notes
  // it in mClasses for TearDown. The id must be a valid index of that array. EXPECT does not stop
  // on a parse failure, but at(0) throws when there is no record.
  KDUnitClass* MakeClass(int32_t inClassID, int32_t inKind) {
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 10\n",
                           theTable, theError),
              keseOK);
    KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
    gUnitClasses[static_cast<size_t>(inClassID)] = theClass;
    mClasses.push_back(theClass);
    return theClass;
  }
  KDSEPlayerScreen* Tab() { return Editor()->GetPlayersTab(); }
  // Looks the player up in gWorld on each call, so it also finds one that was replaced during the
  // test. The slot must be filled with a KDPlayer: an empty one would be dereferenced as null.
  KDPlayer& Player(uint32_t inNumber) { return *dynamic_cast<KDPlayer*>(gWorld.mPlayers[inNumber]); }
  // True picks the list of allowed technologies, false the list of disabled ones. Buttons 342 and
  // 344 move one line or all lines from the first to the second, 343 and 345 back again.
  KDSEUITechListBox& List(bool inAllowed) { return *Tab()->GetTechList(inAllowed); }
  KDSEPlayerRow& Row(int32_t inRow) { return *Tab()->GetRow(inRow); }
  // The ids used with this are 300 for page 0 with names and resources, 349 for page 1 with
  // civilizations and epochs, 368 for page 2 with the computer switches, 301 for the technology
  // page, 3, and 346 for diplomacy and settings. The technology page's category button 331 is
  // pressed the same way.
  void ShowPage(uint32_t inTabID) {
    Click(*Editor()->GetControlByID(inTabID));
    Settle();
  }
  /// Chooses the editor's current player (1..) through its combo.
  void ChoosePlayer(int32_t inPlayer) {
    Editor()->GetPlayerComboBox()->SetCurrentSelection(inPlayer - 1);
    Editor()->GetPlayerComboBox()->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inPlayer - 1));
    Settle();
  }
  void PressButton(uint32_t inID) {
    Click(*Editor()->GetControlByID(inID));
    Settle();
  }
  // The quick save round trips: player 3 becomes a person, as this world
  // saves persons only, and loads run forward.
  void MakePlayerThreeAPerson() {
    mLoad.mForward = true;
    // Call this before giving player 3 any units or stances: the old player object goes, and
    // whatever was attached to it would be lost or left pointing at it.
    delete gWorld.mPlayers[3];
    gWorld.mPlayers[3] = new KDHumanPlayer(UWideString("C"), 3);
    Player(3).mTechTree->SetEpochs(5, 9);
    Player(3).mTechTree->mCivilization = 3;
    // The object it pointed to has just been deleted with the slot.
    mComputer = nullptr;
  }

  /// Three colours: white, blue, red.
  void LoadColours() {
    // The order of the records is the colour index used by the tests: 0 white, 1 blue, 2 red.
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because an ASSERT in here leaves just this
    // function, and they release KDColorTable themselves at their end, as TearDown does not.
    KDParsedTable theTable;
    std::string theError;
    ASSERT_EQ(KDParseTable("table = DBColorTable\n[record]\nFirst = 1 1 1\n[record]\nFirst = 0 0 1\n"
                           "[record]\nFirst = 1 0 0\n",
                           theTable, theError),
              keseOK)
        << theError;
    // The parsed text is written out in the table's binary layout and read back through the
    // database loader. Writing leaves the position at the end, so it has to be rewound first.
    FSMemoryFile theBytes;
    KDWriteTable(theBytes, *theTable.mLayout, theTable.mRecords);
    theBytes.SetPosition(0);
    ASSERT_EQ(KDLoadDatabaseTable(kkdttColorTable, theBytes), keseOK);
    ASSERT_EQ(KDColorTable::GetCount(), 3u);
  }
  std::vector<int32_t> Ids(bool inAllowed) { return List(inAllowed).GetTechIDs(); }
  // Reads the flag from the player's own tree, not from the list boxes, so a test can tell a real
  // change from one that is merely displayed. The id must be in that tree.
  bool Disabled(uint32_t inPlayer, int32_t inID) {
    return Player(inPlayer).mTechTree->GetDatabaseRecord(inID)->mIsDisabled != 0;
  }
  // Gives the player a unit of the first class made, 601. The extra reference and the entry in
  // mUnits keep the object valid when a reset removes it from the player; tests then compare
  // GetUnitCount before and after.
  KDComplexUnit* AddUnit(uint32_t inPlayer) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(mClasses.front(), &Player(inPlayer));
    theUnit->mHitPoints = 10;
    Player(inPlayer).AddUnit(theUnit, false);
    theUnit->Reference();
    mUnits.push_back(theUnit);
    return theUnit;
  }

  KDGameOptions mOptions;
  UResourceFile mDBStrings;
  UResourceFile* mOldDBStrings = nullptr;
  // Borrowed from slot 3 of the world, and null once MakePlayerThreeAPerson has run.
  KDComputerPlayer* mComputer = nullptr;
  std::vector<KDUnitClass*> mClasses;
  // One reference is held for each entry, released in TearDown.
  std::vector<KDComplexUnit*> mUnits;
};

// ---- Technology lists ------------------------------------------------------

TEST_F(KDSEPlayersTabTest, ListsSortInTheFourOrders) {
  // One setting of the two display choices, with the lines and ids it must give. Both vectors run
  // in display order, so entry i of one belongs to entry i of the other.
  struct Case {
    bool mByEpoch, mTechNames;
    std::vector<std::string> mLines;
    std::vector<int32_t> mIDs;
  };
  // Ids 5 and 6000 are both epoch 5; 2500 is epoch 1 ("2: ").
  const std::vector<Case> theCases = {
      {true, true, {"1: Mike", "2: Zulu", "6: ", "6: Bravo"}, {1001, 2500, 5, 6000}},
      {false, true, {"", "Bravo", "Mike", "Zulu"}, {5, 6000, 1001, 2500}},
      {true, false, {"1: Class z", "2: Class v", "6: ", "6: Class u"}, {1001, 2500, 5, 6000}},
      {false, false, {"", "Class u", "Class v", "Class z"}, {5, 6000, 2500, 1001}},
  };
  auto* theEpochBox = Editor()->GetControl<UICheckBox>(kSEGroupByEpochBox);
  auto* theTechRadio = Editor()->GetControl<UIRadioButton>(kSETechNamesRadio);
  // Button 330 is the other half of the names choice: checked, the lines carry class names in
  // place of technology names.
  auto* theUnitRadio = Editor()->GetControl<UIRadioButton>(330);
  KDSEUITechListBox& theList = List(true);
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(std::to_string(theCase.mByEpoch) + std::to_string(theCase.mTechNames));
    theEpochBox->SetChecked(theCase.mByEpoch);
    theCase.mTechNames ? theTechRadio->Check() : theUnitRadio->Check();
    theList.Clear();
    // This order matches none of the four expected ones, so a rebuild that failed to sort could
    // not pass. Id 5 has no name, which leaves its text empty and puts it ahead of "Bravo" within
    // epoch 5.
    for (int32_t theID : {6000, 2500, 5, 1001}) theList.AddTech(theID);
    theList.Rebuild(true);
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < theList.GetLineCount(); ++i) theLines.push_back(theList.GetLine(i));
    EXPECT_EQ(theLines, theCase.mLines);
    // The ids follow their lines.
    EXPECT_EQ(theList.GetTechIDs(), theCase.mIDs);
  }
}

// Walks the chain 2001, 2002, 2003 in both directions: moving a node to the disabled side drags
// its dependents along, and moving one back drags its prerequisites. Flags in the tree and lines
// in both lists are checked together, since either could change without the other.
TEST_F(KDSEPlayersTabTest, DisablingAndEnablingFollowTheChainBothWays) {
  ShowPage(301);
  ASSERT_EQ(Tab()->GetCurrentPage(), 3);
  const std::vector<int32_t> theAllowed = Ids(true);
  ASSERT_NE(std::find(theAllowed.begin(), theAllowed.end(), 2001), theAllowed.end());
  // Disabling the chain's root takes everything that needs it along.
  List(true).SelectLine(List(true).FindLine(2001));
  PressButton(342);
  for (int32_t theID : {2001, 2002, 2003}) {
    EXPECT_TRUE(Disabled(1, theID)) << theID;
    EXPECT_GE(List(false).FindLine(theID), 0) << theID;
    // FindLine gives a negative number when the id has no line.
    EXPECT_LT(List(true).FindLine(theID), 0) << theID;
  }
  EXPECT_FALSE(Disabled(1, 1001));
  EXPECT_FALSE(Disabled(2, 2001)) << "only the current player's tree changes";
  // Enabling the chain's end brings back everything it needs.
  List(false).SelectLine(List(false).FindLine(2003));
  PressButton(343);
  for (int32_t theID : {2001, 2002, 2003}) {
    EXPECT_FALSE(Disabled(1, theID)) << theID;
    EXPECT_GE(List(true).FindLine(theID), 0) << theID;
  }
  // Nothing but the chain had been disabled, so once its three nodes are back the disabled list
  // has to be empty.
  EXPECT_EQ(List(false).GetLineCount(), 0u);
}

// The enabling cascade goes towards the root only. With all three disabled, enabling 2002 needs
// 2001 and brings it back, but nothing needs 2003, so it stays disabled.
TEST_F(KDSEPlayersTabTest, EnablingTheChainsMiddleLeavesItsDependentDisabled) {
  ShowPage(301);
  List(true).SelectLine(List(true).FindLine(2001));
  PressButton(342);
  List(false).SelectLine(List(false).FindLine(2002));
  PressButton(343);
  EXPECT_FALSE(Disabled(1, 2001));
  EXPECT_FALSE(Disabled(1, 2002));
  EXPECT_TRUE(Disabled(1, 2003));
}

TEST_F(KDSEPlayersTabTest, MovingEveryLineEmptiesTheListAndAnEmptyListQueuesNothing) {
  ShowPage(301);
  const size_t theCount = List(true).GetLineCount();
  // Guards the rest of the test: with an empty list to begin with, the comparisons below would
  // hold without any line having moved.
  ASSERT_GT(theCount, 3u);
  PressButton(344);
  EXPECT_EQ(List(true).GetLineCount(), 0u);
  EXPECT_EQ(List(false).GetLineCount(), theCount);
  int32_t theLine = -1;
  // GetCurrentSelection returns 0 when there is a selection and something else when there is none;
  // the line goes out through the argument.
  EXPECT_NE(List(true).GetCurrentSelection(theLine), 0) << "nothing to select in an empty list";
  // ">>" and ">" again: nothing left to move, nothing changes.
  PressButton(344);
  PressButton(342);
  EXPECT_EQ(List(false).GetLineCount(), theCount);
  // "<<" brings them all back.
  PressButton(345);
  EXPECT_EQ(List(true).GetLineCount(), theCount);
  EXPECT_EQ(List(false).GetLineCount(), 0u);
}

// Checks which line becomes selected after a move, so that pressing the button repeatedly works
// through a list. Ids are compared, not line numbers, because removing a line shifts those below
// it.
TEST_F(KDSEPlayersTabTest, NextSelectionGoesForwardThenBackward) {
  ShowPage(301);
  ShowPage(331);  // buildings: five independent technologies
  ASSERT_EQ(List(true).GetLineCount(), 5u);
  // Taken before any move, as the key for the checks: moving theOrder[2] leaves 0, 1, 3, 4 with
  // theOrder[3] selected. Moving theOrder[4] then leaves 0, 1, 3, and the selection falls back to
  // theOrder[3] again.
  const std::vector<int32_t> theOrder = Ids(true);
  // A middle line moves: the line after it is selected.
  List(true).SelectLine(2);
  PressButton(342);
  int32_t theLine = -1;
  ASSERT_EQ(List(true).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(List(true).GetTechIDs()[static_cast<size_t>(theLine)], theOrder[3]);
  // The last line moves: nothing follows it, the one before is selected.
  List(true).SelectLine(static_cast<int32_t>(List(true).GetLineCount()) - 1);
  PressButton(342);
  ASSERT_EQ(List(true).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(List(true).GetTechIDs()[static_cast<size_t>(theLine)], theOrder[3]);
  // The other list keeps its selected node.
  ASSERT_EQ(List(false).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(List(false).GetTechIDs()[static_cast<size_t>(theLine)], theOrder[2]);
}

// A move asks for a reset of the player when the node's epoch is at or below the tree's current
// one, as that can touch what the player already has. The order here matters: the mark stays set
// once made, so 6000, which must not set it, has to go before 2500.
TEST_F(KDSEPlayersTabTest, AMoveMarksAResetOnlyForNodesNotAboveTheCurrentEpoch) {
  ShowPage(301);
  // The tree stands in epoch 1: ids of epoch 0 and 1 are reached, 2500 too
  // (epoch 1), 6000 (epoch 5) is not.
  Player(1).mTechTree->mCurrentEpoch = 1;
  List(true).SelectLine(List(true).FindLine(6000));
  PressButton(342);
  EXPECT_EQ(Tab()->GetResetMark(1).first, 0);
  List(true).SelectLine(List(true).FindLine(2500));
  PressButton(342);
  EXPECT_EQ(Tab()->GetResetMark(1), (std::pair<uint8_t, uint8_t>{1, 0}));
}

// Highlights are kept as visible rows, not as line numbers, so they must be worked out again from
// the first visible line. The allowed list marks the dependents that would be disabled along with
// the selection, the disabled list marks the prerequisites that would be enabled with it.
TEST_F(KDSEPlayersTabTest, HighlightRowsFollowScrolling) {
  ShowPage(301);
  KDSEUITechListBox& theList = List(true);
  // A list two lines high scrolls.
  const UIRectangle theOld = theList.GetRectangle();
  // A line takes the pixel height plus 4, so two and a half of them leave room for exactly two
  // whole lines.
  theList.SetRectangle(UIRectangle{theOld.mLeft, theOld.mTop, theOld.mWidth, 2.5f * (theList.GetPixelHeight() + 4.0f)});
  ASSERT_EQ(theList.GetVisibleLineCount(), 2u);
  // Class names: 6000, 2500, 2003, 2002, 2001, 1001.
  ASSERT_EQ(theList.GetTechIDs(), (std::vector<int32_t>{6000, 2500, 2003, 2002, 2001, 1001}));
  theList.SelectLine(4);
  theList.SetFirstVisibleLine(2);
  theList.UpdateHighlight(Player(1).mTechTree.get());
  EXPECT_EQ(theList.GetHighlightRows(), (std::vector<int32_t>{0, 1})) << "lines 2 and 3 in rows 0 and 1";
  theList.SetFirstVisibleLine(3);
  theList.UpdateHighlight(Player(1).mTechTree.get());
  EXPECT_EQ(theList.GetHighlightRows(), (std::vector<int32_t>{0})) << "line 3 in row 0; the selection is not marked";
  // The highlight is drawn: one blue rectangle per row.
  UIDrawList theItems;
  theList.CopyData(theItems);
  // Counts by kind and colour, full blue without red, so that other rectangles and the text among
  // the draw items do not matter.
  const auto theBlue = std::count_if(theItems.begin(), theItems.end(), [](const UIDrawItem& inItem) {
    return inItem.mKind == UIDrawItem::kRectangle && inItem.mColour.mBlue == 1.0f && inItem.mColour.mRed == 0.0f;
  });
  EXPECT_EQ(theBlue, 1);
  // The disabled list marks what the selected node needs.
  PressButton(344);
  KDSEUITechListBox& theOther = List(false);
  theOther.SelectLine(theOther.FindLine(2003));
  // With the first line at the top a row number equals its line number, which lets the loop below
  // index GetTechIDs with the rows directly.
  theOther.SetFirstVisibleLine(0);
  theOther.UpdateHighlight(Player(1).mTechTree.get());
  std::vector<int32_t> theNeeded;
  for (int32_t theRow : theOther.GetHighlightRows()) theNeeded.push_back(theOther.GetTechIDs()[static_cast<size_t>(theRow)]);
  std::sort(theNeeded.begin(), theNeeded.end());
  EXPECT_EQ(theNeeded, (std::vector<int32_t>{2001, 2002}));
}

// The lists are filled from the shared technologies, while the flags live in each player's tree,
// and the two can differ. An id without a record in the tree must be left out of a refill and must
// not disturb a move.
TEST_F(KDSEPlayersTabTest, ListsSkipIdsThePlayersTreeLacks) {
  ShowPage(301);
  // A tree saved with another table: 1001 is not in it.
  KDTechTreeEpoch* theEpoch = Player(1).mTechTree->GetEpoch(0);
  ASSERT_NE(theEpoch, nullptr);
  theEpoch->mTechnologies.erase(1001);
  Tab()->FillTechLists();
  EXPECT_LT(List(true).FindLine(1001), 0);
  // Moving every line still works around the missing id.
  List(true).AddTech(1001);
  PressButton(344);
  EXPECT_EQ(List(true).GetLineCount(), 0u);
}

// ---- The technology page ---------------------------------------------------

TEST_F(KDSEPlayersTabTest, ChoosingAnotherPlayerShowsItsTree) {
  ShowPage(301);
  // Both changes go to player 2 while the tab still shows player 1. The check before ChoosePlayer
  // makes sure that player 1's list is unaffected, and the ones after it that the lists and the
  // civilization combo follow the choice.
  Player(2).mTechTree->GetDatabaseRecord(1001)->SetDisabled(1, true);
  Player(2).SetCivilization(4, 1, true, true);
  EXPECT_GE(List(true).FindLine(1001), 0);
  ChoosePlayer(2);
  EXPECT_LT(List(true).FindLine(1001), 0);
  EXPECT_GE(List(false).FindLine(1001), 0);
  int32_t theLine = -1;
  ASSERT_EQ(Tab()->GetCivilizationCombo()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(Tab()->GetCivilizationCombo()->GetLine(static_cast<uint32_t>(theLine)), "Civ 4");
}

TEST_F(KDSEPlayersTabTest, ClassificationPutsEachTechnologyInItsCategory) {
  // The order within the global lists is not what is tested, so both sides are compared in
  // ascending order.
  const auto Sorted = [](std::vector<int32_t> inIDs) {
    std::sort(inIDs.begin(), inIDs.end());
    return inIDs;
  };
  EXPECT_EQ(Sorted(gUnitTechnologies), (std::vector<int32_t>{1001, 2001, 2002, 2003, 2500, 6000}));
  EXPECT_EQ(Sorted(gBuildingTechnologies), (std::vector<int32_t>{3001, 3002, 3003, 3004, 3005}));
  // Its class 621 has kind 5 like the land units, yet the category 27 set in SetUp takes 4001 out
  // of the unit list.
  EXPECT_EQ(Sorted(gKind27Technologies), (std::vector<int32_t>{4001}));
  // A negative class and a class never loaded.
  EXPECT_EQ(Sorted(gOtherTechnologies), (std::vector<int32_t>{4002, 4003}));
}

// Calls ButtonDown once per frame with the time, as a held button would, and notes the times at
// which the disabled list grew. The first move comes at 0, the next after 500 ms and further ones
// every 200 ms, at 700 and 900. Time is passed in, so the result does not depend on the speed of
// the machine.
TEST_F(KDSEPlayersTabTest, HoldingMoveOneRepeatsAfterADelayThenEveryInterval) {
  ShowPage(301);
  ShowPage(331);
  ASSERT_EQ(List(true).GetLineCount(), 5u);
  List(true).SelectLine(0);
  auto* theButton = Editor()->GetControl<KDSEBSelect>(342);
  std::vector<uint32_t> theMoves;
  size_t theDisabled = 0;
  // One second on a fake interface clock, a frame every 50 ms.
  for (uint32_t theNow = 0; theNow <= 1000; theNow += 50) {
    theButton->ButtonDown(theNow);
    Settle();
    if (List(false).GetLineCount() != theDisabled) {
      theDisabled = List(false).GetLineCount();
      theMoves.push_back(theNow);
    }
  }
  // Ends the hold, so that the press at 5000 counts as a new one. Four of the five buildings have
  // moved by now, and that press moves the last.
  theButton->ButtonUp();
  EXPECT_EQ(theMoves, (std::vector<uint32_t>{0, 500, 700, 900}));
  // A new press moves at once.
  theButton->ButtonDown(5000);
  Settle();
  EXPECT_EQ(List(false).GetLineCount(), 5u);
}

TEST_F(KDSEPlayersTabTest, RefillsDropCivilizationNamesAndTheEpochBoxFollowsTheFilter) {
  ShowPage(301);
  // A civilization-specific node gets its civilization's name only when the
  // filter box is unticked and the lists are redrawn.
  auto* theNode = const_cast<KDTechTreeNodeData*>(gTechTree.GetDatabaseRecord(1001)->mData);
  theNode->mCivilization = 4;
  Tab()->GetCivilizationFilter()->SetChecked(false);
  Tab()->RedrawTechLists();
  const int32_t theLine = List(true).FindLine(1001);
  ASSERT_GE(theLine, 0);
  EXPECT_NE(List(true).GetLine(static_cast<uint32_t>(theLine)).find(" ("), std::string::npos);
  // A refill never adds them.
  Tab()->FillTechLists();
  // The line is looked up again each time, because a refill or redraw may put 1001 in another
  // place.
  EXPECT_EQ(List(true).GetLine(static_cast<uint32_t>(List(true).FindLine(1001))).find(" ("), std::string::npos);
  Tab()->GetCivilizationFilter()->SetChecked(true);
  Tab()->RedrawTechLists();
  EXPECT_EQ(List(true).GetLine(static_cast<uint32_t>(List(true).FindLine(1001))).find(" ("), std::string::npos);
  theNode->mCivilization = 0;
}

// ---- Player rows -----------------------------------------------------------

TEST_F(KDSEPlayersTabTest, PlayerCountShowsRowsAndQueuesTheWorldCount) {
  struct Case {
    int32_t mLine;
    int32_t mShownLast;
  };
  for (const Case& theCase : {Case{0, 2}, Case{14, 16}}) {
    SCOPED_TRACE(theCase.mLine);
    Tab()->GetMaxPlayerCombo()->ChangeSelection(theCase.mLine);
    // The rows could be checked at once, but the world's count is changed through the queue, so it
    // has to run before gWorld is read.
    Settle();
    for (int32_t p = 0; p < kSEPlayerRows; ++p) {
      EXPECT_EQ(Row(p).Get(KDSEPlayerRow::kFirstResource)->IsShown(), p <= theCase.mShownLast) << p;
    }
    EXPECT_EQ(gWorld.mScenarioPlayerCount, theCase.mShownLast + 1);
    // The editor's own player combo leaves out player 0, so it has one line fewer than there are
    // rows.
    EXPECT_EQ(Editor()->GetPlayerComboBox()->GetLineCount(), static_cast<uint32_t>(theCase.mShownLast));
  }
}

TEST_F(KDSEPlayersTabTest, CurrentPlayerIsKeptOrFallsBackToTheLast) {
  Tab()->GetMaxPlayerCombo()->ChangeSelection(4);  // six players
  Editor()->GetPlayerComboBox()->SetCurrentSelection(2);
  Tab()->GetMaxPlayerCombo()->ChangeSelection(6);  // eight: kept
  int32_t theLine = -1;
  ASSERT_EQ(Editor()->GetPlayerComboBox()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 2);
  Tab()->GetMaxPlayerCombo()->ChangeSelection(0);  // two: the last one
  ASSERT_EQ(Editor()->GetPlayerComboBox()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 1);
  EXPECT_EQ(Tab()->GetCurrentPlayerIndex(), 2);
}

// The fixture offers three kinds of row: 0 the template, 1 a person and 3 a computer player. Each
// page is checked on the kinds where they differ, and the previous page's controls have to be
// hidden again.
TEST_F(KDSEPlayersTabTest, PagesShowEachKindOfRowItsControls) {
  ShowPage(349);
  ASSERT_EQ(Tab()->GetCurrentPage(), 1);
  // Shared vision for existing players only; the computer option for
  // computer players only.
  EXPECT_TRUE(Row(1).Get(KDSEPlayerRow::kSharedVision)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kComputerOption)->IsShown());
  EXPECT_TRUE(Row(3).Get(KDSEPlayerRow::kComputerOption)->IsShown());
  EXPECT_TRUE(Row(0).Get(KDSEPlayerRow::kCivilization)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kFirstResource)->IsShown());
  ShowPage(368);
  // Computer settings for computer players and the template, never humans.
  EXPECT_TRUE(Row(0).Get(KDSEPlayerRow::kFirstFlag)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kFirstFlag)->IsShown());
  EXPECT_TRUE(Row(3).Get(KDSEPlayerRow::kPercentage)->IsShown());
  ShowPage(346);
  EXPECT_FALSE(Row(3).Get(KDSEPlayerRow::kPercentage)->IsShown());
  EXPECT_TRUE(Tab()->GetSettingsPage()->GetButton(1, 2)->IsShown());
  ShowPage(300);
  EXPECT_TRUE(Row(1).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kFirstResource + 4)->IsShown()) << "the fifth resource is never shown";
}

// A refresh writes values into all rows, but may show just what belongs to the current page.
// Otherwise page 0's controls would come up on top of the page that is open.
TEST_F(KDSEPlayersTabTest, ARefreshOnAnotherPageKeepsThatPagesHeadersAndRows) {
  // Label 319 heads page 0's names, 318 page 1's civilizations.
  ShowPage(349);
  Tab()->Refresh();
  EXPECT_TRUE(Editor()->GetControlByID(318)->IsShown());
  EXPECT_FALSE(Editor()->GetControlByID(319)->IsShown());
  EXPECT_TRUE(Row(1).Get(KDSEPlayerRow::kCivilization)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  // The technology page has no rows and no row headers.
  ShowPage(301);
  Tab()->Refresh();
  EXPECT_FALSE(Editor()->GetControlByID(319)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  EXPECT_FALSE(Row(1).Get(KDSEPlayerRow::kCivilization)->IsShown());
}

// Goes once round between the world and the rows: world to rows, edits in the rows, commit to the
// world, and a second refresh that has to show what was stored and not what was typed.
TEST_F(KDSEPlayersTabTest, RefreshCommitRefreshLeavesRowsAndWorldAgreeing) {
  // As a float, 0.29 lies just below 0.29, so cutting off the product with 100 could give 28. The
  // slider has to show 29.
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.29f;
  mComputer->mExplorationEnabled = 1;
  Player(2).SetResourceAmount(3, 1234);
  Tab()->Refresh();
  EXPECT_EQ(Row(3).Get<UISlider>(KDSEPlayerRow::kPercentage)->GetPosition(), 29u);
  EXPECT_EQ(Row(3).Get<UITextLabel>(KDSEPlayerRow::kPercentageValue)->GetText(), "29");
  // Resource numbers start at 2 in the first field, so resource 3 belongs to the field
  // kFirstResource + 1. The amounts checked after the commit follow the same shift.
  EXPECT_EQ(Row(2).Get<UIEditBox>(KDSEPlayerRow::kFirstResource + 1)->GetText(), "1234");
  EXPECT_TRUE(Row(3).Get<UICheckBox>(KDSEPlayerRow::kFirstFlag + 5)->GetChecked());
  // Edits: a name, resources (one not a number, one negative), a switch,
  // the percentage and the last epoch.
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->SetText("Amber");
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->SetText("250");
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kFirstResource + 1)->SetText("-5");
  // Text that is not a number commits as 0, just as the negative amount does.
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kFirstResource + 2)->SetText("lots");
  Row(3).Get<UICheckBox>(KDSEPlayerRow::kFirstFlag + 2)->SetChecked(true);
  Row(3).Get<UISlider>(KDSEPlayerRow::kPercentage)->SetPosition(40);
  Row(2).Get<UIComboBox>(KDSEPlayerRow::kLastEpoch)->SetCurrentSelection(2);
  Tab()->Commit();
  EXPECT_EQ(Player(1).mName.ToUTF8(), "Amber");
  EXPECT_EQ(mOptions.mPlayerSlots[0].mName.ToUTF8(), "Amber");
  EXPECT_EQ(Player(1).GetResourceAmount(2), 250);
  EXPECT_EQ(Player(1).GetResourceAmount(3), 0) << "a negative amount commits 0";
  EXPECT_EQ(Player(1).GetResourceAmount(4), 0);
  EXPECT_EQ(mComputer->mTimedAttacksEnabled, 1);
  EXPECT_FLOAT_EQ(mComputer->mCitizenTargetCountPopLimitPercentage, 0.40f);
  EXPECT_EQ(mComputer->mUsePercentageOnlyForCitizenCount, 1);
  EXPECT_EQ(Player(2).mTechTree->mLastEpoch, 7);
  Tab()->Refresh();
  EXPECT_EQ(Row(1).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->GetText(), "Amber");
  EXPECT_EQ(Row(1).Get<UIEditBox>(KDSEPlayerRow::kFirstResource + 1)->GetText(), "0");
  EXPECT_EQ(Row(3).Get<UISlider>(KDSEPlayerRow::kPercentage)->GetPosition(), 40u);
  EXPECT_TRUE(Row(3).Get<UICheckBox>(KDSEPlayerRow::kFirstFlag + 2)->GetChecked());
  int32_t theLine = -1;
  ASSERT_EQ(Row(2).Get<UIComboBox>(KDSEPlayerRow::kLastEpoch)->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 2);
}

// Each row gets a name, an amount and a percentage of its own, so a row that reads or writes a
// neighbour's player or slot shows up at once. Slot p - 1 belongs to player p, which is where a
// shift by one would appear.
TEST_F(KDSEPlayersTabTest, SixteenPlayersLeaveRowsSlotsAndComputerPlayersAgreeing) {
  // Every row of a full world: each edit lands on its own player, slot and
  // computer player, and the next refresh shows it back in its own row.
  for (uint32_t p = 4; p <= 16; ++p) {
    gWorld.mPlayers[p] = new KDComputerPlayer(UWideString("P" + std::to_string(p)), p);
    Player(p).mTechTree->SetEpochs(5, 9);
    Player(p).mTechTree->mCivilization = 3;
  }
  // Sixteen players and player 0. TearDown deletes the added ones, since it goes through all
  // slots.
  gWorld.mNumberOfPlayers = 17;
  gWorld.mScenarioPlayerCount = 17;
  Tab()->Refresh();
  Settle();
  for (int32_t p = 1; p <= 16; ++p) {
    Row(p).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->SetText("Name " + std::to_string(p));
    Row(p).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->SetText(std::to_string(100 + p));
    Row(p).Get<UISlider>(KDSEPlayerRow::kPercentage)->SetPosition(static_cast<uint32_t>(10 + p));
  }
  Tab()->Commit();
  for (int32_t p = 1; p <= 16; ++p) {
    // Overwritten after the commit without another one, so the right text can come back only
    // through the refresh.
    Row(p).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->SetText("stale");
    Row(p).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->SetText("0");
  }
  Tab()->Refresh();
  for (uint32_t p = 1; p <= 16; ++p) {
    const auto theRow = static_cast<int32_t>(p);
    const std::string theName = "Name " + std::to_string(p);
    EXPECT_EQ(Player(p).mName.ToUTF8(), theName);
    EXPECT_EQ(mOptions.mPlayerSlots[p - 1].mName.ToUTF8(), theName) << p;
    EXPECT_EQ(Row(theRow).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->GetText(), theName);
    EXPECT_EQ(Player(p).GetResourceAmount(KDPlayer::kFirstResource), 100 + static_cast<int32_t>(p)) << p;
    EXPECT_EQ(Row(theRow).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->GetText(), std::to_string(100 + p));
    // Players 1 and 2 are people and have no computer side to compare.
    if (Player(p).mComputerPlayer == nullptr) continue;
    // Neighbouring rows differ by 0.01, far more than this tolerance, so float rounding passes but
    // another row's value does not.
    EXPECT_NEAR(Player(p).mComputerPlayer->mCitizenTargetCountPopLimitPercentage, 0.01f * static_cast<float>(10 + p), 1e-5f) << p;
    EXPECT_EQ(Row(theRow).Get<UISlider>(KDSEPlayerRow::kPercentage)->GetPosition(), 10 + p) << p;
  }
}

// The table may hold no entry for a player's colour, and then the button shows entry 0, white. A
// commit that wrote every button's colour would turn such players white, so just a button that was
// clicked may write.
TEST_F(KDSEPlayersTabTest, OnlyAChosenColourIsCommitted) {
  ASSERT_NO_FATAL_FAILURE(LoadColours());
  // A colour the table lacks shows as entry 0 and stays as it is.
  Player(1).SetColor(0.2f, 0.3f, 0.4f);
  Player(2).SetColor(0.2f, 0.3f, 0.4f);
  Tab()->Refresh();
  auto* theButton = Row(2).Get<KDSERowColorButton>(KDSEPlayerRow::kColor);
  Click(*theButton);
  ASSERT_TRUE(theButton->GetChanged());
  Tab()->Commit();
  EXPECT_EQ(Player(1).mColor.mRed, 0.2f);
  EXPECT_EQ(Player(1).mColor.mBlue, 0.4f);
  const KDColor theChosen = KDColorTable::GetColor(theButton->GetIndex());
  // The button stood at entry 0 for want of a match, and one click takes it to entry 1, blue.
  EXPECT_EQ(theButton->GetIndex(), 1);
  EXPECT_EQ(Player(2).mColor.mRed, theChosen.mRed);
  EXPECT_EQ(Player(2).mColor.mBlue, 1.0f);
  KDColorTable::Release();
}

TEST_F(KDSEPlayersTabTest, RowsCarryTheColourIndexComputerOptionAndSharedVision) {
  ASSERT_NO_FATAL_FAILURE(LoadColours());
  struct Case {
    uint32_t mPlayer;
    KDColor mColor;
    int32_t mSlotIndex;    ///< the slot record's colour index before
    uint8_t mSlotOption;   ///< the slot record's computer option before
    uint8_t mVision;       ///< the player's shared vision before
    int32_t mShownIndex;   ///< the button after the refresh
    int32_t mClicks;       ///< clicks on the colour button
    // Between them the cases tick, untick and leave each box as it was, so a commit that ignored
    // either box would fail in at least one row.
    bool mTickOption, mTickVision;
    int32_t mSavedIndex;   ///< the slot's colour index after the commit
    KDColor mSavedColor;
  };
  // Red, blue and white are entries 2, 1 and 0 of the table, and kOdd is in none. In the first
  // case one click steps from entry 2 round to 0, hence white after the commit.
  const KDColor kBlue{0, 0, 1}, kRed{1, 0, 0}, kWhite{1, 1, 1}, kOdd{0.2f, 0.3f, 0.4f};
  const std::vector<Case> theCases = {
      // The slot's index names the player's colour: shown as it is.
      {1, kRed, 2, 1, 1, 2, 1, true, false, 0, kWhite},
      // A stale index: the player's colour is looked up instead.
      {2, kBlue, 0, 1, 0, 1, 0, false, true, 1, kBlue},
      // A colour the table lacks: shown as entry 0, kept with its index.
      {3, kOdd, 2, 0, 1, 0, 0, true, true, 2, kOdd},
  };
  for (const Case& c : theCases) {
    Player(c.mPlayer).SetColor(c.mColor.mRed, c.mColor.mGreen, c.mColor.mBlue);
    mOptions.mPlayerSlots[c.mPlayer - 1].mValueD = c.mSlotIndex;
    mOptions.mPlayerSlots[c.mPlayer - 1].mFlag3 = c.mSlotOption;
    Player(c.mPlayer).SetSharesAlliedVision(c.mVision);
  }
  ShowPage(349);
  Tab()->Refresh();
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mPlayer);
    KDSEPlayerRow& theRow = Row(static_cast<int32_t>(c.mPlayer));
    EXPECT_EQ(theRow.Get<KDSERowColorButton>(KDSEPlayerRow::kColor)->GetIndex(), c.mShownIndex);
    EXPECT_EQ(theRow.Get<UICheckBox>(KDSEPlayerRow::kComputerOption)->GetChecked(), c.mSlotOption != 0);
    EXPECT_EQ(theRow.Get<UICheckBox>(KDSEPlayerRow::kSharedVision)->GetChecked(), c.mVision != 0);
    for (int32_t i = 0; i < c.mClicks; ++i) Click(*theRow.Get<KDSERowColorButton>(KDSEPlayerRow::kColor));
    theRow.Get<UICheckBox>(KDSEPlayerRow::kComputerOption)->SetChecked(c.mTickOption);
    theRow.Get<UICheckBox>(KDSEPlayerRow::kSharedVision)->SetChecked(c.mTickVision);
  }
  // One commit for all three rows, so that a row which spoilt another's slot or colour would be
  // noticed.
  Tab()->Commit();
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mPlayer);
    const KDPlayerSlotOptions& theSlot = mOptions.mPlayerSlots[c.mPlayer - 1];
    EXPECT_EQ(theSlot.mValueD, c.mSavedIndex);
    EXPECT_EQ(theSlot.mFlag3, c.mTickOption ? 1 : 0);
    EXPECT_EQ(Player(c.mPlayer).mSharesAlliedVision, c.mTickVision ? 1 : 0);
    EXPECT_EQ(Player(c.mPlayer).mColor.mRed, c.mSavedColor.mRed);
    EXPECT_EQ(Player(c.mPlayer).mColor.mGreen, c.mSavedColor.mGreen);
    EXPECT_EQ(Player(c.mPlayer).mColor.mBlue, c.mSavedColor.mBlue);
  }
  KDColorTable::Release();
}

TEST_F(KDSEPlayersTabTest, AColourChangeGivesTheMinimapOneFullRedraw) {
  ASSERT_NO_FATAL_FAILURE(LoadColours());
  // A common starting colour in the table, so that a click is what makes the difference.
  for (uint32_t p = 1; p <= 3; ++p) Player(p).SetColor(1, 1, 1);
  KDMiniMap theMiniMap(gWorld.mMap, &Player(1));
  theMiniMap.SetMapArea({0, 0, 31, 31});
  // Works off whatever redraw the new minimap starts with, so that it is not counted against the
  // first case.
  theMiniMap.FlushPixelQueue(true);
  // Puts the global back even when an ASSERT leaves the test early. It is declared after
  // theMiniMap and so destroyed before it, which means gMiniMap does not point at a dead local for
  // a moment.
  struct Restore {
    KDMiniMap* mOld;
    ~Restore() { gMiniMap = mOld; }
  } theRestore{gMiniMap};
  gMiniMap = &theMiniMap;
  struct Case {
    const char* mWhat;
    std::vector<int32_t> mRecoloured;  ///< rows whose colour button is clicked once
    uint32_t mRedraws;
  };
  // However many players change colour, one commit asks for one redraw;
  // a commit that changes none asks for none, even right after one that did.
  const std::vector<Case> theCases = {
      {"no colour changed", {}, 0},
      {"one player's colour", {2}, 1},
      {"three players' colours", {1, 2, 3}, 1},
      {"the colours kept", {}, 0},
  };
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mWhat);
    Tab()->Refresh();
    for (int32_t theRow : c.mRecoloured) Click(*Row(theRow).Get<KDSERowColorButton>(KDSEPlayerRow::kColor));
    // Read after the clicks and before the commit; the difference at the end is then the number of
    // redraws that this commit alone caused.
    const uint32_t theBefore = theMiniMap.GetFullRebuildCount();
    Tab()->Commit();
    EXPECT_EQ(theMiniMap.IsFullRebuildPending(), c.mRedraws > 0);
    theMiniMap.FlushPixelQueue(true);
    // The second flush has nothing left to do. Were the request not cleared by the first, the
    // count would rise by two.
    theMiniMap.FlushPixelQueue(true);
    EXPECT_EQ(theMiniMap.GetFullRebuildCount() - theBefore, c.mRedraws);
    EXPECT_FALSE(theMiniMap.IsFullRebuildPending());
  }
  KDColorTable::Release();
}

TEST_F(KDSEPlayersTabTest, AStartEpochChangeResetsThePlayerOnce) {
  AddUnit(1);
  AddUnit(2);
  AddUnit(2);
  Tab()->Refresh();
  ASSERT_EQ(Player(2).GetUnitCount(), 2);
  auto* theStart = Row(2).Get<UIComboBox>(KDSEPlayerRow::kStartEpoch);
  theStart->SetCurrentSelection(1);
  theStart->FireTrigger(kuitrChanged, 1);
  // The last-epoch list now starts at the new epoch.
  EXPECT_EQ(Row(2).Get<UIComboBox>(KDSEPlayerRow::kLastEpoch)->GetLineCount(), 4u);
  Tab()->Commit();
  EXPECT_EQ(Player(2).GetUnitCount(), 0);
  EXPECT_EQ(Player(1).GetUnitCount(), 1);
  EXPECT_EQ(Player(2).mTechTree->mCurrentEpoch, 6);
  // The commit carries out the reset and clears its mark. The unit added next would otherwise be
  // lost in the following commit.
  EXPECT_EQ(Tab()->GetResetMark(2).first, 0);
  AddUnit(2);
  Tab()->Commit();
  EXPECT_EQ(Player(2).GetUnitCount(), 1) << "no change, no second reset";
}

TEST_F(KDSEPlayersTabTest, SetPlayersCopiesOnlyTheCurrentPagesControls) {
  Tab()->GetMaxPlayerCombo()->ChangeSelection(1);  // three players
  // Fetches the switch afresh from its row, so the same call serves for the template, the person
  // and the computer player.
  const auto Switch = [this](int32_t inRow) { return Row(inRow).Get<UICheckBox>(KDSEPlayerRow::kFirstFlag + 1); };
  const bool theComputerBefore = Switch(3)->GetChecked();
  const bool theHumanBefore = Switch(1)->GetChecked();
  Row(0).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->SetText("777");
  // Set to the opposite of row 3, so that a switch copied from the wrong page could not pass
  // unnoticed.
  Switch(0)->SetChecked(!theComputerBefore);
  // Button 324 copies the template row into the player rows; no commit is involved, the checks
  // read the controls.
  PressButton(324);
  EXPECT_EQ(Row(3).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->GetText(), "777");
  EXPECT_EQ(Switch(3)->GetChecked(), theComputerBefore) << "page 0 copies no switch";
  ShowPage(368);
  Row(0).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->SetText("5");
  PressButton(324);
  EXPECT_EQ(Switch(3)->GetChecked(), !theComputerBefore);
  EXPECT_EQ(Row(3).Get<UIEditBox>(KDSEPlayerRow::kFirstResource)->GetText(), "777") << "page 2 copies no resource";
  EXPECT_EQ(Switch(1)->GetChecked(), theHumanBefore) << "human rows show no switches";
}

TEST_F(KDSEPlayersTabTest, AWorldOfFewerThanThreePlayersShowsTwoRows) {
  // Player 0 and one more. The combo has no line for a single player, so the page shows its least
  // choice, two players, with rows up to 2.
  gWorld.mScenarioPlayerCount = 2;
  Tab()->Refresh();
  int32_t theLine = -1;
  ASSERT_EQ(Tab()->GetMaxPlayerCombo()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 0);
  EXPECT_TRUE(Row(2).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  EXPECT_FALSE(Row(3).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  // Player 0 alone: the per-player limit is the whole limit.
  gWorld.mScenarioPlayerCount = 1;
  // The limit is shared among the players without player 0. With a count of 1 nobody would be left
  // to divide by, so the whole 600 is returned.
  EXPECT_EQ(KDSEEGameUnitLimit::PerPlayer(600), 600u);
}

// Blanks around the number are accepted, a sign or a trailing letter is not, and gives 0. A number
// too large for 32 bits is held at INT32_MAX and does not wrap.
TEST_F(KDSEPlayersTabTest, ParseAmountTakesOnlyWholeNumbersFromZeroUp) {
  const std::vector<std::pair<std::string, int32_t>> theCases = {
      {"1000", 1000}, {" 42 ", 42}, {"0", 0}, {"-5", 0}, {"+5", 0}, {"12x", 0}, {"", 0}, {"99999999999", INT32_MAX}};
  for (const auto& [theText, theAmount] : theCases) EXPECT_EQ(KDSEPlayerRow::ParseAmount(theText), theAmount) << theText;
}

// ---- Diplomacy and settings ------------------------------------------------

TEST_F(KDSEPlayersTabTest, DiplomacyButtonsFollowThePlayerCount) {
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  ShowPage(346);
  Tab()->GetMaxPlayerCombo()->ChangeSelection(0);
  int32_t theShown = 0;
  for (int32_t a = 1; a <= 15; ++a) {
    // Buttons exist for pairs with the lower player first. Two players make one pair, sixteen make
    // 16 * 15 / 2 = 120.
    for (int32_t j = a + 1; j <= 16; ++j) theShown += thePage.GetButton(a, j)->IsShown() ? 1 : 0;
  }
  EXPECT_EQ(theShown, 1);
  EXPECT_TRUE(thePage.GetButton(1, 2)->IsShown());
  Tab()->GetMaxPlayerCombo()->ChangeSelection(14);
  theShown = 0;
  for (int32_t a = 1; a <= 15; ++a) {
    for (int32_t j = a + 1; j <= 16; ++j) theShown += thePage.GetButton(a, j)->IsShown() ? 1 : 0;
  }
  EXPECT_EQ(theShown, 120);
  // Every pair has its own button.
  std::vector<const KDSEUIBDiplomacy*> theButtons;
  for (int32_t a = 1; a <= 15; ++a) {
    for (int32_t j = a + 1; j <= 16; ++j) theButtons.push_back(thePage.GetButton(a, j));
  }
  std::sort(theButtons.begin(), theButtons.end());
  // After sorting, equal pointers stand side by side, so unique reaching the end means that no two
  // pairs share a button.
  EXPECT_EQ(std::unique(theButtons.begin(), theButtons.end()), theButtons.end());
  // The pairs of player 1 take the indices 0 to 14, so those of player 2 begin at 15. The last
  // pair, 15 and 16, has index 119.
  EXPECT_EQ(KDSEPlayerSettingsPage::DiplomacyIndex(2), 15);
  EXPECT_EQ(KDSEPlayerSettingsPage::ButtonIndex(15, 16), 119);
}

// Stance 0 is an alliance. A pair has one button for its two stances, so it shows an alliance just
// when both sides agree, and a commit writes the button's state to both. Player 1's one-sided
// stance towards 2 therefore ends as 1.
TEST_F(KDSEPlayersTabTest, AOneSidedAllianceShowsNotAlliedAndCommitsBothWays) {
  gWorld.SetDiplomaticStance(1, 2, 0);
  gWorld.SetDiplomaticStance(2, 1, 1);
  gWorld.SetDiplomaticStance(1, 3, 0);
  gWorld.SetDiplomaticStance(3, 1, 0);
  Tab()->Refresh();
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  EXPECT_EQ(thePage.GetButton(1, 2)->GetDiplomacyState(), 1);
  EXPECT_EQ(thePage.GetButton(1, 3)->GetDiplomacyState(), 0);
  ShowPage(346);
  Click(*thePage.GetButton(1, 3));  // end the alliance
  EXPECT_EQ(thePage.GetButton(1, 3)->GetDiplomacyState(), 1);
  Tab()->Commit();
  EXPECT_EQ(Player(1).GetStance(2), 1);
  EXPECT_EQ(Player(2).GetStance(1), 1);
  EXPECT_NE(Player(1).GetStance(3), 0);
  EXPECT_NE(Player(3).GetStance(1), 0);
}

// Follows settings to the places where they are kept: the options, the computer player, the world
// and the map's flags. Box 386 is bit 0 of the map flags, and box 359 is the locked teams of the
// options.
TEST_F(KDSEPlayersTabTest, SettingsCommitDifficultyLimitAndMapFlag) {
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  thePage.GetDifficultySlider()->SetPosition(5);
  thePage.GetUnitLimitSlider()->SetPosition(1000);
  thePage.GetRuleBox(386)->SetChecked(true);
  thePage.GetRuleBox(359)->SetChecked(true);
  Tab()->Commit();
  EXPECT_EQ(mOptions.mDifficultySlider, 5);
  EXPECT_EQ(mOptions.mDifficultyLevel, 1);
  EXPECT_EQ(mComputer->mDifficultySlider, 5);
  EXPECT_EQ(mOptions.mGameUnitLimit, 1000);
  EXPECT_EQ(gWorld.mUnitLimit, 1000u);
  EXPECT_EQ(mOptions.mLockTeams, 1);
  auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  EXPECT_EQ(theMap->GetMapFlags() & 1u, 1u);
  // An unticked box clears the bit again.
  thePage.GetRuleBox(386)->SetChecked(false);
  Tab()->Commit();
  EXPECT_EQ(theMap->GetMapFlags() & 1u, 0u);
  // 1000 over three players.
  thePage.GetUnitLimitSlider()->FireTrigger(kuitrChanged, 1000);
  EXPECT_EQ(thePage.GetPerPlayerLabel()->GetText(), "333");
  Tab()->Refresh();
  EXPECT_EQ(thePage.GetDifficultySlider()->GetPosition(), 5u);
  EXPECT_EQ(thePage.GetUnitLimitSlider()->GetPosition(), 1000u);
}

TEST_F(KDSEPlayersTabTest, TheUnitLimitNeverShowsLessThanTheLeastLimit) {
  // A new scenario's world holds the options' default limit, below the
  // least of entry 26 (200 here): the page shows the least, which is what
  // a commit writes.
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  // Limits below 200, including 0, are raised to 200, and one within the range, 700, is shown
  // unchanged.
  for (const auto& [theWorldLimit, theShown] : std::vector<std::pair<uint32_t, uint32_t>>{{50, 200}, {0, 200}, {700, 700}}) {
    gWorld.SetUnitLimit(theWorldLimit);
    Tab()->Refresh();
    EXPECT_EQ(thePage.GetUnitLimitSlider()->GetPosition(), theShown) << theWorldLimit;
    EXPECT_EQ(Editor()->GetControl<UITextLabel>(362)->GetText(), std::to_string(theShown)) << theWorldLimit;
  }
  gWorld.SetUnitLimit(50);
  Tab()->Refresh();
  Tab()->Commit();
  EXPECT_EQ(gWorld.mUnitLimit, 200u);
  // The slider moved left of the least shows the least.
  thePage.GetUnitLimitSlider()->FireTrigger(kuitrChanged, 30);
  EXPECT_EQ(Editor()->GetControl<UITextLabel>(362)->GetText(), "200");
  // Three players here, so 200 / 3 shows as 66.
  EXPECT_EQ(thePage.GetPerPlayerLabel()->GetText(), std::to_string(200 / (gWorld.mScenarioPlayerCount - 1)));
}

TEST_F(KDSEPlayersTabTest, SpeedLinesFollowEntries81And82) {
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  const std::vector<std::pair<float, int32_t>> theCases = {{0.5f, 0}, {1.0f, 0}, {2.0f, 1}, {2.5f, 2}, {3.0f, 2}, {4.0f, 3}};
  for (const auto& [theSpeed, theLine] : theCases) {
    gWorld.mGameSpeed = theSpeed;
    Tab()->Refresh();
    int32_t theShown = -1;
    ASSERT_EQ(thePage.GetSpeedCombo()->GetCurrentSelection(theShown), 0);
    EXPECT_EQ(theShown, theLine) << theSpeed;
  }
  thePage.GetSpeedCombo()->SetCurrentSelection(2);
  Tab()->Commit();
  EXPECT_EQ(gWorld.mGameSpeed, 3.0f);
  EXPECT_EQ(mOptions.mGameSpeed, 2);
}

TEST_F(KDSEPlayersTabTest, AVariantOfAnotherKindResetsEveryPlayer) {
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  AddUnit(1);
  AddUnit(3);
  // Records 0 and 1 share their first word: nobody starts over.
  thePage.GetVariantCombo()->SetCurrentSelection(1);
  Tab()->Commit();
  EXPECT_EQ(mOptions.mGameVariant, 1);
  EXPECT_EQ(Player(1).GetUnitCount(), 1);
  // Record 2 is another kind: all 17 are marked, the units go.
  thePage.GetVariantCombo()->SetCurrentSelection(2);
  // The page's own commit just marks the players; the tab's commit is what carries the resets out.
  // Calling the first alone makes the marks visible before they are used up.
  Tab()->GetSettingsPage()->Commit();
  for (int32_t p = 0; p < kSEPlayerRows; ++p) EXPECT_EQ(Tab()->GetResetMark(p), (std::pair<uint8_t, uint8_t>{1, 0})) << p;
  Tab()->Commit();
  EXPECT_EQ(Player(1).GetUnitCount(), 0);
  EXPECT_EQ(Player(3).GetUnitCount(), 0);
  // Slot 5 has no player, yet its mark must be cleared too, or it would act on one added later.
  EXPECT_EQ(Tab()->GetResetMark(5).first, 0);
}

// Slider position 5 gives difficulty level 1, and entries 90 to 92 hold the factors for levels 0
// to 2, hence 1.25. Box 392 switches the scaling on; without it the factor goes back to 1.
TEST_F(KDSEPlayersTabTest, DifficultyFiveScalesComputerDamageByEntry91) {
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  thePage.GetDifficultySlider()->SetPosition(5);
  thePage.GetRuleBox(392)->SetChecked(true);
  Tab()->Commit();
  EXPECT_EQ(mOptions.mDifficultyLevel, 1);
  EXPECT_FLOAT_EQ(gWorld.mDamageFactor, 1.25f);
  thePage.GetRuleBox(392)->SetChecked(false);
  Tab()->Commit();
  EXPECT_FLOAT_EQ(gWorld.mDamageFactor, 1.0f);
}

TEST_F(KDSEPlayersTabTest, CivilizationsBelowThreeAreNeverOffered) {
  // The epochs' table holds civilizations 1, 3 and 4; a player on 1 (an
  // older file) is shown the first it may take, and the commit gives the
  // player and its slot that one.
  Player(2).mTechTree->mCivilization = 1;
  ShowPage(349);
  Tab()->Refresh();
  auto* theCombo = Row(2).Get<UIComboBox>(KDSEPlayerRow::kCivilization);
  ASSERT_EQ(theCombo->GetLineCount(), 2u);
  EXPECT_EQ(theCombo->GetLine(0), "Civ 3");
  EXPECT_EQ(theCombo->GetLine(1), "Civ 4");
  EXPECT_EQ(Tab()->GetCivilizationCombo()->GetLineCount(), 2u) << "the technology page's combo too";
  Tab()->Commit();
  EXPECT_EQ(Player(2).mTechTree->mCivilization, 3);
  EXPECT_EQ(mOptions.mPlayerSlots[1].mCivilization, 3);
  // A change through the combo is applied at once and kept by the commit.
  theCombo->SetCurrentSelection(1);
  // The trigger alone changes the player. The commit that follows must then keep 4 and pass it to
  // the slot, not fall back to the first line.
  theCombo->FireTrigger(kuitrChanged, 1);
  EXPECT_EQ(Player(2).mTechTree->mCivilization, 4);
  Tab()->Commit();
  EXPECT_EQ(Player(2).mTechTree->mCivilization, 4);
  EXPECT_EQ(mOptions.mPlayerSlots[1].mCivilization, 4);
}

// ---- Through the editor's own save and load ------------------------------

TEST_F(KDSEPlayersTabTest, LeavingTheTabCommitsAndComingBackRefreshes) {
  ShowPage(301);
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->SetText("Left");
  ClickTab(kSETabInstructions);
  EXPECT_EQ(Player(1).mName.ToUTF8(), "Left");
  EXPECT_FALSE(List(true).IsShown()) << "the technology page went with the tab";
  // Changed while the tab is away. Coming back has to read the world again, or the old edit "Left"
  // would still stand in the row and the next commit would write it over this name.
  Player(1).mName = UWideString("Elsewhere");
  ClickTab(kSETabPlayers);
  // The technology page was open when the tab was left; the tab starts again at its first page.
  EXPECT_EQ(Tab()->GetCurrentPage(), 0);
  EXPECT_EQ(Row(1).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->GetText(), "Elsewhere");
  EXPECT_TRUE(Row(1).Get(KDSEPlayerRow::kNameEdit)->IsShown());
}

TEST_F(KDSEPlayersTabTest, AClickOnThePlayerCountStepsToOneMorePlayer) {
  // The designer's click, not a call: the combo must take the click and
  // show the next count with its row.
  Tab()->GetMaxPlayerCombo()->ChangeSelection(0);  // two players
  Settle();
  Click(*Tab()->GetMaxPlayerCombo());
  Settle();
  int32_t theLine = -1;
  ASSERT_EQ(Tab()->GetMaxPlayerCombo()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 1) << "three players";
  EXPECT_TRUE(Row(3).Get(KDSEPlayerRow::kNameEdit)->IsShown());
  // A right click steps back, as on every combo box; from two players it
  // wraps round to the last count the world's slots allow.
  const auto RightClick = [](UIControl& inControl) {
    // Sends the press and release through the form at the control's centre, so the form has to
    // find the combo by position as it does for a real click. Button 1 is the right one.
    const UIRectangle& theRectangle = inControl.GetRectangle();
    const UIPoint thePoint{theRectangle.mLeft + theRectangle.mWidth / 2, theRectangle.mTop + theRectangle.mHeight / 2};
    inControl.GetForm()->MouseDown(thePoint, 1);
    inControl.GetForm()->MouseUp(thePoint, 1);
  };
  const auto theLast = static_cast<int32_t>(Tab()->GetMaxPlayerCombo()->GetLineCount()) - 1;
  ASSERT_GE(theLast, 1);
  for (const int32_t theExpected : {0, theLast}) {
    RightClick(*Tab()->GetMaxPlayerCombo());
    Settle();
    ASSERT_EQ(Tab()->GetMaxPlayerCombo()->GetCurrentSelection(theLine), 0);
    EXPECT_EQ(theLine, theExpected);
    EXPECT_EQ(Tab()->GetPlayerCount(), theExpected + 2);
  }
  EXPECT_TRUE(Row(theLast + 2).Get(KDSEPlayerRow::kNameEdit)->IsShown());
}

// Makes one edit of each kind through the controls, saves, spoils the name and loads. The edits
// must reach the file without an explicit commit, so the save has to take up what the open tab
// holds.
TEST_F(KDSEPlayersTabTest, TabEditsSurviveAQuickSaveAndLoad) {
  MakePlayerThreeAPerson();
  // This follows the replacement of player 3, which would otherwise take the unit's owner away.
  // Player 2 loses its unit through the new start epoch, player 3 keeps its own.
  AddUnit(3);
  AddUnit(2);
  for (uint32_t theOther : {2u, 3u}) {
    gWorld.SetDiplomaticStance(1, theOther, 0);
    gWorld.SetDiplomaticStance(theOther, 1, 0);
  }
  // The stances were set behind the tab's back. Without a refresh the buttons would hold the old
  // ones, and the commit would write those over the alliances.
  Tab()->Refresh();
  // A name, player 2's start epoch, a technology moved with its dependents
  // and an alliance ended, each through the tab's controls.
  Row(1).Get<UIEditBox>(KDSEPlayerRow::kNameEdit)->SetText("Saved");
  ShowPage(349);
  auto* theStart = Row(2).Get<UIComboBox>(KDSEPlayerRow::kStartEpoch);
  theStart->SetCurrentSelection(1);
  theStart->FireTrigger(kuitrChanged, 1);
  ShowPage(301);
  List(true).SelectLine(List(true).FindLine(2001));
  PressButton(342);
  ShowPage(346);
  KDSEPlayerSettingsPage& thePage = *Tab()->GetSettingsPage();
  ASSERT_EQ(thePage.GetButton(1, 3)->GetDiplomacyState(), 0);
  Click(*thePage.GetButton(1, 3));
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  // Changed after the save; the load brings the saved state back.
  Player(1).mName = UWideString("Changed");
  ClickCommand(kSEQuickLoadButton);
  // The load runs over several frames with the editor's input blocked, so its result can be read
  // only once the block is lifted.
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  EXPECT_EQ(Player(1).mName.ToUTF8(), "Saved");
  EXPECT_EQ(Player(2).mTechTree->mCurrentEpoch, 6);
  EXPECT_EQ(Player(1).mTechTree->mCurrentEpoch, 5);
  for (int32_t theID : {2001, 2002, 2003}) EXPECT_TRUE(Disabled(1, theID)) << theID;
  EXPECT_FALSE(Disabled(1, 1001));
  EXPECT_NE(Player(1).GetStance(3), 0);
  EXPECT_NE(Player(3).GetStance(1), 0);
  // The alliance with player 2 was not touched in the tab and has to survive both the commit and
  // the load.
  EXPECT_EQ(Player(1).GetStance(2), 0);
  EXPECT_EQ(Player(2).GetUnitCount(), 0) << "player 2 started over";
  EXPECT_EQ(Player(3).GetUnitCount(), 1);
}

TEST_F(KDSEPlayersTabTest, ColourComputerOptionSharedVisionAndSpeedSurviveAQuickSaveAndLoad) {
  // The option lives in the slot record, whatever kind of player holds it.
  MakePlayerThreeAPerson();
  ASSERT_NO_FATAL_FAILURE(LoadColours());
  // Red is entry 2, so one click on the button wraps round to entry 0, white.
  Player(2).SetColor(1, 0, 0);
  ShowPage(349);
  Tab()->Refresh();
  Click(*Row(2).Get<KDSERowColorButton>(KDSEPlayerRow::kColor));  // red to white
  Row(2).Get<UICheckBox>(KDSEPlayerRow::kSharedVision)->SetChecked(false);
  Row(3).Get<UICheckBox>(KDSEPlayerRow::kComputerOption)->SetChecked(false);
  ShowPage(346);
  Tab()->GetSettingsPage()->GetSpeedCombo()->SetCurrentSelection(3);
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  ASSERT_EQ(gWorld.mGameSpeed, 4.0f);
  // Every choice undone after the save; the load brings them back.
  Player(2).SetColor(1, 0, 0);
  Player(2).SetSharesAlliedVision(1);
  // Slot 1 belongs to player 2 and slot 2 to player 3. Both are set to something other than what
  // was saved, so that the later checks can succeed only through the load.
  mOptions.mPlayerSlots[1].mValueD = 2;
  mOptions.mPlayerSlots[2].mFlag3 = 1;
  mOptions.mGameSpeed = 1;
  gWorld.mGameSpeed = 2.0f;
  ClickCommand(kSEQuickLoadButton);
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  EXPECT_EQ(gWorld.mGameSpeed, 4.0f) << "the loaded game keeps its saved speed";
  // Red is 1 in both colours, so the green part is what tells them apart.
  EXPECT_EQ(Player(2).mColor.mGreen, 1.0f) << "white, not red";
  EXPECT_EQ(Player(2).mSharesAlliedVision, 0);
  // The options are read through the world from here on and not through mOptions, so the checks
  // hold for whichever object the loaded world points to.
  ASSERT_NE(gWorld.mGameOptions, nullptr);
  EXPECT_EQ(gWorld.mGameOptions->mPlayerSlots[1].mValueD, 0);
  EXPECT_EQ(gWorld.mGameOptions->mPlayerSlots[2].mFlag3, 0);
  EXPECT_EQ(gWorld.mGameOptions->mGameSpeed, 3);
  // The refreshed tab shows them.
  int32_t theLine = -1;
  ASSERT_EQ(Tab()->GetSettingsPage()->GetSpeedCombo()->GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 3);
  EXPECT_EQ(Row(2).Get<KDSERowColorButton>(KDSEPlayerRow::kColor)->GetIndex(), 0);
  EXPECT_FALSE(Row(2).Get<UICheckBox>(KDSEPlayerRow::kSharedVision)->GetChecked());
  EXPECT_FALSE(Row(3).Get<UICheckBox>(KDSEPlayerRow::kComputerOption)->GetChecked());
  KDColorTable::Release();
}

}  // namespace
