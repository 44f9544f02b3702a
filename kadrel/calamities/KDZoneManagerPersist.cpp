// The zone manager's saved section: the zones saved with the game (unit
// timers, camouflage, stealth and, from 2.60, the units' own auras), read
// back, repaired and registered once the units they belong to stand in the
// world.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnit.h"
#include "rts/world/RTSPlayer.h"

namespace kdzonepersist {
/// The least a zone's record takes: the type before it, its id, its type
/// and its shape kind.
constexpr uint32_t kLeastZoneBytes = 4 * sizeof(int32_t);

/// The section as it stood when the game was saved: written later by the
/// save job without reading the live zones.
class SavedSection : public FSPersistent {
 public:
  explicit SavedSection(std::vector<unsigned char> inBytes)
      : FSPersistent(KDZoneManager::kPersistentTag), mBytes(std::move(inBytes)) {}
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) override { return keseUnsupported; }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override {
    return mBytes.empty() ? keseOK : outFile.Write(mBytes.data(), static_cast<uint32_t>(mBytes.size()));
  }
  FSPersistent* CreateInstance() const override { return new KDZoneManager(); }

 private:
  std::vector<unsigned char> mBytes;
};
}  // namespace kdzonepersist

void KDZoneManager::ReleaseRestored() {
  for (KDZoneBase* theZone : mRestoredZones) theZone->Dereference();
  mRestoredZones.clear();
}

ESResult KDZoneManager::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  std::vector<const KDZoneBase*> theSaved;
  for (const auto& [theID, theZone] : mZonesByID) {
    if (!theZone->IsSaved()) continue;
    // A version before 2.73 has no room for a special power's aura.
    const auto* const theAura = dynamic_cast<const KDZoneAreaEffect*>(theZone);
    if (theAura != nullptr && theAura->mCalamityAura != KDZoneAreaEffect::kNotCalamityAura &&
        !SavesCalamityAuras(inMajor, inMinor)) {
      continue;
    }
    theSaved.push_back(theZone);
  }
  KDRecordWriter theWriter(outFile);
  theWriter(mNextZoneID)(static_cast<uint32_t>(theSaved.size()));
  for (const KDZoneBase* theZone : theSaved) {
    theWriter(theZone->mZoneType);
    if (theWriter.Ok()) theWriter.Step(theZone->Save(inMajor, inMinor, outFile));
  }
  return theWriter(kEndMarker).Result();
}

ESResult KDZoneManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  return Save(inMajor, inMinor, outFile);
}

FSPersistent* KDZoneManager::MakeSavedSection(uint32_t inMajor, uint32_t inMinor) {
  FSMemoryFile theFile;
  if (gZoneManager.Save(inMajor, inMinor, theFile) != keseOK) return nullptr;
  return new kdzonepersist::SavedSection(theFile.GetBytes());
}

ESResult KDZoneManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ReleaseRestored();
  const ESResult theResult = RestoreZones(inMajor, inMinor, inFile);
  // A damaged section is refused whole.
  if (theResult != keseOK) ReleaseRestored();
  return theResult;
}

ESResult KDZoneManager::RestoreZones(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  int32_t theCounter = 0;
  uint32_t theCount = 0;
  KDRecordReader theReader(inFile);
  theReader(theCounter).Count(theCount, kdzonepersist::kLeastZoneBytes, kMaxSavedZones);
  if (!theReader.Ok()) return theReader.Result();
  // A counter below zero would give ids that clash with the saved ones.
  if (theCounter < 0) return keseCorruptData;
  for (uint32_t i = 0; i < theCount; ++i) {
    int32_t theType = 0;
    theReader(theType);
    if (!theReader.Ok()) return theReader.Result();
    // A unit's own aura is read into its saved form: its kind is made at
    // repair, once its template and unit are known.
    KDZoneBase* const theZone = IsOwnAuraType(theType) && SavesOwnAuras(inMajor, inMinor)
                                    ? new KDZSavedAreaEffect(theType)
                                    : CreateUnitSetZone(theType, nullptr, 0, true, 0);
    // No reader knows the length of a record of a type without a zone.
    if (theZone == nullptr) return keseCorruptData;
    ESResult theResult = theZone->Restore(inMajor, inMinor, inFile);
    // A record of another type than the one it was filed under would be
    // read by the wrong class.
    if (theResult == keseOK && theZone->mZoneType != theType) theResult = keseCorruptData;
    if (theResult != keseOK) {
      theZone->Dereference();
      return theResult;
    }
    mRestoredZones.push_back(theZone);
  }
  int32_t theMarker = 0;
  theReader(theMarker);
  if (theReader.Ok()) mNextZoneID = theCounter;
  return theReader.Result();
}

