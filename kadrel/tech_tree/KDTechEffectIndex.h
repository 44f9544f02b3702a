// The technology effect index: for every unit class, which technologies'
// research events touch it, by effect type and in research order, so that
// an effect applied while a tree jumps to its start epoch can tell whether a
// later technology from before that epoch overrides it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "kadrel/tech_tree/KDTechTreeNodeData.h"

struct KDTechEffectLists {
  /// Effect types with a list, in list order.
  static constexpr std::array<int32_t, 7> kTypes = {6, 15, 20, 16, 17, 18, 21};

  std::array<std::vector<int32_t>, 7> mLists;  ///< technology ids by kTypes position
  int32_t mType9Technology = kkdttNoTechnology;

  /// The list of an effect type, or null for a type without one.
  std::vector<int32_t>* GetList(int32_t inType);
};

/// By unit class id; built once from the template tree at start-up.
extern std::map<int32_t, KDTechEffectLists> gTechEffectIndex;
