/*
 * Checks how PIMModule walks a folder of shared libraries and binds those that report a wanted
 * type. The search is steered by two static members, sDirectory and sType: the fixture sets the
 * folder, and a test or FindAll sets the type before the first GetModule call. GetModule(true)
 * starts a walk and GetModule(false) carries it on until no further module matches. The fixture
 * builds a fresh folder around each test, so a test may add, replace or delete files in it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/pim/PIMModule.h"

namespace {
constexpr uint32_t kpimRandomMapType = 0x726D6170;  // the random-map generators
constexpr uint32_t kpimOtherType = 0x6F746872;

// A module folder holding the test modules beside files that are no modules.
class PIMModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(PIMInitialize(), keseOK);
    mFolder = std::filesystem::path(ORVANE_BINARY_DIR) / "pim_module_test";
    // copy_file throws when its target exists, so anything left by a run that broke off must go
    // first.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    const std::filesystem::path theBuilt(ORVANE_TEST_MODULE_DIR);
    // The names put the broken files first, so they are met before the modules.
    std::filesystem::copy_file(theBuilt / "orvane_test_module.so", mFolder / "generator.so");
    std::filesystem::copy_file(theBuilt / "orvane_test_module_other.so", mFolder / "other.so");
    std::filesystem::copy_file(theBuilt / "orvane_test_module_plain.so", mFolder / "c_plain.so");
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // walk reads the folder.
    std::ofstream(mFolder / "b_text.so") << "not a library";
    std::ofstream(mFolder / "readme.txt") << "not a library either";
    PIMModule::sDirectory = mFolder.string();
  }
  void TearDown() override {
    PIMInitialize();
    std::filesystem::remove_all(mFolder);
  }

  // Names of every module of a type, walking first then next.
  std::vector<std::string> FindAll(uint32_t inType) {
    PIMModule::sType = inType;
    std::vector<std::string> theNames;
    PIMModule theModule;
    // Unload lets the library go but must keep the walk's place, since GetModule(false) goes on
    // from it. Any result but keseOK ends the loop, so a failed walk and one without matches both
    // give an empty list.
    for (ESResult theResult = theModule.GetModule(true); theResult == keseOK; theResult = theModule.GetModule(false)) {
      theNames.push_back(theModule.GetName());
      theModule.Unload();
    }
    return theNames;
  }

  std::filesystem::path mFolder;
};
}  // namespace

TEST_F(PIMModuleTest, FindsTheModuleAndBindsItsEntryPoint) {
  PIMModule::sType = kpimRandomMapType;
  PIMModule theModule;
  ASSERT_EQ(theModule.GetModule(true), keseOK);
  EXPECT_EQ(theModule.GetName(), "TestGenerator");
  EXPECT_EQ(theModule.GetFileName(), "generator.so");
  const auto theCombine = theModule.GetFunction<int32_t (*)(int32_t, int32_t)>("PIMTestCombine");
  ASSERT_NE(theCombine, nullptr);
  // Unequal arguments make their order visible: 7 and 3 give 703, where a plain sum would give 10.
  EXPECT_EQ(theCombine(7, 3), 703);
  EXPECT_EQ(theModule.GetFunction("KDRMPIMNoSuchEntryPoint"), nullptr);

  // The step that finds nothing more also drops the module held until then, so its entry points
  // can no longer be looked up.
  EXPECT_EQ(theModule.GetModule(false), keseNotFound);
  EXPECT_FALSE(theModule.IsLoaded());
  EXPECT_EQ(theModule.GetFunction("PIMTestCombine"), nullptr);
}

TEST_F(PIMModuleTest, EachTypeFindsOnlyItsModules) {
  struct PIMTypeCase {
    uint32_t mType;
    std::vector<std::string> mNames;
  };
  const PIMTypeCase theCases[] = {
      {kpimRandomMapType, {"TestGenerator"}}, {kpimOtherType, {"OtherModule"}}, {0x12345678, {}}};
  for (const PIMTypeCase& theCase : theCases) EXPECT_EQ(FindAll(theCase.mType), theCase.mNames) << theCase.mType;
}

TEST_F(PIMModuleTest, FilesThatAreNoModulesAreSkippedWithADiagnostic) {
  // The log folder lies inside the folder being walked. The count of two lines below therefore
  // also shows that a subfolder, readme.txt and a module of another type raise no diagnostic.
  const std::filesystem::path theLogFolder = mFolder / "log";
  std::filesystem::create_directories(theLogFolder);
  ASSERT_EQ(ESBeginRecording(theLogFolder.string()), keseOK);
  EXPECT_EQ(FindAll(kpimOtherType), std::vector<std::string>{"OtherModule"});
  ESEndRecording();
  std::ifstream theLog(theLogFolder / kesRecordingFileName);
  std::vector<std::string> theLines;
  for (std::string theLine; std::getline(theLog, theLine);) theLines.push_back(theLine);
  ASSERT_EQ(theLines.size(), 2u);
  EXPECT_NE(theLines[0].find("b_text.so is not a loadable module"), std::string::npos) << theLines[0];
  EXPECT_NE(theLines[1].find("c_plain.so lacks PIMGetModuleType"), std::string::npos) << theLines[1];
}

TEST_F(PIMModuleTest, SeveralModulesOfOneTypeComeInNameOrder) {
  // Copied last but first by name, so a walk in order of creation would fail here.
  std::filesystem::copy_file(mFolder / "generator.so", mFolder / "a_generator.so");
  PIMModule::sType = kpimRandomMapType;
  PIMModule theModule;
  ASSERT_EQ(theModule.GetModule(true), keseOK);
  EXPECT_EQ(theModule.GetFileName(), "a_generator.so");
  ASSERT_EQ(theModule.GetModule(false), keseOK);
  EXPECT_EQ(theModule.GetFileName(), "generator.so");
  EXPECT_EQ(theModule.GetModule(false), keseNotFound);
}

TEST_F(PIMModuleTest, LinksLeadingOutOfTheFolderAreNotLoaded) {
  const std::filesystem::path theOutside = mFolder.parent_path() / "pim_module_test_outside.so";
  std::filesystem::remove(theOutside);
  std::filesystem::copy_file(mFolder / "generator.so", theOutside);
  std::filesystem::remove(mFolder / "generator.so");
  // The link has a good name and leads to a loadable module of the wanted type, so only its
  // target's place can rule it out.
  std::filesystem::create_symlink(theOutside, mFolder / "generator.so");
  EXPECT_TRUE(FindAll(kpimRandomMapType).empty());
  std::filesystem::remove(theOutside);
}

TEST_F(PIMModuleTest, MissingFolderIsReported) {
  PIMModule::sType = kpimRandomMapType;
  PIMModule theModule;
  // Set after theModule is constructed, so the folder must be read when the walk starts. An empty
  // folder name gives the same error as an absent folder.
  PIMModule::sDirectory = (mFolder / "missing").string();
  EXPECT_EQ(theModule.GetModule(true), keseFileNotFound);
  PIMModule::sDirectory.clear();
  EXPECT_EQ(theModule.GetModule(true), keseFileNotFound);
}

TEST_F(PIMModuleTest, MovingKeepsTheLibraryLoaded) {
  PIMModule::sType = kpimRandomMapType;
  PIMModule theFirst;
  ASSERT_EQ(theFirst.GetModule(true), keseOK);
  PIMModule theSecond = std::move(theFirst);
  EXPECT_TRUE(theSecond.IsLoaded());
  ASSERT_NE(theSecond.GetFunction("PIMTestCombine"), nullptr);
  // This runs code inside the library, which must still be mapped after the move: 1 and 2 give
  // 102.
  EXPECT_EQ(theSecond.GetFunction<int32_t (*)(int32_t, int32_t)>("PIMTestCombine")(1, 2), 102);
}
