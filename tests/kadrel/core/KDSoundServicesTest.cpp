// Playing a sound file by name: endings tried in order, ids on failure.
#include "kadrel/core/KDSoundServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/fs/FSPath.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDGlobals.h"

namespace fs = std::filesystem;

namespace {

// Plays sounds by name through gSoundManager, which the fixture builds over a temporary folder
// holding click.wav, click.mp3 and horn.mp3. The table checks which names find a file and what the
// two ids hold afterwards; the later tests cover stopping a held instance and playing without a
// manager. All of them depend on the global manager, so the fixture sets it to null again when it
// ends.
struct SoundCase {
  const char* mName;
  bool mMP3First;
  bool mPlayed;
};

class KDPlaySoundFileTest : public ::testing::TestWithParam<SoundCase> {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    mFolder = fs::temp_directory_path() / ("kdsound-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the manager is made.
    for (const char* theFile : {"click.wav", "click.mp3", "horn.mp3"}) std::ofstream(mFolder / theFile) << "x";
    FSPath* thePath = new FSPath("", mFolder.string() + "/");
    gSoundManager = new SESoundManager(thePath, nullptr, 50, 0);
    // This gives up the reference the test got from creating the path, once the manager has been
    // handed it.
    thePath->Dereference();
  }
  void TearDown() override {
    delete gSoundManager;
    gSoundManager = nullptr;
    fs::remove_all(mFolder);
  }
  fs::path mFolder;
};

TEST_P(KDPlaySoundFileTest, Plays) {
  const SoundCase& theCase = GetParam();
  // Both start at 0, so the -1 expected on failure must have been written by the call.
  int32_t theSound = 0, thePlay = 0;
  EXPECT_EQ(KDPlaySoundFile(theCase.mName, 3, theSound, thePlay, true, 1.0f, theCase.mMP3First), theCase.mPlayed);
  if (theCase.mPlayed) {
    EXPECT_GT(theSound, 0);
    EXPECT_GT(thePlay, 0);
    // One sound is loaded even for "click", where both endings exist: the search ends at the first
    // match.
    EXPECT_EQ(gSoundManager->GetLoadedCount(), 1u);
    KDStopAllSounds();  // a one-shot sound goes when sounds stop
    EXPECT_EQ(gSoundManager->GetLoadedCount(), 0u);
  } else {
    EXPECT_EQ(theSound, -1);
    EXPECT_EQ(thePlay, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, KDPlaySoundFileTest,
                         ::testing::Values(SoundCase{"click.wav", false, true},
                                           SoundCase{"CLICK.WAV", false, true},
                                           SoundCase{"click", false, true},
                                           SoundCase{"horn", false, true},  // .wav missing: .mp3
                                           SoundCase{"horn", true, true},
                                           SoundCase{"horn.wav", false, false},  // explicit ending only
                                           SoundCase{"bell", false, false},
                                           SoundCase{"..\\x.wav", false, false}));

using KDStopAllSoundsTest = KDPlaySoundFileTest;

// The fixture is the parameterised one under another name; a plain test has no parameter, so
// GetParam must not be called here.
TEST_F(KDStopAllSoundsTest, StopsHeldInstancesToo) {
  int32_t theSound = -1;
  ASSERT_EQ(gSoundManager->Load("horn.mp3", 0, 0, theSound), keseOK);
  // The returned node carries a reference for the caller, which keeps it usable for the checks
  // after the stop and has to be given back at the end.
  SESMInstanceNode* theHeld = gSoundManager->PlayAndReturnReferencedNode(theSound, 1.0f, 0, 0.0f, 1.0f);
  ASSERT_NE(theHeld, nullptr);
  ASSERT_TRUE(theHeld->IsPlaying());
  KDStopAllSounds();
  EXPECT_FALSE(theHeld->IsPlaying());
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), 0u);
  EXPECT_EQ(gSoundManager->GetLoadedCount(), 1u);  // a sound that is not a one-shot stays loaded
  theHeld->Dereference();
}

// No fixture is used, so gSoundManager is null during the call.
TEST(KDPlaySoundFileWithoutManager, Fails) {
  int32_t theSound = 0, thePlay = 0;
  EXPECT_FALSE(KDPlaySoundFile("click.wav", 0, theSound, thePlay, false, 1.0f, false));
  EXPECT_EQ(theSound, -1);
}

}  // namespace
