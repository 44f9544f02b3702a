// The entry sequence end to end on the headless services: the start-up
// failure table, a second instance, and a whole run over the sample data
// with its shutdown callbacks in order.
#include "kadrel/core/KDKadrel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESRecording.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ne/NEMessage.h"
#include "engine/se/SEInitialize.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "engine/ui/UIManager.h"
#include "engine/win/WINMessageBox.h"
#include "engine/win/WINSingleInstance.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDDefinitionSources.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/physics/KDPhysics.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/sounds/RTSSoundManager.h"
#include "rts/units/RTSUnitManager.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> sMessageBoxes;
int CaptureMessageBox(const char* inText, const char*, uint32_t) {
  sMessageBoxes.push_back(inText);
  return kwinIDOK;
}

int sCreated = 0, sRuns = 0, sDeleted = 0;
/// Whether the media managers existed while the interface loop ran.
bool sManagersWhileRunning = false;
/// Whether the interface took the mouse as left-handed while the loop ran.
bool sLeftHandedWhileRunning = false;
/// What the simulation read of the stored preferences while the loop ran.
struct SimulationPreferencesSeen {
  uint32_t mAutosaveInterval = 0;
  int32_t mNumberOfAutosaves = 0;
  std::string mAutosaveText;
  int32_t mShowBlood = -1;
  /// "Last Auto Save" in the registry once the simulation stored a name.
  std::string mStoredLastAutosave;
};
SimulationPreferencesSeen sSimulationSeen;
void SeeSimulationPreferences() {
  if (gPhysicsThread == nullptr) return;
  const KDPhysicsPreferences& thePreferences = gPhysicsThread->mPreferences;
  if (!thePreferences.mAutosaveInterval || !thePreferences.mNumberOfAutosaves || !thePreferences.mAutosaveText ||
      !thePreferences.mStoreLastAutosave || !thePreferences.mLogSettings) {
    return;
  }
  sSimulationSeen.mAutosaveInterval = thePreferences.mAutosaveInterval();
  sSimulationSeen.mNumberOfAutosaves = thePreferences.mNumberOfAutosaves();
  sSimulationSeen.mAutosaveText = thePreferences.mAutosaveText();
  sSimulationSeen.mShowBlood = thePreferences.mLogSettings().mShowBlood;
  thePreferences.mStoreLastAutosave("Autosave 2026.01.02 - 03h.04m.05s.kds");
  URegistry theUser;
  UWideString theStored;
  if (theUser.OpenKey(kuRegistryCurrentUser, KDPreferences::kkdpfMainKey) == keseOK &&
      theUser.ReadString("Last Auto Save", theStored) == keseOK) {
    sSimulationSeen.mStoredLastAutosave = theStored.ToUTF8();
  }
}
/// What the running program showed of its effect and sound definitions.
struct DefinitionsSeen {
  std::string mBeforeUse;   ///< the report before (the loaded game data holds some media)
  std::string mInUse;       ///< the report while every graphic object's media were held
  std::string mAfterUse;    ///< the report once they were given back
  uint32_t mSamplesLoaded = 0;
  uint32_t mTableCount = 0;
  std::string mGoalMarker;  ///< the root name of table position 25
  bool mPastTable = true;   ///< a position past the table answered an effect
};
DefinitionsSeen sSeen;

