// Media records over the engine's managers: buttons and their textures,
// graphic objects and their unit descriptors, sounds, music scripts and the
// music playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "KDDatabaseTestSupport.h"
#include "KDMediaTestSupport.h"
#include "engine/ge/GETexture.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/ge/GETextureManager.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSUnitManager.h"

namespace {

class KDMediaManagersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mFolder.IsReady());
    KDReleaseDatabaseTables();
  }
  void TearDown() override {
    KDReleaseDatabaseTables();
    KDMusicTable::SetLocalPlayerQuery(nullptr);
  }

  void PutTexture(const std::string& inName) { mFolder.PutFile("textures/" + inName + ".png"); }
  /// The main texture "probe" and every border texture of style 0 but those
  /// whose suffix is in inMissing.
  void PutButtonTextures(const std::vector<std::string>& inMissing) {
    PutTexture("probe");
    for (const char* theSuffix : {"_up", "_down", "_dither", "_Embargo", "_Autocast"}) {
      if (std::find(inMissing.begin(), inMissing.end(), theSuffix) == inMissing.end())
        PutTexture(std::string("square_xborder") + theSuffix);
    }
  }
  void LoadTable(uint32_t inType, const std::string& inText) {
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
    ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
  }
  /// References held on a cached texture besides the cache's own.
  int32_t OtherReferences(const std::string& inName) {
    GETexture* theTexture = gTextureManager->LoadTexture(UWideString(inName), GETextureDescription{});
    if (theTexture == nullptr) return -1;
    const int32_t theOthers = theTexture->GetReferenceCount() - 2;
    theTexture->Dereference();
    return theOthers;
  }

  /// Two threads released together acquire inMedia; both must succeed.
  static void AcquireFromTwoThreadsAtOnce(KDMedia& inMedia) {
    std::promise<void> theStart;
    std::shared_future<void> theGo = theStart.get_future().share();
    auto Acquire = [&] {
      theGo.wait();
      return inMedia.AcquireMedia();
    };
    auto theFirst = std::async(std::launch::async, Acquire);
    auto theSecond = std::async(std::launch::async, Acquire);
    theStart.set_value();
    EXPECT_EQ(theFirst.get(), keseOK);
    EXPECT_EQ(theSecond.get(), keseOK);
  }

  KDTestMediaFolder mFolder;
  SEConductor& mConductor = mFolder.mConductor;
};

constexpr const char* kProbeButton = "table = DBButtons\n[record]\nTextureName = \"textures\\\\probe\"\nBorderStyle = 0\n";

// ------------------------------------------------------------------ buttons
TEST_F(KDMediaManagersTest, TwoThreadsAcquiringOneButtonLoadItOnceAndTheLastReleaseFreesIt) {
  PutButtonTextures({});
  LoadTable(kkdttButtons, kProbeButton);
  KDButtonObject* theButton = KDGetButtonObject(0);
  ASSERT_NE(theButton, nullptr);
  AcquireFromTwoThreadsAtOnce(*theButton);
  EXPECT_EQ(gTextureManager->GetFileLoadCount(), 6u);  // main and five border textures, once each
  EXPECT_EQ(theButton->GetUseCount(), 2);
  EXPECT_EQ(OtherReferences("textures\\probe"), 1);  // the button's one reference

  GETexture* theMain = theButton->GetTexture(KDButtonObject::kMain);
  ASSERT_NE(theMain, nullptr);
  const GETextureStage& theStage = theMain->GetStage(0);
  EXPECT_EQ(theStage.mMinFilterMode, 2u);
  EXPECT_EQ(theStage.mMagFilterMode, 2u);
  EXPECT_EQ(theStage.mMipFilterMode, 1u);
  EXPECT_EQ(theStage.mMipMapBias, -1.0f);
  EXPECT_EQ(theStage.mAddressingMode, 0u);

  EXPECT_EQ(theButton->ReleaseTextures(), keseOK);
  EXPECT_EQ(OtherReferences("textures\\probe"), 1);
  EXPECT_EQ(theButton->ReleaseTextures(), keseOK);
  EXPECT_EQ(theButton->GetTexture(KDButtonObject::kMain), nullptr);
  EXPECT_EQ(OtherReferences("textures\\probe"), 0);
  EXPECT_EQ(OtherReferences("textures\\square_xborder_Autocast"), 0);
}

