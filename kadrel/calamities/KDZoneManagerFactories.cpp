// The zone manager's area-effect factory: a template and a source unit
// become a zone of the template's kind with its shape.
#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZGenericUnitAttribute.h"
#include "kadrel/calamities/KDZStealth.h"
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace kdzonefactories {
// Turns an area-effect template and an optional source unit into a zone object. MakeAreaEffectZone
// does the work: it maps the template's kind to a zone type, has BuildAreaEffectShape size a
// square or circle around the unit, settles the id, then constructs the class for that kind
// through the Make helper. CreateAreaEffectZone enters it for new zones and RemakeSavedAura for
// saved ones, which bring their own id. The refusals for template, type and shape come before an
// id is drawn, so they use none up.
constexpr int32_t kShapeSquare = 1;
constexpr int32_t kShapeCircle = 2;

bool IsWhole(float inValue) { return std::floor(inValue) == inValue; }

/// What every kind's constructor takes.
struct Args {
  uint32_t mID;
  const KDAreaEffectTemplate* mTemplate;
  KDComplexUnit* mSource;
  // A reference to the caller's pointer: Make moves the shape out through it, so one Args can
  // build one zone.
  std::unique_ptr<KDZoneShapeBase>& mShape;
  int32_t mType;
  int32_t mPlayer;
};

// Works for each kind because their constructors take the same six arguments in the same order.
template <typename Kind>
Kind* Make(Args& ioArgs) {
  return new Kind(ioArgs.mID, ioArgs.mTemplate, ioArgs.mSource, std::move(ioArgs.mShape), ioArgs.mType, ioArgs.mPlayer);
}
}  // namespace kdzonefactories

// The descriptor is handed back as well as the shape, since MakeAreaEffectZone may need it again
// to recompute the bounds.
std::unique_ptr<KDZoneShapeBase> KDZoneManager::BuildAreaEffectShape(const KDAreaEffectTemplate& inTemplate,
                                                                     const KDComplexUnit* inSourceUnit,
                                                                     KDZoneShapeDescriptor& outDescriptor) {
  // Cleared first, so that without a source unit the position keeps the descriptor's defaults and
  // not the caller's old values.
  outDescriptor = KDZoneShapeDescriptor{};
  if (inSourceUnit != nullptr) {
    const GE3DPoint thePoint = inSourceUnit->GetPosition();
    outDescriptor.mX = thePoint.x;
    outDescriptor.mY = thePoint.y;
    outDescriptor.mTileX = inSourceUnit->mTileX;
    outDescriptor.mTileY = inSourceUnit->mTileY;
  }
  const float theRadius = KDZoneAreaEffect::AuraRadiusOf(inSourceUnit) * inTemplate.mRadiusFactor;
  // One radius fills both halves, which makes the rectangle a square; a unit radius of 4 and a
  // factor of 1.5 give 6 each way.
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = theRadius;
  // Halves round up: 2.5 becomes 3, 2.4 becomes 2.
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(theRadius + 0.5f));
  switch (inTemplate.mShapeKind) {
    case kdzonefactories::kShapeSquare:
      return KDCreateZoneShapeFromDescriptor(KDZoneShapeBase::kKindRectangle, outDescriptor);
    case kdzonefactories::kShapeCircle:
      return KDCreateZoneShapeFromDescriptor(KDZoneShapeBase::kKindCircleFloat, outDescriptor);
    default: return nullptr;
  }
}

// Searches the template kinds for one that maps to this zone type. RestoreZones uses the answer to
// choose between the saved-aura record and a unit-set zone.
bool KDZoneManager::IsOwnAuraType(int32_t inZoneType) {
  constexpr int32_t kStealthKind = 13;
  // Zero means "no zone for this kind", so a kind without a zone would otherwise match it.
  if (inZoneType == 0) return false;
  for (int32_t theKind = 1; theKind <= 14; ++theKind) {
    if (theKind != kStealthKind && GetZoneTypeOfTemplateKind(theKind) == inZoneType) return true;
  }
  return false;
}

KDZoneBase* KDZoneManager::CreateAreaEffectZone(const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                                                int32_t inPlayerIndex) {
  // Id 0 asks for a fresh one from the manager's counter.
  return MakeAreaEffectZone(inTemplate, inSourceUnit, inPlayerIndex, 0);
}

