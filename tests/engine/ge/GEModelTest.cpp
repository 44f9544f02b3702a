// Models: byte round trip, refused damage, and the sample models the build
// converted from data/Models.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelManager.h"

namespace {

// Builds small models in memory and checks that saving and loading keep the same bytes, that
// damaged bytes never leave a model without nodes after a successful load, and that Build rejects
// bad indexes. The round trip and damage tests share the two-node sample made here. The last test
// instead loads converted files through a manager and follows their references from load to
// removal.
void BuildSample(GEModel& outModel) {
  std::vector<GEModelNodeData> theNodes(2);
  theNodes[0].mName = "hull";
  theNodes[0].mTransformations = {UMMatrix{}, UMMatrixTranslation(0, 0, 1)};
  theNodes[0].mPoints.push_back({"attack_1", {{0, 1, 0}, {0, 2, 0}}});
  theNodes[1].mName = "turret_top";
  theNodes[1].mParent = 0;
  theNodes[1].mTransformations = {UMMatrixTranslation(0, 0, 2), UMMatrixTranslation(0, 0, 2)};
  theNodes[1].mMaterials = {1};
  theNodes[1].mBox = {{-1, -1, 0}, {1, 1, 1}};
  theNodes[1].mVertices = {{{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {1, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 1}}};
  // The last 0 is an index into the node's own mMaterials, whose entry 1 leads to "player color"
  // in the model's list.
  theNodes[1].mTriangles = {{{0, 1, 2}, 0}};
  // A fatal failure here returns from this function only; the calling test goes on.
  ASSERT_EQ(outModel.Build("sample", 2, {GEMaterial("paint"), GEMaterial("player color")}, std::move(theNodes)), keseOK);
}

TEST(GEModel, RoundTripKeepsEveryByte) {
  GEModel theModel;
  BuildSample(theModel);
  FSMemoryFile theBytes;
  ASSERT_EQ(theModel.Save(theBytes), keseOK);
  theBytes.Rewind();
  GEModel theRead;
  ASSERT_EQ(theRead.Load(theBytes), keseOK);
  FSMemoryFile theAgain;
  ASSERT_EQ(theRead.Save(theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theBytes.GetBytes());
  ASSERT_EQ(theRead.GetNodeCount(), 2u);
  const GEModelNode& theTurret = *theRead.GetNode(1);
  EXPECT_EQ(theTurret.GetParent(), theRead.GetRoot());
  EXPECT_EQ(theTurret.GetMaterial(0)->GetName(), UWideString("player color"));
  // In frame 1 the turret's own 2 and the root's 1 add up to z = 3; frame 0 would give 2.
  EXPECT_EQ(UMVec3TransformCoord({}, theRead.GetModelTransformation(theTurret, 1)), (UMVector3{0, 0, 3}));
  EXPECT_EQ(theRead.GetRoot()->GetPointPosition(0, 1), (UMVector3{0, 2, 0}));
}

TEST(GEModel, DamagedFilesAreRefusedWhole) {
  GEModel theModel;
  BuildSample(theModel);
  FSMemoryFile theBytes;
  ASSERT_EQ(theModel.Save(theBytes), keseOK);
  const std::vector<unsigned char> theGood = theBytes.GetBytes();
  // Every truncation, and a large value in every word, fails or reads a
  // whole model; none crashes or allocates without bound.
  for (size_t theLength = 0; theLength < theGood.size(); ++theLength) {
    FSMemoryFile theCut(theGood.data(), static_cast<uint32_t>(theLength));
    GEModel theRead;
    EXPECT_NE(theRead.Load(theCut), keseOK) << theLength;
    // A refused load must not leave behind the nodes read before the cut.
    EXPECT_EQ(theRead.GetNodeCount(), 0u);
  }
  for (size_t theOffset = 0; theOffset + 4 <= theGood.size(); theOffset += 4) {
    std::vector<unsigned char> theDamaged = theGood;
    // In a little-endian word this is the top byte, so a count of 2 would become 0x7F000002.
    theDamaged[theOffset + 3] = 0x7F;
    FSMemoryFile theStream(theDamaged.data(), static_cast<uint32_t>(theDamaged.size()));
    GEModel theRead;
    if (theRead.Load(theStream) == keseOK) {
      EXPECT_GT(theRead.GetNodeCount(), 0u);
    }
  }
}

TEST(GEModel, ParentsMustComeFirstAndIndexesStayInRange) {
  // With three vertices and one material, (0, 2, 0) uses the highest valid indexes, and each later
  // call breaks just one rule.
  const auto TryBuild = [](int32_t inParent, uint32_t inVertex, uint32_t inMaterial) {
    std::vector<GEModelNodeData> theNodes(2);
    for (GEModelNodeData& theNode : theNodes) theNode.mTransformations.resize(1);
    theNodes[1].mParent = inParent;
    theNodes[1].mMaterials = {inMaterial};
    theNodes[1].mVertices.resize(3);
    theNodes[1].mTriangles = {{{0, 1, inVertex}, 0}};
    GEModel theModel;
    return theModel.Build("m", 1, {GEMaterial("a")}, std::move(theNodes));
  };
  EXPECT_EQ(TryBuild(0, 2, 0), keseOK);
  EXPECT_EQ(TryBuild(1, 2, 0), keseCorruptData) << "its own parent";
  EXPECT_EQ(TryBuild(-1, 2, 0), keseCorruptData) << "a second root";
  EXPECT_EQ(TryBuild(0, 3, 0), keseCorruptData) << "vertex past the end";
  EXPECT_EQ(TryBuild(0, 2, 1), keseCorruptData) << "material past the end";
}

TEST(GEModelManager, SampleModelsLoadOnceAndNamesStayInside) {
  const std::string theGame = std::string(ORVANE_BINARY_DIR) + "/game/data/";
  if (!std::filesystem::exists(theGame + "models/tower.gem")) GTEST_SKIP() << "the sample data is not built";
  auto* thePath = new FSPath("", theGame);
  {
    // The inner block destroys the manager before the test gives up its reference to the path.
    GEModelManager theManager(thePath);
    for (const char* theName : {"worker", "soldier", "tower", "tree", "puff"}) {
      GEModel* theModel = theManager.LoadModel(UWideString("models\\") + UWideString(theName), {}, false);
      ASSERT_NE(theModel, nullptr) << theName;
      EXPECT_EQ(theManager.LoadModel(UWideString("MODELS\\") + UWideString(theName), {}, false), theModel);
      theModel->Dereference();
      // Two loads gave two references, and both go back before RemoveModel is asked to drop the
      // model.
      theModel->Dereference();
      EXPECT_EQ(theManager.RemoveModel(theModel), keseOK);
    }
    // Ten loads but five file reads: the upper-case names found the models already loaded.
    EXPECT_EQ(theManager.GetFileLoadCount(), 5u);
    // The path leads back to an existing model, but is refused for stepping out through "..".
    EXPECT_EQ(theManager.LoadModel("..\\data\\models\\tower", {}, false), nullptr);
    GEModel* theTower = theManager.LoadModel("models\\tower", {}, false);
    ASSERT_NE(theTower, nullptr);
    EXPECT_EQ(theTower->GetFrameCount(), 8u);
    const GEModelNode* theFlag = theTower->FindNode("orbital_ccw_90_flag");
    ASSERT_NE(theFlag, nullptr);
    EXPECT_EQ(theFlag->GetParent()->GetName(), UWideString("turret_top"));
    theTower->Dereference();
  }
  thePath->Dereference();
}

}  // namespace
