// How a computer player treats one kind of special unit when it fills an
// attack group: the share of its population the kind may take, the chance
// it is considered, and the bounds of the count drawn. A computer player
// holds fourteen, indexed by the kind; they are tuning, not saved.
#pragma once

#include <array>
#include <cstdint>

struct KDCPSpecialUnitInformation {
  float mPopulationShare = 0;  ///< at most this share of the population limit; 0 none
  float mChance = 0;           ///< probability the kind is considered at all
  float mCountFraction = 0;    ///< upper bound of the drawn share of the domain's places; 0: one unit
  int32_t mMaximumCount = 0;   ///< upper bound of the drawn count; 0 none
  int32_t mAbsoluteMaximum = 0;  ///< at most this many units of the kind; 0 none
};

inline constexpr uint32_t kkdcpSpecialUnitKinds = 14;
using KDCPSpecialUnitTable = std::array<KDCPSpecialUnitInformation, kkdcpSpecialUnitKinds>;

/// The computer player's special-unit tuning of our sample game. Indexes 0
/// to 3 and 9 to 13 serve the civilization-specific defines named beside
/// them, each considered now and then in small numbers; 7 and 8 are the
/// calamity casters, which may take a twentieth of the population.
inline constexpr KDCPSpecialUnitTable kkdcpDefaultSpecialUnits = {{
    {0.0f, 0.50f, 0.20f, 3, 4},   // 0: define 2
    {0.0f, 0.40f, 0.25f, 4, 6},   // 1: define 13
    {0.10f, 0.30f, 0.20f, 3, 0},  // 2: define 14
    {0.0f, 0.30f, 0.30f, 4, 8},   // 3: define 15
    {0.0f, 0.0f, 0.0f, 0, 0},     // 4: unused
    {0.0f, 0.0f, 0.0f, 0, 0},     // 5: unused
    {0.0f, 0.0f, 0.0f, 0, 0},     // 6: unused
    {0.05f, 1.0f, 0.0f, 2, 0},    // 7: the calamity casters of power 56
    {0.05f, 1.0f, 0.0f, 2, 0},    // 8: the calamity casters of power 38
    {0.0f, 0.35f, 0.20f, 3, 5},   // 9: define 22
    {0.0f, 0.25f, 0.15f, 2, 3},   // 10: define 25
    {0.0f, 0.25f, 0.15f, 2, 3},   // 11: define 23
    {0.0f, 0.30f, 0.20f, 3, 4},   // 12: define 24
    {0.0f, 0.20f, 0.10f, 2, 2},   // 13: define 29
}};
