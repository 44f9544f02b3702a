// The OpenAL sound device, heard through OpenAL Soft's loopback device: what
// the sound manager plays is rendered on request and measured.
#include "engine/se/SEOpenALSoundDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr float kToneAmplitude = 0.8f;

/// A mono 16-bit sine of inHertz lasting inMilliseconds, as a ".wav" file.
std::vector<uint8_t> SineFile(float inHertz, uint32_t inMilliseconds) {
  // The product is taken in 32 bits, so a length must stay below about 97 seconds; 1000 ms give
  // 44100 frames.
  const uint32_t theFrames = kRate * inMilliseconds / 1000u;
  std::vector<uint8_t> theBytes;
  // Writes the low byte first, the order a RIFF file uses, whatever the byte order of the machine.
  auto the32 = [&](uint32_t inValue) {
    for (int i = 0; i < 4; ++i) theBytes.push_back(static_cast<uint8_t>(inValue >> (8 * i)));
  };
  auto the16 = [&](uint32_t inValue) {
    theBytes.push_back(static_cast<uint8_t>(inValue));
    theBytes.push_back(static_cast<uint8_t>(inValue >> 8));
  };
  theBytes.insert(theBytes.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36. One second of tone gives 36 + 88200 = 88236.
  the32(36 + theFrames * 2);
  theBytes.insert(theBytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  the32(16);
  the16(1);
  the16(1);
  the32(kRate);
  the32(kRate * 2);
  the16(2);
  the16(16);
  theBytes.insert(theBytes.end(), {'d', 'a', 't', 'a'});
  the32(theFrames * 2);
  for (uint32_t i = 0; i < theFrames; ++i) {
    const double theValue = kToneAmplitude * std::sin(2.0 * M_PI * inHertz * i / kRate);
    // The peak is 0.8 * 32767, about 26214, so the tone does not clip. Going through int16_t first
    // keeps the sign bits of the negative half.
    the16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(theValue * 32767.0))));
  }
  return theBytes;
}

/// Peak levels and zero crossings of a rendered stretch.
struct Heard {
  float mLeft = 0.0f;
  float mRight = 0.0f;
  // Counted on the left only, so tests that measure pitch pan their sound hard left.
  uint32_t mLeftCrossings = 0;
};

// Sound time passes only as Listen renders it, so the tests count in rendered milliseconds and
// need no sleeping or clock.
class SEOpenALSoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDevice = SEOpenALSoundDevice::OpenLoopback(kRate);
    // Skipping here leaves the pointers null and mRoot empty, but TearDown still runs, which is
    // why it checks them.
    if (mDevice == nullptr) GTEST_SKIP() << "OpenAL has no loopback device here";
    // The process number keeps test processes running side by side out of each other's files.
    mRoot = std::filesystem::temp_directory_path() / ("seopenal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot);
    Write("tone.wav", SineFile(440.0f, 1000));
    Write("blip.wav", SineFile(440.0f, 100));
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mManager = new SESoundManager(mPath, nullptr, mDevice.get());
    mManager->SetMaxChannels(16);
    ASSERT_EQ(mManager->Load("tone.wav", 0, 1, mTone), keseOK);
    ASSERT_EQ(mManager->Load("blip.wav", 0, 1, mBlip), keseOK);
  }
  void TearDown() override {
    // The manager was given both the path and the device, so it goes before either of them.
    delete mManager;
    if (mPath != nullptr) mPath->Dereference();
    mDevice.reset();
    if (!mRoot.empty()) std::filesystem::remove_all(mRoot);
  }
  void Write(const char* inName, const std::vector<uint8_t>& inBytes) {
    std::ofstream(mRoot / inName, std::ios::binary)
        .write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  }
  SESoundDescription Describe(int32_t inSample, float inVolume, float inPan) const {
    SESoundDescription theDescription;
    theDescription.mSampleID = inSample;
    theDescription.mVolume = inVolume;
    theDescription.mPan = inPan;
    return theDescription;
  }
  /// Renders inMilliseconds and measures them, after inSkip ms rendered and
  /// not measured (the mixer ramps a new sound's gain in).
  Heard Listen(uint32_t inMilliseconds, uint32_t inSkip = 20) {
    // Frames are stereo pairs of floats: 20 ms are 882 frames, hence 1764 values. Skipped time
    // still moves the sounds on, so tests must add it to what they measure.
    std::vector<float> theSkipped(static_cast<size_t>(kRate * inSkip / 1000u) * 2);
    if (!theSkipped.empty()) mDevice->Render(theSkipped.data(), static_cast<uint32_t>(theSkipped.size() / 2));
    std::vector<float> theFrames(static_cast<size_t>(kRate * inMilliseconds / 1000u) * 2);
    EXPECT_TRUE(mDevice->Render(theFrames.data(), static_cast<uint32_t>(theFrames.size() / 2)));
    Heard theHeard;
    for (size_t i = 0; i + 1 < theFrames.size(); i += 2) {
      theHeard.mLeft = std::max(theHeard.mLeft, std::fabs(theFrames[i]));
      theHeard.mRight = std::max(theHeard.mRight, std::fabs(theFrames[i + 1]));
      // Compares a left sample with the one a frame earlier, two values back. Zero counts as not
      // negative, so pure silence has no crossings.
      if (i >= 2 && (theFrames[i - 2] < 0.0f) != (theFrames[i] < 0.0f)) ++theHeard.mLeftCrossings;
    }
    return theHeard;
  }

  std::unique_ptr<SEOpenALSoundDevice> mDevice;
  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  SESoundManager* mManager = nullptr;
  int32_t mTone = -1;
  int32_t mBlip = -1;
};