KDZoneBase* KDZoneManager::MakeAreaEffectZone(const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                                              int32_t inPlayerIndex, uint32_t inZoneID) {
  if (inTemplate == nullptr) return nullptr;
  const int32_t theType = GetZoneTypeOfTemplateKind(inTemplate->mKind);
  if (theType == 0) return nullptr;
  KDZoneShapeDescriptor theDescriptor;
  std::unique_ptr<KDZoneShapeBase> theShape = BuildAreaEffectShape(*inTemplate, inSourceUnit, theDescriptor);
  // A zone without a shape could never hold a unit nor be found.
  if (theShape == nullptr) return nullptr;
  if (auto* theRectangle = dynamic_cast<KDZoneShape2DRectangleFloat*>(theShape.get()); theRectangle != nullptr) {
    const KDZoneFloatRect& theRect = theRectangle->mRectangle;
    using kdzonefactories::IsWhole;
    // With all four edges on whole tiles the margin goes: centre 10 and radius 2 give edges 8 and
    // 12, and tiles 8 to 11.
    if (IsWhole(theRect.mTop) && IsWhole(theRect.mLeft) && IsWhole(theRect.mRight) && IsWhole(theRect.mBottom)) {
      theRectangle->mMargin = 0;
      // Needed because the bounds were computed with the earlier margin, and SetFromDescriptor
      // would return early on an unchanged rectangle.
      theRectangle->RecomputeBounds(theDescriptor);
    }
  }
  const uint32_t theID = inZoneID != 0 ? inZoneID : TakeZoneID();
  const auto theNow = static_cast<int32_t>(KDGetGameClock());
  KDZoneAreaEffect* theZone = nullptr;
  kdzonefactories::Args theArgs{theID, inTemplate, inSourceUnit, theShape, theType, inPlayerIndex};
  using kdzonefactories::Make;
  bool theUpdateable = false;
  switch (inTemplate->mKind) {
    case 1:
      theZone = Make<KDZoneHealing>(theArgs);
      theZone->mLastUpdateTime = theNow;
      theUpdateable = true;
      break;
    case 2: theZone = Make<KDZoneMorale>(theArgs); break;
    case 3: theZone = Make<KDZoneCalamityImmunity>(theArgs); break;
    case 4: theZone = Make<KDZoneConversionImmunity>(theArgs); break;
    case 5: theZone = Make<KDZoneMoraleFromBuildings>(theArgs); break;
    case 6: theZone = Make<KDZoneMoraleFromMilitaryHeroes>(theArgs); break;
    case 7: theZone = Make<KDZoneEconomyFromUnits>(theArgs); break;
    case 8: theZone = Make<KDZoneCloaking>(theArgs); break;
    case 9:
      theZone = Make<KDZoneManaRegeneration>(theArgs);
      theZone->mLastUpdateTime = theNow;
      theUpdateable = true;
      break;
    case 10:
      theZone = Make<KDZoneMeteorology>(theArgs);
      theZone->mLastUpdateTime = theNow;
      break;
    case 12:
      theZone = Make<KDZCloakingDetection>(theArgs);
      // It follows its unit and rescans in its own update.
      theZone->mAddPotentialUnits = 0;
      theZone->mAutomaticAddRemoveUnit = 0;
      theZone->mUsesRegionTable = 0;
      theUpdateable = true;
      break;
    case 13: {
      theZone = Make<KDZStealth>(theArgs);
      // Its reach is the radius factor alone, not scaled by the unit.
      KDZoneShapeDescriptor theOwn;
      // Replaces the unit-scaled size given by BuildAreaEffectShape; the shape object is reshaped
      // in place, so a square stays a square.
      theZone->BuildShapeDescriptorAtSource(theOwn);
      theZone->GetShape()->SetFromDescriptor(theOwn);
      theUpdateable = true;
      break;
    }
    case 14:
      theZone = Make<KDZGenericUnitAttribute>(theArgs);
      theUpdateable = true;
      break;
    // The shape was not moved from on this path, so theShape still frees it.
    default: return nullptr;
  }
  if (!theUpdateable) theZone->SetUpdateable(false, false);
  // The zone is not registered here, and the caller must release it: RemakeSavedAura dereferences
  // one it refuses.
  return theZone;
}
