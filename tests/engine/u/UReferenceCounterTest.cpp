// UReferenceCounter and UReferenceContainer: counts, deletion at the last
// release and the report of objects still referenced.
#include "engine/u/UReferenceCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/u/UReferenceContainer.h"

namespace {

// Counts its own destructions, so that tests see the last release delete.
class UTrackedObject : public UReferenceCounter {
 public:
  // The counter lives outside the object, so a test can still read it after the object has deleted
  // itself. It must outlive the object.
  explicit UTrackedObject(int& ioDestroyed) : mDestroyed(ioDestroyed) {}
  ~UTrackedObject() override { ++mDestroyed; }

 private:
  int& mDestroyed;
};

TEST(UReferenceCounterTest, StartsAtOneAndTheLastReleaseDeletes) {
  int theDestroyed = 0;
  auto* theObject = new UTrackedObject(theDestroyed);
  EXPECT_EQ(theObject->GetReferenceCount(), 1);
  theObject->Reference();
  theObject->Reference();
  EXPECT_EQ(theObject->GetReferenceCount(), 3);
  // Dereference returns the count that is left, so 0 tells the caller that the object is gone and
  // the pointer must not be used again.
  EXPECT_EQ(theObject->Dereference(), 2);
  EXPECT_EQ(theObject->Dereference(), 1);
  EXPECT_EQ(theDestroyed, 0);
  EXPECT_EQ(theObject->Dereference(), 0);
  EXPECT_EQ(theDestroyed, 1);
}

TEST(UReferenceCounterTest, ACountSetToZeroIsTheLastReference) {
  int theDestroyed = 0;
  auto* theObject = new UTrackedObject(theDestroyed);
  theObject->SetReferenceCount(0);
  // From 0 a release deletes at once, just as it does from 1, instead of counting on below zero
  // and leaving the object alive.
  theObject->Dereference();
  EXPECT_EQ(theDestroyed, 1);
}

TEST(UReferenceCounterTest, ACopyHasItsOwnCount) {
  int theDestroyed = 0;
  UTrackedObject theOriginal(theDestroyed);
  // Raises the original to 2, so that a copied count would differ from the fresh count of 1
  // expected below.
  theOriginal.Reference();
  const UTrackedObject theCopy(theOriginal);
  EXPECT_EQ(theCopy.GetReferenceCount(), 1);
}

TEST(UReferenceCounterTest, LeakReportListsLiveObjectsOnly) {
  // Other objects may be alive already, so later counts are compared with this one and not with
  // zero.
  const uint32_t theBefore = UReferenceCounter::GetLiveCount();
  int theDestroyed = 0;
  auto* theLeaked = new UTrackedObject(theDestroyed);
  // A second reference makes the reported count 2, which tells it apart from the starting value.
  theLeaked->Reference();
  auto* theReleased = new UTrackedObject(theDestroyed);
  theReleased->Dereference();

  uint32_t theCount = 0;
  const std::string theReport = UReferenceCounter::GetLeakReport(&theCount);
  EXPECT_EQ(theCount, theBefore + 1);
  EXPECT_EQ(UReferenceCounter::DumpAllLeakedReferences(), theBefore + 1);
  // The line names the derived type and the count.
  EXPECT_NE(theReport.find("UTrackedObject"), std::string::npos) << theReport;
  EXPECT_NE(theReport.find("count 2"), std::string::npos) << theReport;

  // One release for the creator's reference and one for the added one; the second deletes the
  // object and takes it off the live count.
  theLeaked->Dereference();
  theLeaked->Dereference();
  EXPECT_EQ(UReferenceCounter::GetLiveCount(), theBefore);
  EXPECT_EQ(theDestroyed, 2);
}

TEST(UReferenceCounterTest, CountsStayExactAcrossThreads) {
  int theDestroyed = 0;
  auto* theObject = new UTrackedObject(theDestroyed);
  std::vector<std::thread> theThreads;
  for (int t = 0; t < 4; ++t) {
    theThreads.emplace_back([theObject] {
      for (int i = 0; i < 1000; ++i) {
        // The creator's reference is held until after the joins, so the count cannot reach zero
        // here and no thread deletes the object under another.
        theObject->Reference();
        auto* theOther = new UReferenceCounter;  // registry traffic alongside
        theObject->Dereference();
        theOther->Dereference();
      }
    });
  }
  for (std::thread& theThread : theThreads) theThread.join();
  // 1 + 4 × 1000 references - 4 × 1000 releases = 1. A lost update would leave another number.
  EXPECT_EQ(theObject->GetReferenceCount(), 1);
  theObject->Dereference();
  EXPECT_EQ(theDestroyed, 1);
}

TEST(UReferenceContainerTest, MembersHoldOneReferenceEach) {
  int theDestroyed = 0;
  auto* theFirst = new UTrackedObject(theDestroyed);
  auto* theSecond = new UTrackedObject(theDestroyed);
  {
    UReferenceContainer<UTrackedObject> theContainer;
    theContainer.Add(theFirst);
    EXPECT_TRUE(theContainer.AddUnique(theSecond));
    // A refused AddUnique adds neither a member nor a reference.
    EXPECT_FALSE(theContainer.AddUnique(theSecond));
    EXPECT_EQ(theContainer.GetCount(), 2u);
    // Add takes a reference of its own beside the creator's, so the creator still has to release.
    EXPECT_EQ(theFirst->GetReferenceCount(), 2);

    UReferenceContainer<UTrackedObject> theCopy(theContainer);
    EXPECT_EQ(theFirst->GetReferenceCount(), 3);
    const UReferenceContainer<UTrackedObject>& theSelf = theCopy;
    theCopy = theSelf;  // self-assignment keeps the references as they are
    EXPECT_EQ(theFirst->GetReferenceCount(), 3);

    // The creator's references go; the containers keep the objects alive.
    theFirst->Dereference();
    theSecond->Dereference();
    // Each container holds one reference to the second object by now. This removal brings it from
    // 2 to 1, and the repeated one must not release again.
    EXPECT_TRUE(theCopy.Remove(theSecond));
    EXPECT_FALSE(theCopy.Remove(theSecond));
    EXPECT_EQ(theSecond->GetReferenceCount(), 1);
    // Index 1 is the second object, since members keep the order in which they were added.
    theContainer.RemoveAt(1);
    EXPECT_EQ(theDestroyed, 1);  // the second object's last reference
    EXPECT_EQ(theContainer[0], theFirst);
  }
  // Leaving the scope destroys both containers, and each releases its reference to the first
  // object; the last of the two deletes it.
  EXPECT_EQ(theDestroyed, 2);
}

}  // namespace
