// The area-effect template table and the area-effect queries.
#include "kadrel/calamities/KDAEManager.h"

#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Keeps the area-effect templates by id and answers whether a zone of a given kind acts at a point
// for a player. The global manager installs hooks through which the database loads and releases
// its table; LoadTemplates turns each record into a template or an empty entry. The tile queries
// pass a mode to IsAreaEffectActiveAt, which lets the zone manager collect the zones that the
// gatherer's Accept lets through. One accepted zone is enough for a yes.
KDAEManager gAEManager(true);

namespace kdaemanager {
/// A template filled from its record, as the table lists it.
std::unique_ptr<KDAreaEffectTemplate> FromRecord(const KDRecord& inRecord) {
  namespace L = KDAreaEffectLayout;
  // Fields without a line below, such as mEffectEvent, keep the defaults of the struct.
  auto theTemplate = std::make_unique<KDAreaEffectTemplate>();
  theTemplate->mIndex = inRecord.GetInt32(L::kID);
  theTemplate->mKind = inRecord.GetInt32(L::kKind);
  theTemplate->mShapeKind = inRecord.GetInt32(L::kShapeKind);
  theTemplate->mUnitSetIndex = inRecord.GetInt32(L::kUnitSet);
  theTemplate->mRelationCode = inRecord.GetInt32(L::kRelation);
  theTemplate->mButtonIndex = inRecord.GetInt32(L::kButton);
  for (uint32_t i = 0; i < 5; ++i) {
    theTemplate->mParams[i] = inRecord.GetInt32(L::kParams, i);
    theTemplate->mFloats[i] = inRecord.GetFloat(L::kFloats, i);
    theTemplate->mFlags[i] = inRecord.GetByte(L::kFlags, i);
  }
  // The sixth flag has a record field of its own, which is why the loop stops at five.
  theTemplate->mFlags[5] = inRecord.GetByte(L::kFlag189);
  theTemplate->mRadiusFactor = inRecord.GetFloat(L::kRadiusFactor);
  theTemplate->mNameStringID = inRecord.GetInt32(L::kNameStringID);
  theTemplate->mHelpStringID = inRecord.GetInt32(L::kHelpStringID);
  theTemplate->mAdvancedHelpStringID = inRecord.GetInt32(L::kAdvancedHelpStringID);
  // Needs the floats read by the loop above; F4 replaces the default of 0.15 whatever its value.
  theTemplate->mWorkingFloatD = theTemplate->mFloats[3];
  // The effect value of the weather and attribute kinds is F1.
  theTemplate->mValue = theTemplate->mFloats[0];
  theTemplate->mSecondValue = theTemplate->mFloats[1];
  theTemplate->mIconIndex = theTemplate->mIndex;
  return theTemplate;
}
}  // namespace kdaemanager

KDAEManager::KDAEManager(bool inInstall) : mInstalled(inInstall) {
  if (!mInstalled) return;
  // The hooks call gAEManager and not this object, so a second installed manager would still fill
  // the global one.
  KDSetAreaEffectTableHooks({[](FSBasicFile& inFile) { return gAEManager.LoadTemplates(inFile); },
                             [] { gAEManager.Release(); }});
}

KDAEManager::~KDAEManager() {
  // Empty hooks keep a later table load or release from reaching a destroyed manager. One made
  // without installing leaves the hooks alone.
  if (mInstalled) KDSetAreaEffectTableHooks({});
}

ESResult KDAEManager::LoadTemplates(FSBasicFile& inFile) {
  std::vector<std::unique_ptr<KDAreaEffectTemplate>> theTemplates;
  const ESResult theResult = KDReadTable(
      inFile, KDAreaEffectLayout::kTable, [&](uint32_t inCount) { theTemplates.reserve(inCount); },
      [&](uint32_t, const KDRecord& inRecord) {
        // An id below 1 still takes up a null entry; skipping it would shift the templates after
        // it away from the positions GetTemplate looks them up by.
        if (inRecord.GetInt32(KDAreaEffectLayout::kID) < 1) {
          theTemplates.emplace_back();
          return;
        }
        theTemplates.push_back(kdaemanager::FromRecord(inRecord));
      });
  // The new table replaces the old one even after a read error, with the records read so far. The
  // old templates are destroyed here, so pointers got from GetTemplate earlier no longer hold.
  mTemplates = std::move(theTemplates);
  return theResult;
}

