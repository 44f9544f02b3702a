// Constructors and one-line answers of the kind classes.
#include "kadrel/units/KDUnitClassKinds.h"

#include "kadrel/units/KDUCAirplane.h"

#include "engine/um/UMTypes.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"

// Fills the shared table of condition lookups, indexed by kind code, with plain function pointers,
// so a repeated call stores the same entries again. Kinds that behave alike share one lookup, such
// as 6 and 22 for citizens. Codes not named here keep what their entry held, and the highest
// written is 31.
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
  theKinds[12] = &KDFindMissileCondition;
  for (size_t theKind : {3u, 28u}) theKinds[theKind] = &KDFindAirplaneCondition;
  theKinds[20] = &KDFindTorpedoCondition;
}


