// The attribute catalogue: loading tables 17 and 32, prices and surcharges,
// and what each attribute type does to a player's class upgrade.
#include "kadrel/player/KDCivilizationManager.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

// Builds the attribute catalogue from table records and applies its entries to players. An
// attribute ID is a position in mCategories shifted left by 7, plus a type in the low 7 bits, so
// 300 means category 2, type 44. LoadCategories has to run first, because the attribute lookups go
// through those positions. ApplyAttribute reads the value, hands a power type to the powers
// manager and, for other types, walks the category's unit set; KDCBProcessUpgrade then finds the
// player's upgrade of each class and passes it to ApplyToClassUpgrade, which makes the change.
KDCivilizationManager gCivilizationManager;

namespace {
constexpr int32_t kCitizenKind = 22;

/// floor(y + 0.5), as an integer amount.
int32_t Nearest(float inValue) { return UMTruncateToInt32(std::floor(inValue + 0.5f)); }

/// A record count is refused when the file cannot hold that many records.
bool CountFits(FSBasicFile& inFile, uint32_t inCount, uint32_t inRecordSize) {
  // Dividing the remaining bytes avoids the overflow that inCount * inRecordSize could have in 32
  // bits. With 1000 bytes left and records of 124 bytes, 8 fit and a count of 9 is refused.
  return inCount <= kkdMaxTableRecords && inCount <= inFile.GetRemaining() / inRecordSize;
}

KDCivilizationManager::Category DecodeCategory(const KDRecord& inRecord) {
  namespace L = KDCivCategoryLayout;
  KDCivilizationManager::Category theCategory;
  theCategory.mNumberA = inRecord.GetInt32(L::kNumberA);
  theCategory.mNumberB = inRecord.GetInt32(L::kNumberB);
  theCategory.mCarried = inRecord.GetInt32(L::kCarried);
  theCategory.mSurcharge = inRecord.GetInt32(L::kSurcharge);
  theCategory.mUnitSet = inRecord.GetInt32(L::kUnitSet);
  // Types start at 1 but the record's arrays start at 0, so type 1 comes from element 0. Slot 0 of
  // both arrays keeps its zero.
  for (uint32_t t = 1; t <= L::kTypes; ++t) {
    theCategory.mValues[t] = inRecord.GetFloat(L::kValues, t - 1);
    theCategory.mPrices[t] = inRecord.GetFloat(L::kPrices, t - 1);
  }
  return theCategory;
}

/// The player's units of one class (both lists), for the changes that
/// touch the units as well as the class.
std::vector<KDUnit*> ClassUnitsOfPlayer(const KDPlayer& inPlayer, int32_t inClassID) {
  std::vector<KDUnit*> theUnits;
  KDCollectPlayerUnitsOfClass(inClassID, inPlayer.mNumber, theUnits, true, false);
  return theUnits;
}

/// Subtracts nearest(base x value) from one work rate.
void LowerRate(KDUnitClassUpgrade& ioUpgrade, const KDUnitClass& inClass, size_t inEntry, float inValue) {
  // The cut is a share of the class's base rate, not of the current one: two upgrades of 0.1 on a
  // base of 50 take off 5 each time.
  ioUpgrade.mRates[inEntry] -= Nearest(static_cast<float>(inClass.mRates[inEntry]) * inValue);
}
}  // namespace

void KDCivilizationManager::Clear() {
  mCategories.clear();
  mPremade.clear();
  mPremadeGroups.clear();
}

ESResult KDCivilizationManager::LoadCategories(FSBasicFile& inFile) {
  const KDTableLayout& theLayout = KDCivCategoryLayout::kTable;
  KDTableReader theReader(inFile, theLayout);
  mCategories.clear();
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  // A refused count turns into zero records instead of an early return, so the powers category is
  // still appended and the error is still returned.
  if (!CountFits(inFile, theCount, theLayout.mRecordSize)) {
    theResult = keseOutOfRange;
    theCount = 0;
  }
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(theLayout.mRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    if (theResult != keseOK) break;
    Category theCategory = DecodeCategory(theRecord);
    // A skipped record takes no position, so later records move down by one. Attribute IDs
    // therefore count kept records, not file records.
    if (theCategory.mNumberB <= 0) continue;
    // The catalogue keeps the first records that fit beside the powers
    // category; the rest of the file is still read, so that its errors show.
    if (mCategories.size() + 1 < kMaxCategories) mCategories.push_back(theCategory);
  }
  AppendPowersCategory();
  return theResult;
}

void KDCivilizationManager::AppendPowersCategory() {
  Category thePowers;
  // Both numbers go on from the last kept record: after 12 and 7 the powers category gets 13 and
  // 8, and in an empty catalogue it gets 1 and 1.
  thePowers.mNumberA = mCategories.empty() ? 1 : mCategories.back().mNumberA + 1;
  thePowers.mNumberB = mCategories.empty() ? 1 : mCategories.back().mNumberB + 1;
  thePowers.mCarried = kPowersCarried;
  thePowers.mUnitSet = kPowersUnitSet;
  // Slots outside the power range stay 0, so in this category no other type has a value or a
  // price.
  for (int32_t t = kFirstPowerType; t <= kLastPowerType; ++t) {
    thePowers.mValues[static_cast<size_t>(t)] = 0.01f;
    thePowers.mPrices[static_cast<size_t>(t)] = 0.01f;
  }
  mCategories.push_back(thePowers);
}

