// The pool of available units and the two sort orders of the computer
// player's unit choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kadrel/ai/KDCPFunctionObjects.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

// The pool counts how often each key was added and hands keys out by kind or by key, while the two
// comparison functions put class ids and unit-value pairs in order. The sort tests feed them to
// the standard sorts, and the epoch order looks classes up in the global class table. TearDown
// therefore empties the table slots that still point at this test's classes, before the base
// fixture cleans up.
class KDCPFunctionObjects : public KDComplexUnitFixture {
 protected:
  void TearDown() override {
    for (KDUnitClass* c : mClasses) {
      if (gUnitClasses[static_cast<size_t>(c->mClassID)] == c) gUnitClasses[static_cast<size_t>(c->mClassID)] = nullptr;
    }
    KDComplexUnitFixture::TearDown();
  }
};

TEST_F(KDCPFunctionObjects, ThePoolGivesEachKeyAsOftenAsItWasAddedAndTakesKindsByLowestKey) {
  KDComplexUnit* const theShip = MakeUnit(MakeClass(200, 4));
  KDComplexUnit* const theWalker = MakeUnit(MakeClass(201, 1));
  KDCPAvailableUnitPool thePool;
  thePool.Add(30, *theShip);
  thePool.Add(10, *theWalker);
  thePool.Add(20, *theShip);
  thePool.Add(20, *theShip);
  // Key 20 was added twice and 30 once, so kind 4 yields 20, 20, 30 and then 0 for none. Key 10 is
  // lower but belongs to the other kind, so it is left for Take.
  EXPECT_EQ(thePool.TakeOfKind(4), 20);
  EXPECT_EQ(thePool.TakeOfKind(4), 20);
  EXPECT_EQ(thePool.TakeOfKind(4), 30);
  EXPECT_EQ(thePool.TakeOfKind(4), 0);
  EXPECT_EQ(thePool.Take(10), 10);
  EXPECT_EQ(thePool.Take(10), 0) << "a count of 1 is gone after one take";
  EXPECT_TRUE(thePool.IsEmpty());
}

TEST_F(KDCPFunctionObjects, LaterEpochsSortFirstAndMissingClassesLast) {
  for (const auto& [theID, theEpoch] : std::vector<std::pair<int32_t, int32_t>>{{300, 2}, {301, 7}, {302, 4}}) {
    KDUnitClass* const c = MakeClass(theID, 1);
    c->mEpoch = theEpoch;
    gUnitClasses[static_cast<size_t>(theID)] = c;
  }
  // Id 1999 has no class in the table and must still be comparable. The others have epochs 2, 7
  // and 4, which gives 301, 302, 300 and then 1999.
  std::vector<int32_t> theIDs{300, 1999, 301, 302};
  std::stable_sort(theIDs.begin(), theIDs.end(), KDCompareClassesByLaterEpoch);
  EXPECT_EQ(theIDs, (std::vector<int32_t>{301, 302, 300, 1999}));
}

TEST_F(KDCPFunctionObjects, KindNineteenPairsComeFirstByRisingValueThenOthersByFallingValue) {
  KDUnitClass* const theNineteen = MakeClass(400, 19);
  KDUnitClass* const theOther = MakeClass(401, 1);
  KDComplexUnit* const a = MakeUnit(theNineteen);
  KDComplexUnit* const b = MakeUnit(theNineteen);
  KDComplexUnit* const c = MakeUnit(theOther);
  KDComplexUnit* const d = MakeUnit(theOther);
  // The kind 19 pairs lead with 2 before 9, although 9 is the highest value of the four; the
  // others follow with 5 before 1.
  std::vector<std::pair<KDUnit*, float>> thePairs{{c, 1.0f}, {a, 9.0f}, {d, 5.0f}, {b, 2.0f}};
  std::sort(thePairs.begin(), thePairs.end(), KDCompareUnitValuePairs);
  const std::vector<std::pair<KDUnit*, float>> theOrder{{b, 2.0f}, {a, 9.0f}, {d, 5.0f}, {c, 1.0f}};
  EXPECT_EQ(thePairs, theOrder);
}

}  // namespace
