// The model interface cache: one interface per rasterizer and screen, the
// references it hands out, and concurrent first requests.
#include <gtest/gtest.h>

#include <thread>

#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelInterfaceCache.h"
#include "engine/ge/GEOptimizedModelInterface.h"
#include "engine/ge/GERasterizer.h"

namespace {

/// A rasterizer with a chosen number of screens and no device behind it.
class TestRasterizer : public GERasterizer {
 public:
  explicit TestRasterizer(uint32_t inScreens) : GERasterizer("test") {
    for (uint32_t i = 0; i < inScreens; ++i) AddScreen();
  }
  // Adds to mScreens directly, so a test can raise the screen count after the cache has made its
  // list.
  void AddScreen() { mScreens.push_back(new GEScreen("screen", {}, true, false, 0, GEDeviceCapabilities{})); }
};

class GEModelInterfaceCacheTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so mModel must stay above mCache, which refers
  // to the cache inside it.
  GEModel mModel;
  GEModelInterfaceCache& mCache = mModel.GetInterfaceCache();
  TestRasterizer mTwoScreens{2};
};

TEST_F(GEModelInterfaceCacheTest, FirstRequestMakesTheListAndStoresTheInterface) {
  GEOptimizedModelInterface* theInterface = mCache.GetInterface(&mTwoScreens, 0);
  ASSERT_NE(theInterface, nullptr);
  EXPECT_EQ(theInterface->GetModel(), &mModel);
  EXPECT_EQ(theInterface->GetRasterizer(), &mTwoScreens);
  EXPECT_EQ(theInterface->GetScreenNumber(), 0u);
  // Asking for screen 0 alone makes a list for both screens; the slot of screen 1 stays null until
  // it is requested.
  EXPECT_EQ(mCache.GetListLength(&mTwoScreens), 2u);
  // Peeking adds no reference: the count below is still 2 after two peeks.
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 0), theInterface);
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 1), nullptr);
  EXPECT_EQ(theInterface->GetReferenceCount(), 2);  // the cache's and ours
  theInterface->Dereference();
}

TEST_F(GEModelInterfaceCacheTest, RepeatedRequestReturnsTheSameInterfaceWithOneMoreReference) {
  GEOptimizedModelInterface* theFirst = mCache.GetInterface(&mTwoScreens, 0);
  GEOptimizedModelInterface* theSecond = mCache.GetInterface(&mTwoScreens, 0);
  EXPECT_EQ(theFirst, theSecond);
  // One reference for the cache and one for each of the two calls, so each call needs its own
  // Dereference.
  EXPECT_EQ(theFirst->GetReferenceCount(), 3);
  theFirst->Dereference();
  theSecond->Dereference();
  // Released by every caller, the interface lives on through the cache.
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 0)->GetReferenceCount(), 1);
}

TEST_F(GEModelInterfaceCacheTest, SecondScreenGoesIntoTheExistingList) {
  GEOptimizedModelInterface* theZero = mCache.GetInterface(&mTwoScreens, 0);
  GEOptimizedModelInterface* theOne = mCache.GetInterface(&mTwoScreens, 1);
  EXPECT_NE(theZero, theOne);
  EXPECT_EQ(theOne->GetScreenNumber(), 1u);
  EXPECT_EQ(mCache.GetListLength(&mTwoScreens), 2u);
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 0), theZero);
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 1), theOne);
  theZero->Dereference();
  theOne->Dereference();
}

TEST_F(GEModelInterfaceCacheTest, RasterizersKeepListsOfTheirOwn) {
  TestRasterizer theThreeScreens(3);
  // Both requests use screen number 1, so only the rasterizer can tell the two interfaces apart.
  GEOptimizedModelInterface* theA = mCache.GetInterface(&mTwoScreens, 1);
  GEOptimizedModelInterface* theB = mCache.GetInterface(&theThreeScreens, 1);
  EXPECT_NE(theA, theB);
  EXPECT_EQ(mCache.GetListLength(&theThreeScreens), 3u);
  EXPECT_EQ(theB->GetRasterizer(), &theThreeScreens);
  theA->Dereference();
  theB->Dereference();
}

TEST_F(GEModelInterfaceCacheTest, ScreenBeyondTheListIsHandedOutButNotStored) {
  // This request has to come before AddScreen: it fixes the list at two entries, which puts screen
  // 2 beyond its end.
  GEOptimizedModelInterface* theZero = mCache.GetInterface(&mTwoScreens, 0);
  mTwoScreens.AddScreen();  // the list keeps the length it was made with
  GEOptimizedModelInterface* theLate = mCache.GetInterface(&mTwoScreens, 2);
  ASSERT_NE(theLate, nullptr);
  EXPECT_EQ(mCache.GetListLength(&mTwoScreens), 2u);
  EXPECT_EQ(mCache.PeekEntry(&mTwoScreens, 2), nullptr);
  EXPECT_EQ(theLate->GetReferenceCount(), 1);  // the caller's alone
  // Screen 1000 is past even the rasterizer's three screens, yet an interface is still handed out
  // and the list does not grow.
  GEOptimizedModelInterface* theFar = mCache.GetInterface(&mTwoScreens, 1000);
  EXPECT_EQ(theFar->GetReferenceCount(), 1);
  EXPECT_EQ(mCache.GetListLength(&mTwoScreens), 2u);
  // Dereference returns the count that is left, so 0 shows that the cache kept no reference to an
  // interface it did not store.
  EXPECT_EQ(theLate->Dereference(), 0);
  EXPECT_EQ(theFar->Dereference(), 0);
  theZero->Dereference();
}

TEST_F(GEModelInterfaceCacheTest, TwoThreadsAskingForOnePairShareOneInterface) {
  for (int theRound = 0; theRound < 50; ++theRound) {
    // A new model each round lets both threads meet an empty cache; with a shared one, only the
    // first round would test two first requests.
    GEModel theModel;
    GEOptimizedModelInterface* theResults[2] = {nullptr, nullptr};
    // Each thread writes its own array element, and the results are read only after both joins, so
    // the test needs no lock.
    std::thread theFirst([&] { theResults[0] = theModel.GetInterfaceCache().GetInterface(&mTwoScreens, 1); });
    std::thread theSecond([&] { theResults[1] = theModel.GetInterfaceCache().GetInterface(&mTwoScreens, 1); });
    theFirst.join();
    theSecond.join();
    ASSERT_EQ(theResults[0], theResults[1]);
    // The cache's reference and one per thread, whichever thread came first.
    EXPECT_EQ(theResults[0]->GetReferenceCount(), 3);
    theResults[0]->Dereference();
    theResults[1]->Dereference();
  }
}

}  // namespace
