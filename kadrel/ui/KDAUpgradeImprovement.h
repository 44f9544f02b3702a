// The action of an improvement button: buy (or take back) one level of an
// improvement kind for a unit's type. Made on the interface thread, it
// queues itself there; performing it sends the order in a game, or applies
// it at once in the scenario editor.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAction.h"

class KDComplexUnit;

class KDAUpgradeImprovement final : public KDAction {
 public:
  /// Takes a reference on inUnit and queues the action on the interface
  /// thread, which holds its own reference; the creator then drops its own.
  /// Without an interface thread (a tool, a test) it is performed at once.
  KDAUpgradeImprovement(KDComplexUnit* inUnit, int32_t inKind, bool inAdd, bool inInGame);
  ~KDAUpgradeImprovement() override;
  void Perform() override;
  void Undo() override {}

 private:
  KDComplexUnit* mUnit;  ///< one reference held
  int32_t mKind;
  bool mAdd;
  bool mInGame;
};
