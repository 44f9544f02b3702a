// Fixtures of the unit descriptor tests: a fresh data folder with models and
// descriptor files written into it, and small model builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSInitialize.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"
#include "rts/units/RTSPreferences.h"
#include "rts/units/RTSUnitDescriptor.h"

// Gives each test a temporary folder of its own and makes it the root of the engine's file system,
// then removes it when the test ends. Descriptors and models are first serialised into an
// FSMemoryFile and the bytes then go to disk through PutBytes, so a test works on real files in
// the engine's own formats. BuildTestModel turns a short list of TestNode values into a GEModel,
// which PutModel can store. TestPreferences supplies detail and quality settings from plain fields
// that a test may change.
class RTSUnitsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the path has to be a writable string, and the
    // finished name is read back from the same variable.
    std::string theTemplate = (std::filesystem::temp_directory_path() / "orvane-units-XXXXXX").string();
    ASSERT_NE(mkdtemp(theTemplate.data()), nullptr);
    // The slash is part of mRoot because paths are built by plain concatenation, as in mRoot +
    // "units".
    mRoot = theTemplate + "/";
    ASSERT_EQ(FSInitialize(mRoot), keseOK);
    std::filesystem::create_directories(mRoot + "units");
    std::filesystem::create_directories(mRoot + "models");
    mPath = new FSPath("", mRoot);
  }
  void TearDown() override {
    mPath->Dereference();
    FSInitialize("");
    std::error_code theError;
    // With an error code passed in, a failed removal does not throw and is ignored, so it does not
    // fail the test.
    std::filesystem::remove_all(mRoot, theError);
  }

  void PutBytes(const std::string& inRelative, const std::vector<unsigned char>& inBytes) {
    FSFile theFile(mRoot + inRelative);
    ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
    ASSERT_EQ(theFile.Write(inBytes.data(), static_cast<uint32_t>(inBytes.size())), keseOK);
    ASSERT_EQ(theFile.Close(), keseOK);
  }
  void PutDescriptor(const std::string& inName, const RTSUnitDescriptor& inDescriptor,
                     uint32_t inVersion = RTSUnitDescriptor::kNewestVersion) {
    // The record is built in memory first: when Save fails, the ASSERT leaves this helper before
    // PutBytes has created a file.
    FSMemoryFile theBytes;
    ASSERT_EQ(inDescriptor.Save(theBytes, inVersion), keseOK);
    PutBytes("units/" + inName + ".udf", theBytes.GetBytes());
  }
  void PutModel(const std::string& inName, GEModel& inModel) {
    FSMemoryFile theBytes;
    ASSERT_EQ(inModel.Save(theBytes), keseOK);
    PutBytes("models/" + inName + ".gem", theBytes.GetBytes());
  }

  std::string mRoot;
  FSPath* mPath = nullptr;
};

/// One node of a test model: name, parent, translation, points, materials.
struct TestNode {
  TestNode(std::string inName, int32_t inParent = -1, UMVector3 inOffset = {},
           std::vector<std::pair<std::string, UMVector3>> inPoints = {}, std::vector<uint32_t> inMaterials = {})
      : mName(std::move(inName)), mParent(inParent), mOffset(inOffset), mPoints(std::move(inPoints)),
        mMaterials(std::move(inMaterials)) {}
  std::string mName;
  int32_t mParent = -1;
  UMVector3 mOffset;
  std::vector<std::pair<std::string, UMVector3>> mPoints;
  std::vector<uint32_t> mMaterials;
  GEModelBox mBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
};

/// A model of inFrames frames; every node is translated by its offset.
inline void BuildTestModel(GEModel& outModel, const std::vector<TestNode>& inNodes,
                           const std::vector<std::string>& inMaterials = {}, uint32_t inFrames = 1) {
  std::vector<GEMaterial> theMaterials;
  for (const std::string& theName : inMaterials) theMaterials.emplace_back(UWideString(theName));
  std::vector<GEModelNodeData> theNodes;
  for (const TestNode& theNode : inNodes) {
    GEModelNodeData theData;
    theData.mName = UWideString(theNode.mName);
    theData.mParent = theNode.mParent;
    // Every frame gets the same matrix, so the node stands still: 3 frames and offset (1, 0, 0)
    // give three equal translations by 1 along x.
    theData.mTransformations.assign(inFrames,
                                    UMMatrixTranslation(theNode.mOffset.x, theNode.mOffset.y, theNode.mOffset.z));
    for (const auto& [theName, thePosition] : theNode.mPoints)
      theData.mPoints.push_back({UWideString(theName), std::vector<UMVector3>(inFrames, thePosition)});
    theData.mMaterials = theNode.mMaterials;
    theData.mBox = theNode.mBox;
    theNodes.push_back(std::move(theData));
  }
  ASSERT_EQ(outModel.Build("test", inFrames, std::move(theMaterials), std::move(theNodes)), keseOK);
}

class TestPreferences : public RTSPreferences {
 public:
  uint32_t GetModelDetail() const override { return mModelDetail; }
  uint8_t GetFullDetailSwitch() const override { return mFullDetail; }
  uint32_t GetGraphicsQuality() const override { return mQuality; }
  uint32_t mModelDetail = 0;
  uint8_t mFullDetail = 0;
  uint32_t mQuality = 100;
};
