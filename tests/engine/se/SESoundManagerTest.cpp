// The sound manager's described sounds in the headless back-end: ids, nodes
// whose parameters change while they play, stopping by id or node, looping
// and one-shot registration, and the headless device's clock.
#include "engine/se/SESoundManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/se/SEHeadlessSoundDevice.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SEWaveFile.h"

namespace {

// Runs the sound manager on files in a temporary folder named after the process id, so that test
// processes running side by side do not share one. The fixture makes the folder, the path and the
// manager in that order, loads one sample for the tests to play, and takes everything down in
// reverse. ToneFile builds wave files of known length in memory, both for the wave reader's accept
// and refuse cases and for the tests on play time. The last test gives a manager its own device
// with a hand-set clock, so ends and pauses can be checked to the millisecond.
class SESoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = std::filesystem::temp_directory_path() / ("sesoundmanager-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot);
    // Only the first four bytes of a wave file: enough for Load to succeed, though the play time
    // is 0. Tests on this sample check ids, nodes and parameters, not length. The stream is a
    // temporary, so the file is written and closed before Load opens it.
    std::ofstream(mRoot / "bell.wav") << "RIFF";
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mManager = new SESoundManager(mPath, nullptr, 8, 0);
    ASSERT_EQ(mManager->Load("bell.wav", 0, 1, mSample), keseOK);
  }
  void TearDown() override {
    delete mManager;
    // Released after the manager, which was given this pointer. The path is reference counted, so
    // it is dereferenced and not deleted.
    mPath->Dereference();
    std::filesystem::remove_all(mRoot);
  }
  // Volume and pan differ from the values the tests set later, so a change that did not arrive
  // would show.
  SESoundDescription Describe(uint8_t inLooping) const {
    SESoundDescription theDescription;
    theDescription.mSampleID = mSample;
    theDescription.mVolume = 0.5f;
    theDescription.mPan = -1.0f;
    theDescription.mLooping = inLooping;
    return theDescription;
  }
  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  SESoundManager* mManager = nullptr;
  int32_t mSample = -1;
};

TEST_F(SESoundManagerTest, ADescribedSoundPlaysUntilStoppedByItsId) {
  const int32_t theID = mManager->Play(Describe(1));
  ASSERT_NE(theID, -1);
  EXPECT_EQ(mManager->GetSampleID(theID), mSample);
  EXPECT_EQ(mManager->GetPlayingInstanceCount(), 1u);
  mManager->Stop(theID, false);
  EXPECT_EQ(mManager->GetPlayingInstanceCount(), 0u);
  // Once stopped, an id no longer leads to its sample, and looking it up gives -1.
  EXPECT_EQ(mManager->GetSampleID(theID), -1);
  mManager->Stop(-1, false);  // none: ignored
}

TEST_F(SESoundManagerTest, AnUnloadedSampleDoesNotPlay) {
  SESoundDescription theDescription = Describe(0);
  // Not the id that the fixture's one Load returned, so there is no sample to play: Play reports
  // -1 and the node variant null.
  theDescription.mSampleID = mSample + 40;
  EXPECT_EQ(mManager->Play(theDescription), -1);
  EXPECT_EQ(mManager->PlayAndReturnReferencedNode(theDescription), nullptr);
}

TEST_F(SESoundManagerTest, ANodeTakesNewParametersAndTellsItsLooping) {
  // The test holds a reference to this node, which is why it can still be read after Stop.
  // LastDereference at the end gives that reference up.
  SESMInstanceNode* const theNode = mManager->PlayAndReturnReferencedNode(Describe(1));
  ASSERT_NE(theNode, nullptr);
  EXPECT_TRUE(mManager->GetIsLooping(theNode));
  EXPECT_FLOAT_EQ(theNode->GetPan(), -1.0f);
  mManager->SetSoundParameters(theNode->GetPlayID(), 0.25f, 0.5f, 2.0f, false);
  EXPECT_FLOAT_EQ(theNode->GetVolume(), 0.25f);
  EXPECT_FLOAT_EQ(theNode->GetPan(), 0.5f);
  EXPECT_FLOAT_EQ(theNode->GetRate(), 2.0f);
  mManager->Stop(theNode, true);
  EXPECT_FALSE(theNode->IsPlaying());
  mManager->SetSoundParameters(theNode, 1.0f, 0.0f, 1.0f, false);  // ended: unchanged
  EXPECT_FLOAT_EQ(theNode->GetVolume(), 0.25f);
  SESoundManager::LastDereference(theNode);
}

