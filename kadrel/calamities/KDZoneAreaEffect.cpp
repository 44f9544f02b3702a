// The area-effect zone.
#include "kadrel/calamities/KDZoneAreaEffect.h"

#include <cmath>

#include <algorithm>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/units/RTSUnit.h"

namespace kdzoneareaeffect {
/// The most members one saved aura may list.
constexpr uint32_t kMostSavedAuraMembers = 65536;
}  // namespace kdzoneareaeffect

// Makes a zone from an area-effect template around a source unit and carries it through a saved
// game. The template decides who is accepted, scales the radius and names the icon shown by
// members; a zone without one accepts nobody. Save writes the base record, the template index, a
// time per member and, in versions that have it, a special-power mark. Restore reads the same
// fields in the same order, RepairPointers turns ids into units and a template, and MoveInto then
// passes the state to the zone made again, so these steps must keep that order.
KDZoneAreaEffect::KDZoneAreaEffect(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate,
                                   KDComplexUnit* inSourceUnit, std::unique_ptr<KDZoneShapeBase> inShape,
                                   int32_t inZoneType, int32_t inOwningPlayer)
    : KDZoneBase(inZoneID, inZoneType, inSourceUnit, std::move(inShape), inOwningPlayer), mTemplate(inTemplate) {}

float KDZoneAreaEffect::AuraRadiusOf(const KDComplexUnit* inUnit) {
  // A missing unit, a missing class and a class radius of zero or less give 1.0, so an aura never
  // shrinks to nothing here.
  const KDUnitClass* const theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  return theClass != nullptr && theClass->mBaseAreaEffect > 0.0f ? theClass->mBaseAreaEffect : 1.0f;
}

void KDZoneAreaEffect::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  KDZoneBase::BuildShapeDescriptor(outDescriptor, inX, inY);
  const float theHalf = AuraRadiusOf(mSourceUnit) * (mTemplate != nullptr ? mTemplate->mRadiusFactor : 1.0f);
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = theHalf;
  // The whole-tile extent is rounded half up while the float one stays exact: radius 3 with factor
  // 1.5 gives 4.5 and 5.
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(theHalf + 0.5f));
}

bool KDZoneAreaEffect::CanAffect(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mHitPoints >= 1 && mTemplate != nullptr &&
         mTemplate->Accepts(mOwningPlayerID, inUnit) &&
         (inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mIsProjectile == 0);
}

void KDZoneAreaEffect::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneBase::OnUnitEnter(inUnit);
  ReapplyToUnit(inUnit);
}

void KDZoneAreaEffect::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneBase::OnUnitLeave(inUnit);
  // The index is read at leaving time, so the template must still be the one the unit entered
  // under; otherwise the icon asked to go is not the one added.
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->RemoveAreaEffectIcon(mTemplate->mIndex);
}

// Only the icon is added again, without the base class's entry step, so this can be called for a
// unit that is already a member.
void KDZoneAreaEffect::ReapplyToUnit(KDComplexUnit* inUnit) {
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->AddAreaEffectIcon(mTemplate->mIndex);
}

int32_t KDZoneAreaEffect::GetEffectEvent(const KDUnit*) const { return mTemplate != nullptr ? mTemplate->mEffectEvent : 0; }

bool KDZoneAreaEffect::ApplyFloatModifier(int32_t, float, float&, const KDComplexUnit*) const { return false; }

bool KDZoneAreaEffect::ApplyModifier(int32_t, int32_t, int32_t&, const KDComplexUnit*) const { return false; }

bool KDZoneAreaEffect::ApplySecondModifier(int32_t, int32_t, int32_t, int32_t) const { return false; }

