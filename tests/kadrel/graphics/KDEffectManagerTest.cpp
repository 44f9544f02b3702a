// The game effect container: it makes nothing, saves twelve bytes, skips
// and queues what an older form holds, and expires, removes and ends the
// effects an extension adds.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDEffectManager.h"

namespace {

/// A game effect that ends when told to.
class KDTestGameEffect : public KDGameEffect {
 public:
  // The reference set here is the test's own, separate from any the manager takes, so the object
  // outlives its removal and can still be examined.
  explicit KDTestGameEffect(int32_t inID, uint32_t inStart = 0) {
    mID = inID;
    mStartTime = inStart;
    SetReferenceCount(1);
  }
  int RepairPointers(uint32_t, uint32_t) override { return mRepairResult; }
  void ReplaceUnit(KDUnit* inOld, KDUnit* inNew) override {
    if (mUnit == inOld) mUnit = inNew;
  }
  // Returning kEnded is how an effect asks the manager to drop it during an update, and mEnds lets
  // a test choose the moment.
  int Update() override { return mEnds ? kEnded : 0; }
  KDUnit* mUnit = nullptr;
  int mRepairResult = 0;
  bool mEnds = false;
};

// The 99 put into theID beforehand shows that both forms of CreateEffect write 0 into it and do
// not merely leave it alone. Since 0 is the id for no effect, looking it up finds nothing.
TEST(KDEffectManager, CreatingAnEffectMakesNothingAndIdZeroFindsNothing) {
  KDEffectManager theManager;
  int32_t theID = 99;
  EXPECT_EQ(theManager.CreateEffect(1, 2, theID, 3, 4, 5), 0);
  EXPECT_EQ(theID, 0);
  theID = 99;
  EXPECT_EQ(theManager.CreateEffect(1, 2, theID, 3), 0);
  EXPECT_EQ(theID, 0);
  EXPECT_EQ(theManager.FindEffect(0), nullptr);
}

// The twelve bytes are three little-endian words: the next effect id, 41, and two counts of 0. The
// global id is set to 0 between saving and restoring, so the 41 found afterwards must have come
// from the bytes.
TEST(KDEffectManager, ASaveIsTwelveBytesThatReadBack) {
  gNextGameEffectId = 41;
  KDEffectManager theManager;
  FSMemoryFile theFile;
  ASSERT_EQ(theManager.Persist(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetBytes(), (std::vector<unsigned char>{41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  gNextGameEffectId = 0;
  theFile.Rewind();
  KDEffectManager theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(gNextGameEffectId, 41u);
  EXPECT_TRUE(theRead.GetRemovalQueue().empty());
}

// The words read as next id 7, a count of 2 with the values 111 and 222 to skip, then a count of 3
// with the ids 0, 5 and 9. The 0 is left out of the queue, so only 5 and 9 wait for removal.
TEST(KDEffectManager, AnOlderFormSkipsItsValuesAndQueuesItsIds) {
  FSMemoryFile theFile;
  for (const uint32_t theWord : {7u, 2u, 111u, 222u, 3u, 0u, 5u, 9u}) theFile.Write(theWord);
  theFile.Rewind();
  KDEffectManager theManager;
  ASSERT_EQ(theManager.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theManager.GetRemovalQueue(), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  // Nothing ever has those ids: they stay queued.
  theManager.Update(1000, 25);
  EXPECT_EQ(theManager.GetRemovalQueue(), (std::vector<int32_t>{5, 9}));
}

// A count of 0x40000000 words of four bytes is 2^32 bytes, which wraps to 0 in 32 bits, so a size
// check done by plain 32-bit multiplication would let it pass.
TEST(KDEffectManager, CountsBeyondTheSectionAndTruncationsAreRefused) {
  FSMemoryFile theHuge;
  for (const uint32_t theWord : {1u, 0x40000000u}) theHuge.Write(theWord);
  theHuge.Rewind();
  KDEffectManager theManager;
  EXPECT_NE(theManager.Restore(2, 25, theHuge), keseOK);
  FSMemoryFile theFull;
  for (const uint32_t theWord : {7u, 1u, 5u, 1u, 9u}) theFull.Write(theWord);
  // The full form has 20 bytes, and each shorter length from 0 to 19 must be refused. The queue
  // has to stay empty too, so a failed restore leaves no partly read ids behind.
  for (uint32_t theCut = 0; theCut < theFull.GetLength(); ++theCut) {
    FSMemoryFile theShort(theFull.GetData(), theCut);
    KDEffectManager theRead;
    EXPECT_NE(theRead.Restore(2, 25, theShort), keseOK) << theCut;
    EXPECT_TRUE(theRead.GetRemovalQueue().empty()) << theCut;
  }
}

TEST(KDEffectManager, EffectsExpireAreRemovedEndAndFollowReplacedUnits) {
  KDEffectManager theManager;
  auto* const theTimed = new KDTestGameEffect(1, 100);
  auto* const theEnding = new KDTestGameEffect(2, 100);
  auto* const theRemoved = new KDTestGameEffect(3, 100);
  theManager.AddEffect(theTimed, 500);
  theManager.AddEffect(theEnding, 0);
  theManager.AddEffect(theRemoved, 0);
  // The test effect compares these made-up addresses and does not follow them, so no real units
  // are needed.
  auto* theOld = reinterpret_cast<KDUnit*>(0x10);
  auto* theNew = reinterpret_cast<KDUnit*>(0x20);
  theEnding->mUnit = theOld;
  theManager.ReplaceUnit(theOld, theNew);
  EXPECT_EQ(theEnding->mUnit, theNew);
  theManager.QueueRemoval(3);
  // At 300 the timed effect, started at 100, has used 200 of its 500 ms and stays, while the
  // queued removal of effect 3 is carried out. At 600 exactly 500 ms have passed, which is enough
  // to expire it.
  theManager.Update(300, 25);
  EXPECT_EQ(theManager.FindEffect(3), nullptr);
  EXPECT_NE(theManager.FindEffect(1), nullptr);
  theEnding->mEnds = true;
  theManager.Update(600, 25);
  EXPECT_EQ(theManager.FindEffect(2), nullptr);
  EXPECT_EQ(theManager.FindEffect(1), nullptr);  // its 500 ms ran out
  EXPECT_EQ(theManager.GetEffectCount(), 0u);
  for (KDTestGameEffect* theEffect : {theTimed, theEnding, theRemoved}) {
    // A count of 1 shows that the manager gave up its own reference for each way out: expiry,
    // ending and removal. The test then drops the last one.
    EXPECT_EQ(theEffect->GetReferenceCount(), 1);
    theEffect->Dereference();
  }
}

}  // namespace
