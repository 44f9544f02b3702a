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

void Seat(KDGameOptions::PlayerSlots& ioSlots, uint32_t inIndex, int32_t inState, const char* inName) {
  ioSlots[inIndex].mState = inState;
  ioSlots[inIndex].mName = inName;
}

TEST(KDCheckSavedGamePlayers, LobbiesAgainstAGameOfHumanAAndComputerB) {
  KDGameOptions theSaved;
  for (KDPlayerSlotOptions& theSlot : theSaved.mPlayerSlots) theSlot.mState = 3;
  Seat(theSaved.mPlayerSlots, 0, 1, "A");
  Seat(theSaved.mPlayerSlots, 1, 2, "B");
  struct Case {
    const char* mWhat;
    std::vector<std::pair<int32_t, const char*>> mLobby;
    bool mMatches;
    size_t mTexts;
  };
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
    std::vector<UWideString> theTexts;
    EXPECT_EQ(KDCheckSavedGamePlayers(theLobby, theSaved, true, theTexts, 16), theCase.mMatches);
    EXPECT_EQ(theTexts.size(), theCase.mTexts);
  }
}

TEST(KDCheckSavedGamePlayers, TextsFromTheStringTableTakeTheirParametersByPosition) {
  UResourceFile theStrings;
  theStrings.SetString(10037, UWideString("missing: %n %s%s"));
  theStrings.SetString(10038, UWideString("%s of %999999d%n"));
  UResourceFile* const theOld = gResource;
  gResource = &theStrings;
  KDGameOptions theSaved;
  for (KDPlayerSlotOptions& theSlot : theSaved.mPlayerSlots) theSlot.mState = 3;
  Seat(theSaved.mPlayerSlots, 0, 1, "A");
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
  Seat(theSaved.mPlayerSlots, 1, 2, "D");
  EXPECT_FALSE(KDCheckSavedGamePlayers(theLobby, theSaved, true, theTexts, 16));
  ASSERT_EQ(theTexts.size(), 1u);
  EXPECT_EQ(theTexts[0].ToUTF8(), "2 of 1");
  gResource = theOld;
}

class KDGameSetupBlockTest : public KDSaveGameTest {};

TEST_F(KDGameSetupBlockTest, RoundTripReplacesTheOldFileWhole) {
  WriteBytes(SavedGame("rec.kdr"), std::vector<unsigned char>(500, 0xAB));
  KDGameOptions theOptions;
  theOptions.mGameUnitLimit = 77;
  FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "rec.kdr");
  ASSERT_EQ(KDWriteGameSetupBlock(theSpec, theOptions, 31337), keseOK);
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
  const Case kCases[] = {
      {"same version, random map", "1.0.7", 0, "", true},
      {"other version", "1.0.6", 0, "", false},
      {"scenario name leaving its folder", "1.0.7", 1, "..\\..\\secret", false},
      {"scenario not installed", "1.0.7", 1, "Nowhere.scn", false},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    FSMemoryFile theFile;
    theFile.Write(static_cast<uint32_t>(5));
    const UWideString theVersion(theCase.mVersion);
    std::vector<unsigned char> theExport(theVersion.GetExportSize());
    theVersion.Export(theExport.data(), static_cast<uint32_t>(theExport.size()));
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
      EXPECT_EQ(theSpec.GetPosition(), 8u + theExport.size());
    }
    theSpec.Close();
  }
}

}  // namespace