/// The media of every graphic object and database sound are taken and given
/// back, as the units and the interface that use them do: the descriptors'
/// effects and sounds and the sounds' second definitions come through the
/// two caches.
void UseEveryGraphicObject() {
  std::vector<KDMedia*> theObjects;
  for (uint32_t i = 0; i < KDGetGraphicObjectCount(); ++i)
    if (KDGraphicObject* theObject = KDFindGraphicObject(i)) theObjects.push_back(theObject);
  for (uint32_t i = 0; i < KDGetSoundObjectCount(); ++i)
    if (KDSoundObject* theObject = KDGetSoundObject(i)) theObjects.push_back(theObject);
  sSeen.mBeforeUse = KDDumpDefinitionsInUse();
  for (KDMedia* theObject : theObjects) theObject->AcquireMedia();
  sSeen.mInUse = KDDumpDefinitionsInUse();
  sSeen.mSamplesLoaded = gSoundManager != nullptr ? gSoundManager->GetLoadedCount() : 0;
  for (KDMedia* theObject : theObjects) theObject->ReleaseMedia();
  sSeen.mAfterUse = KDDumpDefinitionsInUse();
  sSeen.mTableCount = KDDNewGfxEffects::GetCount();
  RTSEffect* theGoal = KDDNewGfxEffects::GetEffect(25);
  sSeen.mGoalMarker = theGoal != nullptr ? theGoal->mName.ToUTF8() : "";
  sSeen.mPastTable = KDDNewGfxEffects::GetEffect(KDDNewGfxEffects::GetCount()) != nullptr;
}
KDUserInterfaceHooks CountingInterface() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return ++sCreated > 0; };
  theHooks.mRun = [](const UWideString&) {
    ++sRuns;
    sManagersWhileRunning = gTextureManager != nullptr && gModelManager != nullptr &&
                            gUnitDescriptorManager != nullptr && gUnitDescriptorManager == gRTSUnitManager;
    sLeftHandedWhileRunning = gUIManager != nullptr && gUIManager->GetMouseLeftHanded();
    SeeSimulationPreferences();
    // What the interface does on its quit message.
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    UseEveryGraphicObject();
    return 0;
  };
  theHooks.mDelete = [] { ++sDeleted; };
  return theHooks;
}

class KDKadrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() /
            ("kdkadrel-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "game");
    KDUseTestRegistry(mRoot);
    std::ofstream(mRoot / "game" / "Language.txt")
        << "10093\tThe display could not be started.\n10094\tNo sound device could be started.\n";
    std::ofstream(mRoot / "game" / "Language2.txt") << "1\tx\n";
    UResetShutdown();
    GESetHeadlessFaults({});
    SESetHeadlessFaults({});
    sMessageBoxes.clear();
    WINSetMessageBoxHandler(CaptureMessageBox);
    sCreated = sRuns = sDeleted = 0;
    sManagersWhileRunning = false;
    sLeftHandedWhileRunning = false;
    sSimulationSeen = SimulationPreferencesSeen{};
    sSeen = DefinitionsSeen{};
  }
  void TearDown() override {
    GESetHeadlessFaults({});
    SESetHeadlessFaults({});
    WINSetMessageBoxHandler(nullptr);
    UResetShutdown();
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    ESEndRecording();
    fs::remove_all(mRoot);
  }
  KDEntryOptions Options(const fs::path& inGame) const {
    KDEntryOptions theOptions;
    theOptions.mStartupDirectory = inGame.string();
    theOptions.mInstanceLockFolder = mRoot.string();
    theOptions.mUserInterface = CountingInterface();
    return theOptions;
  }
  fs::path mRoot;
};

struct FailureCase {
  const char* mName;
  GEHeadlessFaults mDisplay;
  SEHeadlessFaults mSound;
  std::vector<std::string> mMessages;
  int mInterfaceRuns;
};

