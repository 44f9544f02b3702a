// Reading the unit-set table and answering membership questions.
#include "kadrel/units/KDUnitSetManager.h"

#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"

// Loads the unit sets from their table and answers which classes each one holds. LoadTable makes
// one set per usable record, notes the references between sets as index pairs, and turns them into
// pointers once the sets exist. The questions then go through GetUnitSet, which answers null for a
// bad index or an empty slot, and UnitSetContainsClass follows mQuickTest to choose between the
// classes' set bits and the rules. The one global object installs itself at construction, so the
// database side reaches it through the query and the table hooks.
KDUnitSetManager gUnitSetManager(true);

KDUnitSetManager::KDUnitSetManager(bool inInstall) : mInstalled(inInstall) {
  if (!mInstalled) return;
  KDSetUnitSetQuery(this);
  // The hooks capture nothing and act on gUnitSetManager by name, so installing fits only that
  // object.
  KDSetUnitSetTableHooks({[](FSBasicFile& inFile) { return gUnitSetManager.LoadTable(inFile); },
                          [] { gUnitSetManager.Release(); }});
}

KDUnitSetManager::~KDUnitSetManager() {
  if (!mInstalled) return;
  // A query that something else has set in the meantime is left in place.
  if (KDGetUnitSetQuery() == this) KDSetUnitSetQuery(nullptr);
  KDSetUnitSetTableHooks({});
}

ESResult KDUnitSetManager::LoadTable(FSBasicFile& inFile) {
  namespace L = KDUnitSetLayout;
  struct Reference {
    uint32_t mFrom;
    int32_t mTo;
  };
  // References wait here as indices because a record may name a set that comes later in the table.
  std::vector<Reference> theIncludes;
  std::vector<Reference> theExcludes;
  std::vector<std::unique_ptr<KDUnitSet>> theSets;
  const ESResult theResult = KDReadTable(
      inFile, L::kTable, [&](uint32_t inCount) { theSets.resize(inCount); },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        // The slot stays null, so the sets after it keep their positions.
        if (inRecord.GetInt32(L::kIndex) < 1) return;
        auto theSet = std::make_unique<KDUnitSet>();
        theSet->SetName(inRecord.GetWideText(L::kName));
        theSet->SetEditorListed(inRecord.GetByte(L::kEditorListed) == 1);
        for (uint32_t i = 0; i < L::kFamilies.mCount; ++i) theSet->AddFamily(inRecord.GetInt32(L::kFamilies, i));
        for (uint32_t i = 0; i < L::kClassIDs.mCount; ++i) theSet->AddClassID(inRecord.GetInt32(L::kClassIDs, i));
        theSet->SetIndex(inRecord.GetInt32(L::kIndex));
        theSet->SetManager(this);
        for (uint32_t i = 0; i < L::kIncludedSets.mCount; ++i) {
          if (inRecord.GetInt32(L::kIncludedSets, i) > 0) theIncludes.push_back({inIndex, inRecord.GetInt32(L::kIncludedSets, i)});
        }
        for (uint32_t i = 0; i < L::kExcludedSets.mCount; ++i) {
          if (inRecord.GetInt32(L::kExcludedSets, i) > 0) theExcludes.push_back({inIndex, inRecord.GetInt32(L::kExcludedSets, i)});
        }
        theSets[inIndex] = std::move(theSet);
      });
  const auto Resolve = [&theSets](const std::vector<Reference>& inReferences, bool inInclude) {
    for (const Reference& theReference : inReferences) {
      KDUnitSet* theSet = theSets[theReference.mFrom].get();
      // With 10 slots a reference to 12 is dropped, while one to an empty slot 7 is added as a
      // null entry, which KDUnitSet allows.
      if (theSet == nullptr || static_cast<size_t>(theReference.mTo) >= theSets.size()) continue;
      KDUnitSet* theTarget = theSets[static_cast<size_t>(theReference.mTo)].get();
      if (inInclude) {
        theSet->AddIncludedSet(theTarget);
      } else {
        theSet->AddExcludedSet(theTarget);
      }
    }
  };
  Resolve(theIncludes, true);
  Resolve(theExcludes, false);
  // Moving the vector leaves each set at its address, so the pointers just resolved stay valid.
  // The sets held before are destroyed here, and pointers taken from GetUnitSet earlier die with
  // them.
  mSets = std::move(theSets);
  mQuickTest = 1;
  return theResult;
}

void KDUnitSetManager::Release() {
  mSets.clear();
  mQuickTest = 0;
}

KDUnitSet* KDUnitSetManager::GetUnitSet(int64_t inIndex) const {
  if (inIndex < 0 || static_cast<uint64_t>(inIndex) >= mSets.size()) return nullptr;
  return mSets[static_cast<size_t>(inIndex)].get();
}

bool KDUnitSetManager::UnitSetContainsClass(int32_t inClassID, int64_t inSetIndex) const {
  const KDUnitSet* theSet = GetUnitSet(inSetIndex);
  if (theSet == nullptr) return false;
  return mQuickTest != 0 ? theSet->ContainsUnitClass(inClassID) : theSet->ComputeContainsUnitClass(inClassID);
}

bool KDUnitSetManager::ComputeUnitSetContainsClass(int32_t inClassID, int64_t inSetIndex,
                                                   KDUnitSetAnswers& ioKnown) const {
  // mQuickTest is not consulted, so this works while the set bits are still being filled. ioKnown
  // is keyed by set alone: use a fresh one for each class.
  const KDUnitSet* theSet = GetUnitSet(inSetIndex);
  return theSet != nullptr && theSet->ComputeContainsUnitClass(inClassID, ioKnown);
}

bool KDUnitSetManager::ApplyToUnitSet(int64_t inIndex, const std::function<bool(int32_t)>& inFunction) const {
  if (const KDUnitSet* theSet = GetUnitSet(inIndex)) theSet->ForEachUnitClass(inFunction);
  return true;
}

bool KDUnitSetManager::UnitSetHoldsClass(int32_t inSetID, int32_t inClassID) const {
  return UnitSetContainsClass(inClassID, inSetID);
}

std::vector<int32_t> KDUnitSetManager::GetUnitSetClasses(int32_t inSetID) const {
  std::vector<int32_t> theClassIDs;
  if (const KDUnitSet* theSet = GetUnitSet(inSetID)) theSet->CollectUnitClasses(theClassIDs);
  return theClassIDs;
}
