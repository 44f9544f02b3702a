// The editor's gate pointer on the Units tab: the player's wall pieces that
// may take a gate are marked at Begin; a left release on a marked piece
// sets the gate there; every left or right release ends gate placement
// (the placed gate starts it again). The game's gate mode belongs to the
// game form and sends an order; this one places the gate through the tab.
// Interface thread.
#pragma once

#include <cstdint>

#include "engine/u/U2DPoint.h"
#include "kadrel/editor/KDSEUIBuildWall.h"

class KDUnitClass;

class KDSEUIBuildGate {
 public:
  explicit KDSEUIBuildGate(KDSEUnit& inTab) : mTab(inTab) {}
  virtual ~KDSEUIBuildGate() = default;
  /// Leaves gate placement and gives back the gate class's media.
  virtual void End();
  /// Marks the player's gate sites of the wall class; the player holds the
  /// gate class's media until End.
  virtual void Begin(int32_t inPlayerIndex);
  virtual void Cancel() { End(); }
  virtual void UpdateMouse(const KDPointerInput& inInput, bool inInView);
  /// Hands the pointer's tile and segment value to the tab.
  virtual void Commit();

  /// The tile a cursor point names: a wall piece's own tile under the
  /// cursor, else the ground's.
  static U2DPoint TileAt(const GE2DPoint& inPoint);

  KDUnitClass* mGateClass = nullptr;
  U2DPoint mTile{-99, -99};
  int32_t mGateTechID = kSENoTechnology;
  int32_t mWallClassID = 0;
  int32_t mSegmentValue = 2;
  int32_t mPlayerIndex = 0;

 private:
  KDSEUnit& mTab;
  int32_t mHeldClassID = -1;
};
