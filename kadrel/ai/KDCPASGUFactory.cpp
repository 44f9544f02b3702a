// The controller factory.
#include "kadrel/ai/KDCPASGUFactory.h"

#include "kadrel/ai/KDCPASGUAirBomber.h"
#include "kadrel/ai/KDCPASGUAirFighter.h"
#include "kadrel/ai/KDCPASGUAircraftCarrier.h"
#include "kadrel/ai/KDCPASGUCommisar.h"
#include "kadrel/ai/KDCPASGUCrusader.h"
#include "kadrel/ai/KDCPASGUHelicopter.h"
#include "kadrel/ai/KDCPASGUHero.h"
#include "kadrel/ai/KDCPASGUMechPriest.h"
#include "kadrel/ai/KDCPASGUMilitaryMagician.h"
#include "kadrel/ai/KDCPASGUPriest.h"
#include "kadrel/ai/KDCPASGUPriestProphet.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUSea.h"
#include "kadrel/ai/KDCPASGUSpecialOps.h"
#include "kadrel/ai/KDCPASGUTransport.h"

namespace {
// Turns a kind number into a new controller object of the matching class.
// KDCPCreateSubGroupUnitController selects the class by switch, and this template selects the
// constructor: with the unit when there is one, otherwise the form that takes the subgroup alone.
// The caller receives the object through the base pointer.
template <class T>
KDCPAttackSubGroupUnit* FactoryMake(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) {
  return inUnit != nullptr ? new T(inSubGroup, inUnit) : new T(inSubGroup);
}
}  // namespace

KDCPAttackSubGroupUnit* KDCPCreateSubGroupUnitController(int32_t inKind, KDCPAttackSubGroup* inSubGroup,
                                                         KDComplexUnit* inUnit) {
  switch (inKind) {
    // Each number has to agree with the kKind its class writes into mControllerKind, as with 1 for
    // the bomber, 13 for the crusader and 15 for the commissar. Saved records name controllers by
    // these numbers, so renumbering a case would load old records into another class.
    case 1: return FactoryMake<KDCPASGUAirBomber>(inSubGroup, inUnit);
    case 2: return FactoryMake<KDCPASGUAircraftCarrier>(inSubGroup, inUnit);
    case 3: return FactoryMake<KDCPASGUAirFighter>(inSubGroup, inUnit);
    case 4: return FactoryMake<KDCPASGUTransport>(inSubGroup, inUnit);
    case 5: return FactoryMake<KDCPASGUSea>(inSubGroup, inUnit);
    case 6: return FactoryMake<KDCPASGUPriest>(inSubGroup, inUnit);
    case 7: return FactoryMake<KDCPASGUMechPriest>(inSubGroup, inUnit);
    case 8: return FactoryMake<KDCPASGUProphet>(inSubGroup, inUnit);
    case 9: return FactoryMake<KDCPASGUHero>(inSubGroup, inUnit);
    case 10: return FactoryMake<KDCPASGUMechProphet>(inSubGroup, inUnit);
    case 11: return FactoryMake<KDCPASGUHelicopter>(inSubGroup, inUnit);
    case 12: return FactoryMake<KDCPASGUSpecialOps>(inSubGroup, inUnit);
    case 13: return FactoryMake<KDCPASGUCrusader>(inSubGroup, inUnit);
    case 14: return FactoryMake<KDCPASGUMilitaryMagician>(inSubGroup, inUnit);
    case 15: return FactoryMake<KDCPASGUCommisar>(inSubGroup, inUnit);
    case 16: return FactoryMake<KDCPASGUPriestProphet>(inSubGroup, inUnit);
    // Kind 0 lands here too, so an unknown number still yields a working base controller and not
    // null.
    default: return FactoryMake<KDCPAttackSubGroupUnit>(inSubGroup, inUnit);
  }
}
