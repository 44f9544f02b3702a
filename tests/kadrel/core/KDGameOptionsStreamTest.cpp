// The stream form of game options at 2.23, 2.24 and 2.25: a writer here lays
// the bytes out item by item, independently of Save, so both the layout and
// the version gates are checked.
#include <gtest/gtest.h>

#include "engine/u/UEncryption.h"
#include "kadrel/core/KDGameOptions.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"

namespace {

struct Version {
  int32_t mMajor;
  int32_t mMinor;
};

// The minor number counts only when the majors are equal, so 3.0 is at least 2.25 although its
// minor is lower.
bool AtLeast(Version inVersion, int32_t inMajor, int32_t inMinor) {
  return inVersion.mMajor > inMajor || (inVersion.mMajor == inMajor && inVersion.mMinor >= inMinor);
}

// ASSERT needs a function returning void. On failure it leaves only this helper, and the caller
// goes on writing.
void WriteText(KDTestStream& ioStream, const UWideString& inText) {
  ASSERT_EQ(inText.Save(ioStream), keseOK);
}

// The stream of one version, item by item.
void WriteStream(const KDGameOptions& inOptions, Version inVersion, KDTestStream& ioStream) {
  // All slots come first, each one complete before the next. Moving a line here changes the layout
  // that Save and Restore are held to.
  for (const KDPlayerSlotOptions& theSlot : inOptions.mPlayerSlots) {
    ioStream.Write(theSlot.mState);
    WriteText(ioStream, theSlot.mName);
    ioStream.Write(theSlot.mValueA);
    ioStream.Write(theSlot.mPosition);
    ioStream.Write(theSlot.mValueD);
    ioStream.Write(theSlot.mTeam);
    ioStream.Write(theSlot.mValueE);
    ioStream.Write(theSlot.mFlag1);
    ioStream.Write(theSlot.mFlag2);
    ioStream.Write(theSlot.mFlag3);
    ioStream.Write(theSlot.mCivilization);
    // This gate sits inside the slot loop, so an older stream is shorter in every slot and not
    // just at its end. A reader with the wrong gate loses its place from the second slot on.
    if (AtLeast(inVersion, 2, 25)) {
      ioStream.Write(theSlot.mValueB);
      ioStream.Write(theSlot.mValueC);
    }
  }
  const KDGameOptions& o = inOptions;
  // The order inside the braces is the stream order, which is not the order in which FillDistinct
  // sets the members.
  for (int32_t theValue : {o.mGameSpeed, o.mGameKind, o.mGameVariant, o.mMapSize, o.mStartingEpoch,
                           o.mEndingEpoch, o.mStartingResources, o.mGameUnitLimit,
                           o.mWondersForVictory, o.mDifficultyLevel}) {
    ioStream.Write(theValue);
  }
  // One byte for each flag, written as stored and not reduced to 0 or 1.
  for (uint8_t theFlag : {o.mVictoryChangeAllowed, o.mLockTeams, o.mLockSpeed, o.mRevealMap,
                          o.mCheatCodes, o.mRecordGame, o.mAllowCustomCivs, o.mFlagB}) {
    ioStream.Write(theFlag);
  }
  WriteText(ioStream, o.mText1);
  WriteText(ioStream, o.mText2);
  ioStream.Write(o.mText1Valid);
  ioStream.Write(o.mFlagC);
  WriteText(ioStream, o.mText4);
  ioStream.Write(o.mDifficultySlider);
  for (uint8_t theFlag : {o.mFlagD, o.mFlagE, o.mFlagF, o.mFlagG}) ioStream.Write(theFlag);
  // The 2.24 addition stands between the flags and the map type, so reading it from a 2.23 stream
  // would take the first byte of the map type's text.
  if (AtLeast(inVersion, 2, 24)) ioStream.Write(o.mFlagH);
  WriteText(ioStream, o.mMapType);
  // An empty text is written as a plain empty string and not enciphered. The reader relies on this
  // to tell "no text" from a text that does not decipher.
  WriteText(ioStream, o.mProtectedText.IsEmpty() ? UWideString()
                                                 : UEEncryptUWideString(o.mProtectedText));
}

// Options with a distinct value in every streamed field.
void FillDistinct(KDGameOptions& ioOptions) {
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    KDPlayerSlotOptions& theSlot = ioOptions.mPlayerSlots[i];
    // Slots lie 100 apart and the values within a slot differ by 1, so slot 3 holds 301 to 305.
    // Two swapped fields or two swapped slots therefore show up in a comparison.
    const int32_t theBase = static_cast<int32_t>(i) * 100;
    theSlot.mState = static_cast<int32_t>(i % 5);
    // Not part of the stream. The value lies outside the states used here, so it is visible
    // whether Restore replaced it.
    theSlot.mPreviousState = 77;
    theSlot.mName = UWideString::Format("Player %u", i);
    theSlot.mValueA = theBase + 1;
    theSlot.mValueB = theBase + 2;
    theSlot.mValueC = theBase + 3;
    theSlot.mPosition = static_cast<int32_t>(i);
    theSlot.mValueD = theBase + 4;
    theSlot.mTeam = static_cast<int32_t>(i % 6);
    theSlot.mValueE = theBase + 5;
    theSlot.mFlag1 = static_cast<uint8_t>(i);
    theSlot.mFlag2 = static_cast<uint8_t>(i + 1);
    theSlot.mFlag3 = static_cast<uint8_t>(i + 2);
    theSlot.mCivilization = static_cast<int32_t>(i % 12);
  }
  ioOptions.mGameSpeed = 2;
  ioOptions.mGameKind = 3;
  // Index 3 is a filled record in the fake tables, and 2 for the starting resources lies below
  // their count of 4. Restore would read an unusable index as 0 and spoil the round trip.
  ioOptions.mGameVariant = 3;
  ioOptions.mMapSize = 99;  // carried as it is: only Copy validates it
  ioOptions.mStartingEpoch = 7;
  ioOptions.mEndingEpoch = 8;
  ioOptions.mStartingResources = 2;
  // Far above the fake maximum of 1000, but this one value passes Copy unchanged as well.
  ioOptions.mGameUnitLimit = 80000;
  ioOptions.mWondersForVictory = 4;
  ioOptions.mDifficultyLevel = 2;
  ioOptions.mVictoryChangeAllowed = 0;
  ioOptions.mLockTeams = 1;
  // The flags take values above 1 so that a reader turning them into true or false, or mixing up
  // two of them, is noticed.
  ioOptions.mLockSpeed = 2;
  ioOptions.mRevealMap = 3;
  ioOptions.mCheatCodes = 4;
  ioOptions.mRecordGame = 5;
  ioOptions.mAllowCustomCivs = 6;
  ioOptions.mFlagB = 7;
  ioOptions.mText1 = "Scenario text";
  ioOptions.mText2 = "Second";
  ioOptions.mText1Valid = 1;
  ioOptions.mFlagC = 8;
  ioOptions.mText4 = "Fourth";
  ioOptions.mDifficultySlider = 6;
  ioOptions.mFlagD = 9;
  ioOptions.mFlagE = 10;
  ioOptions.mFlagF = 11;
  ioOptions.mFlagG = 12;
  ioOptions.mFlagH = 13;
  ioOptions.mMapType = "Plains";
  ioOptions.mProtectedText = "entry words";
}