struct ButtonCase {
  const char* mName;
  std::vector<std::string> mMissing;  // suffixes of border textures not on disk ("" is the main texture)
  ESResult mResult;
};

class KDButtonTextures : public KDMediaManagersTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(KDButtonTextures, MissingTexturesGiveTheirResultAndHoldNothingOnFailure) {
  const ButtonCase& theCase = GetParam();
  PutButtonTextures(theCase.mMissing);
  if (std::find(theCase.mMissing.begin(), theCase.mMissing.end(), "") != theCase.mMissing.end()) {
    std::filesystem::remove(mFolder.mRoot + "textures/probe.png");
  }
  LoadTable(kkdttButtons, kProbeButton);
  KDButtonObject* theButton = KDGetButtonObject(0);
  ASSERT_NE(theButton, nullptr);
  EXPECT_EQ(theButton->AcquireTextures(), theCase.mResult);
  if (theCase.mResult == keseOK) {
    EXPECT_EQ(theButton->GetUseCount(), 1);
    const bool theAutocast =
        std::find(theCase.mMissing.begin(), theCase.mMissing.end(), "_Autocast") == theCase.mMissing.end();
    EXPECT_EQ(theButton->GetTexture(KDButtonObject::kAutocast) != nullptr, theAutocast);
    EXPECT_NE(theButton->GetTexture(KDButtonObject::kEmbargo), nullptr);
    EXPECT_EQ(theButton->ReleaseTextures(), keseOK);
  } else {
    EXPECT_EQ(theButton->GetUseCount(), 0);
    for (uint32_t i = 0; i < KDButtonObject::kTextureCount; ++i) {
      EXPECT_EQ(theButton->GetTexture(static_cast<KDButtonObject::Texture>(i)), nullptr) << i;
    }
  }
  // Whatever happened, no texture is still referenced by the button.
  EXPECT_EQ(OtherReferences("textures\\square_xborder_down"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDButtonTextures,
    ::testing::Values(ButtonCase{"AllThere", {}, keseOK}, ButtonCase{"NoAutocast", {"_Autocast"}, keseOK},
                      ButtonCase{"NoUp", {"_up"}, keseOpenFailed},
                      ButtonCase{"NoEmbargo", {"_Embargo"}, keseOpenFailed},
                      ButtonCase{"NoMain", {""}, keseOpenFailed}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDMediaManagersTest, ReloadButtonTexturesAfterALostDevice) {
  PutButtonTextures({"_Autocast"});
  LoadTable(kkdttButtons, std::string(kProbeButton) + "[record]\nTextureName = \"textures\\\\absent\"\n");
  EXPECT_EQ(KDReloadButtonTextures(), keseOK);  // nothing in use
  ASSERT_EQ(KDGetButtonObject(0)->AcquireTextures(), keseOK);
  ASSERT_NE(KDGetButtonObject(1)->AcquireTextures(), keseOK);  // failed: not in use, skipped
  EXPECT_EQ(KDReloadButtonTextures(), keseOK);
  // A texture the cache no longer holds cannot come back.
  gTextureManager->Clear();
  EXPECT_EQ(KDReloadButtonTextures(), keseNotFound);
  KDGetButtonObject(0)->ReleaseTextures();
}

// --------------------------------------------------------- graphic objects
TEST_F(KDMediaManagersTest, TwoThreadsAcquiringOneGraphicObjectShareOneDescriptor) {
  mFolder.PutDescriptor("probe");
  LoadTable(kkdttGraphics, "table = DBGraphics\n[record]\nPresent = 1\nDescriptorName = \"probe\"\n");
  KDGraphicObject* theObject = KDFindGraphicObject(0);
  ASSERT_NE(theObject, nullptr);
  AcquireFromTwoThreadsAtOnce(*theObject);
  EXPECT_EQ(theObject->GetLoadCount(), 1);
  EXPECT_EQ(gUnitDescriptorManager->GetFileLoadCount(), 1u);
  RTSUnitDescriptor* theDescriptor = theObject->GetUnitDescriptor();
  ASSERT_NE(theDescriptor, nullptr);
  EXPECT_EQ(theDescriptor->GetMediaUseCount(), 1u);
  theObject->ReleaseMedia();
  EXPECT_EQ(gUnitDescriptorManager->GetDescriptorCount(), 1u);
  theObject->ReleaseMedia();
  EXPECT_EQ(theObject->GetUnitDescriptor(), nullptr);
  // The last release gave the descriptor back, which left the cache.
  EXPECT_EQ(gUnitDescriptorManager->GetDescriptorCount(), 0u);
}

TEST_F(KDMediaManagersTest, GraphicObjectWithoutDescriptorFileFailsAndHoldsNothing) {
  LoadTable(kkdttGraphics, "table = DBGraphics\n[record]\nPresent = 1\nDescriptorName = \"nowhere\"\n");
  KDGraphicObject* theObject = KDFindGraphicObject(0);
  ASSERT_NE(theObject, nullptr);
  EXPECT_NE(theObject->AcquireMedia(), keseOK);
  EXPECT_EQ(theObject->GetUseCount(), 0);
  EXPECT_EQ(theObject->GetUnitDescriptor(), nullptr);
}

// The simulation reads a descriptor whether or not any other user has
// loaded the media yet; it holds them until the game is over, however the
// other users come and go.
TEST_F(KDMediaManagersTest, TheSimulationsReadLoadsTheMediaAndHoldsThemUntilTheGameIsOver) {
  mFolder.PutDescriptor("probe");
  LoadTable(kkdttGraphics,
            "table = DBGraphics\n[record]\nPresent = 1\nDescriptorName = \"probe\"\n"
            "[record]\nPresent = 1\nDescriptorName = \"nowhere\"\n");
  KDGraphicObject* theObject = KDFindGraphicObject(0);
  KDGraphicObject* theMissing = KDFindGraphicObject(1);
  ASSERT_NE(theObject, nullptr);
  ASSERT_NE(theMissing, nullptr);
  ASSERT_EQ(theObject->GetUnitDescriptor(), nullptr);

  RTSUnitDescriptor* theDescriptor = theObject->GetSimulationDescriptor();
  ASSERT_NE(theDescriptor, nullptr);
  EXPECT_EQ(theObject->GetUseCount(), 1);
  // Asked again, it is not counted again.
  EXPECT_EQ(theObject->GetSimulationDescriptor(), theDescriptor);
  EXPECT_EQ(theObject->GetUseCount(), 1);
  // Another user's release cannot take the media away under the tick.
  ASSERT_EQ(theObject->AcquireMedia(), keseOK);
  theObject->ReleaseMedia();
  EXPECT_EQ(theObject->GetSimulationDescriptor(), theDescriptor);
  EXPECT_EQ(theObject->GetLoadCount(), 1);

  // A descriptor that does not load answers null every time, tried once.
  EXPECT_EQ(theMissing->GetSimulationDescriptor(), nullptr);
  EXPECT_EQ(theMissing->GetSimulationDescriptor(), nullptr);
  EXPECT_EQ(theMissing->GetLoadCount(), 1);
  EXPECT_EQ(theMissing->GetUseCount(), 0);

  KDReleaseSimulationMedia();
  EXPECT_EQ(theObject->GetUseCount(), 0);
  EXPECT_EQ(theObject->GetUnitDescriptor(), nullptr);
  EXPECT_EQ(gUnitDescriptorManager->GetDescriptorCount(), 0u);
  // The next game loads them again.
  EXPECT_NE(theObject->GetSimulationDescriptor(), nullptr);
  EXPECT_EQ(theObject->GetLoadCount(), 2);
  KDReleaseSimulationMedia();
}

// ------------------------------------------------------------------ sounds
TEST_F(KDMediaManagersTest, SoundsLoadThroughTheSoundManager) {
  mFolder.PutFile("click.wav");  // the record's file name without its first folder
  LoadTable(kkdttSounds,
            "table = DBSounds\n[record]\nFile = \"sounds\\\\click.wav\"\n[record]\nFile = \"sounds\\\\gone.wav\"\n"
            "[record]\nFile = \"\"\n");
  KDSoundObject* theClick = KDGetSoundObject(0);
  ASSERT_EQ(theClick->AcquireMedia(), keseOK);
  EXPECT_GE(theClick->GetSoundID(), 1);
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 1u);
  theClick->ReleaseMedia();
  EXPECT_EQ(theClick->GetSoundID(), -1);
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 0u);
  for (int64_t theIndex : {1, 2}) {  // a file that is not there; no file at all
    EXPECT_EQ(KDGetSoundObject(theIndex)->AcquireMedia(), keseNotFound) << theIndex;
    EXPECT_EQ(KDGetSoundObject(theIndex)->GetUseCount(), 0);
  }
}

TEST_F(KDMediaManagersTest, OneShotSoundsPlayOnceAndGoWhenSoundsStop) {
  mFolder.PutFile("click.wav");
  LoadTable(kkdttSounds,
            "table = DBSounds\n[record]\nFile = \"sounds\\\\click.wav\"\nVolume = 80\n"
            "[record]\nFile = \"sounds\\\\gone.wav\"\n[record]\nFile = \"\"\n");
  KDSoundObject* theClick = KDGetSoundObject(0);
  EXPECT_EQ(theClick->PlayOneShotDefault(), keseOK);
  // The object's own use is given back; the played copy stays until it ends.
  EXPECT_EQ(theClick->GetUseCount(), 0);
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 1u);
  gSoundManager->StopAllOneShotSounds();
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 0u);
  for (int64_t theIndex : {1, 2}) {  // a file that is not there; no file at all
    EXPECT_EQ(KDGetSoundObject(theIndex)->PlayOneShot(0.5f, 0, 0), keseNotFound) << theIndex;
  }
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 0u);
}

