// The conductor playing a score on a device: a folder of our own with a
// score and short ".wav" segments, the headless device and the conductor on
// one fake clock, Update called as the pump would. Which loop plays as the
// action level and mood change, the ending and "MusicOn", the fade, and the
// scores that cannot play.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/se/SEConductor.h"
#include "engine/se/SEHeadlessSoundDevice.h"

namespace {

uint32_t sNow = 1000;
uint32_t FakeNow() { return sNow; }

/// A silent mono ".wav" of inMilliseconds at 8 kHz.
void WriteWave(const std::filesystem::path& inPath, uint32_t inMilliseconds) {
  const uint32_t theBytes = 8u * inMilliseconds * 2u;
  std::ofstream theFile(inPath, std::ios::binary);
  const auto Put32 = [&](uint32_t inValue) { theFile.write(reinterpret_cast<const char*>(&inValue), 4); };
  const auto Put16 = [&](uint16_t inValue) { theFile.write(reinterpret_cast<const char*>(&inValue), 2); };
  theFile.write("RIFF", 4);
  Put32(36 + theBytes);
  theFile.write("WAVEfmt ", 8);
  Put32(16);
  Put16(1);
  Put16(1);
  Put32(8000);
  Put32(16000);
  Put16(2);
  Put16(16);
  theFile.write("data", 4);
  Put32(theBytes);
  theFile.write(std::string(theBytes, '\0').data(), theBytes);
}

class SEConductorPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sNow = 1000;
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane-score-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    WriteWave(mFolder / "calm-a.wav", 400);
    WriteWave(mFolder / "calm-b.wav", 400);
    WriteWave(mFolder / "battle.wav", 300);
    WriteWave(mFolder / "end.wav", 200);
    mDevice.SetClock(&FakeNow);
    mConductor.AttachDevice(&mDevice, &FakeNow, false);
    mConductor.SetState(1);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }

  void WriteScore(const std::string& inText) { std::ofstream(mFolder / "score.txt") << inText; }
  std::string Folder() const { return mFolder.string() + "/"; }
  /// The pump's turns over inMilliseconds, 50 ms apart.
  void Run(uint32_t inMilliseconds) {
    for (uint32_t i = 0; i < inMilliseconds; i += SEConductor::kPumpMilliseconds) {
      sNow += SEConductor::kPumpMilliseconds;
      mConductor.Update();
    }
  }
  int32_t MusicOn() {
    int32_t theValue = -1;
    EXPECT_EQ(mConductor.GetScriptVariable("MusicOn", theValue), keseOK);
    return theValue;
  }

  static constexpr const char* kScore =
      "score = 1\n"
      "[loop]\nFile = \"calm-a.wav\"\nAction = 0 50\n"
      "[loop]\nFile = \"calm-b.wav\"\nAction = 0 50\n"
      "[loop]\nFile = \"battle.wav\"\nAction = 51 100\n"
      "[ending]\nFile = \"end.wav\"\n";

  std::filesystem::path mFolder;
  SEHeadlessSoundDevice mDevice;
  SEConductor mConductor;
};

TEST_F(SEConductorPlayTest, LoopsFollowOneAnotherAndTheActionLevel) {
  WriteScore(kScore);
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  ASSERT_TRUE(mConductor.GetReady());
  ASSERT_EQ(mConductor.Play(), keseOK);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  Run(400);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 1);  // the calm loops in turn
  Run(400);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  // A level for the loop's end waits for it; one at once cuts it.
  mConductor.SetAction(80, false, false);
  Run(100);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  Run(300);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 2);
  // The calm loops go on in turn after the battle loop.
  mConductor.SetAction(10, true, true);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  // At once, a level the playing loop serves keeps it.
  mConductor.SetAction(20, true, true);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 5u);
  EXPECT_EQ(mConductor.Stop(), keseOK);
  EXPECT_EQ(mConductor.GetPlayingSegment(), -1);
  Run(1000);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 5u);
}

TEST_F(SEConductorPlayTest, MusicStaysOnUntilTheEndingHasPlayed) {
  WriteScore(kScore);
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  EXPECT_EQ(mConductor.CallScriptRoutine("PlayEnding"), keseNotFound);  // nothing plays yet
  ASSERT_EQ(mConductor.Play(), keseOK);
  EXPECT_EQ(MusicOn(), 1);
  Run(100);
  EXPECT_EQ(mConductor.CallScriptRoutine("Other"), keseNotFound);
  ASSERT_EQ(mConductor.CallScriptRoutine("PlayEnding"), keseOK);
  // The loop plays out, then the ending; no level moves the ending.
  Run(250);
  EXPECT_EQ(MusicOn(), 1);
  Run(100);
  EXPECT_EQ(mConductor.GetPlayingSegment(), SEConductor::kEndingIndex);
  mConductor.SetAction(90, true, true);
  EXPECT_EQ(mConductor.GetPlayingSegment(), SEConductor::kEndingIndex);
  EXPECT_EQ(MusicOn(), 1);
  Run(250);
  EXPECT_EQ(MusicOn(), 0);
  EXPECT_EQ(mConductor.GetPlayingSegment(), -1);
  Run(1000);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 2u);
  // Playing again starts the score over.
  ASSERT_EQ(mConductor.Play(), keseOK);
  EXPECT_EQ(MusicOn(), 1);
}