// The fake tables are a member, so they are installed before a test body creates its first options
// object and removed after the last one is gone.
class KDGameOptionsStream : public ::testing::TestWithParam<Version> {
 protected:
  KDScopedOptionsWorld mWorld;
};

TEST_P(KDGameOptionsStream, RestoresEveryItemOfItsVersion) {
  const Version theVersion = GetParam();
  KDGameOptions theWritten;
  FillDistinct(theWritten);
  KDTestStream theStream;
  WriteStream(theWritten, theVersion, theStream);
  theStream.Rewind();

  KDGameOptions theRead;  // defaults: what the older forms do not carry stays
  ASSERT_EQ(theRead.Restore(theVersion.mMajor, theVersion.mMinor, theStream), keseOK);
  // A version gate that skips an item leaves bytes over here, while one that reads too much runs
  // into the end and makes Restore fail above.
  EXPECT_EQ(theStream.GetRemaining(), 0u) << "every byte read";

  KDGameOptions theExpected;
  // Copy validates and leaves some members out, so this is just a base: FillDistinct then
  // overwrites the streamed fields, and the members that are not streamed are set one by one
  // below.
  theExpected.Copy(theRead);  // start from something, then set what is expected
  FillDistinct(theExpected);
  for (KDPlayerSlotOptions& theSlot : theExpected.mPlayerSlots) {
    // After a restore the previous state equals the state that was read, so the 77 from
    // FillDistinct must be gone.
    theSlot.mPreviousState = theSlot.mState;
    // These two are in the stream from 2.25 on; for 2.23 and 2.24 the fresh reader ends up with 0
    // in both.
    if (!AtLeast(theVersion, 2, 25)) theSlot.mValueB = theSlot.mValueC = 0;
  }
  if (!AtLeast(theVersion, 2, 24)) theExpected.mFlagH = 0;
  // Not streamed: these keep the reader's values.
  theExpected.mText3 = theRead.mText3;
  // Taken from the reader itself, so the comparison below says nothing about these members; it
  // only keeps them from causing a mismatch.
  theExpected.mExtraSetting = theRead.mExtraSetting;
  theExpected.mFlagA = theRead.mFlagA;
  theExpected.mRandomMapTypeIndex = theRead.mRandomMapTypeIndex;
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    theExpected.mPlayerSlots[i].mValueF = theRead.mPlayerSlots[i].mValueF;
  }
  EXPECT_TRUE(theRead.HasSameValues(theExpected));
  EXPECT_EQ(theRead.mProtectedText, UWideString("entry words"));
  EXPECT_EQ(theRead.mMapSize, 99);
}