ESResult KDZoneManager::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  if (this != &gZoneManager) {
    // A loaded section: the game's manager takes its zones and goes on
    // counting ids after the saved ones (and after any made since).
    gZoneManager.mNextZoneID = std::max(gZoneManager.mNextZoneID, mNextZoneID);
    gZoneManager.mRestoredZones.insert(gZoneManager.mRestoredZones.end(), mRestoredZones.begin(), mRestoredZones.end());
    mRestoredZones.clear();
    return gZoneManager.RepairPointers(inMajor, inMinor);
  }
  ESResult theResult = keseOK;
  std::vector<KDZoneBase*> theRestored;
  theRestored.swap(mRestoredZones);
  // The auras made again, with the records that hold their members.
  std::map<const KDZoneBase*, const KDZSavedAreaEffect*> theSavedAuras;
  std::vector<KDZoneBase*> theRemade;
  for (size_t i = theRestored.size(); i-- > 0;) {
    KDZoneBase* theZone = theRestored[i];
    theResult = theZone->RepairPointers(inMajor, inMinor);
    // A zone whose unit is gone, or that cannot act without what it lost,
    // is dropped.
    if (theResult != keseOK) continue;
    if (auto* const theSaved = dynamic_cast<KDZSavedAreaEffect*>(theZone); theSaved != nullptr) {
      theZone = RemakeSavedAura(*theSaved);
      if (theZone == nullptr) {
        theResult = keseNotFound;
        continue;
      }
      theSavedAuras.emplace(theZone, theSaved);
      theRemade.push_back(theZone);
    }
    if (KDComplexUnit* const theSource = theZone->GetSourceUnit(); theSource != nullptr) {
      theSource->AddGeneratedZone(theZone);
    }
    theZone->Reference();
    mPendingZones.push_back(theZone);
  }
  RegisterPendingZones(&theSavedAuras);
  for (KDZoneBase* theZone : theRemade) theZone->Dereference();
  for (KDZoneBase* theZone : theRestored) theZone->Dereference();
  return theResult;
}

KDZoneBase* KDZoneManager::RemakeSavedAura(KDZSavedAreaEffect& ioSaved) {
  KDComplexUnit* const theSource = ioSaved.GetSourceUnit();
  const KDAreaEffectTemplate* const theTemplate = ioSaved.GetTemplate();
  if (theSource == nullptr || theTemplate == nullptr || ioSaved.mZoneID == 0) return nullptr;
  // An id taken already would make two zones one.
  if (mZonesByID.count(ioSaved.mZoneID) != 0) return nullptr;
  KDZoneBase* const theZone = MakeAreaEffectZone(theTemplate, theSource, ioSaved.mOwningPlayerID, ioSaved.mZoneID);
  auto* const theAura = dynamic_cast<KDZoneAreaEffect*>(theZone);
  // A template of another kind than the record's.
  if (theAura == nullptr || theAura->mZoneType != ioSaved.mZoneType) {
    if (theZone != nullptr) theZone->Dereference();
    return nullptr;
  }
  ioSaved.MoveInto(*theAura);
  return theAura;
}

void KDZoneManager::DropUnclaimedCalamityAuras(KDComplexUnit& ioUnit) {
  std::vector<KDZoneBase*> theUnclaimed;
  for (KDZoneBase* theZone : ioUnit.mGeneratedZones) {
    const auto* const theAura = dynamic_cast<const KDZoneAreaEffect*>(theZone);
    if (theAura != nullptr && theAura->mCalamityAura == KDZoneAreaEffect::kAwaitingCalamity) {
      theUnclaimed.push_back(theZone);
    }
  }
  for (KDZoneBase* theZone : theUnclaimed) ioUnit.RemoveGeneratedZone(theZone, true, false, false);
}

void KDZoneManager::RefreshAllUnits(uint32_t inMajor, uint32_t inMinor) {
  // The saved memberships are the saved game's: a unit standing in a zone
  // it had not joined stays out of it, as it would have in that game.
  const bool theMembersSaved = SavesOwnAuras(inMajor, inMinor);
  for (uint32_t p = 0; p < gWorld.mNumberOfPlayers && p < KDWorld::kMaxPlayers; ++p) {
    const RTSPlayer* const thePlayer = gWorld.GetPlayer(p);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      if (KDComplexUnit* const theComplex = KDComplexOf(static_cast<KDUnit*>(theUnit)); theComplex != nullptr) {
        DropUnclaimedCalamityAuras(*theComplex);
        if (theMembersSaved && mEnabled) {
          theComplex->BuildOwnAreaEffects();
        } else {
          theComplex->RefreshZones(true);
        }
      }
    }
  }
}
