// A player's civilization changes in the editor: the Units tab's placement
// ends, the tab's list and the Players tab's rows follow, and every living
// unit of a class of the old civilization becomes its equivalent in the
// new one, in place. Performed by the action runner under the world write
// lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAction.h"

class KDSEPlayerScreen;
class KDSEUnit;

class KDSEAChangeCiv : public KDAction {
 public:
  KDSEAChangeCiv(int32_t inCivilization, KDSEPlayerScreen* inPlayerScreen, KDSEUnit* inUnitScreen,
                 int32_t inPlayerIndex)
      : KDAction(false),
        mCivilization(inCivilization),
        mPlayerScreen(inPlayerScreen),
        mUnitScreen(inUnitScreen),
        mPlayerIndex(inPlayerIndex) {}
  void Perform() override;
  void Undo() override {}

 private:
  int32_t mCivilization;
  KDSEPlayerScreen* mPlayerScreen;  ///< not owned; null: no rows to refresh
  KDSEUnit* mUnitScreen;            ///< not owned; null: the list stays
  int32_t mPlayerIndex;             ///< world player index
};
