// The descriptor cache and the descriptors' media: loaded once for
// concurrent users, freed by the last, and the model variants chosen by
// level of detail with their fallbacks.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "RTSUnitsTestSupport.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "rts/units/RTSUnitManager.h"

namespace {

// Builds small models and descriptors in the test's folder, so each test starts from files on disk
// as the managers expect.
class RTSUnitManagerTest : public RTSUnitsFolder {
 protected:
  void PutSimpleModel(const std::string& inName) {
    GEModel theModel;
    // One node, "root", carries the attach point "attack_1" that PutUnit's effect names. Without
    // it AcquireMedia would have no attach point to resolve.
    BuildTestModel(theModel, {{"root", -1, {}, {{"attack_1", {0, 0, 1}}}}});
    PutModel(inName, theModel);
  }
  void PutUnit(const std::string& inName, const std::string& inModel, uint32_t inLodScheme = 1) {
    RTSUnitDescriptor theDescriptor;
    theDescriptor.mLodScheme = inLodScheme;
    // All slots name one model, which lets the tests check that it is loaded and shared once, not
    // per slot.
    for (auto& theMedia : theDescriptor.mAnimationMedia) theMedia.mModelName = UWideString(inModel);
    auto* theEffect = new RTSUnitDescriptor::GraphicEffect();
    theEffect->mAttachPointName = "attack_1";
    theDescriptor.mGraphicEffects.push_back(theEffect);
    PutDescriptor(inName, theDescriptor);
  }
};

// Follows the reference count through a descriptor's life. Each GetDescriptor hands the caller a
// reference of its own, to be given back with Release, and the cache holds one more. When the last
// user releases, the cache drops its entry too, so a later request reads the file again.
TEST_F(RTSUnitManagerTest, CachedByNameWithTheCallersReference) {
  PutUnit("tank", "tank");
  RTSUnitManager theManager(mPath);
  RTSUnitDescriptor* theFirst = theManager.GetDescriptor("tank", true, false);
  ASSERT_NE(theFirst, nullptr);
  EXPECT_EQ(theFirst->GetReferenceCount(), 2) << "the cache's and the caller's";
  RTSUnitDescriptor* theSecond = theManager.GetDescriptor("tank", true, false);
  EXPECT_EQ(theSecond, theFirst);
  EXPECT_EQ(theManager.GetFileLoadCount(), 1u);
  // Remove refuses while users hold references, and the failed call leaves both pointers valid.
  EXPECT_EQ(theManager.Remove(theFirst), keseFailed) << "still held by users";
  // Both pointers name one object, so it does not matter which is released first; what counts is
  // one Release for each GetDescriptor.
  theSecond->Release();
  EXPECT_EQ(theManager.GetDescriptorCount(), 1u);
  theFirst->Release();  // the last user: removed and destroyed
  EXPECT_EQ(theManager.GetDescriptorCount(), 0u);
  RTSUnitDescriptor* theAgain = theManager.GetDescriptor("tank", true, false);
  ASSERT_NE(theAgain, nullptr);
  EXPECT_EQ(theManager.GetFileLoadCount(), 2u) << "loaded again after the last release";
  theAgain->Release();
}

TEST_F(RTSUnitManagerTest, NoBloodVariantAndFailures) {
  PutUnit("soldier", "plain");
  PutUnit("soldier_nb", "noblood");
  // A valid magic with version 23, one past the newest the reader accepts.
  PutBytes("units/broken.udf", {'U', 'S', 'T', 'R', 23, 0, 0, 0});
  RTSUnitManager theManager(mPath);
  // With these flags the "_nb" file is taken in place of the plain one. The call further down,
  // with the flags swapped, gets the plain file although "soldier_nb" is there too.
  RTSUnitDescriptor* theNoBlood = theManager.GetDescriptor("soldier", false, true);
  ASSERT_NE(theNoBlood, nullptr);
  EXPECT_EQ(theNoBlood->mAnimationMedia[0].mModelName, UWideString("noblood"));
  EXPECT_EQ(theNoBlood->mBloodFlag, 1);
  theNoBlood->Release();
  RTSUnitDescriptor* thePlain = theManager.GetDescriptor("soldier", true, false);
  ASSERT_NE(thePlain, nullptr);
  EXPECT_EQ(thePlain->mAnimationMedia[0].mModelName, UWideString("plain"));
  thePlain->Release();
  // "../units/soldier" would lead to units/soldier.udf, which exists, so null here means that the
  // name itself is refused and not that a file is missing.
  for (const char* theName : {"broken", "missing", "../units/soldier", "..\\..\\etc\\passwd"}) {
    SCOPED_TRACE(theName);
    EXPECT_EQ(theManager.GetDescriptor(theName, true, false), nullptr);
    // The second call must fail like the first. A cached failure would also show in the descriptor
    // count below.
    EXPECT_EQ(theManager.GetDescriptor(theName, true, false), nullptr) << "failures are not cached";
  }
  EXPECT_EQ(theManager.GetDescriptorCount(), 0u);
}

// Sets a lookup against the release of the last reference. Either the lookup comes first and takes
// its reference in time, or the release comes first and the lookup loads the file anew. Both
// orders must give a live descriptor. One run meets only one order, hence the 50 rounds.
TEST_F(RTSUnitManagerTest, ConcurrentGetAndLastReleaseKeepTheDescriptorAlive) {
  PutUnit("tank", "tank");
  RTSUnitManager theManager(mPath);
  for (int theRound = 0; theRound < 50; ++theRound) {
    RTSUnitDescriptor* theHeld = theManager.GetDescriptor("tank", true, false);
    ASSERT_NE(theHeld, nullptr);
    // Neither thread passes the latch until both have arrived, which brings the two calls as close
    // together as possible.
    std::latch theStart(2);
    RTSUnitDescriptor* theOther = nullptr;
    std::thread theGetter([&] {
      theStart.arrive_and_wait();
      theOther = theManager.GetDescriptor("tank", true, false);
    });
    theStart.arrive_and_wait();
    theHeld->Release();
    // Joining makes theOther readable here, and it has to come before the ASSERT: a failed one
    // returns from the test, and destroying a thread that is still joinable ends the program.
    theGetter.join();
    ASSERT_NE(theOther, nullptr);
    EXPECT_EQ(theOther->mAnimationMedia[0].mModelName, UWideString("tank"));
    theOther->Release();
    // Each round must leave the cache empty, or the next one would not start with a fresh load.
    EXPECT_EQ(theManager.GetDescriptorCount(), 0u);
  }
}

// Two users take the media of one descriptor at once. One set is loaded and the use count goes to
// 2. The first ReleaseMedia only lowers the count, and the second frees the models and clears the
// pointers.
TEST_F(RTSUnitManagerTest, TwoThreadsAcquireMediaOnceAndTheSecondReleaseFrees) {
  PutSimpleModel("tank");
  PutUnit("tank", "tank");
  RTSUnitManager theManager(mPath);
  GEModelManager theModels(mPath);
  GETextureManager theTextures(mPath);
  TestPreferences thePreferences;
  RTSUnitDescriptor* theDescriptor = theManager.GetDescriptor("tank", true, false);
  ASSERT_NE(theDescriptor, nullptr);
  std::latch theStart(2);
  ESResult theResults[2] = {keseFailed, keseFailed};
  std::thread theThreads[2];
  for (int theIndex = 0; theIndex < 2; ++theIndex) {
    // theIndex is captured by value because the loop goes on changing it. Each thread writes its
    // own element of theResults, so they need no lock.
    theThreads[theIndex] = std::thread([&, theIndex] {
      theStart.arrive_and_wait();
      theResults[theIndex] =
          theDescriptor->AcquireMedia(&theModels, &theTextures, nullptr, nullptr, &thePreferences, false);
      // Each caller returns with the media complete.
      EXPECT_NE(theDescriptor->mAnimationMedia[33].mModelData, nullptr);
    });
  }
  for (std::thread& theThread : theThreads) theThread.join();
  EXPECT_EQ(theResults[0], keseOK);
  EXPECT_EQ(theResults[1], keseOK);
  EXPECT_EQ(theDescriptor->GetMediaUseCount(), 2u);
  EXPECT_EQ(theModels.GetFileLoadCount(), 1u) << "the plain variant, once, standing in for \"_med\"";
  RTSUnitDescriptor::UnitDescModelData* theData = theDescriptor->mAnimationMedia[0].mModelData;
  EXPECT_EQ(theData, theDescriptor->mAnimationMedia[33].mModelData) << "one model data for one name";
  // Filled by AcquireMedia from the model's "attack_1"; the descriptor file holds just the name.
  ASSERT_EQ(theDescriptor->mGraphicEffects[0]->mAttachPoints.size(), 1u);
  EXPECT_EQ(theDescriptor->ReleaseMedia(&theModels, &theTextures, nullptr, nullptr), keseOK);
  EXPECT_EQ(theModels.GetModelCount(), 1u) << "still used";
  EXPECT_EQ(theDescriptor->ReleaseMedia(&theModels, &theTextures, nullptr, nullptr), keseOK);
  EXPECT_EQ(theModels.GetModelCount(), 0u);
  EXPECT_EQ(theDescriptor->mAnimationMedia[0].mModelData, nullptr);
  EXPECT_TRUE(theDescriptor->mGraphicEffects[0]->mAttachPoints.empty());
  // A release without a matching acquire is harmless: it answers keseOK, and the use count must
  // not fall below 0.
  EXPECT_EQ(theDescriptor->ReleaseMedia(&theModels, &theTextures, nullptr, nullptr), keseOK) << "nothing held";
  theDescriptor->Release();
}

// The model file drawn in each detail slot, by LodScheme and model detail,
// with and without the "_med" and "_low" variants on disk.
struct LodCase {
  uint32_t mLodScheme;
  uint32_t mModelDetail;
  bool mHasMedium;
  bool mHasLow;
  // The name of the model expected in detail slots 0, 1 and 2, after the fallbacks for missing
  // files.
  const char* mExpected[3];
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class RTSUnitDescriptorLod : public RTSUnitManagerTest, public ::testing::WithParamInterface<LodCase> {};

TEST_P(RTSUnitDescriptorLod, VariantPerDetailSlot) {
  const LodCase& theCase = GetParam();
  for (const auto& [theSuffix, thePresent] : {std::pair{"", true}, {"_med", theCase.mHasMedium}, {"_low", theCase.mHasLow}}) {
    if (!thePresent) continue;
    GEModel theModel;
    // This model lacks the "attack_1" that PutUnit's effect asks for. AcquireMedia still succeeds,
    // so an attach point that is not found is no error.
    BuildTestModel(theModel, {{"root"}});
    // The name inside the model repeats the file name, so GetName tells which file ended up in a
    // slot.
    theModel.SetName(UWideString(std::string("tank") + theSuffix));
    PutModel(std::string("tank") + theSuffix, theModel);
  }
  // The descriptor says "Tank" while the models are put as "tank"; the lookup has to find them all
  // the same.
  PutUnit("tank", "Tank", theCase.mLodScheme);
  RTSUnitManager theManager(mPath);
  GEModelManager theModels(mPath);
  TestPreferences thePreferences;
  thePreferences.mModelDetail = theCase.mModelDetail;
  RTSUnitDescriptor* theDescriptor = theManager.GetDescriptor("tank", true, false);
  ASSERT_NE(theDescriptor, nullptr);
  ASSERT_EQ(theDescriptor->AcquireMedia(&theModels, nullptr, nullptr, nullptr, &thePreferences, false), keseOK);
  const auto* theData = theDescriptor->mAnimationMedia[0].mModelData;
  for (uint32_t theDetailSlot = 0; theDetailSlot < 3; ++theDetailSlot) {
    ASSERT_NE(theData->mModels[theDetailSlot], nullptr);
    EXPECT_EQ(theData->mModels[theDetailSlot]->GetName(), UWideString(theCase.mExpected[theDetailSlot])) << theDetailSlot;
  }
  // The drawn detail: 0 when both draw slots hold one model or the unit is large.
  const auto theSize = [](float inSize) { return [inSize](const GEModel&) { return inSize; }; };
  // Compares pointers, not names: two slots that settle on one file share one model.
  const bool theSame = theData->mModels[0] == theData->mModels[1];
  theDescriptor->mLodPixelSize = 50.0f;
  // Size 10 is below the limit of 50, so slot 1 is chosen, unless it holds the same model as slot
  // 0. Size 60 stays at 0.
  EXPECT_EQ(theDescriptor->ChooseDrawLod(&thePreferences, 0, theSize(10.0f)), theSame ? 0u : 1u);
  EXPECT_EQ(theDescriptor->ChooseDrawLod(&thePreferences, 0, theSize(60.0f)), 0u);
  // Full detail overrides the size test, so size 10 now gives 0 as well.
  thePreferences.mFullDetail = 1;
  EXPECT_EQ(theDescriptor->ChooseDrawLod(&thePreferences, 0, theSize(10.0f)), 0u);
  theDescriptor->ReleaseMedia(&theModels, nullptr, nullptr, nullptr);
  EXPECT_EQ(theModels.GetModelCount(), 0u);
  theDescriptor->Release();
}

// With scheme 0 the first two slots share one model and the third takes "_low"; with scheme 1 the
// second and third take "_med". Model detail 1 replaces the plain model with "_med". A missing
// "_low" falls back to "_med", and a missing "_med" to the plain file. Scheme 7 gives the same
// result as scheme 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RTSUnitDescriptorLod,
    ::testing::Values(LodCase{0, 0, true, true, {"tank", "tank", "tank_low"}},
                      LodCase{0, 1, true, true, {"tank_med", "tank_med", "tank_low"}},
                      LodCase{1, 0, true, true, {"tank", "tank_med", "tank_med"}},
                      LodCase{1, 1, true, true, {"tank_med", "tank_med", "tank_med"}},
                      LodCase{1, 0, false, false, {"tank", "tank", "tank"}},
                      LodCase{0, 0, true, false, {"tank", "tank", "tank_med"}},
                      LodCase{0, 0, false, false, {"tank", "tank", "tank"}},
                      LodCase{7, 0, true, true, {"tank", "tank_med", "tank_med"}}));

}  // namespace

