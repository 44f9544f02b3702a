// The world section with the world's effect instances: their block rides in
// the section, a failed write of it fails the save, and a loaded section
// hands a manager to the game that repairs its instances onto the units.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "tests/engine/u/UTestStream.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"
#include "tests/kadrel/persistent/KDSaveGameFixtures.h"

namespace {

using KDPWorldHelperEffectsTest = KDWorldEffectsFixture;

/// A stream that refuses one write call (counted from 0) and takes the rest.
class KDRefusingStream : public UTestStream {
 public:
  // The index counts write calls, not bytes, so 0 refuses the very first call.
  explicit KDRefusingStream(uint32_t inRefused) : mRefused(inRefused) {}
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override {
    // The counter moves on for the refused call too, so later calls are not refused in turn.
    // Nothing of the refused call reaches the buffer.
    if (mCalls++ == mRefused) return keseWriteFailed;
    return UTestStream::Write(inBuffer, inByteCount);
  }
  using UTestStream::Write;
  // Readable from outside, so that a first pass can find out how many calls a complete save takes.
  uint32_t mCalls = 0;

 private:
  uint32_t mRefused;
};

TEST_F(KDPWorldHelperEffectsTest, AFailedWriteOfTheEffectsFailsTheWorldSave) {
  std::unique_ptr<KDPWorldHelper> theHelper(KDPWorldHelper::FromWorld(gWorld));
  // No save reaches this index, so the stream refuses nothing and serves to count the calls.
  KDRefusingStream theCounting(0xFFFFFFFFu);
  ASSERT_EQ(theHelper->Persist(2, 25, theCounting), keseOK);
  // The effects' block is one write; eight more follow it.
  KDRefusingStream theRefusing(theCounting.mCalls - 9);
  // Indices start at 0, so of 40 calls the one at 31 is refused and 32 to 39 are the eight behind
  // it. A write added or removed after the effects' block shifts this index, and the 9 has to
  // follow.
  EXPECT_NE(theHelper->Persist(2, 25, theRefusing), keseOK);
}

TEST_F(KDPWorldHelperEffectsTest, TheWorldSectionCarriesTheInstancesIntoANewManager) {
  RTSEffect* const theAura = Cached("aura", "Endless = 1\nStartOutOfView = 1\n");
  ASSERT_NE(theAura, nullptr);
  KDUnit* const theUnit = Unit(6, 7);
  ASSERT_NE(StartAt(theAura, GE3DPoint(6.0f, 7.0f, 0.0f), theUnit), nullptr);
  std::unique_ptr<KDPWorldHelper> theSaved(KDPWorldHelper::FromWorld(gWorld));
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved->Persist(2, 25, theFile), keseOK);
  // The file is one stream for both directions, so reading has to start over from its beginning.
  theFile.Rewind();
  KDPWorldHelper theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  KDFXManager* const theLoaded = theRead.TakeEffects();
  ASSERT_NE(theLoaded, nullptr);
  // The loaded manager becomes the world's manager before the pointers are repaired. The checks
  // below therefore look at the loaded instances, not at those that were saved.
  KDStartWorldEffects(theLoaded, gWorld.mMap, true);
  ASSERT_EQ(theRead.RepairPointers(2, 25), keseOK);
  ASSERT_EQ(Manager().GetInstanceCount(), 1u);
  const auto* const theInstance = static_cast<KDEffectInstance*>(Manager().mAgedPackages.at(0)->GetInstance(0));
  // The units were not reloaded here, so the repaired instance must point at the very unit it was
  // started on.
  EXPECT_EQ(theInstance->mUnit, theUnit);
  EXPECT_EQ(theInstance->mDefinition, theAura);
}