// The two indexes follow different rules. Starting resources need only be below the count of 4,
// while a game variant must also have a filled record. The third case shows this: resources 3
// stay, but variant 2 becomes 0 although it is below the count.
TEST_P(KDGameOptionsStream, OutOfRangeTableIndexesAreReadAsZero) {
  const Version theVersion = GetParam();
  const struct {
    int32_t mStartingResources;
    int32_t mGameVariant;
    int32_t mExpectedResources;
    int32_t mExpectedVariant;
  } kCases[] = {
      {4, 4, 0, 0},    // at the table sizes
      {-1, -7, 0, 0},  // negative
      {3, 2, 3, 0},    // variant 2 is an empty record
      {1, 3, 1, 3},    // in range
  };
  for (const auto& theCase : kCases) {
    KDGameOptions theWritten;
    // Filled anew for each case, so that just the two indexes under test differ from a stream
    // known to restore.
    FillDistinct(theWritten);
    theWritten.mStartingResources = theCase.mStartingResources;
    theWritten.mGameVariant = theCase.mGameVariant;
    KDTestStream theStream;
    WriteStream(theWritten, theVersion, theStream);
    theStream.Rewind();
    KDGameOptions theRead;
    ASSERT_EQ(theRead.Restore(theVersion.mMajor, theVersion.mMinor, theStream), keseOK);
    EXPECT_EQ(theRead.mStartingResources, theCase.mExpectedResources);
    EXPECT_EQ(theRead.mGameVariant, theCase.mExpectedVariant);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, KDGameOptionsStream,
                         ::testing::Values(Version{2, 23}, Version{2, 24}, Version{2, 25},
                                           Version{3, 0}),
                         [](const ::testing::TestParamInfo<Version>& inInfo) {
                           // Test names may hold letters, digits and underscores but no dot, hence
                           // 2_23 for version 2.23.
                           return std::to_string(inInfo.param.mMajor) + "_" +
                                  std::to_string(inInfo.param.mMinor);
                         });

TEST(KDGameOptionsSave, WritesTheCurrentFormByteForByte) {
  KDScopedOptionsWorld theWorld;
  KDGameOptions theOptions;
  FillDistinct(theOptions);
  KDTestStream theSaved;
  ASSERT_EQ(theOptions.Save(theSaved), keseOK);
  KDTestStream theLaidOut;
  // The protected text is enciphered separately for this stream, so the byte comparison also needs
  // the same text to give the same bytes each time.
  WriteStream(theOptions, Version{2, 25}, theLaidOut);
  EXPECT_EQ(theSaved.mBytes, theLaidOut.mBytes);

  // Save, restore, save again: the same bytes.
  theSaved.Rewind();
  KDGameOptions theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theSaved), keseOK);
  KDTestStream theSavedAgain;
  ASSERT_EQ(theRead.Save(theSavedAgain), keseOK);
  EXPECT_EQ(theSavedAgain.mBytes, theSaved.mBytes);
}

