// The texture manager's search by name: the extensions in their order,
// JPEG pictures found when no other kind is there, and a missing name.
#include <gtest/gtest.h>

#include <string>

#include "engine/fs/FSPath.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "../fs/FSTestFolder.h"

namespace {
class GETextureManagerTest : public FSTestFolder {};

TEST_F(GETextureManagerTest, FindsEachNameByTheFirstExtensionThereJPEGLast) {
  Put("data/textures/band.jpg", "jpeg band");
  Put("data/textures/ring.tga", "tga ring");
  Put("data/textures/ring.jpg", "jpeg ring");
  auto* const thePath = new FSPath("", "data\\");
  {
    GETextureManager theManager(thePath);
    struct Case {
      const char* mName;
      const char* mBytes;  ///< null: not found
    };
    for (const Case& theCase : {Case{"textures\\band", "jpeg band"}, Case{"textures\\ring", "tga ring"},
                                Case{"textures\\none", nullptr}}) {
      GETexture* const theTexture = theManager.LoadTexture(UWideString(theCase.mName), GETextureDescription{});
      if (theCase.mBytes == nullptr) {
        EXPECT_EQ(theTexture, nullptr) << theCase.mName;
        continue;
      }
      ASSERT_NE(theTexture, nullptr) << theCase.mName;
      const std::vector<unsigned char>& theBytes = theTexture->GetBytes();
      EXPECT_EQ(std::string(theBytes.begin(), theBytes.end()), theCase.mBytes) << theCase.mName;
      theTexture->Dereference();
    }
  }
  thePath->Dereference();
}
}  // namespace