TEST_F(KDMediaManagersTest, InstancesPlayAtTheVolumeAndPlaceTheyAreHeardFrom) {
  mFolder.PutFile("horn.wav");
  LoadTable(kkdttSounds, "table = DBSounds\n[record]\nFile = \"sounds\\\\horn.wav\"\nVolume = 80\nPlayFlag = 1\n");
  KDSoundObject* theHorn = KDGetSoundObject(0);
  // Not loaded: silent, nothing starts.
  EXPECT_EQ(theHorn->GetVolume(), 0.0f);
  EXPECT_EQ(theHorn->StartInstance(), nullptr);
  EXPECT_EQ(theHorn->StartInstanceID(), -1);
  ASSERT_EQ(theHorn->AcquireMedia(), keseOK);
  EXPECT_FLOAT_EQ(theHorn->GetVolume(), 0.8f);

  SESMInstanceNode* theNode = theHorn->StartInstance();
  ASSERT_NE(theNode, nullptr);
  EXPECT_FLOAT_EQ(theNode->GetVolume(), 0.8f);
  EXPECT_EQ(theNode->GetPan(), 0.0f);
  EXPECT_EQ(theNode->GetFlag(), 1);
  EXPECT_GE(theHorn->StartInstanceID(), 1);
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), 2u);

  // The listener at the origin facing +y, its right along +x.
  gSoundManager->SetListener(GE3DPoint{0.0f, 0.0f, 0.0f}, GE3DPoint{2.0f, 0.0f, 0.0f});
  struct Case {
    GE3DPoint mPoint;
    float mVolume, mPan, mAttenuation;
  };
  for (const Case& theCase : {Case{{5.0f, 0.0f, 0.0f}, 0.8f, 1.0f, 1.0f},      // near, to the right
                              Case{{-35.0f, 0.0f, 0.0f}, 0.4f, -1.0f, 0.5f},   // half-way out, to the left
                              Case{{0.0f, 60.0f, 0.0f}, 0.0f, 0.0f, 0.0f},     // ahead, out of hearing
                              Case{{0.0f, 0.0f, 0.0f}, 0.8f, 0.0f, 1.0f}}) {   // at the listener
    float theVolume = -1.0f, thePan = -2.0f, theAttenuation = -1.0f;
    theHorn->ComputePositional(theCase.mPoint, theVolume, thePan, theAttenuation);
    EXPECT_FLOAT_EQ(theVolume, theCase.mVolume) << theCase.mPoint.x << "," << theCase.mPoint.y;
    EXPECT_FLOAT_EQ(thePan, theCase.mPan) << theCase.mPoint.x << "," << theCase.mPoint.y;
    EXPECT_FLOAT_EQ(theAttenuation, theCase.mAttenuation) << theCase.mPoint.x << "," << theCase.mPoint.y;
  }
  SESMInstanceNode* thePlaced = theHorn->StartInstanceAt(GE3DPoint{-35.0f, 0.0f, 0.0f});
  ASSERT_NE(thePlaced, nullptr);
  EXPECT_FLOAT_EQ(thePlaced->GetVolume(), 0.4f);
  EXPECT_FLOAT_EQ(thePlaced->GetPan(), -1.0f);

  // Stopping every instance stops the ones a caller still holds too.
  gSoundManager->StopAllInstances();
  EXPECT_FALSE(theNode->IsPlaying());
  EXPECT_FALSE(thePlaced->IsPlaying());
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), 0u);
  theNode->Dereference();
  thePlaced->Dereference();
  theHorn->ReleaseMedia();
}

