// The lasso action: a dragged box or a list of units becomes a selection
// message, or, with the attack flag and modifier bit 1, an attack on the
// hostile units inside the box. Holds at most one message; performing sends
// it to all players.
//
// Interface thread, under the world read lock of the form update; the box's
// units are found through the game view's projection at build time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDUnit;

/// A count above this is a screen box rather than a list of units.
inline constexpr uint32_t kkdLassoListLimit = 2047;
inline constexpr uint32_t kkdLassoBox = 2048;

class KDALasso : public KDMessageAction {
 public:
  /// inBox and inCorner in pixels of the game view; inUnits is the list
  /// when inCount is at most 2047; inAttack: the command box.
  void BuildSelectionMessage(const GERectangle& inBox, const GE2DPoint& inCorner, uint32_t inModifiers, uint32_t inCount,
                             const std::vector<uint32_t>& inUnits, bool inAttack, uint8_t inLast);
  /// The units whose position shows inside the box (pixels) of the game
  /// view, in map order; with inHostileOnly only the living units of players
  /// hostile to the local player, else only the local player's own.
  static std::vector<uint32_t> CollectUnitsInBox(const GERectangle& inBox, bool inHostileOnly);
};
