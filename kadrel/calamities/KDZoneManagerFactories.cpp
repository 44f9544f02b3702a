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
constexpr int32_t kShapeSquare = 1;
constexpr int32_t kShapeCircle = 2;

bool IsWhole(float inValue) { return std::floor(inValue) == inValue; }
}  // namespace kdzonefactories

std::unique_ptr<KDZoneShapeBase> KDZoneManager::BuildAreaEffectShape(const KDAreaEffectTemplate& inTemplate,
                                                                     const KDComplexUnit* inSourceUnit,
                                                                     KDZoneShapeDescriptor& outDescriptor) {
  outDescriptor = KDZoneShapeDescriptor{};
  if (inSourceUnit != nullptr) {
    const GE3DPoint thePoint = inSourceUnit->GetPosition();
    outDescriptor.mX = thePoint.x;
    outDescriptor.mY = thePoint.y;
    outDescriptor.mTileX = inSourceUnit->mTileX;
    outDescriptor.mTileY = inSourceUnit->mTileY;
  }
  const float theRadius = KDZoneAreaEffect::AuraRadiusOf(inSourceUnit) * inTemplate.mRadiusFactor;
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = theRadius;
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(theRadius + 0.5f));
  switch (inTemplate.mShapeKind) {
    case kdzonefactories::kShapeSquare:
      return KDCreateZoneShapeFromDescriptor(KDZoneShapeBase::kKindRectangle, outDescriptor);
    case kdzonefactories::kShapeCircle:
      return KDCreateZoneShapeFromDescriptor(KDZoneShapeBase::kKindCircleFloat, outDescriptor);
    default: return nullptr;
  }
}

KDZoneBase* KDZoneManager::CreateAreaEffectZone(const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                                                int32_t inPlayerIndex) {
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
    if (IsWhole(theRect.mTop) && IsWhole(theRect.mLeft) && IsWhole(theRect.mRight) && IsWhole(theRect.mBottom)) {
      theRectangle->mMargin = 0;
      theRectangle->RecomputeBounds(theDescriptor);
    }
  }
  const uint32_t theID = TakeZoneID();
  const auto theNow = static_cast<int32_t>(KDGetGameClock());
  KDZoneAreaEffect* theZone = nullptr;
  switch (inTemplate->mKind) {
    case 1:
      theZone = new KDZoneHealing(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      theZone->mLastUpdateTime = theNow;
      break;
    case 2:
      theZone = new KDZoneMorale(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      theZone->SetUpdateable(false, false);
      break;
    case 3:
      theZone = new KDZoneCalamityImmunity(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      theZone->SetUpdateable(false, false);
      break;
    case 4:
      theZone =
          new KDZoneConversionImmunity(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      theZone->SetUpdateable(false, false);
      break;
    case 13: {
      theZone = new KDZStealth(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      // Its reach is the radius factor alone, not scaled by the unit.
      KDZoneShapeDescriptor theOwn;
      theZone->BuildShapeDescriptorAtSource(theOwn);
      theZone->GetShape()->SetFromDescriptor(theOwn);
      break;
    }
    case 14:
      theZone =
          new KDZGenericUnitAttribute(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      break;
    default:
      // The kinds whose own behaviour is not part of the game yet act as a
      // plain area effect of their zone type.
      theZone = new KDZoneAreaEffect(theID, inTemplate, inSourceUnit, std::move(theShape), theType, inPlayerIndex);
      if (inTemplate->mKind == 9) {
        theZone->mLastUpdateTime = theNow;
      } else if (inTemplate->mKind != 12 && inTemplate->mKind != 13) {
        theZone->SetUpdateable(false, false);
      }
      break;
  }
  return theZone;
}