ESResult KDCivilizationManager::LoadPremadeCivilizations(FSBasicFile& inFile) {
  namespace L = KDPremadeCivilizationLayout;
  mPremade.clear();
  mPremadeGroups.clear();
  KDTableReader theReader(inFile, L::kTable);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  if (!CountFits(inFile, theCount, L::kRecordSize)) return keseOutOfRange;
  // The records are gathered apart because the group list has to be built in sorted order. If a
  // record fails, those read before it are still sorted and kept, and the error is returned.
  std::vector<PremadeCivilization> theRead;
  theRead.reserve(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(L::kRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    if (theResult != keseOK) break;
    theRead.push_back({theRecord.mBytes, theRecord.GetInt32(L::kSortKey), theRecord.GetInt32(L::kGroup)});
  }
  // Equal keys keep their file order, which makes the group list the same
  // on every machine.
  std::stable_sort(theRead.begin(), theRead.end(),
                   [](const PremadeCivilization& a, const PremadeCivilization& b) { return a.mSortKey < b.mSortKey; });
  // Keys 3, 1, 3 with groups 7, 5, 7 give the records in key order 1, 3, 3 and the group list 5,
  // 7.
  for (PremadeCivilization& theCivilization : theRead) {
    if (std::find(mPremadeGroups.begin(), mPremadeGroups.end(), theCivilization.mGroup) == mPremadeGroups.end()) {
      mPremadeGroups.push_back(theCivilization.mGroup);
    }
    mPremade.push_back(std::move(theCivilization));
  }
  return theResult;
}

bool KDCivilizationManager::GetAttributeValues(uint32_t inAttributeID, float* outValue, float* outPrice) const {
  const Category* theCategory = GetCategory(GetCategoryIndex(inAttributeID));
  if (theCategory == nullptr) return false;
  // Seven bits allow types up to 127, but the slots end at 97. A type from 98 to 127 in an
  // existing category succeeds with value and price 0.
  const auto theType = static_cast<size_t>(GetAttributeType(inAttributeID));
  if (outValue != nullptr) *outValue = theType < theCategory->mValues.size() ? theCategory->mValues[theType] : 0.0f;
  if (outPrice != nullptr) *outPrice = theType < theCategory->mPrices.size() ? theCategory->mPrices[theType] : 0.0f;
  return true;
}

int32_t KDCivilizationManager::GetSurcharge(uint32_t inAttributeID) const {
  const Category* theCategory = GetCategory(GetCategoryIndex(inAttributeID));
  return theCategory != nullptr ? theCategory->mSurcharge : 0;
}

// The type plays no part and repeated IDs count each time: 256, 300 and 300 all lie in category 2,
// which makes 3.
int32_t KDCivilizationManager::CountInCategory(uint32_t inAttributeID, const std::vector<uint16_t>& inAttributes) {
  int32_t theCount = 0;
  for (uint16_t theID : inAttributes) {
    if (GetCategoryIndex(theID) == GetCategoryIndex(inAttributeID)) ++theCount;
  }
  return theCount;
}

bool KDCivilizationManager::ApplyAttribute(uint32_t inAttributeID, uint32_t inPlayerNumber) const {
  float theValue = 0;
  if (!GetAttributeValues(inAttributeID, &theValue, nullptr)) return false;
  KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayerNumber);
  const int32_t theType = GetAttributeType(inAttributeID);
  if (IsPowerType(theType)) {
    // A power belongs to the player, not to a class: it is added once,
    // whatever the category's unit set holds.
    if (thePlayer != nullptr) gCivPowersManager.AddPower(*thePlayer, theType);
    return true;
  }
  // GetAttributeValues has just found this category, so GetCategory does not return null here. A
  // missing unit set or player still gives true, because false is kept for a category that does
  // not exist.
  const KDUnitSet* theSet =
      gUnitSetManager.GetUnitSet(GetCategory(GetCategoryIndex(inAttributeID))->mUnitSet);
  if (theSet == nullptr || thePlayer == nullptr) return true;
  KDCBProcessUpgrade theFunctor(thePlayer, theType, theValue);
  theSet->ForEachUnitClass([&theFunctor](int32_t inClassID) { return theFunctor(inClassID); });
  return true;
}

