// Small look-ups that serve the players beside the simulation: whether a
// player meets a numbered requirement, the special requirement table, the
// comparison of two technology entries and a saved pair of 32-bit values.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDPlayer;

/// Requirement ids: below kKDConditionRequirementEnd a condition flag of the
/// player; kKDDefineRequirementFirst..Last a civilization-specific unit
/// define (id − first indexes the defines); kKDSpecialRequirement an entry
/// of gSpecialRequirements. Every other id is never met.
constexpr int32_t kKDConditionRequirementEnd = 60;
constexpr int32_t kKDDefineRequirementFirst = 1000;
constexpr int32_t kKDDefineRequirementLast = 1028;
constexpr int32_t kKDSpecialRequirement = 10000;
constexpr uint16_t kKDSpecialRequirementAttribute = 6132;

/// Requirement id → civilization attribute id.
extern std::map<int32_t, uint16_t> gSpecialRequirements;

bool KDPlayerHasRequirement(int32_t inID, const KDPlayer* inPlayer);
/// Start-up: maps the special requirement to its civilization attribute.
void KDRegisterSpecialRequirements();

/// A technology as the tech-tree containers hold it: its id and the two
/// values the comparison looks at.
struct KDTechEntry {
  int32_t mTechID = 0;
  int32_t mTarget = 0;
  int32_t mSecondValue = 0;
};
constexpr int32_t kKDTechKindTargeted = 0x33;   ///< '3': entries match by target
constexpr int32_t kKDTechKindSecondValue = 0x29;  ///< ')': entries match by second value

/// False when either technology is missing from the template or their kinds
/// differ; kind '3' compares targets, kind ')' second values, others match.
bool KDTechEntriesMatch(const KDTechEntry& inA, const KDTechEntry& inB);

/// Two 32-bit little-endian values back to back; the second is read or
/// written only when the first succeeded.
ESResult KDReadPair(FSBasicFile& inFile, std::pair<int32_t, int32_t>& outPair);
ESResult KDWritePair(FSBasicFile& outFile, const std::pair<int32_t, int32_t>& inPair);
