// The model converter's reader: a small OBJ file cannot make it reserve
// more than its bounds allow, and the sample models still convert.
#include "tools/modelconv/ObjModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Repeated(int inCount, const std::string& inBefore, const std::string& inAfter) {
  std::string theText;
  for (int i = 0; i < inCount; ++i) theText += inBefore + std::to_string(i) + inAfter;
  return theText;
}

struct RefusedCase {
  const char* mWhat;
  std::string mText;
  const char* mError;  ///< a part of the message
};

TEST(ObjModel, CountsAreCheckedBeforeAnythingIsReserved) {
  const std::filesystem::path theFile =
      std::filesystem::temp_directory_path() / ("objmodel-" + std::to_string(::getpid()) + ".obj");
  const RefusedCase kCases[] = {
      // 4,000 nodes over 4,096 frames: a 40 KB file asking for a gigabyte of matrices.
      {"nodes times frames", "#@frames 4096\n" + Repeated(4000, "o n", "\n"), "MB"},
      {"more nodes than a model holds", Repeated(4097, "o n", "\n"), "nodes"},
      {"more points than a node holds", "o a\n" + Repeated(1025, "#@point a p", " 0 0 0\n"), "points"},
      {"points times frames",
       "#@frames 4096\no a\no b\n" + Repeated(1024, "#@point a p", " 0 0 0\n") + Repeated(1024, "#@point b p", " 0 0 0\n"),
       "MB"},
  };
  for (const RefusedCase& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    std::ofstream(theFile) << theCase.mText;
    auto* theModel = new GEModel();
    std::string theError;
    EXPECT_FALSE(ReadObjModel(theFile.string(), *theModel, theError));
    EXPECT_NE(theError.find(theCase.mError), std::string::npos) << theError;
    theModel->Dereference();
  }
  std::filesystem::remove(theFile);
}

TEST(ObjModel, TheSampleModelsConvert) {
  for (const auto& theEntry : std::filesystem::directory_iterator(std::string(ORVANE_SOURCE_DIR) + "/data/Models")) {
    if (theEntry.path().extension() != ".obj") continue;
    SCOPED_TRACE(theEntry.path().filename().string());
    auto* theModel = new GEModel();
    std::string theError;
    EXPECT_TRUE(ReadObjModel(theEntry.path().string(), *theModel, theError)) << theError;
    theModel->Dereference();
  }
}

}  // namespace