TEST_F(SESoundManagerTest, RegisteredOneShotsEndWithStopAllOneShotSounds) {
  const int32_t theShot = mManager->Play(Describe(0));
  const int32_t theLoop = mManager->Play(Describe(1));
  // Both sounds play the same sample, but only this play id is registered. The loop surviving
  // shows that the stop goes by play id and not by sample.
  mManager->RegisterOneShotSound(mSample, theShot);
  mManager->StopAllOneShotSounds();
  EXPECT_EQ(mManager->GetSampleID(theShot), -1);
  EXPECT_EQ(mManager->GetSampleID(theLoop), mSample);
}

}  // namespace

namespace {

/// A mono 16-bit tone of inFrames frames at inRate, as a ".wav" file.
std::vector<uint8_t> ToneFile(uint32_t inRate, uint32_t inFrames, uint16_t inFormat = 1, uint16_t inChannels = 1,
                              uint16_t inBits = 16) {
  std::vector<uint8_t> theBytes;
  auto the32 = [&](uint32_t inValue) {
    for (int i = 0; i < 4; ++i) theBytes.push_back(static_cast<uint8_t>(inValue >> (8 * i)));
  };
  auto the16 = [&](uint16_t inValue) {
    theBytes.push_back(static_cast<uint8_t>(inValue));
    theBytes.push_back(static_cast<uint8_t>(inValue >> 8));
  };
  const uint32_t theData = inFrames * inChannels * (inBits / 8);
  theBytes.insert(theBytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 8 + 16 of the format chunk and 8 of
  // the data chunk's header make 36, then the samples.
  the32(36 + theData);
  theBytes.insert(theBytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  the32(16);
  the16(inFormat);
  the16(inChannels);
  the32(inRate);
  the32(inRate * inChannels * (inBits / 8));
  the16(static_cast<uint16_t>(inChannels * (inBits / 8)));
  the16(inBits);
  theBytes.insert(theBytes.end(), {'d', 'a', 't', 'a'});
  the32(theData);
  // Gives each byte a predictable value, the low 8 bits of i * 37, so a test can work out any
  // sample.
  for (uint32_t i = 0; i < theData; ++i) theBytes.push_back(static_cast<uint8_t>(i * 37));
  return theBytes;
}

TEST(SEWaveFile, AToneReadsItsFormatSamplesAndLength) {
  const std::vector<uint8_t> theFile = ToneFile(8000, 4000);
  SEWaveSound theSound;
  ASSERT_EQ(SEReadWave(theFile.data(), static_cast<uint32_t>(theFile.size()), theSound), keseOK);
  EXPECT_EQ(theSound.mChannels, 1u);
  EXPECT_EQ(theSound.mSampleRate, 8000u);
  EXPECT_EQ(theSound.GetFrameCount(), 4000u);
  EXPECT_EQ(theSound.GetDurationMilliseconds(), 500u);
  // Sample 1 is bytes 2 and 3, low byte first: 74 and 111, so 74 + 111 * 256 = 28490.
  EXPECT_EQ(theSound.mSamples[1], static_cast<int16_t>(37 * 2 | (37 * 3 % 256) << 8));
}

struct SEMalformedWave {
  const char* mName;
  std::vector<uint8_t> mBytes;
};

class SEWaveRefusal : public ::testing::TestWithParam<SEMalformedWave> {};

TEST_P(SEWaveRefusal, IsRefusedWhole) {
  const std::vector<uint8_t>& theBytes = GetParam().mBytes;
  SEWaveSound theSound;
  EXPECT_EQ(SEReadWave(theBytes.data(), static_cast<uint32_t>(theBytes.size()), theSound), keseCorruptData);
  EXPECT_TRUE(theSound.mSamples.empty());
}

std::vector<uint8_t> Cut(std::vector<uint8_t> inBytes, size_t inLength) {
  inBytes.resize(inLength);
  return inBytes;
}
// Eight mono 16-bit frames are 16 bytes of data. Setting the two low bytes of the size field at
// offset 40 makes it claim 65535, far past the end.
std::vector<uint8_t> DataBeyondTheFile() {
  std::vector<uint8_t> theBytes = ToneFile(8000, 8);
  theBytes[40] = 0xFF;  // the data chunk's size, low byte
  theBytes[41] = 0xFF;
  return theBytes;
}

// Cutting at 11 splits the "WAVE" mark, which ends at byte 12. Cutting at 36 keeps the whole
// format chunk and drops the data chunk. The last four rows each change one argument of an
// otherwise good file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SEWaveRefusal,
    ::testing::Values(SEMalformedWave{"empty", {}}, SEMalformedWave{"not_riff", Cut(ToneFile(8000, 8), 11)},
                      SEMalformedWave{"no_data_chunk", Cut(ToneFile(8000, 8), 36)},
                      SEMalformedWave{"data_beyond_the_file", DataBeyondTheFile()},
                      SEMalformedWave{"float_samples", ToneFile(8000, 8, 3)},
                      SEMalformedWave{"three_channels", ToneFile(8000, 8, 1, 3)},
                      SEMalformedWave{"24_bits", ToneFile(8000, 8, 1, 1, 24)},
                      SEMalformedWave{"rate_zero", ToneFile(0, 8)}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(SESoundManagerTest, PlayedAndLeftMakeTheSamplesLength) {
  const std::vector<uint8_t> theFile = ToneFile(8000, 4000);
  std::ofstream(mRoot / "tone.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(theFile.data()), static_cast<std::streamsize>(theFile.size()));
  int32_t theSample = -1;
  ASSERT_EQ(mManager->Load("tone.wav", 0, 1, theSample), keseOK);
  EXPECT_EQ(mManager->GetTotalPlayTimeInMilli(theSample), 500u);
  EXPECT_EQ(mManager->GetTotalPlayTimeInMilli(mSample), 0u);  // "RIFF" alone is no sound, yet loads
  SESoundDescription theDescription;
  theDescription.mSampleID = theSample;
  theDescription.mStartPosition = 200;
  const int32_t theID = mManager->Play(theDescription);
  const uint32_t theLeft = mManager->GetTimeLeftInMilli(theID);
  // Starting 200 ms into a 500 ms sample leaves 300 at most. This manager's clock is not set by
  // hand, so the test checks a range and not an exact value.
  EXPECT_LE(theLeft, 300u);
  EXPECT_GT(theLeft, 0u);
  mManager->Stop(theID, false);
  EXPECT_EQ(mManager->GetTimeLeftInMilli(theID), 0u);
}

}  // namespace

namespace {

// The time in milliseconds that HeadlessNow reports; it is global because the clock is handed over
// as a plain function.
uint32_t gHeadlessNow = 0;
uint32_t HeadlessNow() { return gHeadlessNow; }

TEST_F(SESoundManagerTest, AHeadlessSoundOfKnownLengthEndsInTimeAndSuspendHoldsIt) {
  const std::vector<uint8_t> theFile = ToneFile(8000, 4000);  // 500 ms
  std::ofstream(mRoot / "tone.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(theFile.data()), static_cast<std::streamsize>(theFile.size()));
  // Declared before the manager that uses it, so it is destroyed after that manager.
  SEHeadlessSoundDevice theDevice;
  theDevice.SetClock(HeadlessNow);
  gHeadlessNow = 1000;
  SESoundManager theManager(mPath, nullptr, &theDevice);
  int32_t theSample = -1;
  ASSERT_EQ(theManager.Load("tone.wav", 0, 1, theSample), keseOK);
  SESoundDescription theDescription;
  theDescription.mSampleID = theSample;
  const int32_t theShot = theManager.Play(theDescription);
  theDescription.mLooping = 1;
  const int32_t theLoop = theManager.Play(theDescription);
  gHeadlessNow = 1200;
  theManager.Suspend();
  gHeadlessNow = 9000;  // away: nothing moves
  EXPECT_EQ(theManager.GetTimeLeftInMilli(theShot), 300u);
  theManager.Resume();
  gHeadlessNow = 9299;
  // The shot began at 1000 and had played 200 ms when suspended at 1200. Resumed at 9000 with 300
  // left, it ends at 9300, so 1 ms remains here.
  EXPECT_EQ(theManager.GetTimeLeftInMilli(theShot), 1u);
  gHeadlessNow = 9300;
  EXPECT_EQ(theManager.GetSampleID(theShot), -1);
  EXPECT_EQ(theManager.GetTimeLeftInMilli(theLoop), 500u);  // a new pass begins
  EXPECT_EQ(theManager.GetPlayingInstanceCount(), 1u);
}

}  // namespace
