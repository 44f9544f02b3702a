// UMemoryPool: reuse across blocks, objects made alone past the last block,
// the two ways of giving objects back and re-initialisation.
#include "engine/u/UMemoryPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Counts constructions and destructions to show which path ran.
struct UPoolItem {
  // Shared by all items, and atomic because the thread test constructs and destroys items on
  // several threads at once.
  static inline std::atomic<int> sConstructed = 0;
  static inline std::atomic<int> sDestroyed = 0;
  UPoolItem() { ++sConstructed; }
  explicit UPoolItem(int inValue) : mValue(inValue) { ++sConstructed; }
  ~UPoolItem() { ++sDestroyed; }
  int mValue = -1;
};

class UMemoryPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static counters outlive a test, so each test must start them again from zero.
    UPoolItem::sConstructed = 0;
    UPoolItem::sDestroyed = 0;
  }
};

TEST_F(UMemoryPoolTest, FillsBlocksThenMakesObjectsAlone) {
  // The last argument is the number of blocks made at once, hence one block before the first New.
  UMemoryPool<UPoolItem> thePool(4, 2, 1);  // 4 per block, at most 2 blocks
  EXPECT_EQ(thePool.GetBlockCount(), 1u);
  std::vector<UPoolItem*> theItems;
  for (int i = 0; i < 10; ++i) theItems.push_back(thePool.New(i));
  EXPECT_EQ(thePool.GetBlockCount(), 2u);
  // Ten objects less 2 × 4 places in blocks leaves two made alone.
  EXPECT_EQ(thePool.GetHeapObjectCount(), 2u);
  EXPECT_EQ(thePool.GetInUseCount(), 10u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(thePool.IsInBlock(theItems[i])) << i;
  EXPECT_FALSE(thePool.IsInBlock(theItems[8]));
  // Objects in use are listed in block order, then the ones made alone.
  EXPECT_EQ(thePool.GetObjectsInUse(), theItems);

  for (UPoolItem* theItem : theItems) thePool.Delete(theItem);
  EXPECT_EQ(thePool.GetInUseCount(), 0u);
  // The highest count is a record of the peak and does not fall with the deletes.
  EXPECT_EQ(thePool.GetHighestInUseCount(), 10u);
  EXPECT_EQ(thePool.GetHeapObjectCount(), 0u);
  // One construction for each New: the free places of a block hold no constructed objects
  // beforehand.
  EXPECT_EQ(UPoolItem::sConstructed, 10);
  EXPECT_EQ(UPoolItem::sDestroyed, 10);
}

TEST_F(UMemoryPoolTest, FreedPlacesAreReusedAcrossBlocks) {
  UMemoryPool<UPoolItem> thePool(2, 3, 0);
  UPoolItem* theItems[6];
  for (UPoolItem*& theItem : theItems) theItem = thePool.New(0);
  EXPECT_EQ(thePool.GetBlockCount(), 3u);
  // Free one place in the first block and one in the last.
  thePool.Delete(theItems[1]);
  thePool.Delete(theItems[4]);
  const std::set<UPoolItem*> theFreed = {theItems[1], theItems[4]};
  // All six places were taken before the two deletes, so these objects can only go into the freed
  // places or be made alone. The heap count of 0 below rules out the second.
  UPoolItem* theFirst = thePool.New(7);
  UPoolItem* theSecond = thePool.New(8);
  // Compared as sets, since the order in which freed places are handed out is not part of the
  // test.
  EXPECT_EQ((std::set<UPoolItem*>{theFirst, theSecond}), theFreed);
  EXPECT_EQ(thePool.GetBlockCount(), 3u);
  EXPECT_EQ(thePool.GetHeapObjectCount(), 0u);
  EXPECT_EQ(theFirst->mValue + theSecond->mValue, 15);
}

TEST_F(UMemoryPoolTest, TakeReusesAConstructedObjectWithoutConstructingAgain) {
  UMemoryPool<UPoolItem> thePool(2, 1, 1);
  UPoolItem* theItem = thePool.Take();
  EXPECT_EQ(UPoolItem::sConstructed, 1);
  theItem->mValue = 42;
  thePool.Return(theItem);
  // Unlike Delete, Return leaves the object constructed in its place, ready for the next Take.
  EXPECT_EQ(UPoolItem::sDestroyed, 0);
  UPoolItem* theAgain = thePool.Take();
  EXPECT_EQ(theAgain, theItem);
  EXPECT_EQ(theAgain->mValue, 42);  // state kept: no constructor ran
  EXPECT_EQ(UPoolItem::sConstructed, 1);
  // A New on a kept object destroys it first.
  thePool.Return(theAgain);
  UPoolItem* theNew = thePool.New(5);
  EXPECT_EQ(theNew->mValue, 5);
  EXPECT_EQ(UPoolItem::sDestroyed, 1);
  thePool.Return(theNew);
  // A kept object is not in use, so it does not stop the release, but its destructor must still
  // run before the block goes.
  EXPECT_TRUE(thePool.ReleaseIfEmpty());  // destroys the kept object
  EXPECT_EQ(UPoolItem::sDestroyed, 2);
  EXPECT_EQ(thePool.GetBlockCount(), 0u);
}

TEST_F(UMemoryPoolTest, ReleaseAndReinitialiseAreRefusedWhileObjectsAreTaken) {
  UMemoryPool<UPoolItem> thePool;  // 250 per block, one block
  EXPECT_EQ(thePool.GetObjectsPerBlock(), 250u);
  EXPECT_EQ(thePool.GetMaxBlocks(), 1u);
  UPoolItem* theItem = thePool.New(1);
  EXPECT_FALSE(thePool.ReleaseIfEmpty());
  // A refused call must leave the old settings whole, as the pointer already handed out lies in
  // the old block.
  EXPECT_FALSE(thePool.Initialize(256, 128, 2));
  EXPECT_EQ(thePool.GetObjectsPerBlock(), 250u);
  thePool.Delete(theItem);
  EXPECT_TRUE(thePool.Initialize(256, 128, 2));
  EXPECT_EQ(thePool.GetObjectsPerBlock(), 256u);
  EXPECT_EQ(thePool.GetBlockCount(), 2u);
}

TEST_F(UMemoryPoolTest, GivingBackTwiceOrAForeignObjectIsReported) {
  UMemoryPool<UPoolItem> thePool(2, 1, 1);
  UPoolItem* theItem = thePool.New(1);
  thePool.Delete(theItem);
  // The failure count is shared by the whole program, so only its rise is compared.
  const uint32_t theFailures = ESGetVerifyFailureCount();
  thePool.Delete(theItem);
  UPoolItem theForeign;
  thePool.Return(&theForeign);
  EXPECT_EQ(ESGetVerifyFailureCount(), theFailures + 2);
  // Neither refused call may lower the in-use count, which the first Delete had already brought to
  // 0.
  EXPECT_EQ(thePool.GetInUseCount(), 0u);
}

TEST_F(UMemoryPoolTest, ThreadsShareOnePool) {
  // The blocks have 4 × 16 = 64 places, while four threads can hold 21 objects each for a moment,
  // 84 in all.
  UMemoryPool<UPoolItem> thePool(16, 4, 0);  // small, so some objects are made alone
  std::vector<std::thread> theThreads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run; the
    // pool is shared by reference.
    theThreads.emplace_back([&thePool, t] {
      std::vector<UPoolItem*> theMine;
      for (int i = 0; i < 500; ++i) {
        theMine.push_back(thePool.New(t));
        if (theMine.size() > 20) {
          // Each thread writes its own number, so a place handed to two threads at once could show
          // up here as a wrong value.
          EXPECT_EQ(theMine.front()->mValue, t);
          thePool.Delete(theMine.front());
          theMine.erase(theMine.begin());
        }
      }
      for (UPoolItem* theItem : theMine) thePool.Delete(theItem);
    });
  }
  for (std::thread& theThread : theThreads) theThread.join();
  EXPECT_EQ(thePool.GetInUseCount(), 0u);
  // Read after the joins, when no thread can still change the counters. Equal totals mean no
  // object was lost or destroyed twice.
  EXPECT_EQ(UPoolItem::sConstructed, UPoolItem::sDestroyed);
}

}  // namespace
