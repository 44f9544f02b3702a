// Where the simulation sends a player's unit-class and technology media
// loads and unloads. The data pre-loading thread installs a router that
// queues them on its own thread; while none is installed a request is
// handled at once on the caller's thread, so that no media hold is ever lost.
#pragma once

#include <cstdint>

class KDUnitClassDataRouter {
 public:
  virtual ~KDUnitClassDataRouter() = default;
  virtual void PostLoadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, int32_t inValue) = 0;
  virtual void PostUnloadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID) = 0;
  virtual void PostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID);
  virtual void PostUnloadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID);
};
inline KDUnitClassDataRouter* gUnitClassDataRouter = nullptr;

void KDPostLoadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, int32_t inValue);
void KDPostUnloadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID);
/// The pre-loader's handling of one request: the class media and the
/// button media of the world's player of that number, taken or let go.
void KDHandleUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, bool inLoad);

void KDPostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID);
void KDPostUnloadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID);
/// The pre-loader's handling of one technology request: the media of that
/// player's node of the technology, taken or let go; nothing for a missing
/// player or node.
void KDHandleTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID, bool inLoad);

/// The technology-grant unit generator: picks unit classes the player can
/// make, with the synchronized generator, until their total cost reaches
/// inValue; asks for their media and queues the batch on the player.
void KDApplyTechGrant(class KDPlayer& ioPlayer, int32_t inValue);
/// The summed cost (resources 2..6) of one unit of the class for the player.
int32_t KDUnitClassTotalCost(const class KDPlayer& inPlayer, int32_t inClassID);