// ------------------------------------------------------------------- music
TEST_F(KDMediaManagersTest, MusicReleaseKeepsThePlayingScriptCountedOnce) {
  LoadTable(kkdttMusicObjects, "table = DBMusicObjects\n[record]\nID = 1\nScriptName = \"dawn theme\"\n");
  KDMusicObject* theMusic = KDGetMusicObject(0);
  ASSERT_EQ(theMusic->AcquireScript(), keseOK);
  ASSERT_EQ(theMusic->AcquireScript(), keseOK);
  EXPECT_EQ(mConductor.GetScriptLoadCount("dawn theme"), 1u);  // loaded once for both users
  ASSERT_EQ(mConductor.PlayScript("dawn theme"), keseOK);
  EXPECT_EQ(theMusic->ReleaseScript(), keseOK);
  EXPECT_EQ(theMusic->GetUseCount(), 1);
  // The last release while it plays: the conductor refuses, the count stays.
  EXPECT_EQ(theMusic->ReleaseScript(), keseInUse);
  EXPECT_EQ(theMusic->GetUseCount(), 1);
  EXPECT_EQ(mConductor.GetScriptLoadCount("dawn theme"), 1u);
  mConductor.StopScript();
  EXPECT_EQ(theMusic->ReleaseScript(), keseOK);
  EXPECT_EQ(theMusic->GetUseCount(), 0);
  EXPECT_EQ(mConductor.GetScriptLoadCount("dawn theme"), 0u);
}

