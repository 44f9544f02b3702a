// The saved game's multiplayer section.
#include "kadrel/persistent/KDPMultiplayerHelper.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/physics/KDPhysics.h"

KDPMultiplayerHelper::KDPMultiplayerHelper(KDPhysics* inSimulation)
    : FSPersistent(kkdcidMultiplayer), mSimulation(inSimulation) {}

// Resolved on each call, so a helper built without a simulation picks up gPhysicsThread as it is
// at save or load time; the result can still be null, which both callers test.
KDPhysics* KDPMultiplayerHelper::Simulation() const { return mSimulation != nullptr ? mSimulation : gPhysicsThread; }

ESResult KDPMultiplayerHelper::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  KDPhysics* const theSimulation = Simulation();
  if (theSimulation == nullptr) return keseNotInitialized;
  ESResult theResult = theSimulation->Persist(outFile);
  // Once a write fails the remaining passes do nothing, so the first error is the one returned.
  for (const uint32_t theValue : mValues) {
    if (theResult == keseOK) theResult = outFile.Write(theValue);
  }
  if (theResult == keseOK) theResult = outFile.Write(kEndMarker);
  return theResult;
}

ESResult KDPMultiplayerHelper::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDPhysics* const theSimulation = Simulation();
  if (theSimulation == nullptr) return keseNotInitialized;
  // The values go through a local array so that a stream breaking off midway leaves mValues as it
  // was, though the simulation may already have taken its block.
  std::array<uint32_t, kValueCount> theValues{};
  ESResult theResult = theSimulation->Restore(inFile, inMajor, inMinor);
  for (uint32_t& theValue : theValues) {
    if (theResult == keseOK) theResult = inFile.Read(theValue);
  }
  int32_t theEndMarker = 0;  // read, not checked
  if (theResult == keseOK) theResult = inFile.Read(theEndMarker);
  if (theResult == keseOK) mValues = theValues;
  return theResult;
}
