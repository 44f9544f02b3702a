// A military aid package: help a computer player sends to one threatened
// town, its own or an ally's. This form holds what the one-time power
// analyzers read of it (the owner, the town id and the threat measured
// there); the steering of subgroups to the town is not built yet, so the
// defence commander makes no packages in a running game.
//
// Simulation thread, inside the computer player's turn.
#pragma once

#include <cstdint>

class KDPlayer;

class KDCPMilitaryAidPackage {
 public:
  KDCPMilitaryAidPackage(KDPlayer* inOwner, int32_t inTownID, float inThreat)
      : mOwner(inOwner), mTownID(inTownID), mThreat(inThreat) {}

  KDPlayer* GetOwner() const { return mOwner; }
  int32_t GetTownID() const { return mTownID; }
  float GetThreat() const { return mThreat; }

  KDPlayer* mOwner;     ///< the town's owner; not owned
  int32_t mTownID;
  float mThreat;        ///< threat measured at the town
};
