// Recorded scene data and its program-wide store.
#include "kadrel/ui/KDUIB3DRecordData.h"

#include <map>

#include "kadrel/graphics/KDAnimation.h"
#include "kadrel/ui/KDUIB3DModel.h"

namespace {
/// Lives from program start to exit; emptied when the UI manager goes.
std::map<std::string, std::unique_ptr<KDUIB3DRecordData>>& RecordStore() {
  // Function-local, so it is built on the first call and a static initialiser elsewhere can
  // already use it.
  static std::map<std::string, std::unique_ptr<KDUIB3DRecordData>> sStore;
  return sStore;
}
}  // namespace

// With three recorded angles and five orbits, entries 0 to 2 are overwritten and 3 and 4 keep
// theirs.
void KDUIB3DOrbitalData::Apply(KDUIB3DModel& inModel) const {
  KDAnimation* theAnimation = inModel.GetAnimation();
  if (theAnimation == nullptr) return;
  std::vector<float>& theAngles = theAnimation->GetOrbitAnglesForWrite();
  for (size_t i = 0; i < mValues.size() && i < theAngles.size(); ++i) theAngles[i] = mValues[i];
}

void KDUIB3DStoreRecordData(const std::string& inID, std::unique_ptr<KDUIB3DRecordData> inData) {
  RecordStore()[inID] = std::move(inData);
}

// The store keeps ownership: the pointer holds until the same ID is stored again or the store is
// cleared.
const KDUIB3DRecordData* KDUIB3DFindRecordData(const std::string& inID) {
  const auto theFound = RecordStore().find(inID);
  return theFound != RecordStore().end() ? theFound->second.get() : nullptr;
}

void KDUIB3DClearRecordData() { RecordStore().clear(); }
