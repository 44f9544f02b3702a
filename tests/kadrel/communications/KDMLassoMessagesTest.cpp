// The packed unit-id list of the lasso selections.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMessageFactory.h"

namespace {

// Checks how unit ids are packed into bytes for the lasso messages and read back. The list opens
// with the owner's number, then come runs of ids that share their middle bits, each with a header,
// the middle bits if needed, and one low byte per unit. Pack fills both the bytes and mUnitIDs,
// the ids that really went in; Unpack rebuilds mUnitIDs from the first mLength bytes. The tests
// fix the exact bytes, the limit of 63 units, the trip through the message factory and a run that
// is cut short.
std::vector<uint8_t> PackedBytes(const KDPackedUnitIDs& inIDs) {
  return std::vector<uint8_t>(inIDs.mBytes.begin(), inIDs.mBytes.begin() + inIDs.mLength);
}

TEST(KDPackedUnitIDs, SeventyOwnUnitsKeepTheFirstSixtyThreeInPackedOrder) {
  // Ids of player 2: 40 with middle bits 5 given first, then 30 with middle
  // bits 1; packing puts middle 1 first, so 30 of those and 33 of the others.
  std::vector<uint32_t> theIDs;
  for (uint32_t i = 0; i < 40; ++i) theIDs.push_back(0x02000500u | i);
  for (uint32_t i = 0; i < 30; ++i) theIDs.push_back(0x02000100u | (200 - i));
  KDPackedUnitIDs thePacked;
  thePacked.Pack(2, theIDs);
  ASSERT_EQ(thePacked.mUnitIDs.size(), 63u);
  // Packing sorts by middle bits but keeps the given order inside a run: the low bytes 200, 199
  // and so on stay descending. The 7 ids over the limit are lost from the end of the packed order,
  // not of the given one.
  std::vector<uint32_t> theExpected(theIDs.begin() + 40, theIDs.end());
  theExpected.insert(theExpected.end(), theIDs.begin(), theIDs.begin() + 33);
  EXPECT_EQ(thePacked.mUnitIDs, theExpected);
  EXPECT_EQ(thePacked.mBytes[0], 2);
  // One owner byte, then for each run a header, one byte of middle bits and the low bytes: 1 + 32
  // + 35 = 68.
  EXPECT_EQ(thePacked.mLength, 1 + 2 + 30 + 2 + 33);
}

struct KDRunFormCase {
  uint32_t mMiddle;
  std::vector<uint8_t> mBytes;
};

class KDPackedRunForms : public ::testing::TestWithParam<KDRunFormCase> {};

TEST_P(KDPackedRunForms, MiddleBitsChooseTheForm) {
  const KDRunFormCase& theCase = GetParam();
  const std::vector<uint32_t> theIDs{0x03000000u | theCase.mMiddle << 8 | 7, 0x03000000u | theCase.mMiddle << 8 | 9};
  KDPackedUnitIDs thePacked;
  thePacked.Pack(3, theIDs);
  EXPECT_EQ(PackedBytes(thePacked), theCase.mBytes);
  EXPECT_EQ(thePacked.mUnitIDs, theIDs);
}

// The header holds the count in its low six bits and the form in the top two. Middle 0 needs no
// extra byte, 200 fits in one (64 + 2), and 300 takes two with the high byte first (128 + 2, then
// 1 and 44, as 256 + 44 = 300).
INSTANTIATE_TEST_SUITE_P(Forms, KDPackedRunForms,
                         ::testing::Values(KDRunFormCase{0, {3, 2, 7, 9}},
                                           KDRunFormCase{200, {3, 64 + 2, 200, 7, 9}},
                                           KDRunFormCase{300, {3, 128 + 2, 1, 44, 7, 9}}));

TEST(KDPackedUnitIDs, EmptyListIsTheOwnerAndNoRun) {
  KDMSelectUnits theMessage(4, {}, 1, 0);
  EXPECT_EQ(PackedBytes(theMessage.mIDs), (std::vector<uint8_t>{4, 255}));
  EXPECT_TRUE(theMessage.mIDs.mUnitIDs.empty());
  std::vector<uint8_t> theBuffer;
  theMessage.ExportMessage(theBuffer);
  EXPECT_EQ(theBuffer.size(), 8u + 2u);
  NEMessage* theCopy = KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  ASSERT_NE(theCopy, nullptr);
  EXPECT_TRUE(static_cast<KDMSelectUnits*>(theCopy)->mIDs.mUnitIDs.empty());
  theCopy->Dereference();
}

TEST(KDPackedUnitIDs, ReceiverDecodesWhatTheSenderHolds) {
  std::vector<uint32_t> theIDs;
  // The middle bits are multiples of 977 up to 18563, so each id forms a run of its own: the first
  // without middle bytes, the other 19 with two.
  for (uint32_t i = 0; i < 20; ++i) theIDs.push_back(0x05000000u | (i * 977u) << 8 | (i * 31u & 0xFFu));
  KDMAddAndRemoveUnitsFromSelectedGroup theMessage(5, theIDs, 2, 3);
  std::vector<uint8_t> theBuffer;
  theMessage.ExportMessage(theBuffer);
  NEMessage* theCopy = KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
  ASSERT_NE(theCopy, nullptr);
  const auto* theLasso = static_cast<KDMAddAndRemoveUnitsFromSelectedGroup*>(theCopy);
  // Compared with what the sender's message holds and not with theIDs, since packing may reorder
  // or drop ids and both sides must agree on the result.
  EXPECT_EQ(theLasso->mIDs.mUnitIDs, theMessage.mIDs.mUnitIDs);
  EXPECT_EQ(theLasso->mOption1, 2);
  EXPECT_EQ(theLasso->mOption2, 3);
  theCopy->Dereference();
}

TEST(KDPackedUnitIDs, RunCutShortByTheLengthEndsTheList) {
  KDPackedUnitIDs thePacked;
  const std::vector<uint8_t> theBytes{1, 2, 5, 6, 3, 8};  // a second run of 3 with one byte left
  std::copy(theBytes.begin(), theBytes.end(), thePacked.mBytes.begin());
  thePacked.mLength = static_cast<uint8_t>(theBytes.size());
  thePacked.Unpack();
  // The header 3 promises three units but one byte follows, so the whole run is dropped: 8 does
  // not turn into a unit 0x01000008. The complete run before it stays.
  EXPECT_EQ(thePacked.mUnitIDs, (std::vector<uint32_t>{0x01000005u, 0x01000006u}));
}

}  // namespace