TEST_F(SEConductorPlayTest, AScoreWithoutEndingEndsWithItsLoop) {
  WriteScore("score = 1\n[loop]\nFile = \"calm-a.wav\"\n");
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  ASSERT_EQ(mConductor.Play(), keseOK);
  ASSERT_EQ(mConductor.CallScriptRoutine("PlayEnding"), keseOK);
  EXPECT_EQ(MusicOn(), 1);
  Run(400);
  EXPECT_EQ(MusicOn(), 0);
}

TEST_F(SEConductorPlayTest, TheVolumeFadesFromWhatIsHeard) {
  WriteScore(kScore);
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  ASSERT_EQ(mConductor.Play(), keseOK);
  mConductor.SetVolume(1.0f);
  mConductor.SetVolume(0.2f, 1000);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  EXPECT_FLOAT_EQ(mConductor.GetVolume(), 0.2f);
  sNow += 500;
  EXPECT_NEAR(mConductor.GetCurrentGain(), 0.6f, 1e-5f);
  // A new fade halfway starts from the gain heard then.
  mConductor.SetVolume(1.0f, 400);
  sNow += 200;
  EXPECT_NEAR(mConductor.GetCurrentGain(), 0.8f, 1e-5f);
  sNow += 5000;
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  // Switched off or away, nothing is heard; the volume is kept.
  mConductor.Suspend();
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 0.0f);
  mConductor.Resume();
  mConductor.SetState(0);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 0.0f);
  mConductor.SetState(1);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  mConductor.SetVolume(-3.0f);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 0.0f);
}

TEST_F(SEConductorPlayTest, AScoreThatCannotPlayLeavesTheConductorNotReady) {
  const std::string kCases[] = {
      "",                                                           // no score.txt
      "score = 1\n[loop]\nFile = \"missing.wav\"\n",                // a segment not there
      "score = 1\n[loop]\nFile = \"calm-a.wav\"\n[ending]\nFile = \"score.txt\"\n",  // not a sound
      "score = 1\n[loop]\nFile = \"../calm-a.wav\"\n",              // outside the folder
  };
  for (const std::string& theText : kCases) {
    std::filesystem::remove(mFolder / "score.txt");
    if (!theText.empty()) WriteScore(theText);
    EXPECT_EQ(mConductor.SetMusicFolder(Folder(), false), keseFileNotFound) << theText;
    EXPECT_FALSE(mConductor.GetReady());
    EXPECT_EQ(mConductor.Play(), keseNotInitialized);
  }
  // A playable score after them plays.
  WriteScore(kScore);
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  EXPECT_EQ(mConductor.Play(), keseOK);
}

TEST(SEConductorHeadlessTest, WithoutADeviceTheEndingHasPlayedAtOnce) {
  SEConductor theConductor;
  EXPECT_EQ(theConductor.Play(), keseNotInitialized);
  ASSERT_EQ(theConductor.SetMusicFolder("Data\\Music\\anything\\", false), keseOK);
  EXPECT_TRUE(theConductor.GetReady());
  ASSERT_EQ(theConductor.Play(), keseOK);
  int32_t theValue = -1;
  ASSERT_EQ(theConductor.GetScriptVariable("MusicOn", theValue), keseOK);
  EXPECT_EQ(theValue, 1);
  ASSERT_EQ(theConductor.CallScriptRoutine("PlayEnding"), keseOK);
  ASSERT_EQ(theConductor.GetScriptVariable("MusicOn", theValue), keseOK);
  EXPECT_EQ(theValue, 0);
}

}  // namespace

TEST_F(SEConductorPlayTest, AForcedLevelFadesThePlayingLoopOutAndThenSwitches) {
  // Loops long enough that only the forced switch can end them.
  WriteWave(mFolder / "calm-a.wav", 6000);
  WriteWave(mFolder / "battle.wav", 6000);
  WriteScore(
      "score = 1\n"
      "[loop]\nFile = \"calm-a.wav\"\nAction = 0 50\n"
      "[loop]\nFile = \"battle.wav\"\nAction = 51 100\n"
      "[ending]\nFile = \"end.wav\"\n");
  ASSERT_EQ(mConductor.SetMusicFolder(Folder(), false), keseOK);
  ASSERT_EQ(mConductor.Play(), keseOK);
  Run(500);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  mConductor.SetAction(90, false, true);
  Run(750);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 0);
  EXPECT_NEAR(mConductor.GetCurrentGain(), 0.5f, 0.05f);
  // Asking again does not start the fade over.
  mConductor.SetAction(95, false, true);
  Run(800);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 1);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 2u);
  // A level the playing loop serves again calls a fade off at full gain.
  mConductor.SetAction(10, false, true);
  Run(500);
  EXPECT_LT(mConductor.GetCurrentGain(), 1.0f);
  mConductor.SetAction(70, false, true);
  EXPECT_FLOAT_EQ(mConductor.GetCurrentGain(), 1.0f);
  Run(3000);
  EXPECT_EQ(mConductor.GetPlayingSegment(), 1);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 2u);
  // The ending asked for during a fade follows it, not another loop.
  mConductor.SetAction(10, false, true);
  EXPECT_EQ(mConductor.CallScriptRoutine("PlayEnding"), keseOK);
  Run(1500);
  EXPECT_EQ(mConductor.GetPlayingSegment(), SEConductor::kEndingIndex);
  EXPECT_EQ(mConductor.GetSegmentsStarted(), 3u);
  EXPECT_EQ(MusicOn(), 1);
  Run(300);
  EXPECT_EQ(MusicOn(), 0);
}
