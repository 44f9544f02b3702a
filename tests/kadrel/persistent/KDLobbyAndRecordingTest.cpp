// The lobby's check of saved-game players and the recorded-game set-up block.
#include <cstring>

#include "KDSaveGameFixtures.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameSetupBlock.h"
#include "kadrel/persistent/KDSavedGamePlayers.h"

namespace {
using namespace kdtest;

// Sets a slot's state and name and leaves its other fields alone, so callers set the default state
// of the whole table first. What a state number means depends on the table: in the lobby checks 1
// is a human and 2 a computer, while the file in the set-up checks seats humans as 1 and 2 and its
// computer as 0. The index is used unchecked and must lie within the table.
void Seat(KDGameOptions::PlayerSlots& ioSlots, uint32_t inIndex, int32_t inState, const char* inName) {
  ioSlots[inIndex].mState = inState;
  ioSlots[inIndex].mName = inName;
}

TEST(KDCheckSavedGamePlayers, LobbiesAgainstAGameOfHumanAAndComputerB) {
  KDGameOptions theSaved;
  // State 3 takes the slots without a player out of the count. The saved game then holds exactly
  // two players, A and B, whatever state a new slot starts with.
  for (KDPlayerSlotOptions& theSlot : theSaved.mPlayerSlots) theSlot.mState = 3;
  Seat(theSaved.mPlayerSlots, 0, 1, "A");
  Seat(theSaved.mPlayerSlots, 1, 2, "B");
  struct Case {
    const char* mWhat;
    std::vector<std::pair<int32_t, const char*>> mLobby;
    bool mMatches;
    size_t mTexts;
  };
  // A failing lobby yields one text even when it differs in more than one way. A alone has 1 seat
  // against 2 and also lacks B, yet just the seat count is reported. The last row has the right
  // counts, so the name B alone decides it.
  const Case kCases[] = {
      {"human A and computer B", {{1, "A"}, {2, "B"}}, true, 0},
      {"human A alone: too few seats (10034)", {{1, "A"}}, false, 1},
      {"humans A and C and computer B: human count (10038)", {{1, "A"}, {1, "C"}, {2, "B"}}, false, 1},
      {"human A and computer D: B missing (10037)", {{1, "A"}, {2, "D"}}, false, 1},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    KDGameOptions::PlayerSlots theLobby;
    for (KDPlayerSlotOptions& theSlot : theLobby) theSlot.mState = 3;
    for (uint32_t i = 0; i < theCase.mLobby.size(); ++i)
      Seat(theLobby, i, theCase.mLobby[i].first, theCase.mLobby[i].second);
    // The list starts empty for each lobby because its exact size is compared below.
    std::vector<UWideString> theTexts;
    EXPECT_EQ(KDCheckSavedGamePlayers(theLobby, theSaved, true, theTexts, 16), theCase.mMatches);
    EXPECT_EQ(theTexts.size(), theCase.mTexts);
  }
}

// The set-up's kinds: 0 computer, 1 human, 2 human who does not play, 3 open.
struct SetupFitCase {
  const char* mWhat;
  int32_t mGameKind;
  std::vector<std::pair<int32_t, const char*>> mSetup;  ///< slots 0.. of the set-up
  std::vector<int32_t> mComputerOnly;                   ///< file slots not open to humans
  int64_t mLastSlot;                                    ///< the file's player count - 1
  // Expected texts in the order they are reported. An empty list also means that the fit must
  // succeed, since the expected return value is derived from it.
  std::vector<std::string> mReasons;
};

TEST(KDLoadGamePlayersForSetup, FitsOrNamesEveryReason) {
  UResourceFile theStrings;
  // 39320 takes the name that was not found. 39321 takes first the places and then the humans, so
  // two places and three humans give "2 places, 3 humans".
  theStrings.SetString(39320, UWideString("%s is not in it"));
  theStrings.SetString(39321, UWideString("%s places, %s humans"));
  UResourceFile* const theOld = gResource;
  // The global table points at a local object from here on, so it must be put back before the test
  // returns. The checks in between are non-fatal, which lets a failing case still reach that line.
  gResource = &theStrings;
  // The file: humans Ana and Bo, computer Cy, the rest closed.
  KDGameOptions theFile;
  for (KDPlayerSlotOptions& theSlot : theFile.mPlayerSlots) {
    theSlot.mState = 4;
    // A flag of 0 leaves the slot open to humans. Cases that need a computer-only slot set it to 1
    // in their own copy.
    theSlot.mFlag3 = 0;
  }
  Seat(theFile.mPlayerSlots, 0, 1, "Ana");
  Seat(theFile.mPlayerSlots, 1, 2, "Bo");
  Seat(theFile.mPlayerSlots, 2, 0, "Cy");
  // Game kind 2 looks names up: Bo matches although the file has him in state 2, Cy does not
  // because his state is 0, and the set-up's computer X is not looked up at all. Game kind 1
  // ignores names and counts places below the last slot. With slots 1 and 3 closed to humans and a
  // last slot of 4, slots 0 and 2 remain, which is enough for two humans. A set-up player of kind
  // 2 counts as a human in both.
  const SetupFitCase kCases[] = {
      {"saved game: both humans named in it", 2, {{1, "Ana"}, {1, "Bo"}, {0, "X"}}, {}, 15, {}},
      {"saved game: a stranger and a watcher named", 2, {{1, "Ana"}, {1, "Dee"}, {2, "Eve"}}, {}, 15,
       {"Dee is not in it", "Eve is not in it"}},
      {"saved game: a computer's name is no human seat", 2, {{1, "Cy"}}, {}, 15, {"Cy is not in it"}},
      {"scenario: slot 0 and slot 1 below N - 1 = 2", 1, {{1, "Ana"}, {1, "Bo"}}, {}, 2, {}},
      {"scenario: a third human has no place", 1, {{1, "Ana"}, {1, "Bo"}, {2, "Cy"}}, {}, 2, {"2 places, 3 humans"}},
      {"scenario: computer-only slots are no place", 1, {{1, "Ana"}, {1, "Bo"}}, {1, 2, 3}, 4, {"1 places, 2 humans"}},
      {"scenario: one playable slot among computers", 1, {{1, "Ana"}, {1, "Bo"}}, {1, 3}, 4, {}},
      {"scenario: no slot beyond N - 1", 1, {{1, "Ana"}, {1, "Bo"}}, {}, 1, {"1 places, 2 humans"}},
  };
  for (const SetupFitCase& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    // A copy for each case keeps the computer-only flags of one case out of the next.
    KDGameOptions theScenario = theFile;
    for (const int32_t theSlot : theCase.mComputerOnly) theScenario.mPlayerSlots[static_cast<size_t>(theSlot)].mFlag3 = 1;
    KDGameOptions::PlayerSlots theSetup;
    for (KDPlayerSlotOptions& theSlot : theSetup) theSlot.mState = 3;
    for (uint32_t i = 0; i < theCase.mSetup.size(); ++i) Seat(theSetup, i, theCase.mSetup[i].first, theCase.mSetup[i].second);
    std::vector<UWideString> theReasons;
    // The result and the list must agree: true goes with no reasons, false with at least one.
    EXPECT_EQ(KDLoadGamePlayersForSetup(theScenario, theSetup, theCase.mGameKind, theReasons, theCase.mLastSlot),
              theCase.mReasons.empty());
    std::vector<std::string> theTexts;
    for (const UWideString& theReason : theReasons) theTexts.push_back(theReason.ToUTF8());
    EXPECT_EQ(theTexts, theCase.mReasons);
  }
  gResource = theOld;
}

TEST(KDCheckSavedGamePlayers, TextsFromTheStringTableTakeTheirParametersByPosition) {
  UResourceFile theStrings;
  // The first marker takes the first parameter whatever its letter, and markers without a
  // parameter left become empty text. With the name "B%s" this gives "missing: B%s " with the
  // trailing blank, and the marker inside the name is not expanded again.
  theStrings.SetString(10037, UWideString("missing: %n %s%s"));
  // The two counts fill the first two markers. The width of 999999 is not applied and the surplus
  // marker vanishes, which leaves "2 of 1".
  theStrings.SetString(10038, UWideString("%s of %999999d%n"));
  UResourceFile* const theOld = gResource;
  gResource = &theStrings;
  KDGameOptions theSaved;
  for (KDPlayerSlotOptions& theSlot : theSaved.mPlayerSlots) theSlot.mState = 3;
  Seat(theSaved.mPlayerSlots, 0, 1, "A");
  // The lobby also has two humans against the saved game's one, but the missing player is reported
  // first and the human count stays unmentioned.
  Seat(theSaved.mPlayerSlots, 1, 2, "B%s");
  KDGameOptions::PlayerSlots theLobby;
  for (KDPlayerSlotOptions& theSlot : theLobby) theSlot.mState = 3;
  Seat(theLobby, 0, 1, "A");
  Seat(theLobby, 1, 1, "C");
  Seat(theLobby, 2, 2, "D");
  std::vector<UWideString> theTexts;
  EXPECT_FALSE(KDCheckSavedGamePlayers(theLobby, theSaved, true, theTexts, 16));
  ASSERT_EQ(theTexts.size(), 1u);
  EXPECT_EQ(theTexts[0].ToUTF8(), "missing: B%s ");
  theTexts.clear();
  // With the saved computer renamed to D, both saved names are in the lobby. The human count, 2 in
  // the lobby and 1 in the saved game, is now the mismatch that gets reported.
  Seat(theSaved.mPlayerSlots, 1, 2, "D");
  EXPECT_FALSE(KDCheckSavedGamePlayers(theLobby, theSaved, true, theTexts, 16));
  ASSERT_EQ(theTexts.size(), 1u);
  EXPECT_EQ(theTexts[0].ToUTF8(), "2 of 1");
  gResource = theOld;
}

// Adds nothing to the shared fixture except a suite name of its own. The temporary folder comes
// from the base.
class KDGameSetupBlockTest : public KDSaveGameTest {};

TEST_F(KDGameSetupBlockTest, RoundTripReplacesTheOldFileWhole) {
  // An older file of the same name is put in place first, so bytes that survive the write would
  // show up as a remainder after the read.
  WriteBytes(SavedGame("rec.kdr"), std::vector<unsigned char>(500, 0xAB));
  KDGameOptions theOptions;
  theOptions.mGameUnitLimit = 77;
  FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "rec.kdr");
  ASSERT_EQ(KDWriteGameSetupBlock(theSpec, theOptions, 31337), keseOK);
  // The writer leaves the file closed, so the test has to open it again before reading.
  EXPECT_FALSE(theSpec.GetIsOpen());
  ASSERT_EQ(theSpec.Open(kfsOpenRead), keseOK);
  KDGameOptions theRead;
  uint32_t theSeed = 0;
  ASSERT_EQ(KDReadGameSetupBlock(theSpec, theRead, theSeed), keseOK);
  EXPECT_EQ(theSeed, 31337u);
  EXPECT_EQ(theRead.mGameUnitLimit, 77);
  EXPECT_EQ(theSpec.GetRemaining(), 0u);  // nothing of the old content is left
}

