// Sound definitions: the ".sdf" file and its text form, the use-counted
// sample, and the cache.
#include <gtest/gtest.h>

#include "support/TestHeaderFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundManager.h"
#include "rts/sounds/RTSSoundText.h"

namespace fs = std::filesystem;

namespace {

// Goes through the text reader and the file writer, so a fault in either shows up in each test
// that builds its file here. The checks are EXPECT because gtest's ASSERT needs a function that
// returns void. The rewind matters: after writing, the position is at the end and a reader would
// find nothing.
FSMemoryFile SoundFile(const std::string& inText) {
  auto* theSound = new RTSSound();
  uint32_t theVersion = 0;
  std::string theError;
  EXPECT_EQ(RTSSoundFromText(inText, *theSound, theVersion, theError), keseOK) << theError;
  FSMemoryFile theFile;
  EXPECT_EQ(theSound->WriteFile(theFile, theVersion), keseOK);
  theSound->Dereference();
  theFile.Rewind();
  return theFile;
}

struct ReadCase {
  const char* mName;
  // A function and not a finished file, so the bytes are made while the test runs and a failed
  // EXPECT in SoundFile is counted against that test.
  std::function<FSMemoryFile()> mBytes;
  // A plain int, because the expected values come from two sets of results: the kRTSResult ones
  // and the engine's kese ones.
  int mResult;
  std::function<void(const RTSSound&)> mCheck;
};

class RTSSoundRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RTSSoundRead, FieldsOrRefusal) {
  FSMemoryFile theFile = GetParam().mBytes();
  auto* theSound = new RTSSound();
  EXPECT_EQ(theSound->ReadFile(theFile), GetParam().mResult);
  // A case with nullptr here makes an empty function, which tests as false. The refused cases use
  // that: the fields after a refusal are not checked.
  if (GetParam().mCheck) GetParam().mCheck(*theSound);
  theSound->Dereference();
}


// The last argument turns mName into the test's name, so each mName has to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RTSSoundRead,
    ::testing::Values(
        ReadCase{"Version1",
                 [] {
                   return SoundFile("version = 1\nSample = \"a b.wav\"\nVolume = 0.5\nLoadCount = 3\nCategory = 2\n"
                                    "Reserved = 9\nLooping = 1\nSecondFlag = 1\n");
                 },
                 kRTSResultOK,
                 [](const RTSSound& S) {
                   EXPECT_EQ(S.mSampleName, UWideString("a b.wav"));
                   EXPECT_EQ(S.mVolume, 0.5f);
                   EXPECT_EQ(S.mLoadCount, 3u);
                   EXPECT_EQ(S.mCategory, 2u);
                   EXPECT_EQ(S.mReserved, 9u);
                   EXPECT_EQ(S.mLooping, 1);
                   EXPECT_EQ(S.mSecondFlag, 1);
                   // The ID is not among the fields given in the text: it stays -1 until a sample
                   // is acquired.
                   EXPECT_EQ(S.mSampleID, -1);
                 }},
        ReadCase{"Version0HasNoSecondFlag",
                 [] {
                   // SoundFile hands the file back rewound, so without moving to the end first the
                   // extra byte would overwrite the start of the header.
                   FSMemoryFile theFile = SoundFile("version = 0\nSample = \"x.wav\"\n");
                   // A byte after the fields is not the second flag's.
                   theFile.SetPosition(theFile.GetLength());
                   theFile.Write(uint8_t{1});
                   theFile.Rewind();
                   return theFile;
                 },
                 kRTSResultOK, [](const RTSSound& S) { EXPECT_EQ(S.mSecondFlag, 0); }},
        ReadCase{"Version2", [] { return TestHeaderFile(kRTSSoundMagic, 2); }, kRTSResultMalformed, nullptr},
        ReadCase{"EffectMagic", [] { return TestHeaderFile(0x52545345, 1); }, kRTSResultMalformed, nullptr},
        ReadCase{"Truncated",
                 [] {
                   // Cutting three bytes leaves the header whole and makes the read run out in the
                   // fields. The engine's read error comes through as it is, not turned into
                   // kRTSResultMalformed.
                   FSMemoryFile theFull = SoundFile("version = 1\nSample = \"x.wav\"\n");
                   return FSMemoryFile(theFull.GetData(), theFull.GetLength() - 3);
                 },
                 static_cast<int>(keseReadFailed), nullptr}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(RTSSoundFile, OpenForWritingIsRefused) {
  // The process ID in the name keeps test runs at the same time from sharing a file.
  const fs::path thePath = fs::temp_directory_path() / ("rtssound-" + std::to_string(::getpid()) + ".sdf");
  FSFile theFile(thePath.string());
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  auto* theSound = new RTSSound();
  // The answer is kRTSResultMalformed and not the read error that a file cut short gives, so a
  // caller can tell the two apart.
  EXPECT_EQ(theSound->ReadFile(theFile), kRTSResultMalformed);
  theSound->Dereference();
  theFile.Discard();
}

class RTSSoundTextRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RTSSoundTextRoundTrip, TextFileTextIsTheSame) {
  // This has to be exactly what the text writer puts out, in field order, spacing and digits. The
  // volume is the float nearest 0.3 in nine digits, enough to get the same float back; a plain 0.3
  // here would not compare equal. The quote in the name checks the escaping, and SecondFlag is
  // there from version 1 on.
  const std::string theText = "version = " + std::to_string(GetParam()) +
                              "\nSample = \"q\\\"uote.wav\"\nVolume = 0.300000012\nLoadCount = 2\nCategory = 1\n"
                              "Reserved = 0\nLooping = 1\n" + (GetParam() >= 1 ? "SecondFlag = 1\n" : "");
  FSMemoryFile theFile = SoundFile(theText);
  auto* theSound = new RTSSound();
  ASSERT_EQ(theSound->ReadFile(theFile), kRTSResultOK);
  EXPECT_EQ(RTSSoundToText(*theSound, GetParam()), theText);
  theSound->Dereference();
}

