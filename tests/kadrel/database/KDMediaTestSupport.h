// A data folder for media tests: a fresh temporary directory with the
// engine's media managers, sound manager and music mixer made on it, as
// start-up makes them, and all of it undone again.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSInitialize.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SESoundManager.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSUnitManager.h"

// Points the engine's global managers at a temporary directory for as long as the object lives.
// The constructor stops at the first failure and leaves mPath null, which IsReady reports, so a
// test asks that before it writes files or loads media. The destructor copes with such a half-made
// object and takes things down in reverse order. As the managers are globals, only one such folder
// can be in use at a time.
class KDTestMediaFolder {
 public:
  KDTestMediaFolder() {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "orvane-media-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable string. On failure mRoot stays
    // empty and the destructor removes nothing.
    if (mkdtemp(theTemplate.data()) == nullptr) return;
    mRoot = theTemplate + "/";
    if (FSInitialize(mRoot) != keseOK) return;
    for (const char* theFolder : {"textures", "units"}) std::filesystem::create_directories(mRoot + theFolder);
    mPath = new FSPath("", mRoot);
    gTextureManager = new GETextureManager(mPath);
    gModelManager = new GEModelManager(mPath);
    gUnitDescriptorManager = new RTSUnitManager(mPath);
    gSoundManager = new SESoundManager(mPath, &mConductor, 50, 0);
    gConductor = &mConductor;
  }
  ~KDTestMediaFolder() {
    // Cleared first, as it points at a member of this object. Deleting managers that were never
    // made is harmless, since delete ignores null.
    gConductor = nullptr;
    delete gSoundManager;
    gSoundManager = nullptr;
    delete gUnitDescriptorManager;
    gUnitDescriptorManager = nullptr;
    delete gModelManager;
    gModelManager = nullptr;
    delete gTextureManager;
    gTextureManager = nullptr;
    // Given up after the managers that were built on it, and by Dereference, not delete, because
    // the path is reference-counted.
    if (mPath != nullptr) mPath->Dereference();
    FSInitialize("");
    // With an error code remove_all reports failure without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code theError;
    if (!mRoot.empty()) std::filesystem::remove_all(mRoot, theError);
  }
  // A copy would delete the same global managers and directory a second time.
  KDTestMediaFolder(const KDTestMediaFolder&) = delete;
  KDTestMediaFolder& operator=(const KDTestMediaFolder&) = delete;

  bool IsReady() const { return mPath != nullptr; }
  /// A file of four bytes at inRelative ("textures/probe.png").
  void PutFile(const std::string& inRelative) { PutBytes(inRelative, "data", 4); }
  /// An empty unit descriptor "units/<inName>.udf".
  void PutDescriptor(const std::string& inName) {
    FSMemoryFile theBytes;
    ASSERT_EQ(RTSUnitDescriptor().Save(theBytes), keseOK);
    PutBytes("units/" + inName + ".udf", theBytes.GetData(), theBytes.GetLength());
  }

  std::string mRoot;
  FSPath* mPath = nullptr;
  SEConductor mConductor;

 private:
  // A failed ASSERT leaves only this function: the test is marked as failed, but its caller
  // carries on.
  void PutBytes(const std::string& inRelative, const void* inBytes, uint32_t inCount) {
    FSFile theFile(mRoot + inRelative);
    ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
    ASSERT_EQ(theFile.Write(inBytes, inCount), keseOK);
    ASSERT_EQ(theFile.Close(), keseOK);
  }
};
