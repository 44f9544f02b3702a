// Attachment points: the node chain, the unit's transformation, blending
// between frames and scaling.
#include <gtest/gtest.h>

#include "engine/ge/GEModel.h"
#include "rts/units/RTSAttachmentPoint.h"

namespace {

/// A two-node model over two frames: the root moved by (10, 0, 0), the
/// child by (0, 1, 0); the child's point at (1, 0, 0) in frame 0 and
/// (3, 0, 0) in frame 1.
class RTSAttachmentPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GEModelNodeData theRoot;
    theRoot.mName = UWideString("root");
    theRoot.mTransformations = {UMMatrixTranslation(10, 0, 0), UMMatrixTranslation(10, 0, 0)};
    theRoot.mPoints.push_back(GEModelPoint{UWideString("origin"), {UMVector3{0, 0, 0}, UMVector3{0, 0, 0}}});
    GEModelNodeData theChild;
    theChild.mName = UWideString("child");
    theChild.mParent = 0;
    theChild.mTransformations = {UMMatrixTranslation(0, 1, 0), UMMatrixTranslation(0, 1, 0)};
    theChild.mPoints.push_back(GEModelPoint{UWideString("tip"), {UMVector3{1, 0, 0}, UMVector3{3, 0, 0}}});
    ASSERT_EQ(mModel.Build(UWideString("probe"), 2, {}, {theRoot, theChild}), keseOK);
  }
  GEModel mModel;
};

TEST_F(RTSAttachmentPointTest, ChildBeforeParentThenTheUnit) {
  const RTSAttachmentPoint theTip(mModel.GetNode(1), 0);
  EXPECT_EQ(theTip.GetModelPoint(0), (UMVector3{11, 1, 0}));
  EXPECT_EQ(RTSComputeAttachmentPoint(theTip, 0, UMMatrixTranslation(0, 0, 5)), (UMVector3{11, 1, 5}));
  // A root point with an identity transformation stays, moved only by the unit.
  GEModelNodeData theNode;
  theNode.mTransformations = {UMMatrix{}};
  theNode.mPoints.push_back(GEModelPoint{UWideString("p"), {UMVector3{2, 3, 4}}});
  GEModel theFlat;
  ASSERT_EQ(theFlat.Build(UWideString("flat"), 1, {}, {theNode}), keseOK);
  const RTSAttachmentPoint thePoint(theFlat.GetNode(0), 0);
  EXPECT_EQ(thePoint.GetModelPoint(0), (UMVector3{2, 3, 4}));
  EXPECT_EQ(RTSComputeAttachmentPoint(thePoint, 0, UMMatrixTranslation(1, 1, 1)), (UMVector3{3, 4, 5}));
}

TEST_F(RTSAttachmentPointTest, BlendingAtZeroIgnoresTheSecondFrameAndScaleKeepsThePosition) {
  const RTSAttachmentPoint theTip(mModel.GetNode(1), 0);
  const UMMatrix theUnit = UMMatrixTranslation(100, 0, 0);
  EXPECT_EQ(theTip.GetBlendedPoint(0, 1, 0.0f, 1.0f, theUnit), (UMVector3{111, 1, 0}));
  EXPECT_EQ(theTip.GetBlendedPoint(0, 1, 0.5f, 1.0f, theUnit), (UMVector3{112, 1, 0}));
  // Scale 2 doubles the point's distance from the unit's origin only.
  EXPECT_EQ(theTip.GetBlendedPoint(0, 1, 0.0f, 2.0f, theUnit), (UMVector3{122, 2, 0}));
  EXPECT_EQ(theTip.GetBlendedPointWithLocal(0, 1, 0.0f, 1.0f, UMMatrixTranslation(0, 0, 1), theUnit),
            (UMVector3{111, 1, 1}));
  // The matrix form: start, node, parent, end.
  const UMMatrix theMatrix = theTip.GetMatrix(0, UMMatrix{}, UMMatrixTranslation(0, 0, 7));
  EXPECT_EQ(theMatrix(3, 0), 10.0f);
  EXPECT_EQ(theMatrix(3, 1), 1.0f);
  EXPECT_EQ(theMatrix(3, 2), 7.0f);
}

}  // namespace