const KDAreaEffectTemplate* KDAEManager::GetTemplate(int64_t inID) const {
  if (inID < 0 || static_cast<uint64_t>(inID) >= mTemplates.size()) return nullptr;
  return mTemplates[static_cast<size_t>(inID)].get();
}

void KDAEManager::SetTemplate(const KDAreaEffectTemplate& inTemplate) {
  if (inTemplate.mIndex < 1) return;
  const auto theIndex = static_cast<size_t>(inTemplate.mIndex);
  // Growing fills the gap with null entries: id 7 in a table of 3 makes 8 entries, with 3 to 6
  // empty. Ids already inside the table leave its size as it is.
  if (mTemplates.size() <= theIndex) mTemplates.resize(theIndex + 1);
  mTemplates[theIndex] = std::make_unique<KDAreaEffectTemplate>(inTemplate);
}

bool KDAEManager::IsAreaEffectActiveAt(int32_t inTemplateKind, float inX, float inY, int32_t inPlayerIndex,
                                       int32_t inMode, const std::vector<KDZoneBase*>* inExcluded) const {
  const KDPlayer* const thePlayer = inPlayerIndex >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayerIndex)) : nullptr;
  KDZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer theGatherer(inTemplateKind, inX, inY, inExcluded,
                                                                       thePlayer, static_cast<uint8_t>(inMode));
  std::vector<KDZoneBase*> theZones;
  // The search uses the nearest tile, halves going up: 12.4 gives 12 and 12.5 gives 13. The
  // gatherer still tests the shape against the unrounded point.
  gZoneManager.FindZones(static_cast<int32_t>(std::floor(inX + 0.5f)), static_cast<int32_t>(std::floor(inY + 0.5f)),
                         theGatherer, theZones, false, true);
  return !theZones.empty();
}

bool KDAEManager::IsProtectedAtTile(int32_t inTemplateKind, int32_t inTileX, int32_t inTileY,
                                    int32_t inPlayerIndex) const {
  return IsAreaEffectActiveAt(inTemplateKind, static_cast<float>(inTileX), static_cast<float>(inTileY), inPlayerIndex,
                              0, nullptr);
}

// Differs from IsProtectedAtTile only in the mode: 1 skips the protection test in Accept, while
// kind, shape, owner and relation still count.
bool KDAEManager::IsAreaEffectActiveAtTile(int32_t inTemplateKind, int32_t inTileX, int32_t inTileY,
                                           int32_t inPlayerIndex) const {
  return IsAreaEffectActiveAt(inTemplateKind, static_cast<float>(inTileX), static_cast<float>(inTileY), inPlayerIndex,
                              1, nullptr);
}

bool KDZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer::Accept(KDZoneBase* inZone) {
  auto* const theZone = dynamic_cast<KDZoneAreaEffect*>(inZone);
  if (theZone == nullptr || theZone->GetShape() == nullptr || !theZone->GetShape()->HoldsPoint(mX, mY)) return false;
  const KDAreaEffectTemplate* const theTemplate = theZone->GetTemplate();
  // Kind 0 lets zones of every kind through, but a zone without a template is refused even then.
  if (theTemplate == nullptr || (mTemplateKind != 0 && theTemplate->mKind != mTemplateKind)) return false;
  if (mExcluded != nullptr && std::find(mExcluded->begin(), mExcluded->end(), inZone) != mExcluded->end()) return false;
  const KDPlayer* const theOwner =
      theZone->mOwningPlayerID >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(theZone->mOwningPlayerID)) : nullptr;
  // The relation is judged from the owner's side, so a zone whose owner index is negative or finds
  // no player is never accepted.
  if (theOwner == nullptr) return false;
  if (mMode == 0 && !theZone->IsProtection()) return false;
  if (!theOwner->HasRelation(mPlayer, theTemplate->mRelationCode)) return false;
  mFound = 1;
  return true;
}