TEST_F(KDGameSetupBlockTest, RecordingsAreCheckedForVersionAndScenario) {
  const UWideString kVersion("1.0.7");
  struct Case {
    const char* mWhat;
    const char* mVersion;
    int32_t mGameKind;
    const char* mMapType;
    bool mAccepted;
  };
  // The first two rows differ in the version alone. The last two carry the right version, so it is
  // the scenario name that gets them refused.
  const Case kCases[] = {
      {"same version, random map", "1.0.7", 0, "", true},
      {"other version", "1.0.6", 0, "", false},
      {"scenario name leaving its folder", "1.0.7", 1, "..\\..\\secret", false},
      {"scenario not installed", "1.0.7", 1, "Nowhere.scn", false},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    FSMemoryFile theFile;
    // This leading word is the value handed back to the caller on success.
    theFile.Write(static_cast<uint32_t>(5));
    const UWideString theVersion(theCase.mVersion);
    std::vector<unsigned char> theExport(theVersion.GetExportSize());
    theVersion.Export(theExport.data(), static_cast<uint32_t>(theExport.size()));
    // The version text is preceded by its exported length, which lets the reader skip or read it
    // without knowing its form.
    theFile.Write(static_cast<uint32_t>(theExport.size()));
    theFile.Write(theExport.data(), static_cast<uint32_t>(theExport.size()));
    theFile.Write(static_cast<uint32_t>(2));
    theFile.Write(static_cast<uint32_t>(25));
    theFile.Write(static_cast<uint32_t>(9));
    KDGameOptions theOptions;
    theOptions.mGameKind = theCase.mGameKind;
    theOptions.mMapType = theCase.mMapType;
    ASSERT_EQ(theOptions.Save(theFile), keseOK);
    WriteBytes(SavedGame("play.kdr"), theFile.GetBytes());
    FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "play.kdr");
    UWideString theError;
    uint32_t theValue = 0;
    EXPECT_EQ(KDReadScenarioOptions(theSpec, theError, theValue, kVersion), theCase.mAccepted);
    if (theCase.mAccepted) {
      EXPECT_EQ(theValue, 5u);
      // Success leaves the file just behind the version text: 4 bytes for the leading word, 4 for
      // the length, then the text itself. The options further on have been judged by then, but the
      // position does not stay behind them.
      EXPECT_EQ(theSpec.GetPosition(), 8u + theExport.size());
    }
    // The next case writes the same file name again, so the file is closed first.
    theSpec.Close();
  }
}

}  // namespace
