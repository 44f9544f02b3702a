// The file combo box over a folder's sorted listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "kadrel/ui/KDUIFileComboBox.h"

namespace {
namespace fs = std::filesystem;

TEST(KDUIFileComboBox, WithoutAFolderOnlyTheFirstLine) {
  KDUIFileComboBox theBox(nullptr, nullptr, "*.scn", 3, 10.0f, 20.0f, 100.0f);
  EXPECT_EQ(theBox.GetLineCount(), 1u);
  EXPECT_EQ(theBox.GetRectangle(), (UIRectangle{10.0f, 20.0f, 100.0f, 20.0f}));
  int32_t theLine = -1;
  ASSERT_EQ(theBox.GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 0);
}

TEST(KDUIFileComboBox, ListsMatchingFilesWithoutExtensionsAndSelectsByName) {
  // mkdtemp writes the folder's real name over the six X characters in place, so the template has
  // to be a writable string and is read again after the call.
  std::string theTemplate = (fs::temp_directory_path() / "kdfileboxXXXXXX").string();
  ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
  const fs::path theFolder = theTemplate;
  // The files are made out of order to show that the box sorts them. ".scn" has no name before its
  // extension and must be left out, which makes three lines: the first one, "a" and "b".
  for (const char* theName : {"b.scn", "a.scn", "notes.txt", ".scn"}) std::ofstream(theFolder / theName) << "x";
  auto* thePath = new FSPath();
  ASSERT_EQ(thePath->AddDirectory("", theFolder.string() + "/", true), keseOK);
  {
    KDUIFileComboBox theBox(nullptr, thePath, "*.scn", 3, 0.0f, 0.0f, 100.0f);
    // The box goes on using the path after this, so it has to hold a reference of its own.
    thePath->Dereference();
    ASSERT_EQ(theBox.GetLineCount(), 3u);
    EXPECT_EQ(theBox.GetLine(1), "a");
    EXPECT_EQ(theBox.GetLine(2), "b");
    int32_t theLine = -1;
    EXPECT_EQ(theBox.SelectFile("b"), 0);
    theBox.GetCurrentSelection(theLine);
    EXPECT_EQ(theLine, 2);
    theBox.Refresh(true);
    theBox.GetCurrentSelection(theLine);
    EXPECT_EQ(theLine, 2);
    EXPECT_EQ(theBox.SelectFile("zebra"), 3);
    theBox.GetCurrentSelection(theLine);
    EXPECT_EQ(theLine, 0);
    theBox.SetFolder(nullptr, "*.scn");
    EXPECT_EQ(theBox.GetLineCount(), 1u);
  }
  fs::remove_all(theFolder);
}
// A pattern may name several kinds, separated by commas with blanks allowed;
// each file is listed once, in name order.
TEST(KDUIFileComboBox, CommaSeparatedPatternsListEveryKind) {
  std::string theTemplate = (fs::temp_directory_path() / "kdfileboxXXXXXX").string();
  ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
  const fs::path theFolder = theTemplate;
  // "bell.WAV" checks that matching ignores case, while notes.txt fits neither pattern.
  for (const char* theName : {"horn.wav", "drum.mp3", "notes.txt", "bell.WAV"}) std::ofstream(theFolder / theName) << "x";
  auto* thePath = new FSPath();
  ASSERT_EQ(thePath->AddDirectory("", theFolder.string() + "/", true), keseOK);
  {
    KDUIFileComboBox theBox(nullptr, thePath, "*.wav,*.mp3", 3, 0.0f, 0.0f, 100.0f);
    thePath->Dereference();
    std::vector<std::string> theLines;
    for (uint32_t i = 1; i < theBox.GetLineCount(); ++i) theLines.push_back(theBox.GetLine(i));
    EXPECT_EQ(theLines, (std::vector<std::string>{"bell", "drum", "horn"}));
    // The blank entry between the commas must match nothing, or "bell" and "horn" would show up as
    // well.
    theBox.SetFolder(thePath, " *.txt , ,*.mp3");
    theLines.clear();
    for (uint32_t i = 1; i < theBox.GetLineCount(); ++i) theLines.push_back(theBox.GetLine(i));
    EXPECT_EQ(theLines, (std::vector<std::string>{"drum", "notes"}));
  }
  fs::remove_all(theFolder);
}
}  // namespace