// Four pieces; the third does not suit civilization 2, the fourth not epoch 3.
constexpr const char* kFourPieces =
    "table = DBMusicObjects\n"
    "[record]\nID = 1\nScriptName = \"one\"\nEpochs = 1 1 1 1 1 1 1 1 1 1 1 1\nAllCivilizations = 1\n"
    "[record]\nID = 2\nScriptName = \"two\"\nEpochs = 1 1 1 1 1 1 1 1 1 1 1 1\nAllCivilizations = 1\n"
    "[record]\nID = 3\nScriptName = \"three\"\nEpochs = 1 1 1 1 1 1 1 1 1 1 1 1\nCivilizations = 1 0 1 1 1 1 1 1 1 1 1\n"
    "[record]\nID = 4\nScriptName = \"four\"\nEpochs = 1 1 1 0 1 1 1 1 1 1 1 1\nAllCivilizations = 1\n";

bool CivilizationTwoInEpochThree(int32_t& outCivilization, int32_t& outEpoch) {
  outCivilization = 2;
  outEpoch = 3;
  return true;
}

std::vector<int32_t> DrawIDs(KDMusicObject* inPreferred, size_t inCount) {
  std::vector<int32_t> theIDs;
  for (size_t i = 0; i < inCount; ++i) {
    KDMusicObject* theMusic = KDMusicTable::GetNextMusic(i == 0 ? inPreferred : nullptr);
    theIDs.push_back(theMusic != nullptr ? theMusic->GetID() : 0);
  }
  return theIDs;
}

