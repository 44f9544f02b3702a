// Table 38: effects by position.
#include "kadrel/graphics/KDDNewGfxEffects.h"

#include <memory>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {
// Reads effect names into one shared list and answers lookups by position. The lookups build on
// each other, from GetEffect through GetEffectName to GetEntry, so a bad position becomes null at
// the lowest level and is passed up. A load empties the list first, which ends the life of entries
// handed out earlier.
std::vector<std::unique_ptr<KDDNewGfxEffects>> sEntries;
bool sLoaded = false;
}  // namespace

ESResult KDDNewGfxEffects::LoadTable(FSBasicFile& inFile) {
  ReleaseTable();
  // Set before the first read, so IsLoaded also answers true after a load that stopped early.
  sLoaded = true;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  using namespace KDNewGfxEffectLayout;
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(kRecordSize);
    theResult = inFile.Read(theRecord.mBytes.data(), kRecordSize);
    if (theResult != keseOK) return theResult;
    const int32_t theID = theRecord.GetInt32(kID.mOffset);
    // The name ends at its field's end even without its terminating zero.
    if (theID >= 0) sEntries.push_back(std::make_unique<KDDNewGfxEffects>(theID, theRecord.GetWideText(kName)));
  }
  return keseOK;
}

void KDDNewGfxEffects::ReleaseTable() {
  sEntries.clear();
  sLoaded = false;
}

bool KDDNewGfxEffects::IsLoaded() { return sLoaded; }
uint32_t KDDNewGfxEffects::GetCount() { return static_cast<uint32_t>(sEntries.size()); }

const KDDNewGfxEffects* KDDNewGfxEffects::GetEntry(int64_t inPosition) {
  // A position from a record or a caller may lie anywhere.
  if (inPosition < 0 || inPosition >= static_cast<int64_t>(sEntries.size())) return nullptr;
  return sEntries[static_cast<size_t>(inPosition)].get();
}

const UWideString* KDDNewGfxEffects::GetEffectName(int64_t inPosition) {
  const KDDNewGfxEffects* theEntry = GetEntry(inPosition);
  // Points into the entry, so it is valid only until the table is released or loaded again.
  return theEntry != nullptr ? &theEntry->mName : nullptr;
}

RTSEffect* KDDNewGfxEffects::GetEffect(int64_t inPosition) {
  const UWideString* theName = GetEffectName(inPosition);
  if (theName == nullptr || gEffectClassManager == nullptr) return nullptr;
  return gEffectClassManager->GetEffect(*theName);
}
