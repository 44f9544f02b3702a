// An area-effect template: what a kind of area effect does, read by the
// zones made from it. Templates are game data, fixed once loaded.
#pragma once

#include <cstdint>

struct KDAreaEffectTemplate {
  int32_t mIndex = 0;        ///< its entry in the template table (1 and up)
  int32_t mKind = 0;         ///< 1..14; the zone kind follows from it
  float mValue = 0.0f;       ///< the effect value (a rate, a level or a factor)
  float mSecondValue = 0.0f;
  int32_t mIconIndex = 0;    ///< the entry icon a unit inside shows
  int32_t mEffectEvent = 0;  ///< the effect event the zone starts on a unit it acts on; 0 none
};