TEST(KDGameOptionsSave, EmptyProtectedTextIsWrittenEmptyAndKeepsTheReadersText) {
  KDScopedOptionsWorld theWorld;
  KDGameOptions theOptions;
  KDTestStream theStream;
  ASSERT_EQ(theOptions.Save(theStream), keseOK);
  theStream.Rewind();
  KDGameOptions theRead;
  theRead.mProtectedText = "already here";
  ASSERT_EQ(theRead.Restore(2, 25, theStream), keseOK);
  // An empty item is not deciphered, so the reader's text stays.
  EXPECT_EQ(theRead.mProtectedText, UWideString("already here"));
}

TEST(KDGameOptionsSave, AFailedWriteIsReturned) {
  KDScopedOptionsWorld theWorld;
  KDGameOptions theOptions;
  FillDistinct(theOptions);
  KDTestStream theFull;
  ASSERT_EQ(theOptions.Save(theFull), keseOK);
  // A limit of 0 stops the first write, and one byte less than the full length stops the last one.
  // Save therefore has to pass on a failure from the beginning, the middle and the very end.
  for (uint32_t theLimit : {0u, 3u, theFull.GetLength() / 2, theFull.GetLength() - 1}) {
    KDTestStream theStream;
    theStream.mWriteLimit = theLimit;
    EXPECT_EQ(theOptions.Save(theStream), keseWriteFailed) << "limit " << theLimit;
  }
}

TEST(KDGameOptionsRestore, AProtectedTextThatDoesNotDecipherFailsTheRead) {
  KDScopedOptionsWorld theWorld;
  KDGameOptions theWritten;
  FillDistinct(theWritten);
  // With the text empty the last item has a known size of 4 bytes, which the cut below depends on.
  theWritten.mProtectedText.Clear();
  KDTestStream theStream;
  ASSERT_EQ(theWritten.Save(theStream), keseOK);
  // Replace the empty last item by a text that is not in the scrambled form.
  theStream.Truncate(theStream.GetLength() - 4);
  // The new text must be appended exactly where the empty item began, or the reader would not find
  // it as its last item.
  theStream.mPosition = theStream.GetLength();
  ASSERT_EQ(UWideString("plain words").Save(theStream), keseOK);
  theStream.Rewind();
  KDGameOptions theRead;
  KDGameOptions theUnchanged;
  // The failure appears at the last item, after everything else was read well. Restore must
  // therefore hold its values back until the end, or the reader would already be changed.
  EXPECT_EQ(theRead.Restore(2, 25, theStream), keseCorruptData);
  EXPECT_TRUE(theRead.HasSameValues(theUnchanged));
}

TEST(KDGameOptionsRestore, ATruncatedStreamFailsAndChangesNothing) {
  KDScopedOptionsWorld theWorld;
  KDGameOptions theWritten;
  FillDistinct(theWritten);
  KDTestStream theFull;
  ASSERT_EQ(theWritten.Save(theFull), keseOK);
  KDGameOptions theBefore;
  // Values that differ from the defaults, so a reader that was reset by a failed restore is
  // noticed too.
  theBefore.mMapType = "Coastal";
  theBefore.mPlayerSlots[0].mName = "Kept";
  // Each shorter length is tried, so the stream ends once inside and once between all the items.
  // The full length is left out because it restores.
  for (uint32_t theLength = 0; theLength < theFull.GetLength(); ++theLength) {
    KDTestStream theStream;
    theStream.mBytes.assign(theFull.mBytes.begin(), theFull.mBytes.begin() + theLength);
    KDGameOptions theRead;
    theRead.Copy(theBefore);
    KDGameOptions theUnchanged;
    // Made by the same Copy as the reader, because Copy may replace values and theBefore itself
    // need not compare equal.
    theUnchanged.Copy(theBefore);
    ASSERT_NE(theRead.Restore(2, 25, theStream), keseOK) << "length " << theLength;
    ASSERT_TRUE(theRead.HasSameValues(theUnchanged)) << "length " << theLength;
  }
}

}  // namespace
