# Sources that cannot share a unity batch with their neighbours: file-level
# statics or anonymous-namespace names that clash with another file of the
# same target, or macros that leak into the next file. Add a file here, by its
# path below the source folder, when a unity build of its target fails;
# scripts/unity-clashes lists the likely ones of a configured tree.
set(ORVANE_UNITY_EXCLUSIONS
  engine/fs/FSChunk.cpp
  kadrel/ai/KDAIContinentManagerAnalysis.cpp
  kadrel/ai/KDAIContinentManagerAreas.cpp
  kadrel/ai/KDAIContinentManagerRepair.cpp
  kadrel/ai/KDAIPathGoalModifier.cpp
  kadrel/core/KDKadrelSteps.cpp
  kadrel/core/KDSoundServices.cpp
  kadrel/core/KDStartupManager.cpp
  kadrel/persistent/KDSavedGamePlayers.cpp
  kadrel/physics/KDPMHovercraft.cpp
  kadrel/physics/KDPMLand.cpp
  kadrel/physics/KDPhysicsModel.cpp
  kadrel/physics/KDPhysicsModelCollisions.cpp
  kadrel/physics/KDPhysicsModelForces.cpp
  kadrel/physics/KDPhysicsReplacements.cpp
  kadrel/player/KDPlayerResearch.cpp
  kadrel/tech_tree/KDTechTreeNode.cpp
  kadrel/units/KDComplexUnitAnimation.cpp
  kadrel/units/KDComplexUnitGoals.cpp
  kadrel/units/KDComplexUnitMovement.cpp
  kadrel/units/KDStandingTests.cpp
  kadrel/units/KDTileLine.cpp
  kadrel/units/KDTileRegions.cpp
  kadrel/units/KDUGLocation.cpp
  kadrel/units/KDUnitClass.cpp
  kadrel/units/KDUnitClassUpgrade.cpp
  kadrel/units/KDUnitCollection.cpp
  kadrel/units/KDUnitHeadings.cpp
  kadrel/units/KDUnitScript.cpp
  kadrel/units/KDUnitSearches.cpp
  kadrel/world/KDWorldSummary.cpp
  kadrel/world/KDWorldUnits.cpp
  tests/engine/fs/FSPathTest.cpp
  tests/engine/ts/TSReadWriteLockTest.cpp
  tests/engine/ts/TSThreadTest.cpp
  tests/engine/um/UMTypesTest.cpp
  tests/kadrel/ai/KDPathManagerRequestsTest.cpp
  tests/kadrel/ai/KDPathManagerTest.cpp
  tests/kadrel/units/KDTileRegionsTest.cpp
  tests/kadrel/units/KDUGLocationTest.cpp
  tests/kadrel/units/KDUnitGoalTest.cpp
  tests/kadrel/units/KDUnitTest.cpp
)
