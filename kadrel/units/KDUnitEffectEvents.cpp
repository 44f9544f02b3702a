// The effect events running on a unit, and their saved record.
#include "kadrel/units/KDUnitEffectEvents.h"

#include <cstddef>

#include "engine/fs/FSBasicFile.h"

// Keeps a count of starts per event id, so that overlapping starts of one event share a single set
// of effect instances. The first start stores the instance ids, later ones only raise the count,
// and the instances are removed through the global effect service when the last start is stopped.
// Ids passed for an event that already runs are not stored, so this object will never remove them.
// Saving and loading carry the same map through a file.
void KDUnitEffectEvents::AddRunningEffect(const std::vector<int32_t>& inInstanceIDs, int32_t inEvent) {
  auto theFound = mEvents.find(inEvent);
  if (theFound == mEvents.end()) {
    if (inInstanceIDs.empty()) return;
    theFound = mEvents.emplace(inEvent, KDRunningEffect{inInstanceIDs, 0}).first;
  }
  ++theFound->second.mStartCount;
}

// Without a service nothing is removed, but the callers still drop their entries.
void KDUnitEffectEvents::RemoveInstances(const KDRunningEffect& inEntry) {
  if (gUnitEffectService == nullptr) return;
  for (int32_t theID : inEntry.mInstanceIDs) gUnitEffectService->RemoveInstance(theID);
}

bool KDUnitEffectEvents::StopRunningEffect(int32_t inEvent) {
  const auto theFound = mEvents.find(inEvent);
  if (theFound == mEvents.end()) return false;
  // Three starts need three stops; the first two return false and leave the instances running.
  if (--theFound->second.mStartCount > 0) return false;
  RemoveInstances(theFound->second);
  mEvents.erase(theFound);
  return true;
}

void KDUnitEffectEvents::StopRunningEffects(const std::vector<int32_t>& inEvents) {
  if (mEvents.empty()) return;
  // An event listed twice loses two starts. The check is made anew on each pass because an earlier
  // stop may have erased the entry.
  for (auto theEvent = inEvents.rbegin(); theEvent != inEvents.rend(); ++theEvent) {
    if (HasRunningEffect(*theEvent)) StopRunningEffect(*theEvent);
  }
}

void KDUnitEffectEvents::StopAllRunningEffects() {
  for (auto& [theEvent, theEntry] : mEvents) {
    theEntry.mStartCount = 0;
    RemoveInstances(theEntry);
  }
  mEvents.clear();
}

// The entry keeps its ids and count, so a later StopRunningEffect is still needed to erase it.
void KDUnitEffectEvents::EndRunningEffect(int32_t inEvent) {
  const auto theFound = mEvents.find(inEvent);
  if (theFound == mEvents.end() || gUnitEffectService == nullptr) return;
  for (int32_t theID : theFound->second.mInstanceIDs) gUnitEffectService->EndInstance(theID);
}

// Writes the entry count, then per entry the event id, start count, id count and ids.
// LoadRunningEffects reads in this same order, so both must change together. The first failed
// write ends the loops and is returned.
ESResult KDUnitEffectEvents::SaveRunningEffects(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<int32_t>(mEvents.size()));
  for (auto theEntry = mEvents.begin(); theResult == keseOK && theEntry != mEvents.end(); ++theEntry) {
    theResult = outFile.Write(theEntry->first);
    if (theResult == keseOK) theResult = outFile.Write(theEntry->second.mStartCount);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<int32_t>(theEntry->second.mInstanceIDs.size()));
    for (std::size_t i = 0; theResult == keseOK && i < theEntry->second.mInstanceIDs.size(); ++i) {
      theResult = outFile.Write(theEntry->second.mInstanceIDs[i]);
    }
  }
  return theResult;
}

ESResult KDUnitEffectEvents::LoadRunningEffects(uint32_t, uint32_t, FSBasicFile& inFile) {
  int32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // An entry takes at least 12 bytes, an id 4: counts beyond the file are damage.
  if (theResult == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / 12)) {
    theResult = keseCorruptData;
  }
  for (int32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    int32_t theEvent = 0;
    int32_t theIDCount = 0;
    KDRunningEffect theEntry;
    theResult = inFile.Read(theEvent);
    if (theResult == keseOK) theResult = inFile.Read(theEntry.mStartCount);
    if (theResult == keseOK) theResult = inFile.Read(theIDCount);
    if (theResult == keseOK && (theIDCount < 0 || static_cast<uint32_t>(theIDCount) > inFile.GetRemaining() / 4)) {
      theResult = keseCorruptData;
    }
    // Sized only after the bound check, so a damaged count cannot ask for a huge allocation: with
    // 40 bytes left, at most 10 ids pass.
    if (theResult == keseOK) theEntry.mInstanceIDs.resize(static_cast<size_t>(theIDCount));
    for (int32_t j = 0; theResult == keseOK && j < theIDCount; ++j) theResult = inFile.Read(theEntry.mInstanceIDs[j]);
    // Only a fully read entry is added; those added before a failure stay in the map.
    if (theResult == keseOK) mEvents.emplace(theEvent, std::move(theEntry));
  }
  return theResult;
}
