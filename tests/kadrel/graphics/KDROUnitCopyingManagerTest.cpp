// The unit copier: when a cached copy may be reused, when every copy is
// rebuilt, how nodes follow their units, and that resets free everything.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/graphics/KDROUnitCopyingManager.h"

namespace {

// Steps one copier through numbered frames and checks which nodes it hands back. A frame opens
// with StartFrame, which takes the frame number, camera, visible rectangle and quality and settles
// whether everything is rebuilt; GetUnitNode calls for the drawn units follow. The caller keeps
// the node index: it starts at -1, goes in by reference and has to survive between frames, since
// it leads the copier back to the unit's earlier node.
const GE3DPoint kCamera{10.0f, 20.0f, 30.0f};
const KDROVisibleRectangle kVisible{1, 2, 40, 50};
constexpr int32_t kQuality = 60;

// Both flags must be true for reuse while the last argument of GetUnitNode is false. The null
// pointer means there is no change mark to read or clear.
KDROCopyFacts IdleUnit(int32_t inID) { return KDROCopyFacts{inID, true, true, nullptr}; }

class KDROUnitCopyingManagerTest : public ::testing::Test {
 protected:
  // Repeats the same view, so only the frame number varies. Numbers must rise by one: going from 2
  // to 4 forces a rebuild, as the FrameSkipped case shows.
  void Frame(uint32_t inFrame) { mCopier->StartFrame(inFrame, kCamera, kVisible, kQuality); }
  std::unique_ptr<KDROUnitCopyingManager> mCopier = std::make_unique<KDROUnitCopyingManager>();
};

TEST_F(KDROUnitCopyingManagerTest, AnIdleUnitUnderAStillCameraKeepsItsNodeAndIsValidFromTheSecondFrame) {
  int16_t theIndex = -1;
  Frame(1);
  KDROUnitCopyNode* theFirst = mCopier->GetUnitNode(theIndex, IdleUnit(7), false);
  ASSERT_NE(theFirst, nullptr);
  // With 2048 nodes in the pool, the first index given out is 2048 - 1.
  EXPECT_EQ(theIndex, 2047);  // handed out from the top
  EXPECT_FALSE(theFirst->mValid);
  theFirst->mFilled = true;  // the drawing code stored its placement
  for (uint32_t theFrame = 2; theFrame <= 4; ++theFrame) {
    Frame(theFrame);
    KDROUnitCopyNode* theNode = mCopier->GetUnitNode(theIndex, IdleUnit(7), false);
    EXPECT_EQ(theNode, theFirst) << "frame " << theFrame;
    EXPECT_TRUE(theNode->mValid) << "frame " << theFrame;
    EXPECT_TRUE(theNode->mFilled);
  }
  EXPECT_EQ(mCopier->GetNodesInUse(), 1u);
}

struct ChangeCase {
  const char* mName;
  GE3DPoint mCamera;
  KDROVisibleRectangle mVisible;
  int32_t mQuality;
  uint32_t mNextFrame;
};

class KDROUnitCopyChange : public KDROUnitCopyingManagerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(KDROUnitCopyChange, RebuildsEveryCopy) {
  const ChangeCase& theCase = GetParam();
  int16_t theIndex = -1;
  Frame(1);
  mCopier->GetUnitNode(theIndex, IdleUnit(7), false);
  Frame(2);
  // Shows that the copy was valid before the change, so the invalid node further down can only
  // come from the rebuild.
  ASSERT_TRUE(mCopier->GetUnitNode(theIndex, IdleUnit(7), false)->mValid);
  mCopier->StartFrame(theCase.mNextFrame, theCase.mCamera, theCase.mVisible, theCase.mQuality);
  EXPECT_TRUE(mCopier->GetRebuild());
  EXPECT_EQ(mCopier->GetNodesInUse(), 0u);  // a rebuild frees every node
  // theIndex still names the node that the rebuild freed, so the request must yield a node with
  // neither flag left over.
  KDROUnitCopyNode* theNode = mCopier->GetUnitNode(theIndex, IdleUnit(7), false);
  ASSERT_NE(theNode, nullptr);
  EXPECT_FALSE(theNode->mValid);
  EXPECT_FALSE(theNode->mFilled);
}

// Frame 2 is the last one before the change. The first three cases go on to 3, so only the view
// differs; the last keeps the view and leaves a gap in the numbers.
INSTANTIATE_TEST_SUITE_P(
    Changes, KDROUnitCopyChange,
    ::testing::Values(ChangeCase{"CameraMoved", GE3DPoint{10.0f, 20.5f, 30.0f}, kVisible, kQuality, 3},
                      ChangeCase{"TerrainChanged", kCamera, KDROVisibleRectangle{1, 2, 41, 50}, kQuality, 3},
                      ChangeCase{"QualityChanged", kCamera, kVisible, kQuality + 1, 3},
                      ChangeCase{"FrameSkipped", kCamera, kVisible, kQuality, 4}),
    [](const ::testing::TestParamInfo<ChangeCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDROUnitCopyingManagerTest, MovingOrChangedUnitsGetNoValidCopy) {
  int16_t theMoving = -1, theChanged = -1, theComplex = -1;
  bool theChangeMark = true;
  Frame(1);
  mCopier->GetUnitNode(theMoving, KDROCopyFacts{1, false, true, nullptr}, false);
  mCopier->GetUnitNode(theChanged, KDROCopyFacts{2, true, true, &theChangeMark}, false);
  mCopier->GetUnitNode(theComplex, KDROCopyFacts{3, true, false, nullptr}, false);
  EXPECT_FALSE(theChangeMark);  // cleared when the copy was refused
  // The refusal in frame 1 cleared the mark, so it is set again to make frame 2 see a new change.
  theChangeMark = true;
  Frame(2);
  EXPECT_FALSE(mCopier->GetUnitNode(theMoving, KDROCopyFacts{1, false, true, nullptr}, false)->mValid);
  EXPECT_FALSE(mCopier->GetUnitNode(theChanged, KDROCopyFacts{2, true, true, &theChangeMark}, false)->mValid);
  EXPECT_FALSE(theChangeMark);
  EXPECT_FALSE(mCopier->GetUnitNode(theComplex, KDROCopyFacts{3, true, false, nullptr}, false)->mValid);
  // The same unit is asked for twice in this frame. Only the last argument differs, so it alone
  // outweighs the false second flag.
  EXPECT_TRUE(mCopier->GetUnitNode(theComplex, KDROCopyFacts{3, true, false, nullptr}, true)->mValid);  // a tree
}

TEST_F(KDROUnitCopyingManagerTest, AUnitMissingFromAFrameComesBackWithAnotherInvalidNode) {
  int16_t theLeaving = -1, theStaying = -1;
  Frame(1);
  KDROUnitCopyNode* theOld = mCopier->GetUnitNode(theLeaving, IdleUnit(1), false);
  mCopier->GetUnitNode(theStaying, IdleUnit(2), false);
  Frame(2);
  mCopier->GetUnitNode(theStaying, IdleUnit(2), false);
  Frame(3);  // unit 1 was not drawn in frame 2: its node is freed now
  mCopier->GetUnitNode(theStaying, IdleUnit(2), false);
  EXPECT_EQ(mCopier->GetNodesInUse(), 1u);
  KDROUnitCopyNode* theNew = mCopier->GetUnitNode(theLeaving, IdleUnit(1), false);
  ASSERT_NE(theNew, nullptr);
  EXPECT_FALSE(theNew->mValid);
  EXPECT_EQ(theNew, theOld);  // the freed node is on top of the stack again
  EXPECT_EQ(mCopier->GetNodesInUse(), 2u);
}

TEST_F(KDROUnitCopyingManagerTest, AStaleIndexHoldingAnotherUnitIsNotUsed) {
  int16_t theFirst = -1;
  Frame(1);
  mCopier->GetUnitNode(theFirst, IdleUnit(1), false);
  int16_t theStale = theFirst;  // a unit that kept an index it no longer owns
  Frame(2);
  KDROUnitCopyNode* theOwners = mCopier->GetUnitNode(theFirst, IdleUnit(1), false);
  // An index alone does not prove ownership. It names unit 1's node, so unit 9 must get another
  // node and have theStale rewritten, while unit 1's node keeps its ID.
  KDROUnitCopyNode* theOther = mCopier->GetUnitNode(theStale, IdleUnit(9), false);
  ASSERT_NE(theOther, nullptr);
  EXPECT_NE(theOther, theOwners);
  EXPECT_NE(theStale, theFirst);
  EXPECT_EQ(theOwners->mUnitID, 1);
  EXPECT_FALSE(theOther->mValid);
}

TEST_F(KDROUnitCopyingManagerTest, APoolOf2048NodesRefusesTheNextUnitAndResetLeavesNoNode) {
  Frame(1);
  std::vector<int16_t> theIndexes(KDROUnitCopyingManager::kNodeCount + 1, -1);
  for (uint32_t i = 0; i < KDROUnitCopyingManager::kNodeCount; ++i) {
    ASSERT_NE(mCopier->GetUnitNode(theIndexes[i], IdleUnit(static_cast<int32_t>(i + 1)), false), nullptr);
  }
  // Request 2049 finds the pool empty. Callers have to test for null, and the untouched -1 lets
  // the unit ask again later.
  EXPECT_EQ(mCopier->GetUnitNode(theIndexes.back(), IdleUnit(99999), false), nullptr);
  EXPECT_EQ(theIndexes.back(), -1);
  mCopier->Reset();
  EXPECT_EQ(mCopier->GetNodesInUse(), 0u);
  EXPECT_TRUE(mCopier->mAllInvalid);
  Frame(2);
  EXPECT_TRUE(mCopier->GetRebuild());
  // This index was handed out before the Reset and names a freed node, so it must count as new.
  KDROUnitCopyNode* theNode = mCopier->GetUnitNode(theIndexes[0], IdleUnit(1), false);
  ASSERT_NE(theNode, nullptr);
  EXPECT_FALSE(theNode->mValid);
  EXPECT_EQ(mCopier->GetNodesInUse(), 1u);
}

TEST_F(KDROUnitCopyingManagerTest, InvalidatingFromAnotherThreadRebuildsTheNextFrame) {
  int16_t theIndex = -1;
  Frame(1);
  mCopier->GetUnitNode(theIndex, IdleUnit(1), false);
  Frame(2);
  EXPECT_FALSE(mCopier->GetRebuild());
  mCopier->mAllInvalid = true;
  // The flag costs exactly one rebuild: frame 3 uses it up and frame 4 is ordinary again.
  Frame(3);
  EXPECT_TRUE(mCopier->GetRebuild());
  Frame(4);
  EXPECT_FALSE(mCopier->GetRebuild());
}

}  // namespace