class KDStartupFailureTest : public KDKadrelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KDStartupFailureTest, MessageAndWhatRuns) {
  const FailureCase& theCase = GetParam();
  GESetHeadlessFaults(theCase.mDisplay);
  SESetHeadlessFaults(theCase.mSound);
  EXPECT_EQ(KDMain(Options(mRoot / "game")), 0);
  EXPECT_EQ(sMessageBoxes, theCase.mMessages);
  EXPECT_EQ(sRuns, theCase.mInterfaceRuns);
  EXPECT_TRUE(UShutdownInProgress());  // the engine's shutdown ran in every case
  EXPECT_FALSE(gStartupManager.GetHasThread());
  EXPECT_EQ(gDataPath, nullptr);
  EXPECT_EQ(gResource, nullptr);
  EXPECT_EQ(gMainWindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KDStartupFailureTest,
    ::testing::Values(
        FailureCase{"RendererFails", {true, false, false}, {}, {"The display could not be started."}, 0},
        FailureCase{"RasterizerFails", {false, true, false}, {}, {"The display could not be started."}, 0},
        FailureCase{"WindowFails", {false, false, true}, {}, {"The display could not be started."}, 0},
        FailureCase{"SoundFails", {}, {true}, {"No sound device could be started."}, 0},
        // Without data, tables, fonts and the rest fail one by one and
        // start-up carries on to the interface.
        FailureCase{"OtherFailuresCarryOn", {}, {}, {}, 1}),
    [](const ::testing::TestParamInfo<FailureCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDKadrelTest, SecondInstanceReturnsAtOnce) {
  WINSingleInstance theFirst;
  ASSERT_EQ(theFirst.Acquire(kkdInstanceName, mRoot.string()), keseOK);
  EXPECT_EQ(KDMain(Options(mRoot / "game")), 0);
  EXPECT_EQ(sCreated, 0);
  EXPECT_EQ(sRuns, 0);
  EXPECT_FALSE(UShutdownInProgress());  // nothing was started, so nothing was shut down
  EXPECT_TRUE(KDGetShutdownCallbacksRun().empty());
  EXPECT_FALSE(fs::exists(mRoot / "game" / "debug.log"));
}

TEST_F(KDKadrelTest, SampleDataRunsEveryNodeAndEveryCallbackInOrder) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  EXPECT_EQ(KDMain(Options(mRoot / "run")), 0);
  EXPECT_TRUE(sMessageBoxes.empty());
  EXPECT_EQ(sCreated, 1);
  EXPECT_EQ(sRuns, 1);
  EXPECT_EQ(sDeleted, 1);
  EXPECT_EQ(KDGetShutdownCallbacksRun(), std::vector<char>({'P', 'H', 'G', 'F', 'D', 'B', 'C', 'E', 'A'}));
  // The sample units' effect trees and sound definitions came through the
  // caches, each listed once with its users, and went back with the media.
  for (const char* theLine : {"effect \"spark\": users 1, media uses 1", "effect \"torch\": users 1, media uses 1",
                              "effect \"arrow_flash\": users 1, media uses 1",
                              "sound \"footstep\": users 3, sample uses 3", "sound \"fire\": users 1, sample uses 1",
                              "sound \"horn call\": users 1, sample uses 1"}) {
    EXPECT_NE(sSeen.mInUse.find(theLine), std::string::npos) << theLine << " in\n" << sSeen.mInUse;
  }
  EXPECT_GE(sSeen.mSamplesLoaded, 3u);  // footstep, fire, horn
  EXPECT_EQ(sSeen.mAfterUse, sSeen.mBeforeUse);
  // Table 38 found the goal marker at position 25 and nothing past its end.
  EXPECT_EQ(sSeen.mTableCount, 35u);
  EXPECT_EQ(sSeen.mGoalMarker, "beacon");
  EXPECT_FALSE(sSeen.mPastTable);
  EXPECT_EQ(gEffectClassManager, nullptr);
  EXPECT_EQ(gSoundDefinitionManager, nullptr);
  EXPECT_FALSE(KDDNewGfxEffects::IsLoaded());
  // The media managers lived from start-up to the display's shutdown callback.
  EXPECT_TRUE(sManagersWhileRunning);
  EXPECT_EQ(gTextureManager, nullptr);
  EXPECT_EQ(gModelManager, nullptr);
  EXPECT_EQ(gUnitDescriptorManager, nullptr);
  EXPECT_EQ(gRTSUnitManager, nullptr);
  EXPECT_FALSE(gStartupManager.GetHasThread());
  EXPECT_EQ(gStartupManager.GetQueuedCount(), 0u);
  for (const char* theFolder : {"data/Campaigns", "data/Saved Games", "data/Scenarios", "Users/default"}) {
    EXPECT_TRUE(fs::is_directory(mRoot / "run" / theFolder)) << theFolder;
  }
  std::ifstream theLog(mRoot / "run" / "debug.log");
  const std::string theText((std::istreambuf_iterator<char>(theLog)), std::istreambuf_iterator<char>());
  EXPECT_NE(theText.find("Video mode changed to 640x480"), std::string::npos);
  // Every table of the sample data has a reader, so none reports a failure.
  EXPECT_EQ(theText.find("DBUnits"), std::string::npos);
  EXPECT_EQ(theText.find("DBGraphics)"), std::string::npos);
  EXPECT_EQ(theText.find("ESVerify failed: " __FILE__), std::string::npos);
  // Both definition caches and table 38 are part of start-up now, and
  // nothing held a definition at shutdown.
  EXPECT_EQ(theText.find("sound-definition manager"), std::string::npos);
  EXPECT_EQ(theText.find("effect-class"), std::string::npos);
  EXPECT_EQ(theText.find("NewGfxEffectTable"), std::string::npos);
  EXPECT_NE(theText.find("Effect and sound definitions in use at shutdown: none"), std::string::npos);
  // Start-up registered the game's messages and summed the data into the
  // version text that connection requests carry.
  EXPECT_NE(NEMessage::sConstructors[0x48], nullptr);
  EXPECT_NE(NEMessage::sConstructors[kNEMPhysicsTick], nullptr);
  EXPECT_EQ(gCommunications, nullptr);  // released by its shutdown callback
  const uint32_t theChecksum = gBinaryChecksumManager.GetChecksum(false);
  EXPECT_NE(theChecksum, 0u);
  char theVersion[16];
  std::snprintf(theVersion, sizeof(theVersion), "v1.3.%04u", theChecksum & 0x1FFFu);
  EXPECT_EQ(gVersionString.ToUTF8(), theVersion);
}

// The stored mouse hand is the interface's from start-up on, before any
// settings screen opens.
class KDStartupMouseHandTest : public KDKadrelTest, public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(KDStartupMouseHandTest, TheStoredHandHoldsFromTheFirstClick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  URegistry theUser;
  ASSERT_EQ(theUser.CreateKey(kuRegistryCurrentUser, KDPreferences::kkdpfMainKey), keseOK);
  ASSERT_EQ(theUser.WriteDWord("Right Hand Mouse Orientation", GetParam().first), keseOK);
  theUser.CloseKey();
  EXPECT_EQ(KDMain(Options(mRoot / "run")), 0);
  EXPECT_EQ(sRuns, 1);
  EXPECT_EQ(sLeftHandedWhileRunning, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(StoredHand, KDStartupMouseHandTest,
                         ::testing::Values(std::make_pair(0u, true), std::make_pair(1u, false)));

// The simulation reads the stored autosave settings and the settings its
// out-of-sync log reports from start-up on, and keeps each autosave's name
// in the registry.
TEST_F(KDKadrelTest, TheSimulationReadsTheStoredAutosaveSettings) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  URegistry theUser;
  ASSERT_EQ(theUser.CreateKey(kuRegistryCurrentUser, KDPreferences::kkdpfMainKey), keseOK);
  ASSERT_EQ(theUser.WriteDWord("AutoSave In Milliseconds", 120000), keseOK);
  ASSERT_EQ(theUser.WriteDWord("Number Of AutoSaves", 3), keseOK);
  ASSERT_EQ(theUser.WriteDWord("Show Blood", 0), keseOK);
  theUser.CloseKey();
  EXPECT_EQ(KDMain(Options(mRoot / "run")), 0);
  EXPECT_EQ(sRuns, 1);
  EXPECT_EQ(sSimulationSeen.mAutosaveInterval, 120000u);
  EXPECT_EQ(sSimulationSeen.mNumberOfAutosaves, 3);
  EXPECT_EQ(sSimulationSeen.mAutosaveText, "AutoSave");  // string 30679 of the sample strings
  EXPECT_EQ(sSimulationSeen.mShowBlood, 0);
  EXPECT_EQ(sSimulationSeen.mStoredLastAutosave, "Autosave 2026.01.02 - 03h.04m.05s.kds");
}

}  // namespace
