// Constructors and one-line answers of the kind classes.
#include "kadrel/units/KDUnitClassKinds.h"

#include "engine/um/UMTypes.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"

void KDInstallUnitKindConditionTables() {
  auto& theKinds = gUnitConditionTables.mKinds;
  for (size_t theKind : {2u, 19u}) theKinds[theKind] = &KDFindBuildingCondition;
  theKinds[6] = &KDFindCitizenCondition;
  theKinds[21] = &KDFindNavalBuildingCondition;
  theKinds[22] = &KDFindCitizenCondition;
  theKinds[24] = &KDFindMiningBuildingCondition;
  theKinds[25] = &KDFindGateCondition;
  theKinds[31] = &KDFindMobileBuildingCondition;
  for (size_t theKind : {4u, 18u}) theKinds[theKind] = &KDFindNavalCondition;
  theKinds[14] = &KDFindNavalPriestCondition;
  for (size_t theKind : {10u, 27u}) theKinds[theKind] = &KDFindSubmergedCondition;
  for (size_t theKind : {9u, 11u}) theKinds[theKind] = &KDFindProjectileCondition;
}


// Transport operations: the transports' own bodies come with their behaviour;
// until then nothing loads or unloads.
bool KDUCTransport::CanLoad(const KDUnit*, const KDUnit*) { return false; }
bool KDUCTransport::GetLoadPoint(const KDUnit*, UMVector3&) { return false; }
bool KDUCTransport::FindUnloadTile(const KDUnit*, U2DPoint&) { return false; }
uint32_t KDUCTransport::GetUnloadDelay(const KDUnit*) { return 0; }
// Land, naval and helicopter transports let every passenger out; a
// fortress's population rule comes with its own behaviour.
bool KDUCTransport::CanUnloadPassenger(const KDUnit*, const KDUnit*) { return true; }
bool KDUCTransport::AcceptsPassengerClass(const KDUnitClass*) { return false; }
bool KDUCTransport::IsUnloadTileValid(const KDUnit*, const U2DPoint&) { return false; }
bool KDUCTransport::PlacePassenger(KDUnit*, KDUnit*, const U2DPoint&) { return false; }
void KDUCTransport::UnloadPassengers(KDUnit*) {}
void KDUCTransport::UnloadAllAt(KDUnit*, const U2DPoint&) {}
