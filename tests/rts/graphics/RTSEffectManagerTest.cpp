// The effect definition cache over a data folder of ".edf" files.
#include <gtest/gtest.h>

#include "support/TestHeaderFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/u/UReferenceCounter.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs each test on a cache of its own and checks at the end that no reference-counted object has
// been left behind.
class RTSEffectCache : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("rtseffectcache-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "effects");
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    // Taken after the path is made and before the manager, so the path is part of the baseline
    // while all that the manager creates has to be gone again by TearDown.
    mLiveBefore = UReferenceCounter::GetLiveCount();
    mManager = new RTSEffectManager(mPath);
  }
  void TearDown() override {
    mManager->Clear();
    delete mManager;
    // Must stand between deleting the manager and letting go of the path, since the path was
    // counted in the baseline.
    EXPECT_EQ(UReferenceCounter::GetLiveCount(), mLiveBefore);
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  void Write(const std::string& inName, const FSMemoryFile& inFile) {
    // Replaces an existing file of that name. The temporary stream closes at the end of the
    // statement, so the file is complete before a test asks for it.
    std::ofstream(mRoot / "effects" / (inName + ".edf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(inFile.GetData()), inFile.GetLength());
  }
  // Turns the text into the binary file form and passes it on to the overload above.
  void Write(const std::string& inName, const std::string& inText) { Write(inName, RTSTestEffectFile(inText)); }

  fs::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mManager = nullptr;
  uint32_t mLiveBefore = 0;
};

// One root with two empty children, so a loaded tree fills three cache entries.
constexpr const char* kTwoChildren = "version = 28\nnode {\nName = \"root\"\nnode {\n}\nnode {\n}\n}\n";

// Shows that a second request is answered from the cache under a name in other case, and which
// keys the nodes of a tree get.
TEST_F(RTSEffectCache, OneTreePerNameWhateverItsCase) {
  Write("spark", kTwoChildren);
  RTSEffect* theFirst = mManager->GetEffect("spark");
  ASSERT_NE(theFirst, nullptr);
  const int32_t theCount = theFirst->GetReferenceCount();
  fs::remove(mRoot / "effects" / "spark.edf");  // a second read would fail now
  EXPECT_EQ(mManager->GetEffect("SPARK"), theFirst);
  EXPECT_EQ(theFirst->GetReferenceCount(), theCount);  // no reference for the caller
  // The root and its two children, under distinct keys.
  EXPECT_EQ(mManager->GetCachedCount(), 3u);
  UWideString theRootName, theFirstChild, theSecondChild;
  EXPECT_EQ(mManager->GetEffectName(theFirst, theRootName), kRTSResultOK);
  EXPECT_EQ(theRootName, UWideString("spark"));
  ASSERT_EQ(mManager->GetEffectName(theFirst->GetChild(0), theFirstChild), kRTSResultOK);
  ASSERT_EQ(mManager->GetEffectName(theFirst->GetChild(1), theSecondChild), kRTSResultOK);
  EXPECT_NE(theFirstChild, theSecondChild);
  // A child has no file name of its own, so its key is its address written as a decimal number.
  // Such a key has no meaning once the tree is gone.
  EXPECT_EQ(theFirstChild, UWideString(std::to_string(reinterpret_cast<uintptr_t>(theFirst->GetChild(0)))));
  // Never handed to the manager, so the lookup by pointer finds no entry for it.
  RTSEffect theStranger;
  UWideString theNone;
  EXPECT_EQ(mManager->GetEffectName(&theStranger, theNone), kRTSResultNotFound);
}

// An effect in use cannot be removed, but the last Release of one without children takes it out of
// the cache. theEffect must not be touched after that.
TEST_F(RTSEffectCache, LastUserReleaseDropsALeafAndTheNameIsReadAgain) {
  Write("flash", "version = 28\nnode {\nName = \"first\"\n}\n");
  RTSEffect* theEffect = mManager->GetEffect("flash");
  ASSERT_NE(theEffect, nullptr);
  theEffect->Reference();
  EXPECT_EQ(mManager->RemoveEffect(theEffect), kRTSResultInUse);
  EXPECT_EQ(mManager->GetCachedCount(), 1u);
  EXPECT_EQ(theEffect->Release(), kRTSResultOK);
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
  // The same name now holds other content, so getting "second" proves that the file was read anew.
  Write("flash", "version = 28\nnode {\nName = \"second\"\n}\n");
  RTSEffect* theAgain = mManager->GetEffect("flash");
  ASSERT_NE(theAgain, nullptr);
  EXPECT_EQ(theAgain->mName, UWideString("second"));
}

// The counterpart of the leaf test: a root with children stays cached after its last user has
// gone. It is then held but not in use, so the dump is empty while all three entries remain.
TEST_F(RTSEffectCache, TreeWithChildrenStaysUntilCleared) {
  Write("torch", kTwoChildren);
  RTSEffect* theEffect = mManager->GetEffect("torch");
  ASSERT_NE(theEffect, nullptr);
  theEffect->Reference();
  theEffect->Release();
  EXPECT_EQ(mManager->GetCachedCount(), 3u);
  EXPECT_EQ(mManager->DumpUsed(), "");
}

TEST_F(RTSEffectCache, DumpListsTreesInUse) {
  Write("torch", kTwoChildren);
  RTSEffect* theEffect = mManager->GetEffect("torch");
  ASSERT_NE(theEffect, nullptr);
  theEffect->Reference();
  // Media uses are counted apart from users, so this has to be matched by UnloadData just as
  // Reference is by Release.
  theEffect->LoadData(nullptr, nullptr, nullptr, nullptr, true);
  // The whole tree gives a single line under its root's name; the two children are cached but not
  // listed.
  EXPECT_EQ(mManager->DumpUsed(), "effect \"torch\": users 1, media uses 1\n");
  theEffect->UnloadData(nullptr, nullptr, nullptr, nullptr);
  theEffect->Release();
  EXPECT_EQ(mManager->DumpUsed(), "");
}

struct FailedLoadCase {
  const char* mName;
  // A function and not the bytes themselves, so each file is built when its test runs and not when
  // the cases are registered.
  std::function<FSMemoryFile()> mBytes;
};

class RTSEffectCacheFailure : public RTSEffectCache, public ::testing::WithParamInterface<FailedLoadCase> {};

// A failed read must leave no cache entry and no stray node, and must not be remembered: once the
// file is good, the same name loads.
TEST_P(RTSEffectCacheFailure, KeepsNothingAndReadsAgainNextTime) {
  Write("broken", GetParam().mBytes());
  EXPECT_EQ(mManager->GetEffect("broken"), nullptr);
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
  EXPECT_EQ(UReferenceCounter::GetLiveCount(), mLiveBefore);  // no node of the failed read is left
  Write("broken", kTwoChildren);
  EXPECT_NE(mManager->GetEffect("broken"), nullptr);
}

// The cases fail at different depths: inside a child after the root has begun, beyond the nesting
// limit, and at a header whose version is one above the 28 used by the other files.
INSTANTIATE_TEST_SUITE_P(Cases, RTSEffectCacheFailure,
                         ::testing::Values(FailedLoadCase{"TruncatedChild", RTSTestTruncatedFile},
                                           FailedLoadCase{"NestedPastTheLimit", RTSTestTooDeepFile},
                                           FailedLoadCase{"Version29",
                                                          [] { return TestHeaderFile(kRTSEffectMagic, 29); }}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(RTSEffectCache, MissingFileIsNullAndNotKept) {
  EXPECT_EQ(mManager->GetEffect("nothing"), nullptr);
  EXPECT_EQ(mManager->GetCachedCount(), 0u);
}

// Four threads ask for a name that is not cached yet. Whichever reads the file, all must receive
// the same tree, and the count of 3 shows that no second copy was kept.
TEST_F(RTSEffectCache, ThreadsAskingTogetherGetOneTree) {
  Write("smoke", kTwoChildren);
  RTSEffect* theResults[4] = {};
  std::vector<std::thread> theThreads;
  // Each thread writes to its own array element, and the reference stays valid after the loop step
  // because it names the element itself.
  for (RTSEffect*& theResult : theResults)
    theThreads.emplace_back([&theResult, this] { theResult = mManager->GetEffect("smoke"); });
  // Joining before the checks makes the results visible to this thread and ends all access to the
  // manager before TearDown.
  for (std::thread& theThread : theThreads) theThread.join();
  ASSERT_NE(theResults[0], nullptr);
  for (RTSEffect* theResult : theResults) EXPECT_EQ(theResult, theResults[0]);
  EXPECT_EQ(mManager->GetCachedCount(), 3u);
}

}  // namespace
