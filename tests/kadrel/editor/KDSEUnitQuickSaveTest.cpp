// The Units tab's work kept by the editor's quick save: the scenario file it
// writes, read back by the saved-game reader into a state of its own (not by
// quick load, which would only show the editor what it saved), holds every
// unit of every player with its class, place and facing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <tuple>
#include <vector>

#include "engine/fs/FSFile.h"
#include "kadrel/editor/KDSEARotateUnits.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"
#include "tests/kadrel/tech_tree/KDTechTreeTestSupport.h"

namespace {

/// One unit as a file or the editor holds it: owner, id, class, place (x, y)
/// and facing, radians.
struct KDSEQuickUnit {
  uint32_t mOwner;
  uint32_t mUnitID;
  int32_t mClassID;
  float mX, mY, mYaw;
  bool operator<(const KDSEQuickUnit& inOther) const {
    return std::tie(mOwner, mUnitID) < std::tie(inOther.mOwner, inOther.mUnitID);
  }
  bool operator==(const KDSEQuickUnit& inOther) const {
    return mOwner == inOther.mOwner && mUnitID == inOther.mUnitID && mClassID == inOther.mClassID &&
           mX == inOther.mX && mY == inOther.mY && mYaw == inOther.mYaw;
  }
  friend void PrintTo(const KDSEQuickUnit& inUnit, std::ostream* outStream) {
    *outStream << "{player " << inUnit.mOwner << " unit " << inUnit.mUnitID << " class " << inUnit.mClassID
               << " at (" << inUnit.mX << ", " << inUnit.mY << ") facing " << inUnit.mYaw << "}";
  }
};

KDSEQuickUnit Describe(uint32_t inOwner, const RTSUnit* inUnit) {
  const auto* theUnit = static_cast<const KDUnit*>(inUnit);
  const GE3DPoint thePlace = theUnit->GetPosition();
  return KDSEQuickUnit{inOwner, theUnit->mUnitID, theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : -1,
                       thePlace.x, thePlace.y, theUnit->mYaw};
}

class KDSEUnitQuickSaveTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    // The saved-game sections a quick save writes.
    kdtest::RegisterSectionsOnce();
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    // A scenario's players are saved by their kind: nature and two persons.
    for (uint32_t p = 0; p < 3; ++p) {
      delete mPlayers[p];
      mPlayers[p] = new KDHumanPlayer(UWideString(p == 0 ? "Nature" : p == 1 ? "A" : "B"), p);
      // A tree of the epochs alone: a saved player writes its epochs' states.
      mPlayers[p]->mTechTree = std::make_unique<KDTechTree>();
      ASSERT_EQ(KDLoadTestTree(*mPlayers[p]->mTechTree, {}), keseOK);
      gWorld.mPlayers[p] = mPlayers[p];
    }
    gWorld.mScenarioPlayerCount = 3;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mGameOptions = &mOptions;
    mLoad.mForward = true;
    OpenEditor();
  }
  void TearDown() override {
    gWorld.mGameOptions = nullptr;
    gGameState.Reset();
    KDSEUnitFixture::TearDown();
  }
  /// What the running world's players hold, by owner and id.
  std::vector<KDSEQuickUnit> EditorUnits() {
    std::vector<KDSEQuickUnit> theUnits;
    for (uint32_t p = 0; p < 3; ++p) {
      for (RTSUnit* theUnit = mPlayers[p]->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        theUnits.push_back(Describe(p, theUnit));
      }
    }
    std::sort(theUnits.begin(), theUnits.end());
    return theUnits;
  }

  KDGameOptions mOptions;
};

TEST_F(KDSEUnitQuickSaveTest, TheQuickSaveFileHoldsEveryUnitWithItsOwnerPlaceAndFacing) {
  KDUnitClass* const theSoldier = AddClass(607, 5, "Soldier");
  KDUnitClass* const theHall = AddClass(604, 2, "Hall", "FootprintSize = 3\n");
  KDUnitClass* const theTree = AddClass(608, 5, "Oak");
  // Player 2's soldiers turned together by the tab, player 1's own soldier
  // and hall left as they were made, and one unit of nature.
  KDComplexUnit* const theFirst = MakeUnit(theSoldier, 12.0f, 14.0f, 2, 0.3f);
  KDComplexUnit* const theSecond = MakeUnit(theSoldier, 15.5f, 14.0f, 2, 0.3f);
  MakeUnit(theSoldier, 40.0f, 9.0f, 1, 2.0f);
  MakeUnit(theHall, 30.0f, 30.0f, 1, 0.0f);
  MakeUnit(theTree, 50.0f, 50.0f, 0, 1.0f);
  Editor()->AddToSelection(theFirst);
  Editor()->AddToSelection(theSecond);
  Tab()->GetRotateAction()->SetFacingAndQueue(1.25f);
  Run();
  Editor()->ClearSelection();
  const std::vector<KDSEQuickUnit> theExpected = EditorUnits();
  ASSERT_EQ(theExpected.size(), 5u);
  ASSERT_FLOAT_EQ(theFirst->mYaw, 1.25f) << "the turn reached the world before the save";

  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  ASSERT_TRUE(std::filesystem::is_regular_file(mFolder / "KDQuickSave.scn"));

  KDGameState theState;
  KDGameLoader theLoader(theState);
  FSFileSpec theSpec;
  ASSERT_EQ(KDOpenGameFile(theSpec, true, UWideString("KDQuickSave.scn"), UWideString()), keseOK);
  ASSERT_TRUE(theLoader.ReadFile(theSpec)) << theLoader.GetLastResult();
  // The file's players hold their units until the game takes them.
  std::vector<KDSEQuickUnit> theRead;
  ASSERT_EQ(theState.mPlayers.size(), 3u);
  for (uint32_t p = 0; p < 3; ++p) {
    ASSERT_NE(theState.mPlayers[p], nullptr) << p;
    for (RTSUnit* theUnit : theState.mPlayers[p]->GetPendingUnits()) theRead.push_back(Describe(p, theUnit));
  }
  std::sort(theRead.begin(), theRead.end());
  EXPECT_EQ(theRead, theExpected);
  theState.Reset();
}

}  // namespace
