// The computer player's view of the unit types it can make, and its
// favourite land, sea and air types.
#include <iterator>
#include <map>
#include <vector>

#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
constexpr uint32_t kCPTrainableClassFlag = 1;
/// The civilization power whose units a land favourite may also be drawn
/// from (civilization attribute bit 0), and the class flag they carry.
constexpr int32_t kFavoriteUnitPower = KDCivPowersManager::kFirstPower;
constexpr uint32_t kFavoritePowerUnitFlag = 23;
constexpr int32_t kLastEpoch = 13;
}  // namespace

void KDComputerPlayer::CollectUnitTypesByAIFamily(std::map<int32_t, std::vector<int32_t>>& outTypes,
                                                  const KDAIFOUnitSelectionScreener& inScreener,
                                                  bool inTrainableOnly) const {
  for (int32_t theID = 0; theID < kkdMaxUnitClassID; ++theID) {
    const KDUnitClass* const theClass = KDGetUnitClass(theID);
    if (theClass == nullptr || (inTrainableOnly && !theClass->TestFlag(kCPTrainableClassFlag)) || !inScreener.Screen(theClass))
      continue;
    const int32_t theFamily = KDCPGetAIFamily(theClass);
    if (theFamily != 0) outTypes[theFamily].push_back(theID);
  }
}

void KDComputerPlayer::ChooseFavorite(bool inAir, bool inSea, bool inLand, int32_t& ioFavorite) {
  const int32_t theCurrent = mTechTree != nullptr ? mTechTree->mCurrentEpoch : 0;
  const int32_t theEpoch = theCurrent >= 0 && theCurrent <= kLastEpoch ? theCurrent : 0;
  const KDAIFOFavoriteUnitScreener theScreener(this, theEpoch, 0, inAir, inSea, inLand);
  std::map<int32_t, std::vector<int32_t>> theFamilies;
  CollectUnitTypesByAIFamily(theFamilies, theScreener, true);
  KDCivPowerRecord thePower;
  if (inLand && TestCivFlag(0) && mTechTree != nullptr && gCivPowersManager.GetPowerInfo(kFavoriteUnitPower, thePower)) {
    // The power's own units weigh in every family: each family's list gets
    // them at its end, so that every family draw may fall on them.
    std::vector<int32_t> thePowerUnits;
    for (const auto& [theFamily, theClasses] : theFamilies) {
      for (auto i = theClasses.rbegin(); i != theClasses.rend(); ++i) {
        const KDUnitClass* const theClass = KDGetUnitClass(*i);
        if (theClass != nullptr && theClass->TestFlag(kFavoritePowerUnitFlag) &&
            mTechTree->GetDatabaseRecord(theClass->mTechTreeID) != nullptr &&
            gUnitSetManager.UnitSetContainsClass(*i, thePower.mUnitSet)) {
          thePowerUnits.push_back(*i);
        }
      }
    }
    for (auto& [theFamily, theClasses] : theFamilies) {
      theClasses.insert(theClasses.end(), thePowerUnits.begin(), thePowerUnits.end());
    }
  }
  if (!theFamilies.empty()) {
    auto theFamily = theFamilies.begin();
    std::advance(theFamily, KDCPASGRandomInt(0, static_cast<int32_t>(theFamilies.size()) - 1));
    const std::vector<int32_t>& theClasses = theFamily->second;
    ioFavorite = theClasses[static_cast<size_t>(KDCPASGRandomInt(0, static_cast<int32_t>(theClasses.size()) - 1))];
  }
  mFavoritesHistory.emplace_back(ioFavorite, theCurrent);
}