namespace {

// Every descriptor of the sample data loads from the built game tree, and its
// media come with it.
TEST(RTSUnitSampleData, EveryDescriptorLoadsWithItsModels) {
  // The closing slash is needed, since file names are appended to this text directly.
  const std::string theGame = std::string(ORVANE_BINARY_DIR) + "/game/data/";
  if (!std::filesystem::exists(theGame + "units/tower.udf")) GTEST_SKIP() << "the sample data is not built";
  auto* thePath = new FSPath("", theGame);
  {
    // The inner block ends the managers before the path they were given is dereferenced below.
    RTSUnitManager theManager(thePath);
    GEModelManager theModels(thePath);
    for (const char* theName : {"stand in", "worker", "soldier", "tower", "tree", "smoke"}) {
      SCOPED_TRACE(theName);
      RTSUnitDescriptor* theDescriptor = theManager.GetDescriptor(theName, true, false);
      ASSERT_NE(theDescriptor, nullptr);
      // Neither textures nor preferences are passed; the models must still load.
      ASSERT_EQ(theDescriptor->AcquireMedia(&theModels, nullptr, nullptr, nullptr, nullptr, false), keseOK);
      ASSERT_NE(theDescriptor->mAnimationMedia[0].mModelData, nullptr);
      EXPECT_NE(theDescriptor->mAnimationMedia[0].mModelData->mModels[0], nullptr);
      // The tower is the sample checked for moving parts and a resolved attach point.
      if (std::string(theName) == "tower") {
        EXPECT_EQ(theDescriptor->mTurrets[0].size(), 1u);
        EXPECT_EQ(theDescriptor->mOrbitals[0].size(), 1u);
        EXPECT_EQ(theDescriptor->mWheels[0].size(), 1u);
        EXPECT_FALSE(theDescriptor->mGraphicEffects[0]->mAttachPoints.empty());
      }
      // Media go first and the descriptor's reference second, since the release may destroy the
      // descriptor. The model count after the loop shows whether a unit kept something.
      theDescriptor->ReleaseMedia(&theModels, nullptr, nullptr, nullptr);
      theDescriptor->Release();
    }
    EXPECT_EQ(theModels.GetModelCount(), 0u);
  }
  thePath->Dereference();
}

}  // namespace