ESResult KDZoneAreaEffect::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneBase::Save(inMajor, inMinor, outFile);
  // A zone that is not saved stops after the base record; nothing of its template or its members'
  // times follows.
  if (theResult != keseOK || !IsSaved()) return theResult;
  KDRecordWriter theWriter(outFile);
  // Index 0 stands for no template, and RepairPointers refuses it. The count lets Restore check
  // the times against the member ids of the base record.
  theWriter(static_cast<int32_t>(mTemplate != nullptr ? mTemplate->mIndex : 0))(static_cast<uint32_t>(mUnits.size()));
  for (const KDComplexUnit* theUnit : mUnits) {
    // A member without a container still writes a 0, since times and members are matched by
    // position alone.
    const KDZoneContainer* const theContainer = theUnit->GetZoneContainer(mZoneType);
    theWriter(theContainer != nullptr ? theContainer->mLastApplyTime : 0u);
  }
  if (KDZoneManager::SavesCalamityAuras(inMajor, inMinor)) {
    // A running power's aura and one still waiting for its power both write 1, so a game saved
    // while an aura waits loads with it waiting again.
    theWriter(static_cast<uint8_t>(mCalamityAura != kNotCalamityAura ? 1 : 0));
  }
  return theWriter.Result();
}

ESResult KDZSavedAreaEffect::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  uint32_t theCount = 0;
  KDRecordReader theReader(inFile);
  // The count is held to the limit before it sizes the vector below, so a damaged record cannot
  // ask for a huge allocation.
  theReader(mTemplateIndex).Count(theCount, sizeof(uint32_t), kdzoneareaeffect::kMostSavedAuraMembers);
  if (!theReader.Ok()) return theReader.Result();
  // One time for each member listed before.
  if (theCount != mRestoredUnitIDs.size()) return keseCorruptData;
  mApplyTimes.assign(theCount, 0);
  for (uint32_t& theTime : mApplyTimes) theReader(theTime);
  // Stays 0 for versions that do not hold the byte, and the aura then counts as the unit's own.
  uint8_t theCalamity = 0;
  if (KDZoneManager::SavesCalamityAuras(inMajor, inMinor)) theReader(theCalamity);
  if (!theReader.Ok()) return theReader.Result();
  if (theCalamity > 1) return keseCorruptData;
  mCalamityAura = theCalamity != 0 ? KDZoneAreaEffect::kAwaitingCalamity : KDZoneAreaEffect::kNotCalamityAura;
  mMemberIDs = mRestoredUnitIDs;
  mPotentialIDs = mRestoredPotentialIDs;
  return keseOK;
}

ESResult KDZSavedAreaEffect::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  // The base repair comes first: the source unit tested next is a pointer that it has to have
  // restored.
  const ESResult theResult = KDZoneBase::RepairPointers(inMajor, inMinor);
  if (theResult != keseOK) return theResult;
  // An aura without its unit is not made again: it is the unit's.
  if (mSourceUnit == nullptr) return keseNotFound;
  mTemplate = mTemplateIndex > 0 ? gAEManager.GetTemplate(mTemplateIndex) : nullptr;
  if (mTemplate == nullptr) return keseNotFound;
  // The times go along with the ids because each belongs to the member at the same position;
  // potential units have none.
  mMembers = FindUnits(mMemberIDs, &mApplyTimes);
  mPotentials = FindUnits(mPotentialIDs, nullptr);
  mMemberIDs.clear();
  mPotentialIDs.clear();
  return keseOK;
}

// Usable once, after a successful repair, as the shape is moved out. The members are not handed
// over here; they are read through the getters.
void KDZSavedAreaEffect::MoveInto(KDZoneAreaEffect& ioZone) {
  ioZone.mNextUpdateTime = mNextUpdateTime;
  ioZone.mLastUpdateTime = mLastUpdateTime;
  ioZone.mOwningPlayerID = mOwningPlayerID;
  ioZone.mIsUpdateable = mIsUpdateable;
  ioZone.mAddPotentialUnits = mAddPotentialUnits;
  ioZone.mAutomaticAddRemoveUnit = mAutomaticAddRemoveUnit;
  ioZone.mOffMap = mOffMap;
  // Not saved: an aura is off the map only with its unit.
  ioZone.mUnitWasOffMap = mOffMap != 0 && mSourceUnit != nullptr && mSourceUnit->mTileX == kRTSOffMap ? 1 : 0;
  if (mShape != nullptr) ioZone.SetShape(std::move(mShape));
  // Either this flag or the special-power mark is set, so the zone made again is itself saved the
  // next time.
  ioZone.mOwnAura = mCalamityAura == KDZoneAreaEffect::kNotCalamityAura ? 1 : 0;
  ioZone.mCalamityAura = mCalamityAura;
}
