// A fresh folder per test, made the file service's default folder, with
// small helpers to lay down and read back host files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/fs/FSInitialize.h"

class FSTestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "orvane-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(theTemplate.data()), nullptr);
    mRoot = theTemplate + "/";
    ASSERT_EQ(FSInitialize(mRoot), keseOK);
  }
  void TearDown() override {
    FSInitialize("");
    std::error_code theError;
    std::filesystem::remove_all(mRoot, theError);
  }

  /// Writes a host file below the root (host separators), making folders.
  void Put(const std::string& inRelative, const std::string& inContent) {
    const std::filesystem::path thePath = mRoot + inRelative;
    std::filesystem::create_directories(thePath.parent_path());
    std::ofstream(thePath, std::ios::binary) << inContent;
  }
  std::string Get(const std::string& inRelative) const {
    std::ifstream theStream(mRoot + inRelative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(theStream), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& inRelative) const { return std::filesystem::exists(mRoot + inRelative); }
  /// Names in a host folder (for checking that no temporary file is left).
  size_t CountEntries(const std::string& inRelative) const {
    size_t theCount = 0;
    for ([[maybe_unused]] const auto& theEntry : std::filesystem::directory_iterator(mRoot + inRelative)) ++theCount;
    return theCount;
  }

  std::string mRoot;  // ends in '/'
};
