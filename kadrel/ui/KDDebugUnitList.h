// The debug unit placement of the game form: the unit classes by name in
// the form's list (control 98); with the placing mode on and Shift or
// Control held, a click on the map makes a unit of the chosen class there,
// for the local player (Shift, or no line chosen in the player list,
// control 99) or for the chosen player, as a game message to all players.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"

class KDUIFMainGame;

inline constexpr uint32_t kkduiDebugUnitListControl = 98;
inline constexpr uint32_t kkduiDebugPlayerListControl = 99;

class KDDebugUnitList {
 public:
  /// Lists the placeable classes of the class table, names ascending.
  void Build(KDUIFMainGame* inForm);
  void FillComboBox();
  /// The chosen line of the list the mode reads (0 without a mode).
  int32_t GetSelection() const;
  /// 0 when a unit was ordered at the point; 9 when the click is not the
  /// placement's.
  int32_t PlaceAt(const GE2DPoint& inPoint);

  std::vector<std::string> mNames;
  std::vector<int32_t> mClassIndexes;
  KDUIFMainGame* mGameForm = nullptr;
  int32_t mCount = 0;
  int32_t mMode = 0;  ///< 0 off, 1 placing
  int32_t mLastIndex = -1;
};
