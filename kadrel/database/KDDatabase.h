// The object table: one verbatim 1936-byte record per game object type, held
// by the one database object gDatabase and read by the unit-class loader.
#pragma once

#include <array>
#include <cstdint>

#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDRecordTable.h"

class FSBasicFile;

class KDDbObject {
 public:
  explicit KDDbObject(const KDRecord& inRecord);
  virtual ~KDDbObject() = default;

  /// The record as it is in the file.
  const std::array<uint8_t, KDObjectLayout::kRecordSize>& GetBytes() const { return mBytes; }
  /// The record as a bounded view, for reading fields by layout.
  KDRecord GetRecord() const;

 private:
  std::array<uint8_t, KDObjectLayout::kRecordSize> mBytes;
};

class KDDatabase {
 public:
  virtual ~KDDatabase() = default;

  /// Reads "db\dbobjects.dat". Stops at the first record that cannot be
  /// read: that record and the ones after it stay empty, and the load fails.
  ESResult LoadDBUnits(FSBasicFile& inFile);
  uint32_t GetCount() const { return mObjects.GetCount(); }
  KDDbObject* Get(int64_t inIndex) const { return mObjects.Get(inIndex); }
  void Release() { mObjects.Release(); }

 private:
  KDRecordTable<KDDbObject> mObjects;
};

extern KDDatabase gDatabase;
