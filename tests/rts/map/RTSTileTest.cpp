// Tile visibility counts: the packing of two players per word, the edges of
// counting viewers up and down, and the checksum value and saved block.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "rts/map/RTSTile.h"

namespace {

/// A lower tile whose nodes come from the heap.
class TestTile : public RTSTile {
 public:
  using RTSTile::RTSTile;
  ~TestTile() override { ClearUnitList(); }
  RTSTUnitList* CreateUnitListNode(RTSUnit* inUnit, RTSTUnitList* inNext) override {
    return new RTSTUnitList(inUnit, inNext);
  }
};

class RTSTileVisibility : public ::testing::Test {
 protected:
  /// A tile over the visibility words of a tile with inSlots players.
  void MakeTile(uint32_t inSlots) {
    mWords.assign(RTSVisibilityWords(inSlots) + 1, 0);  // one guard word behind
    mTile.SetVisibilityWords(mWords.data());
  }
  std::vector<uint32_t> mWords;
  TestTile mTile{0.5f};
};

TEST_F(RTSTileVisibility, PackingTwoPlayersPerWord) {
  EXPECT_EQ(RTSVisibilityWords(5), 3u);
  EXPECT_EQ(RTSVisibilityWords(8), 4u);
  EXPECT_EQ(RTSVisibilityWords(1), 1u);
  EXPECT_EQ(RTSVisibilityWords(0), 0u);
  struct Case {
    uint32_t mPlayer;
    uint32_t mWord;
    uint32_t mBits;
  };
  for (const Case& theCase : {Case{0, 0, 0x00000ABC}, Case{1, 0, 0x0ABC0000}, Case{2, 1, 0x00000ABC},
                              Case{3, 1, 0x0ABC0000}, Case{4, 2, 0x00000ABC}}) {
    MakeTile(5);
    mTile.SetPlayerValue(0xABC, theCase.mPlayer);
    for (uint32_t i = 0; i < mWords.size(); ++i) {
      EXPECT_EQ(mWords[i], i == theCase.mWord ? theCase.mBits : 0u) << "player " << theCase.mPlayer << " word " << i;
    }
    EXPECT_EQ(mTile.GetPlayerValue(theCase.mPlayer), 0xABCu);
  }
}

TEST_F(RTSTileVisibility, SetPlayerValueKeepsHighBitsAndTheOtherHalf) {
  MakeTile(2);
  mWords[0] = 0xF123E456;
  mTile.SetPlayerValue(0x7, 0);
  EXPECT_EQ(mWords[0], 0xF123E007u);
  mTile.SetPlayerValue(0x1FFFF, 1);  // only 12 bits are the count
  EXPECT_EQ(mWords[0], 0xFFFFE007u);
}

TEST_F(RTSTileVisibility, IncrementAndDecrementEdges) {
  struct Case {
    uint32_t mStart;
    bool mIncrement;
    uint32_t mExpected;
  };
  for (const Case& theCase : {Case{0, true, 2}, Case{1, true, 2}, Case{2, true, 3}, Case{4094, true, 4095},
                              Case{4095, true, 4095}, Case{0, false, 0}, Case{1, false, 1}, Case{2, false, 1},
                              Case{4095, false, 4094}}) {
    for (const uint32_t thePlayer : {2u, 3u}) {
      MakeTile(4);
      mWords[1] = 0xF000F000;  // high bits of both halves must survive
      mTile.SetPlayerValue(theCase.mStart, thePlayer);
      if (theCase.mIncrement) {
        mTile.IncrementVisibilityCount(thePlayer);
      } else {
        mTile.DecrementVisibilityCount(thePlayer);
      }
      EXPECT_EQ(mTile.GetPlayerValue(thePlayer), theCase.mExpected)
          << theCase.mStart << (theCase.mIncrement ? " +1" : " -1") << " player " << thePlayer;
      EXPECT_EQ(mTile.GetPlayerValue(thePlayer ^ 1u), 0u);
      EXPECT_EQ(mWords[1] & 0xF000F000u, 0xF000F000u);
    }
  }
}

TEST_F(RTSTileVisibility, ChecksumValueAndSavedBlock) {
  MakeTile(3);
  mTile.SetPlayerValue(2, 0);
  mTile.SetPlayerValue(4095, 1);
  mTile.SetPlayerValue(7, 2);
  mWords[0] |= 0xF000F000;  // high bits take no part in the sum
  EXPECT_EQ(mTile.GetChecksumValue(3), 2u + 4095u + 7u);

  FSMemoryFile theFile;
  ASSERT_EQ(mTile.Save(theFile, 3), keseOK);
  EXPECT_EQ(theFile.GetLength(), 4u + 2u * 4u);
  std::vector<uint32_t> theWords(3, 0);
  TestTile theCopy;
  theCopy.SetVisibilityWords(theWords.data());
  theFile.Rewind();
  ASSERT_EQ(theCopy.Restore(2, 25, theFile, 3), keseOK);
  EXPECT_FLOAT_EQ(theCopy.GetElevation(), 0.5f);
  EXPECT_EQ(theWords[0], mWords[0]);
  EXPECT_EQ(theWords[1], mWords[1]);
  EXPECT_EQ(theWords[2], 0u);  // beyond the tile's words: untouched
}

TEST(RTSTileUnits, ListKeepsNewestFirstAndRemovesOnce) {
  TestTile theTile;
  RTSUnit* theA = reinterpret_cast<RTSUnit*>(0x1000);  // never dereferenced by the lower list
  RTSUnit* theB = reinterpret_cast<RTSUnit*>(0x2000);
  theTile.AddUnit(theA);
  theTile.AddUnit(theB);
  theTile.AddUnit(theA);
  ASSERT_NE(theTile.GetUnitList(), nullptr);
  EXPECT_EQ(theTile.GetUnitList()->mUnit, theA);
  theTile.RemoveUnit(theA);
  EXPECT_EQ(theTile.GetUnitList()->mUnit, theB);
  EXPECT_TRUE(theTile.ContainsUnit(theA));
  theTile.RemoveUnit(theA);
  EXPECT_FALSE(theTile.ContainsUnit(theA));
  theTile.RemoveUnit(theA);  // absent: nothing happens
  EXPECT_TRUE(theTile.ContainsUnit(theB));
  theTile.ClearUnitList();
  EXPECT_EQ(theTile.GetUnitList(), nullptr);
}

// A loaded game puts a tile's units back in the saved order; a list that is
// not the tile's own is refused and changes nothing.
TEST(RTSTileUnits, TheSavedOrderIsTakenOnlyForTheSameUnits) {
  TestTile theTile;
  RTSUnit* theA = reinterpret_cast<RTSUnit*>(0x1000);
  RTSUnit* theB = reinterpret_cast<RTSUnit*>(0x2000);
  RTSUnit* theC = reinterpret_cast<RTSUnit*>(0x3000);
  for (RTSUnit* theUnit : {theA, theB, theC}) theTile.AddUnit(theUnit);
  const auto theOrder = [&theTile] {
    std::vector<RTSUnit*> theUnits;
    for (const RTSTUnitList* n = theTile.GetUnitList(); n != nullptr; n = n->mNext) theUnits.push_back(n->mUnit);
    return theUnits;
  };
  const std::vector<std::vector<RTSUnit*>> theRefused = {{theA, theB}, {theA, theB, theB}, {theA, theB, theC, theC}, {}};
  for (const std::vector<RTSUnit*>& theUnits : theRefused) {
    EXPECT_FALSE(theTile.SetUnitOrder(theUnits)) << theUnits.size();
    EXPECT_EQ(theOrder(), (std::vector<RTSUnit*>{theC, theB, theA}));
  }
  EXPECT_TRUE(theTile.SetUnitOrder({theB, theA, theC}));
  EXPECT_EQ(theOrder(), (std::vector<RTSUnit*>{theB, theA, theC}));
  theTile.AddUnit(theA);  // the newest still goes first
  EXPECT_EQ(theTile.GetUnitList()->mUnit, theA);
  theTile.ClearUnitList();
}

}  // namespace