// The shuffle of [1 2 3 4] from seed 1 (state = state × 214013 + 2531011 mod
// 2^31; u = floor(state / 128) / 2^24; j = round(u × i)):
//   i = 1: state 2745024,    u = 0.001278, j = round(0.0013) = 0 → [2 1 3 4]
//   i = 2: state 1210316419, u = 0.563598, j = round(1.1272) = 1 → [2 3 1 4]
//   i = 3: state 415139642,  u = 0.193314, j = round(0.5799) = 1 → [2 4 1 3]
struct PlaylistCase {
  const char* mName;
  bool mLocalPlayer;
  int64_t mPreferred;  // index in the table, −1 for none
  std::vector<int32_t> mOrder;
};

class KDMusicPlaylist : public KDMediaManagersTest, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(KDMusicPlaylist, ShuffleFilterAndPreferredFromAFixedSeed) {
  const PlaylistCase& theCase = GetParam();
  LoadTable(kkdttMusicObjects, kFourPieces);
  KDMusicTable::SeedGenerator(1);  // after loading: every new music object reseeds from the clock
  KDMusicTable::SetLocalPlayerQuery(theCase.mLocalPlayer ? CivilizationTwoInEpochThree : nullptr);
  KDMusicObject* thePreferred = theCase.mPreferred >= 0 ? KDGetMusicObject(theCase.mPreferred) : nullptr;
  EXPECT_EQ(DrawIDs(thePreferred, theCase.mOrder.size()), theCase.mOrder);
  EXPECT_TRUE(KDMusicTable::GetPlaylist().empty());
  // Empty again: the next call refills from the table, filtered the same way.
  KDMusicObject* theRefill = KDMusicTable::GetNextMusic(nullptr);
  ASSERT_NE(theRefill, nullptr);
  if (theCase.mLocalPlayer) {
    EXPECT_TRUE(theRefill->GetID() == 1 || theRefill->GetID() == 2) << theRefill->GetID();
    EXPECT_EQ(KDMusicTable::GetPlaylist().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KDMusicPlaylist,
                         ::testing::Values(PlaylistCase{"NoLocalPlayer", false, -1, {2, 4, 1, 3}},
                                           PlaylistCase{"Filtered", true, -1, {2, 1}},
                                           PlaylistCase{"FilteredPreferred", true, 0, {1, 2}},
                                           PlaylistCase{"PreferredFilteredOut", true, 2, {2, 1}},
                                           PlaylistCase{"PreferredUnfiltered", false, 2, {3, 2, 4, 1}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDMediaManagersTest, NoMusicTableGivesNoMusic) {
  EXPECT_EQ(KDMusicTable::GetNextMusic(nullptr), nullptr);
}

}  // namespace