// These are the two versions ReadFile takes; version 2 is refused above.
INSTANTIATE_TEST_SUITE_P(Versions, RTSSoundTextRoundTrip, ::testing::Values(0u, 1u));

TEST(RTSSoundText, SecondFlagInVersion0IsRefused) {
  auto* theSound = new RTSSound();
  uint32_t theVersion = 0;
  std::string theError;
  // In the binary form a spare byte after version 0 is passed over, but a named field that the
  // version lacks is an error, with a message to explain it.
  EXPECT_NE(RTSSoundFromText("version = 0\nSecondFlag = 1\n", *theSound, theVersion, theError), keseOK);
  EXPECT_FALSE(theError.empty());
  theSound->Dereference();
}

/// A data folder with "sounds\" holding definitions and one sample.
class RTSSoundCache : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("rtssoundcache-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "sounds");
    WriteDefinition("step", "version = 1\nSample = \"step.wav\"\n");
    // No lost.wav is written, so this definition loads while its sample cannot.
    WriteDefinition("lost", "version = 1\nSample = \"lost.wav\"\n");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // anything looks for them.
    std::ofstream(mRoot / "sounds" / "step.wav") << "RIFF";
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    // Two search paths are needed: definitions are found from the root, under "sounds", while a
    // definition names its sample bare, as "step.wav", which has to be found from inside that
    // folder.
    mSamples = new FSPath();
    mSamples->AddDirectory("", (mRoot / "sounds").string(), true);
    mSoundManager = new SESoundManager(mSamples, nullptr, 50, 0);
    mManager = new RTSSoundManager(mPath);
  }
  // The managers were built on the paths, so they go before the paths are given up, and the folder
  // goes last, when nothing can still be reading from it.
  void TearDown() override {
    delete mManager;
    delete mSoundManager;
    mSamples->Dereference();
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  // Opening the stream empties a file that is already there, so a second call under the same name
  // replaces the definition. Binary mode keeps bytes that look like line ends unchanged.
  void WriteDefinition(const std::string& inName, const std::string& inText) {
    FSMemoryFile theFile = SoundFile(inText);
    std::ofstream(mRoot / "sounds" / (inName + ".sdf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
  }
  fs::path mRoot;
  FSPath* mPath = nullptr;
  FSPath* mSamples = nullptr;
  SESoundManager* mSoundManager = nullptr;
  RTSSoundManager* mManager = nullptr;
};

TEST_F(RTSSoundCache, TwoThreadsLoadTheSampleOnceAndTheLastReleaseUnloads) {
  RTSSound* theSound = mManager->GetSound("step");
  ASSERT_NE(theSound, nullptr);
  int theResults[2] = {-1, -1};
  // Each thread writes its own element and both are joined before the results are read, so the
  // test needs no lock; the locking under test is AcquireSample's own.
  std::thread theFirst([&] { theResults[0] = theSound->AcquireSample(mSoundManager); });
  std::thread theSecond([&] { theResults[1] = theSound->AcquireSample(mSoundManager); });
  theFirst.join();
  theSecond.join();
  EXPECT_EQ(theResults[0], kRTSResultOK);
  EXPECT_EQ(theResults[1], kRTSResultOK);
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 1u);
  EXPECT_NE(theSound->mSampleID, -1);
  // Two users hold one loaded sample. This release leaves one user and the sample loaded; the next
  // leaves none, unloads it and puts the ID back to -1.
  theSound->ReleaseSample(mSoundManager);
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 1u);
  theSound->ReleaseSample(mSoundManager);
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 0u);
  EXPECT_EQ(theSound->mSampleID, -1);
  // A release with no user left changes nothing.
  EXPECT_EQ(theSound->ReleaseSample(mSoundManager), kRTSResultOK);
  EXPECT_EQ(theSound->GetUserCount(), 0);
}