TEST_F(KDPWorldHelperEffectsTest, TheTerrainEffectListRidesFrom250AndAnOlderSectionHasNone) {
  auto* const theTerrain = new KDTerrainEffectManager();
  // The world's table owns the manager from here on. The reset at the end of the test removes it
  // again, so later tests do not find it.
  gWorld.mPerGameObjects[kkdpgTerrainEffectManager].reset(theTerrain);
  theTerrain->Track(*Unit(3, 3), 0);
  theTerrain->Track(*Unit(4, 4), 0);
  std::unique_ptr<KDPWorldHelper> theSaved(KDPWorldHelper::FromWorld(gWorld));
  FSMemoryFile theNew, theOld;
  // The same helper writes both files, so a difference in length comes from the version alone.
  ASSERT_EQ(theSaved->Persist(2, 50, theNew), keseOK);
  ASSERT_EQ(theSaved->Persist(2, 45, theOld), keseOK);
  // The count and the two unit ids.
  EXPECT_EQ(theNew.GetLength(), theOld.GetLength() + 12u);
  struct Case {
    uint32_t mMinor;
    FSMemoryFile* mFile;
    size_t mEntries;  ///< before the repair; SIZE_MAX: no list
  };
  // A section of 2.45 must give no list at all, which is different from a list with 0 entries.
  // SIZE_MAX keeps the two apart.
  for (const Case& theCase : {Case{50, &theNew, 2}, Case{45, &theOld, SIZE_MAX}}) {
    SCOPED_TRACE(theCase.mMinor);
    theCase.mFile->Rewind();
    KDPWorldHelper theRead;
    ASSERT_EQ(theRead.Restore(2, theCase.mMinor, *theCase.mFile), keseOK);
    EXPECT_EQ(theCase.mFile->GetRemaining(), 0u);
    // Taking the list passes ownership to the caller. Null means that the section had none.
    std::unique_ptr<KDTerrainEffectManager> theLoaded(theRead.TakeTerrainEffects());
    ASSERT_EQ(theLoaded != nullptr, theCase.mEntries != SIZE_MAX);
    if (theLoaded == nullptr) continue;
    EXPECT_EQ(theLoaded->GetEntries().size(), theCase.mEntries);
    // The effects they stood for did not survive: the repair drops them.
    std::unique_ptr<KDFXManager> theEffects(theRead.TakeEffects());
    // The repair still works on the list and the effects after they were taken from the helper, so
    // both owners above must stay alive until it returns.
    ASSERT_EQ(theRead.RepairPointers(2, theCase.mMinor), keseOK);
    EXPECT_TRUE(theLoaded->GetEntries().empty());
  }
  gWorld.mPerGameObjects[kkdpgTerrainEffectManager].reset();
}

}  // namespace

namespace {

/// A saved game with a world effect, written and opened through the game's
/// own save and load, which starts the loaded game.
class KDEffectsSaveLoadTest : public kdtest::KDSaveGameTest {
 protected:
  void SetUp() override {
    // The base comes first, because it provides the folder in which the effect file is written.
    KDSaveGameTest::SetUp();
    std::filesystem::create_directories(mFolder / "effects");
    RTSWriteTestEffectFile(mFolder / "effects", "aura", "version = 28\nnode {\nName = \"aura\"\nEndless = 1\n"
                                                        "StartOutOfView = 1\n}\n");
    mPath = new FSPath();
    mPath->AddDirectory("", mFolder.string(), true);
    // The global cache is replaced for the test by one that searches the temporary folder. The old
    // one is kept for the tear-down.
    mOldCache = gEffectClassManager;
    gEffectClassManager = new RTSEffectManager(mPath);
    mAura = gEffectClassManager->GetEffect(UWideString("aura"));
    ASSERT_NE(mAura, nullptr);
    // The fixture's own reference keeps the effect valid while the game is torn down and loaded,
    // and is given back in the tear-down.
    mAura->Reference();
    // No loaded manager is passed, so the world starts with a fresh one, which the test then uses
    // through the global.
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
  }
  // Goes backwards through the set-up. The game options belong to the fixture, so the world must
  // let go of them. The effect is released before its cache is cleared, and the path is given up
  // after the cache built on it is gone. The effect may be null here if the set-up stopped early.
  void TearDown() override {
    gGameState.Reset();
    gWorld.mGameOptions = nullptr;
    KDSetWorldFXManager(nullptr);
    if (mAura != nullptr) mAura->Release();
    gEffectClassManager->Clear();
    delete gEffectClassManager;
    gEffectClassManager = mOldCache;
    mPath->Dereference();
    KDSaveGameTest::TearDown();
  }
  KDGameOptions mOptions;
  FSPath* mPath = nullptr;
  RTSEffectManager* mOldCache = nullptr;
  RTSEffect* mAura = nullptr;
};

TEST_F(KDEffectsSaveLoadTest, AnEffectSurvivesSavingAndLoadingTheGame) {
  const GE3DPoint thePoint(3.0f, 5.0f, 0.0f);
  const int32_t theNumber = gFXManager->StartEffect(mAura, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1);
  // A started effect is first pending, and this call turns it into an instance that the count and
  // the save can see.
  gFXManager->ProcessPendingInstances();
  ASSERT_EQ(gFXManager->GetInstanceCount(), 1u);
  gWorld.mGameOptions = &mOptions;
  ASSERT_EQ(KDSaveGameFile("aura.kds", 1, true, "Saved Games\\", true), keseOK);
  KDFXManager* const theBefore = gFXManager;
  FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "aura.kds");
  // The load replaces the running game, including the effect manager, so the global has to be read
  // anew afterwards.
  ASSERT_EQ(KDLoadGameFromFile(theSpec, true, true, false), keseOK);
  ASSERT_NE(gFXManager, theBefore);
  ASSERT_EQ(gFXManager->GetInstanceCount(), 1u);
  // The number handed out before the save must still find the package in the loaded manager.
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  EXPECT_EQ(thePackage->GetInstance(0)->mDefinition, mAura);
  // The x and y of the start point differ, 3 and 5, so swapped coordinates would be noticed.
  EXPECT_FLOAT_EQ(thePackage->GetInstance(0)->mBasePosition.y, 5.0f);
}

}  // namespace
