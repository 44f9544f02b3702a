// The file list: files of several folders by extension, one line per name,
// and deleting the chosen file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"

namespace {
// Runs a file list box over real files in a temporary folder named after the running test, so that
// tests do not see each other's files. SetUp makes two empty folders and loads a one-form database
// whose list mList points to; the form keeps ownership. A test then creates its files, sets the
// extensions and search paths, and calls CreateEntries before it reads any line.
class UIFileListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_file_list_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, as an old file would add a line.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "a");
    std::filesystem::create_directories(mFolder / "b");
    mManager.LoadDatabaseText(R"(<forms><form id="13"><control type="filelist" id="4" rect="0 0 200 300"/></form></forms>)");
    mList = dynamic_cast<UIFileListBox*>(mManager.GetFormByID(13)->GetControlByID(4));
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  // The stream is a temporary, so the file is closed on disk when the statement ends. Its folder
  // must exist already.
  void Touch(const char* inName) { std::ofstream(mFolder / inName) << "x"; }

  std::filesystem::path mFolder;
  UIManager mManager{nullptr, nullptr, 800, 600, nullptr, 0};
  UIFileListBox* mList = nullptr;
};

TEST_F(UIFileListBoxTest, ListsEachNameOnceFromTheFirstFolderThatHoldsIt) {
  ASSERT_NE(mList, nullptr);
  for (const char* theName : {"a/zeta.kds", "a/Alpha.KDS", "a/skip.txt", "b/zeta.kds", "b/beta.scn", "b/gamma.kds"}) {
    Touch(theName);
  }
  // A folder whose name ends like a wanted file must not become a line.
  std::filesystem::create_directories(mFolder / "a" / "folder.kds");
  mList->AddExtension(".kds");
  mList->AddExtension(".KDS");
  // The missing folder adds nothing and does not stop the others from being listed.
  mList->SetSearchPaths({(mFolder / "a").string(), (mFolder / "b").string(), (mFolder / "missing").string()});
  mList->CreateEntries(true);
  ASSERT_EQ(mList->GetLineCount(), 3u);
  EXPECT_EQ(mList->GetLine(0), "Alpha");
  EXPECT_EQ(mList->GetLine(1), "gamma");
  EXPECT_EQ(mList->GetLine(2), "zeta");
  EXPECT_EQ(std::filesystem::path(mList->GetFilePath(2)).parent_path().filename(), "a");
  int32_t theIndex = -1;
  EXPECT_TRUE(mList->FindString("gamma", theIndex));
  EXPECT_EQ(theIndex, 1);
  EXPECT_FALSE(mList->FindString("Gamma", theIndex)) << "an exact match only";
}

TEST_F(UIFileListBoxTest, DeletesTheSelectedFileAndItsLineOnly) {
  Touch("a/one.kds");
  Touch("a/two.kds");
  mList->AddExtension(".kds");
  mList->SetSearchPaths({(mFolder / "a").string()});
  mList->CreateEntries(true);
  EXPECT_FALSE(mList->DeleteSelectedFile()) << "nothing selected";
  // Lines are sorted by name, so index 1 is "two".
  mList->ChangeSelectionIndex(1, false);
  EXPECT_TRUE(mList->DeleteSelectedFile());
  EXPECT_FALSE(std::filesystem::exists(mFolder / "a" / "two.kds"));
  EXPECT_TRUE(std::filesystem::exists(mFolder / "a" / "one.kds"));
  ASSERT_EQ(mList->GetLineCount(), 1u);
  EXPECT_EQ(mList->GetLine(0), "one");
  int32_t theIndex = -1;
  // A result other than 0 means that nothing is selected: the selection does not move on to the
  // line that is left.
  EXPECT_NE(mList->GetCurrentSelection(theIndex), 0);
}
}  // namespace
