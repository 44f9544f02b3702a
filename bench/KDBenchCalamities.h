// Calamity records and classes for the benchmarks: a record of a type and
// kind that never runs out, and a class made from it and handed to the
// calamity manager.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"

inline KDRecord KDBenchCalamityRecord(int32_t inType, int32_t inKind) {
  using namespace KDCalamityLayout;
  KDRecord theRecord(kRecordSize);
  theRecord.SetInt32(kType.mOffset, inType);
  theRecord.SetInt32(kKind.mOffset, inKind);
  theRecord.SetInt32(kDuration.mOffset, 1 << 30);
  theRecord.SetInt32(kButton.mOffset, -1);
  theRecord.SetInt32(kAttackerClass.mOffset, -1);
  return theRecord;
}

template <class T>
T* KDBenchAddCalamityClass(const KDRecord& inRecord) {
  auto theClass = std::make_unique<T>();
  theClass->InitFromDatabaseRecord(inRecord);
  T* const theRaw = theClass.get();
  KDCalamityManager::Instance().SetCalamityClass(std::move(theClass));
  return theRaw;
}