bool KDCBProcessUpgrade::operator()(int32_t inUnitClassID) {
  if (mPlayer == nullptr || KDGetUnitClass(inUnitClassID) == nullptr) return true;
  KDUnitClassUpgrade* theUpgrade = mPlayer->GetClassUpgrade(inUnitClassID);
  if (theUpgrade == nullptr) return true;
  float theValue = mValue;
  if (mType == 2) {
    const KDGameVariant* theVariant = KDUnitClassUpgrade::GetGameVariant().mVariant;
    // A factor of 0.5 raises a value of 0.2 to 0.3. Without a variant the factor is 0 and the
    // value stays as it is.
    theValue = ((theVariant != nullptr ? theVariant->GetUnitClassFactor(inUnitClassID) : 0.0f) + 1.0f) * mValue;
  }
  KDCivilizationManager::ApplyToClassUpgrade(*theUpgrade, mType, inUnitClassID, theValue, *mPlayer);
  return true;
}

// Most amounts are shares of the class's base values, so repeated attributes add up without
// compounding; types 15, 16 and 23 multiply the current value instead. Types 16, 20 and 21 change
// the player, so a walk over a unit set applies them once for each class that has an upgrade.
void KDCivilizationManager::ApplyToClassUpgrade(KDUnitClassUpgrade& u, int32_t inType, int32_t inClassID, float x,
                                                KDPlayer& ioPlayer) {
  const KDUnitClass& k = u.GetClass();
  // ApplyAttribute has already dealt with power types before its walk; this branch serves calls
  // that come here directly.
  if (IsPowerType(inType)) {
    gCivPowersManager.AddPower(ioPlayer, inType);
    return;
  }
  switch (inType) {
    case 1:
      // A class without base attack gains none. Otherwise the gain is at least 1: a base of 3 with
      // 0.2 gives 0.6, which is raised to 1.
      if (k.mBaseAttack != 0) u.mAttack += std::max(static_cast<float>(k.mBaseAttack) * x, 1.0f);
      break;
    case 2:
      // The units of the class follow in proportion; while a saved game
      // loads they keep theirs.
      KDApplyHitPointUpgrade(u, inClassID, x, ioPlayer);
      break;
    case 3:
      // There is no minimum here, so a small share can round away: a base of 4 with 0.1 gives 0.4,
      // and nothing is subtracted.
      u.mReloadTime -= Nearest(static_cast<float>(k.mBaseReloadTime) * x);
      break;
    case 4:
      for (size_t i = 0; i < u.mStatusAttributes.size(); ++i) {
        u.mStatusAttributes[i] += static_cast<float>(std::max(Nearest(static_cast<float>(k.mStatusAttributes[i]) * x), 1));
      }
      break;
    case 5: {
      // The units see with the old range until the new one is set.
      const std::vector<KDUnit*> theUnits = ClassUnitsOfPlayer(ioPlayer, inClassID);
      for (KDUnit* theUnit : theUnits) theUnit->RemoveVisibilityHere();
      u.SetRangeBonus(k.mBaseRange * u.mRangeFactor + u.mRangeBonus + std::max(k.mBaseRange * x, 1.0f));
      u.mLineOfSight += std::max(k.mLineOfSight * x, 1.0f);
      for (KDUnit* theUnit : theUnits) theUnit->AddVisibilityHere();
      break;
    }
    case 6:
      u.SetSpeed(k.mMaxVelocity * x + u.mSpeed);
      break;
    case 7:
      u.mFlightTime += std::max(Nearest(static_cast<float>(k.mBaseFlightTime) * x), 1);
      break;
    case 8:
      u.mAreaEffect += k.mBaseAreaEffect * x;
      break;
    case 9:
      // Types 9 and 17 divide rate entry 4 between them: 9 lowers it for classes of other kinds,
      // 17 for kind 22 only.
      if (k.mKind != kCitizenKind) {
        LowerRate(u, k, 5, x);
        LowerRate(u, k, 4, x);
      }
      break;
    case 10: LowerRate(u, k, 0, x); break;
    case 11: LowerRate(u, k, 2, x); break;
    case 12: LowerRate(u, k, 6, x); break;
    case 13: LowerRate(u, k, 1, x); break;
    case 14: LowerRate(u, k, 3, x); break;
    case 15:
      // Repeated use compounds: 0.2 applied twice leaves 0.8 and then 0.64 of the starting value.
      u.mTechValues.mAttribute50Value = (1.0f - x) * u.mTechValues.mAttribute50Value;
      break;
    case 16:
      ioPlayer.mCivPowerFactor *= x;
      break;
    case 17:
      if (k.mKind == kCitizenKind) LowerRate(u, k, 4, x);
      break;
    case 18:
      u.mRepairRate += std::max(Nearest(static_cast<float>(k.mBaseRepairRate) * x), 1);
      break;
    case 20:
      ioPlayer.mClassFactor += x;
      break;
    case 21:
      ioPlayer.mPopulationLimit += Nearest(static_cast<float>(ioPlayer.GetBasePopulationLimit(false)) * x);
      ioPlayer.GetPopulationLimit(false);
      break;
    case 23:
      u.mTechValues.mAttribute44Value = (1.0f - x) * u.mTechValues.mAttribute44Value;
      break;
    default:
      // 19 waits for its class value; 22, 24..37 and 98 on do nothing.
      break;
  }
}
