/*
 * Answers questions about players and technologies and reads or writes pairs of integers, holding
 * no state but one map. A requirement id is sorted by its range into a player flag, a unit define
 * or an entry of that map, and each path ends in a plain yes or no. The map has to be filled by
 * the registration call first, since until then the special requirement counts as unmet. The
 * technology comparison works on the global tree template, not on a player's own tree.
 */
#include "kadrel/physics/KDPlayerRequirements.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"

std::map<int32_t, uint16_t> gSpecialRequirements;

namespace {

bool HasDefineRequirement(int32_t inDefineIndex, const KDPlayer& inPlayer) {
  const KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(inDefineIndex);
  if (theDefine == nullptr) return false;
  const int32_t theCivilization = inPlayer.GetCivilizationNumber();
  // A civilization number below 1 has no slot to test; checking it first also keeps a negative
  // number from turning into a huge unsigned index.
  return theCivilization >= 1 && theDefine->HasSlotEntry(static_cast<uint32_t>(theCivilization));
}

bool HasSpecialRequirement(int32_t inID, const KDPlayer& inPlayer) {
  const auto theFound = gSpecialRequirements.find(inID);
  if (theFound == gSpecialRequirements.end()) return false;
  // An attribute in the civilization's list is one it has available.
  const std::vector<uint16_t>& theAttributes = inPlayer.mCivilization.mAttributes;
  return std::find(theAttributes.begin(), theAttributes.end(), theFound->second) != theAttributes.end();
}

}  // namespace

bool KDPlayerHasRequirement(int32_t inID, const KDPlayer* inPlayer) {
  if (inPlayer == nullptr || inID < 0) return false;
  if (inID < kKDConditionRequirementEnd) return inPlayer->TestCivFlag(static_cast<uint32_t>(inID));
  // Both ends belong to the range: 1000 asks for define 0, 1003 for define 3 and 1028 for define
  // 28. Ids from 60 to 999 fall through to false.
  if (inID >= kKDDefineRequirementFirst && inID <= kKDDefineRequirementLast) {
    return HasDefineRequirement(inID - kKDDefineRequirementFirst, *inPlayer);
  }
  if (inID == kKDSpecialRequirement) return HasSpecialRequirement(inID, *inPlayer);
  return false;
}

void KDRegisterSpecialRequirements() {
  gSpecialRequirements.insert({kKDSpecialRequirement, kKDSpecialRequirementAttribute});
}

bool KDTechEntriesMatch(const KDTechEntry& inA, const KDTechEntry& inB) {
  const KDTechTreeNode* theA = gTechTree.GetDatabaseRecord(inA.mTechID);
  const KDTechTreeNode* theB = gTechTree.GetDatabaseRecord(inB.mTechID);
  // An id missing from the template does not match even itself.
  if (theA == nullptr || theB == nullptr || theA->GetKind() != theB->GetKind()) return false;
  if (theA->GetKind() == kKDTechKindTargeted) return inA.mTarget == inB.mTarget;
  if (theA->GetKind() == kKDTechKindSecondValue) return inA.mSecondValue == inB.mSecondValue;
  return true;
}

ESResult KDReadPair(FSBasicFile& inFile, std::pair<int32_t, int32_t>& outPair) {
  ESResult theResult = inFile.Read(outPair.first);
  if (theResult == keseOK) theResult = inFile.Read(outPair.second);
  return theResult;
}

ESResult KDWritePair(FSBasicFile& outFile, const std::pair<int32_t, int32_t>& inPair) {
  ESResult theResult = outFile.Write(inPair.first);
  if (theResult == keseOK) theResult = outFile.Write(inPair.second);
  return theResult;
}