TEST_F(RTSSoundCache, MissingSampleAnswersNotFoundToEveryUser) {
  RTSSound* theSound = mManager->GetSound("lost");
  ASSERT_NE(theSound, nullptr);
  EXPECT_EQ(theSound->AcquireSample(mSoundManager), kRTSResultNotFound);
  EXPECT_EQ(theSound->AcquireSample(mSoundManager), kRTSResultNotFound);
  EXPECT_EQ(theSound->mSampleID, -1);
  EXPECT_EQ(theSound->GetUserCount(), 2);  // each acquire still pairs with a release
  theSound->ReleaseSample(mSoundManager);
  theSound->ReleaseSample(mSoundManager);
  EXPECT_EQ(theSound->GetUserCount(), 0);
  // Having no sound manager is answered like a missing sample, and this acquire is paired with a
  // release as well.
  EXPECT_EQ(theSound->AcquireSample(nullptr), kRTSResultNotFound);
  theSound->ReleaseSample(nullptr);
}

TEST_F(RTSSoundCache, LastUserReleaseRemovesAndTheFileIsReadAgain) {
  RTSSound* theSound = mManager->GetSound("step");
  ASSERT_NE(theSound, nullptr);
  // A second request gives the same object, so the file is not read into a new one while the first
  // is cached.
  EXPECT_EQ(mManager->GetSound("step"), theSound);
  UWideString theName;
  EXPECT_TRUE(mManager->FindName(theSound, theName));
  EXPECT_EQ(theName, UWideString("step"));
  // GetSound counts no user for its caller; this reference is the first. While it is held, Remove
  // refuses, and giving it up takes the sound out of the cache with no call to Remove.
  theSound->Reference();
  EXPECT_EQ(mManager->Remove(theSound), kRTSResultInUse);
  EXPECT_EQ(theSound->Release(), kRTSResultOK);
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
  EXPECT_FALSE(mManager->FindName(theSound, theName));
  WriteDefinition("step", "version = 1\nSample = \"step.wav\"\nVolume = 0.25\n");
  RTSSound* theAgain = mManager->GetSound("step");
  ASSERT_NE(theAgain, nullptr);
  // The new volume is the proof of a fresh read. Comparing pointers would prove nothing, since a
  // new object may get the old address.
  EXPECT_EQ(theAgain->mVolume, 0.25f);
  // This one lives on the stack and was never cached. Release must leave it alone at one
  // reference, because deleting it would be fatal.
  RTSSound theStranger;
  EXPECT_EQ(mManager->Remove(&theStranger), kRTSResultNotFound);
  EXPECT_EQ(theStranger.Release(), 1);  // one reference: nothing done
}

TEST_F(RTSSoundCache, MissingOrBadFileKeepsNothing) {
  std::ofstream(mRoot / "sounds" / "bad.sdf") << "not a sound";
  EXPECT_EQ(mManager->GetSound("none"), nullptr);
  EXPECT_EQ(mManager->GetSound("bad"), nullptr);
  // Neither the absent file nor the unreadable one leaves an entry behind.
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
}

TEST_F(RTSSoundCache, DumpListsDefinitionsInUse) {
  RTSSound* theSound = mManager->GetSound("step");
  ASSERT_NE(theSound, nullptr);
  theSound->Reference();
  theSound->AcquireSample(mSoundManager);
  EXPECT_EQ(mManager->DumpUsed(), "sound \"step\": users 1, sample uses 1\n");
  // The sample goes first: releasing the last user takes the definition out of the cache, after
  // which the pointer should not be used.
  theSound->ReleaseSample(mSoundManager);
  theSound->Release();
  EXPECT_EQ(mManager->DumpUsed(), "");
}

}  // namespace
