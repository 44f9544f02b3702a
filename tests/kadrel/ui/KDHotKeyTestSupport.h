// Default hot keys written as table 41 records, and a registry of the
// test's own in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/URegistry.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/ui/KDHotKeyTable.h"

/// Engine key codes the hot-key tests use.
inline constexpr uint32_t kKeyA = 30, kKeyS = 31, kKeyH = 35, kKeyJ = 36, kKeyQ = 16;

// One default hot key in short form. The last two fields default to zero, so a test can give just
// name, key, group and the fixed byte.
struct KDDefaultRow {
  const char* mName;
  int32_t mKey;
  int32_t mGroup;
  uint8_t mFixed;
  int32_t mModifierKey = 0;
  int32_t mOrder = 0;
};

// Writes each field at the offset the table layout gives it, so a test row goes through the same
// record format the loader reads.
inline KDRecord KDHotKeyRecord(const KDDefaultRow& inRow) {
  namespace L = KDHotKeyLayout;
  KDRecord theRecord(L::kRecordSize);
  theRecord.SetInt32(L::kOrder.mOffset, inRow.mOrder);
  theRecord.SetText(L::kName.mOffset, L::kName.mCount, inRow.mName);
  theRecord.SetInt32(L::kModifierKeys.mOffset, inRow.mModifierKey);
  theRecord.SetInt32(L::kKey.mOffset, inRow.mKey);
  // The description number is derived from the key: kKeyQ (16) gives 45016. Two rows with the same
  // key therefore share a description.
  theRecord.SetInt32(L::kDescription.mOffset, 45000 + inRow.mKey);
  theRecord.SetInt32(L::kGroup.mOffset, inRow.mGroup);
  theRecord.SetByte(L::kFixed.mOffset, inRow.mFixed);
  return theRecord;
}

// Builds a whole table in memory and hands it to the real loader, whose result is returned for the
// test to judge. The steps before it use EXPECT because ASSERT cannot return from a function with
// a value.
inline ESResult KDLoadTestDefaults(const std::vector<KDDefaultRow>& inRows) {
  std::vector<KDRecord> theRecords;
  for (const KDDefaultRow& theRow : inRows) theRecords.push_back(KDHotKeyRecord(theRow));
  FSMemoryFile theFile;
  EXPECT_EQ(KDWriteTable(theFile, KDHotKeyLayout::kTable, theRecords), keseOK);
  // Writing moved the position forward, so go back to the start before the loader reads.
  EXPECT_EQ(theFile.SetPosition(0), keseOK);
  return KDLoadDefaultHotKeys(theFile);
}

/// The registry kept in a folder of the test's own while it lives.
class KDTestRegistry {
 public:
  KDTestRegistry() {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "kdhotkeysXXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and mFolder can only be taken from it afterwards.
    EXPECT_NE(::mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
    EXPECT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
  }
  ~KDTestRegistry() {
    URegistry::DiscardPendingChanges();
    // The registry is pointed away from the folder before the folder is deleted.
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
  }
  const std::filesystem::path& GetFolder() const { return mFolder; }

 private:
  std::filesystem::path mFolder;
};
