// What a gatherer's load becomes at its drop site: the game variant's
// multiplier, the work-camp bonus for resources gathered near the site, and
// the civilization power that pays part of a delivery as another resource.
// Simulation thread, world lock held.
#pragma once

#include <cstdint>

class KDComplexUnit;
class KDUnitClass;

/// The civilization power that pays part of a delivery in another resource.
inline constexpr int32_t kkdDeliverySplitPower = 97;

/// The work-camp bonus share for n workers at a site: m = n held to
/// [0, inFirst's cap] (0 without inFirst), r = min(n − m, inSecond's cap − m)
/// compared as unsigned; inFirst's rate × m plus (with inBoth, or without
/// inFirst) inSecond's rate × r.
float KDComputeWorkCampBonus(int32_t inWorkers, const KDUnitClass* inFirst, const KDUnitClass* inSecond, bool inBoth);

/// Pays the gatherer's load to its owner: true when the owner took it. The
/// load is emptied.
bool KDDeliverCarriedResource(KDComplexUnit& ioGatherer, KDComplexUnit& ioDropSite);
