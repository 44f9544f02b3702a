// URandom and URandomIntegers: golden sequences and the four-word form.
#include "engine/u/URandom.h"

#include <gtest/gtest.h>

#include "engine/u/UTestStream.h"

namespace {

// Seed 1, multiplier 214013, increment 2531011, modulus 2^31:
//   s1 = 1 × 214013 + 2531011                      = 2745024
//   s2 = (2745024 × 214013 + 2531011) mod 2^31      = 1210316419
//   s3 = (1210316419 × 214013 + 2531011) mod 2^31   = 415139642
//   s4 = (415139642 × 214013 + 2531011) mod 2^31    = 1736732949
//   s5 = (1736732949 × 214013 + 2531011) mod 2^31   = 1256316804
// Generate gives floor(s × 2^24 / 2^31) / 2^24 = (s >> 7) / 2^24.
constexpr uint32_t kGoldenStates[] = {2745024u, 1210316419u, 415139642u, 1736732949u, 1256316804u};

TEST(URandomTest, NextInSeriesFollowsTheGoldenSequence) {
  URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);
  for (const uint32_t theState : kGoldenStates) EXPECT_EQ(theRandom.NextInSeries(), theState);
  EXPECT_EQ(theRandom.GetSeed(), kGoldenStates[4]);
}

TEST(URandomTest, GenerateIsTheStateScaledExactly) {
  URandom theRandom;  // the game's constants, seed 1
  const float theExpected[] = {21445.0f / 16777216.0f, 9455597.0f / 16777216.0f, 3243278.0f / 16777216.0f,
                               13568226.0f / 16777216.0f, 9814975.0f / 16777216.0f};
  for (const float theValue : theExpected) EXPECT_EQ(theRandom.Generate(), theValue);
}

TEST(URandomTest, GenerateStaysBelowOneAtTheTopOfTheRange) {
  // Seed 2^31 − 1 with multiplier 1 and increment 0 keeps the state at the
  // largest value below the modulus; a plain float division would round to 1.
  URandom theRandom(1, kuRandomModulus, 0, kuRandomModulus - 1);
  const float theValue = theRandom.Generate();
  EXPECT_LT(theValue, 1.0f);
  EXPECT_EQ(theValue, 16777215.0f / 16777216.0f);
}

TEST(URandomTest, ModulusZeroMeansTwoToThe32) {
  // (0xFFFFFFFF × 1 + 1) mod 2^32 = 0; then 0 × 1 + 1 = 1.
  URandom theRandom(1, 0, 1, 0xFFFFFFFFu);
  EXPECT_EQ(theRandom.NextInSeries(), 0u);
  EXPECT_EQ(theRandom.NextInSeries(), 1u);
}

TEST(URandomTest, SaveLoadKeepsTheFourWordsInOrder) {
  URandom theRandom(214013, 0x80000000u, 2531011, 77);
  theRandom.NextInSeries();
  UTestStream theStream;
  ASSERT_EQ(theRandom.Save(theStream), keseOK);
  ASSERT_EQ(theStream.GetBytes().size(), 16u);
  // State first (77 × 214013 + 2531011 = 19010012 = 0x012211DC), little-endian.
  const std::vector<unsigned char> theFirstWord(theStream.GetBytes().begin(), theStream.GetBytes().begin() + 4);
  EXPECT_EQ(theFirstWord, (std::vector<unsigned char>{0xDC, 0x11, 0x22, 0x01}));

  theStream.Rewind();
  URandom theLoaded(1, 2, 3, 4);
  ASSERT_EQ(theLoaded.Load(theStream), keseOK);
  EXPECT_EQ(theLoaded, theRandom);
  EXPECT_EQ(theLoaded.NextInSeries(), theRandom.NextInSeries());

  UTestStream theShort(std::vector<unsigned char>(15, 0));
  URandom theKept(1, 2, 3, 4);
  EXPECT_NE(theKept.Load(theShort), keseOK);
  EXPECT_EQ(theKept, URandom(1, 2, 3, 4));
}

TEST(URandomIntegersTest, GenerateFollowsTheGoldenSequence) {
  // Seed 12345, game constants:
  //   s1 = 12345 × 214013 + 2531011 mod 2^31 = 497037848
  //   s2 = 1255958651, s3 = 1690505554, s4 = 1449997005
  // Result = low + floor(s × (high − low + 1) / 2^31).
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 12345);
  EXPECT_EQ(theRandom.Generate(5, 10), 6);   // 497037848 × 6 / 2^31 = 1.38…
  EXPECT_EQ(theRandom.Generate(5, 10), 8);   // 1255958651 × 6 / 2^31 = 3.50…
  EXPECT_EQ(theRandom.Generate(-3, 3), 2);   // 1690505554 × 7 / 2^31 = 5.51…
  EXPECT_EQ(theRandom.Generate(3, -3), 1);   // swapped bounds; 1449997005 × 7 / 2^31 = 4.72…
}

TEST(URandomIntegersTest, StaysWithinBoundsOverTheFullRange) {
  URandomIntegers theRandom;
  for (int i = 0; i < 1000; ++i) {
    const int32_t theSmall = theRandom.Generate(0, 2);
    EXPECT_TRUE(theSmall >= 0 && theSmall <= 2);
    EXPECT_EQ(theRandom.Generate(7, 7), 7);
    const int32_t theWide = theRandom.Generate(INT32_MIN, INT32_MAX);
    (void)theWide;  // any value is in range; the draw must not overflow (sanitizer)
  }
  // A two-value draw reaches both values.
  bool theSeen[2] = {false, false};
  for (int i = 0; i < 64; ++i) theSeen[theRandom.Generate(0, 1)] = true;
  EXPECT_TRUE(theSeen[0] && theSeen[1]);
}

TEST(URandomIntegersTest, SharesTheStateAndFormOfURandom) {
  URandomIntegers theIntegers(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);
  URandom& theBase = theIntegers;
  EXPECT_EQ(theBase.Generate(), 21445.0f / 16777216.0f);
  EXPECT_EQ(theIntegers.NextInSeries(), kGoldenStates[1]);
}

}  // namespace
