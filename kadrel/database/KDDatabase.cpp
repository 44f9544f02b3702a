// The object table.
#include "kadrel/database/KDDatabase.h"

#include <algorithm>

// Fills an object table from a file: a load drops the old objects, then works through two
// callbacks, one that sizes the table and one that stores a record's copy.
KDDatabase gDatabase;

KDDbObject::KDDbObject(const KDRecord& inRecord) {
  // Zeroed first so that a record shorter than 1936 bytes ends in zeros; a longer one is cut off
  // there.
  mBytes.fill(0);
  std::copy_n(inRecord.mBytes.begin(), std::min<size_t>(inRecord.mBytes.size(), mBytes.size()), mBytes.begin());
}

KDRecord KDDbObject::GetRecord() const {
  KDRecord theRecord(KDObjectLayout::kRecordSize);
  std::copy(mBytes.begin(), mBytes.end(), theRecord.mBytes.begin());
  return theRecord;
}

ESResult KDDatabase::LoadDBUnits(FSBasicFile& inFile) {
  mObjects.Release();
  return KDReadTable(
      inFile, KDObjectLayout::kTable, [this](uint32_t inCount) { mObjects.Resize(inCount); },
      [this](uint32_t inIndex, const KDRecord& inRecord) {
        mObjects.Set(inIndex, std::make_unique<KDDbObject>(inRecord));
      });
}