struct SELevelCase {
  const char* mName;
  float mVolume;
  float mCategoryShare;
  float mMasterVolume;
  float mPan;
  float mLeft;   ///< expected peak, as a share of the tone's
  float mRight;
};

class SEOpenALLevels : public SEOpenALSoundDeviceTest, public ::testing::WithParamInterface<SELevelCase> {};

TEST_P(SEOpenALLevels, GainAndPanReachTheChannels) {
  const SELevelCase& theCase = GetParam();
  mManager->SetCategory(0, 0, theCase.mCategoryShare);
  mManager->SetMasterVolume(theCase.mMasterVolume);
  // A master volume of 0 must still give a play ID: the sound starts and is merely not heard.
  ASSERT_NE(mManager->Play(Describe(mTone, theCase.mVolume, theCase.mPan)), -1);
  const Heard theHeard = Listen(200);
  EXPECT_NEAR(theHeard.mLeft / kToneAmplitude, theCase.mLeft, 0.06f);
  EXPECT_NEAR(theHeard.mRight / kToneAmplitude, theCase.mRight, 0.06f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SEOpenALLevels,
    ::testing::Values(SELevelCase{"half_volume_hard_left", 0.5f, 1.0f, 1.0f, -1.0f, 0.5f, 0.0f},
                      SELevelCase{"shares_multiply_hard_right", 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.25f},
                      SELevelCase{"silent_master", 1.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(SEOpenALSoundDeviceTest, AMasterVolumeChangeReachesAPlayingSound) {
  ASSERT_NE(mManager->Play(Describe(mTone, 1.0f, -1.0f)), -1);
  EXPECT_NEAR(Listen(100).mLeft / kToneAmplitude, 1.0f, 0.06f);
  mManager->SetMasterVolume(0.25f);
  EXPECT_NEAR(Listen(100).mLeft / kToneAmplitude, 0.25f, 0.06f);
}

TEST_F(SEOpenALSoundDeviceTest, DoubleFrequencyDoublesTheZeroCrossings) {
  const int32_t theNormal = mManager->Play(Describe(mTone, 1.0f, -1.0f));
  const uint32_t theSlow = Listen(200).mLeftCrossings;
  // The first tone must stop before the second starts, or the crossings of a mixture would be
  // counted.
  mManager->Stop(theNormal, false);
  SESoundDescription theFast = Describe(mTone, 1.0f, -1.0f);
  theFast.mFrequency = 2.0f;
  const int32_t theFastID = mManager->Play(theFast);
  ASSERT_NE(theFastID, -1);
  const uint32_t theQuick = Listen(200).mLeftCrossings;
  EXPECT_NEAR(static_cast<float>(theSlow), 176.0f, 4.0f);  // 440 Hz: 2 crossings a period over 0.2 s
  EXPECT_NEAR(static_cast<float>(theQuick) / static_cast<float>(theSlow), 2.0f, 0.05f);
  // A factor of 0 plays as recorded.
  mManager->SetSoundParameters(theFastID, 1.0f, -1.0f, 0.0f, false);
  EXPECT_NEAR(static_cast<float>(Listen(200).mLeftCrossings), static_cast<float>(theSlow), 4.0f);
}

// The one-shot is panned left and the loop right, so one rendered stretch tells them apart. By the
// measured part 270 ms have passed, well beyond the blip's 100 ms.
TEST_F(SEOpenALSoundDeviceTest, AOneShotEndsAndFallsSilentWhileALoopGoesOn) {
  const int32_t theShot = mManager->Play(Describe(mBlip, 1.0f, -1.0f));
  SESoundDescription theLoop = Describe(mBlip, 1.0f, 1.0f);
  theLoop.mLooping = 1;
  SESMInstanceNode* const theNode = mManager->PlayAndReturnReferencedNode(theLoop);
  ASSERT_NE(theNode, nullptr);
  Listen(250);  // the blip is 100 ms long
  const Heard theHeard = Listen(100, 0);
  EXPECT_LT(theHeard.mLeft, 0.01f);
  EXPECT_GT(theHeard.mRight / kToneAmplitude, 0.9f);
  EXPECT_EQ(mManager->GetSampleID(theShot), -1);
  EXPECT_TRUE(mManager->GetIsLooping(theNode));
  EXPECT_EQ(mManager->GetSampleID(theNode->GetPlayID()), mBlip);
  EXPECT_EQ(mManager->GetPlayingInstanceCount(), 1u);
  // Giving up the node's reference ends the loop; the count falls from 1 to 0 without any
  // rendering in between.
  SESoundManager::LastDereference(theNode);
  EXPECT_EQ(mManager->GetPlayingInstanceCount(), 0u);
  EXPECT_LT(Listen(50).mRight, 0.01f);
}

// The start position counts as played: 200 ms skipped plus 300 ms rendered make 500 of the tone's
// 1000 ms.
TEST_F(SEOpenALSoundDeviceTest, PlayedAndLeftMakeTheTotal) {
  SESoundDescription theDescription = Describe(mTone, 1.0f, 0.0f);
  theDescription.mStartPosition = 200;
  const int32_t theID = mManager->Play(theDescription);
  ASSERT_NE(theID, -1);
  Listen(280);  // with the 20 ms not measured: 300 ms rendered
  const uint32_t theTotal = mManager->GetTotalPlayTimeInMilli(mTone);
  const uint32_t theLeft = mManager->GetTimeLeftInMilli(theID);
  EXPECT_EQ(theTotal, 1000u);
  EXPECT_NEAR(static_cast<float>(theTotal - theLeft), 500.0f, 25.0f);
  theDescription.mStartPosition = 1000;  // nothing left to hear
  EXPECT_EQ(mManager->Play(theDescription), -1);
}

TEST_F(SEOpenALSoundDeviceTest, ASuspendedSoundIsSilentAndGoesOnWhereItWas) {
  SESoundDescription theDescription = Describe(mTone, 1.0f, -1.0f);
  const int32_t theID = mManager->Play(theDescription);
  Listen(100);
  mManager->Suspend();
  const uint32_t theLeft = mManager->GetTimeLeftInMilli(theID);
  // Only 120 ms of the 1000 ms tone had been rendered before, so the silence comes from the
  // suspension and not from the tone's end.
  EXPECT_LT(Listen(200, 10).mLeft, 0.01f);
  EXPECT_EQ(mManager->GetTimeLeftInMilli(theID), theLeft);
  // A sound started while away waits too.
  const int32_t theLater = mManager->Play(Describe(mBlip, 1.0f, 1.0f));
  ASSERT_NE(theLater, -1);
  EXPECT_LT(Listen(50).mRight, 0.01f);
  mManager->Resume();
  const Heard theHeard = Listen(50);
  EXPECT_GT(theHeard.mLeft / kToneAmplitude, 0.9f);
  EXPECT_GT(theHeard.mRight / kToneAmplitude, 0.9f);
  EXPECT_LT(mManager->GetTimeLeftInMilli(theID), theLeft);
}

// A play beyond the limit is refused and takes no voice from a playing sound. One overload reports
// this as -1, the other as keseFailed, and a stopped voice can be used again at once.
TEST_F(SEOpenALSoundDeviceTest, VoicesArePooledToTheChannelLimit) {
  mManager->SetMaxChannels(2);
  const int32_t theFirst = mManager->Play(Describe(mTone, 0.1f, 0.0f));
  ASSERT_NE(theFirst, -1);
  ASSERT_NE(mManager->Play(Describe(mTone, 0.1f, 0.0f)), -1);
  EXPECT_EQ(mManager->Play(Describe(mTone, 0.1f, 0.0f)), -1);
  int32_t thePlayID = 0;
  EXPECT_EQ(mManager->Play(mTone, 0.1f, thePlayID), keseFailed);
  mManager->Stop(theFirst, false);
  EXPECT_NE(mManager->Play(Describe(mTone, 0.1f, 0.0f)), -1);
}

TEST_F(SEOpenALSoundDeviceTest, AMalformedWaveDoesNotLoad) {
  Write("broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  // Starts at 7 so that the -1 below shows that a failed Load writes its output.
  int32_t theSample = 7;
  EXPECT_EQ(mManager->Load("broken.wav", 0, 1, theSample), keseCorruptData);
  EXPECT_EQ(theSample, -1);
  EXPECT_EQ(mManager->GetLoadedCount(), 2u);
}

// Unloading a playing sample succeeds and bars new plays at once, but the sample stays until its
// last sound ends. 190 ms are rendered in all, after which the loaded count has gone from 2 to 1.
TEST_F(SEOpenALSoundDeviceTest, AnUnloadedSampleFinishesPlayingThenGoes) {
  const int32_t theID = mManager->Play(Describe(mBlip, 1.0f, -1.0f));
  ASSERT_EQ(mManager->Unload(mBlip), keseOK);
  EXPECT_EQ(mManager->Play(Describe(mBlip, 1.0f, -1.0f)), -1);
  EXPECT_GT(Listen(50).mLeft / kToneAmplitude, 0.9f);  // the sound already playing is heard out
  Listen(100);
  EXPECT_EQ(mManager->GetSampleID(theID), -1);
  EXPECT_EQ(mManager->GetLoadedCount(), 1u);
}

TEST_F(SEOpenALSoundDeviceTest, AOneShotFileIsUnloadedOnceItHasPlayed) {
  int32_t theSample = -1, thePlayID = -1;
  ASSERT_EQ(mManager->Load("blip.wav", 0, 1, theSample), keseOK);
  ASSERT_EQ(mManager->Play(theSample, 1.0f, thePlayID), keseOK);
  ASSERT_EQ(mManager->RegisterOneShot(theSample), keseOK);
  // The same file loaded a second time counts as a sample of its own, beside the two from SetUp.
  EXPECT_EQ(mManager->GetLoadedCount(), 3u);
  Listen(150);
  EXPECT_EQ(mManager->GetPlayingInstanceCount(), 0u);
  // The manager lets it go at its next start.
  ASSERT_NE(mManager->Play(Describe(mTone, 0.1f, 0.0f)), -1);
  // The sound ended during Listen, but it is the Play call above that removes the sample. Its ID
  // then reports a length of 0.
  EXPECT_EQ(mManager->GetLoadedCount(), 2u);
  EXPECT_EQ(mManager->GetTotalPlayTimeInMilli(theSample), 0u);
}

}  // namespace
