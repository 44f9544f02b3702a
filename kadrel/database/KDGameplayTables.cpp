// Gameplay tables.
#include "kadrel/database/KDGameplayTables.h"

#include <cmath>

#include "engine/ge/GETypes.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDRecordTable.h"
#include "kadrel/database/KDUnitSetQuery.h"

namespace {
// Turns the records of seven gameplay table files into in-memory tables held in this namespace and
// answers look-ups on them. Apart from the to-hit matrix, a load empties its table and then builds
// one object per accepted record, through one of two helpers that differ in what an index means
// afterwards. Game variants ask the installed unit-set query at look-up time, so their factors
// depend on it being set. Animals take a use of graphic objects while they are built and give it
// back in their destructor. The graphics table therefore has to be loaded before the animals and
// released after them.
KDRecordTable<KDColorTable> sColors;
std::array<std::array<float, KDToHitLayout::kRows>, KDToHitLayout::kRows> sToHit{};
KDRecordTable<KDUCUpgradeTable> sUpgrades;
KDRecordTable<KDUnitBehavior> sUnitBehaviors;
KDRecordTable<KDStartingResources> sStartingResources;
KDRecordTable<KDGameVariant> sGameVariants;
KDRecordTable<KDAnimal> sAnimals;
// Borrowed pointer, null until it is set. While it is null no set holds any class, so class
// factors fall back to their defaults.
const KDUnitSetQuery* sUnitSetQuery = nullptr;

// Loads with one element per record; inKeep false leaves the element empty.
template <class T, class Make>
ESResult LoadIndexed(FSBasicFile& inFile, const KDTableLayout& inLayout, KDRecordTable<T>& ioTable, Make&& inMake) {
  // The old elements are destroyed before anything is read, so pointers obtained from Get do not
  // survive a reload.
  ioTable.Release();
  // The table is sized as soon as the count is known, which makes element i the record i of the
  // file. When inMake returns null the slot stays empty: with records 0, 1 and 2 and record 1
  // refused, record 2 is still at index 2 and Get(1) gives null.
  return KDReadTable(
      inFile, inLayout, [&](uint32_t inCount) { ioTable.Resize(inCount); },
      [&](uint32_t inIndex, const KDRecord& inRecord) { ioTable.Set(inIndex, inMake(inIndex, inRecord)); });
}

// Loads only the records inKeep accepts, so that indexes count those alone.
template <class T>
ESResult LoadStored(FSBasicFile& inFile, const KDTableLayout& inLayout, KDRecordTable<T>& ioTable,
                    bool (*inKeep)(const KDRecord&)) {
  // As in LoadIndexed, a reload destroys the former elements first.
  ioTable.Release();
  // The count callback does nothing, because how many records are kept is known only after each
  // was tested. Kept records close up: with records 0, 1 and 2 and record 1 refused, record 2 ends
  // at index 1.
  return KDReadTable(
      inFile, inLayout, [](uint32_t) {},
      [&](uint32_t, const KDRecord& inRecord) {
        if (inKeep(inRecord)) ioTable.Append(std::make_unique<T>(inRecord));
      });
}

// GetColorAt returns a reference to this constant, so it needs static lifetime.
const KDColor kWhite{};
}  // namespace

void KDSetUnitSetQuery(const KDUnitSetQuery* inQuery) { sUnitSetQuery = inQuery; }
const KDUnitSetQuery* KDGetUnitSetQuery() { return sUnitSetQuery; }
// Answers false when no query is installed and for a set number outside 0 to count - 1, so the
// query is asked about existing sets only. The sign is tested before the cast to unsigned, which
// keeps the comparison with the count meaningful.
bool KDUnitSetHoldsClass(int32_t inSetID, int32_t inClassID) {
  if (sUnitSetQuery == nullptr || inSetID < 0 || static_cast<uint32_t>(inSetID) >= sUnitSetQuery->GetUnitSetCount()) {
    return false;
  }
  return sUnitSetQuery->UnitSetHoldsClass(inSetID, inClassID);
}

// ------------------------------------------------------------------ colours
uint32_t KDPackColor(const KDColor& inColor) {
  const auto theByte = [](float inValue) { return GEColor::ChannelToByte(inValue); };
  // Packs as alpha, red, green, blue from the top byte down, with alpha fully opaque. Channel
  // bytes 255, 128 and 0 give 0xFFFF8000.
  return 0xFF000000u | theByte(inColor.mRed) << 16 | theByte(inColor.mGreen) << 8 | theByte(inColor.mBlue);
}

KDColorTable::KDColorTable(const KDRecord& inRecord) {
  const auto theRead = [&](const KDFieldLayout& inField) {
    return KDColor{inRecord.GetFloat(inField, 0), inRecord.GetFloat(inField, 1), inRecord.GetFloat(inField, 2)};
  };
  mColors[0] = theRead(KDColorLayout::kFirst);
  mColors[1] = theRead(KDColorLayout::kSecond);
  // Derived from the second colour and not read from the record, so mColors[1] must be filled
  // first. A channel of 0.5 becomes 0.3.
  mColors[2] = KDColor{mColors[1].mRed * 0.6f, mColors[1].mGreen * 0.6f, mColors[1].mBlue * 0.6f};
  mColors[3] = theRead(KDColorLayout::kFourth);
  // Packed once all four colours are final. Code that changes mColors later has to pack again, or
  // the two arrays disagree.
  for (size_t i = 0; i < mColors.size(); ++i) mPacked[i] = KDPackColor(mColors[i]);
}

const KDColor& KDColorTable::GetColorAt(uint32_t inWhich) const { return inWhich < 4 ? mColors[inWhich] : kWhite; }
uint32_t KDColorTable::GetPackedColorAt(uint32_t inWhich) const {
  return inWhich < 4 ? mPacked[inWhich] : KDPackColor(kWhite);
}

ESResult KDColorTable::Load(FSBasicFile& inFile) {
  return LoadIndexed(inFile, KDColorLayout::kTable, sColors,
                     [](uint32_t, const KDRecord& inRecord) { return std::make_unique<KDColorTable>(inRecord); });
}
void KDColorTable::Release() { sColors.Release(); }
uint32_t KDColorTable::GetCount() { return sColors.GetCount(); }
KDColorTable* KDColorTable::Get(int64_t inIndex) { return sColors.Get(inIndex); }
KDColor KDColorTable::GetColor(int64_t inIndex) {
  const KDColorTable* theEntry = sColors.Get(inIndex);
  // Returned by value, so the colour stays valid after the table is released. An empty slot gives
  // white as well.
  return theEntry != nullptr ? theEntry->mColors[0] : kWhite;
}
uint32_t KDColorTable::FindColor(float inRed, float inGreen, float inBlue) {
  const KDColor theWanted{inRed, inGreen, inBlue};
  for (uint32_t theIndex = 0; theIndex < sColors.GetCount(); ++theIndex) {
    const KDColorTable* theEntry = sColors.Get(theIndex);
    if (theEntry != nullptr && theEntry->mColors[0] == theWanted) return theIndex;
  }
  // 0 is also the index of a real entry, so the result alone does not tell a match at entry 0 from
  // no match.
  return 0;
}

// ------------------------------------------------------------------- to-hit
ESResult KDWeaponToHit::Load(FSBasicFile& inFile) {
  // Rows are gathered in a local matrix, so sToHit keeps its former content until the record count
  // has proved right.
  std::array<std::array<float, KDToHitLayout::kRows>, KDToHitLayout::kRows> theRows{};
  bool theCounted = false;
  bool theWhole = false;
  const ESResult theResult = KDReadTable(
      inFile, KDToHitLayout::kTable,
      [&](uint32_t inCount) {
        // Tells a read that ended before the count was known, whose result goes back to the
        // caller, from a file with another number of records.
        theCounted = true;
        theWhole = inCount == KDToHitLayout::kRows;
      },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        // With a different record count inIndex could run past the last row of theRows, so no row
        // is stored at all.
        if (!theWhole) return;
        for (uint32_t i = 0; i < KDToHitLayout::kRows; ++i) {
          // The record holds whole percentages: 75 is stored as 0.75.
          theRows[inIndex][i] = static_cast<float>(inRecord.GetInt32(KDToHitLayout::kPercent, i)) * 0.01f;
        }
      });
  // Any other count than six loads nothing and is not an error.
  if (!theCounted) return theResult;
  if (!theWhole) return keseOK;
  sToHit = theRows;
  return theResult;
}
void KDWeaponToHit::Release() { sToHit = {}; }
float KDWeaponToHit::Get(int64_t inRow, int64_t inColumn) {
  // Rows and columns share the bound because the matrix is square. The 64-bit arguments are tested
  // before they are used as indexes.
  if (inRow < 0 || inColumn < 0 || inRow >= KDToHitLayout::kRows || inColumn >= KDToHitLayout::kRows) return 0.0f;
  return sToHit[inRow][inColumn];
}

// ----------------------------------------------------------------- upgrades
KDUCUpgradeTable::KDUCUpgradeTable(const KDRecord& inRecord) {
  // A pair without a factor in the record stays neutral when multiplied.
  mFactors.fill(1.0f);
  // Pair: record offsets of its factor and value (0: the default stays).
  static constexpr uint32_t kSources[kPairs][2] = {
      {208, 148}, {156, 100}, {176, 120}, {184, 128}, {188, 132}, {192, 136}, {180, 124}, {172, 116},
      {196, 140}, {160, 104}, {200, 144}, {168, 112}, {204, 0},   {0, 0},     {164, 108}, {212, 152}};
  for (uint32_t thePair = 0; thePair < kPairs; ++thePair) {
    // Pair 0 takes its factor from offset 208 and its value from 148. Pair 12 has a factor at 204
    // but no value here, and pair 13 has neither, so it keeps 1.0 and 0.
    if (kSources[thePair][0] != 0) mFactors[thePair] = inRecord.GetFloat(kSources[thePair][0]);
    if (kSources[thePair][1] != 0) mValues[thePair] = inRecord.GetInt32(kSources[thePair][1]);
  }
  // Pair 12's value is a switch word kept as a float bit pattern of 1.0 or 0.
  const float theSwitch = inRecord.GetInt32(KDUpgradeLayout::kPair12Switch) == 1 ? 1.0f : 0.0f;
  // Copies the bits without converting them: a switch of 1 makes the word 0x3F800000, so
  // GetValue(12) gives 1065353216 while GetValueAsFloat(12) gives 1.0.
  __builtin_memcpy(&mValues[12], &theSwitch, sizeof theSwitch);
  mExtraValue = inRecord.GetInt32(KDUpgradeLayout::kExtraValue);
}

// Reinterprets the 32 bits of the value word; a cast would convert the number instead. A pair
// outside the range yields the word 0 and so 0.0.
float KDUCUpgradeTable::GetValueAsFloat(uint32_t inPair) const {
  const int32_t theWord = GetValue(inPair);
  float theValue = 0.0f;
  __builtin_memcpy(&theValue, &theWord, sizeof theValue);
  return theValue;
}

ESResult KDUCUpgradeTable::Load(FSBasicFile& inFile) {
  return LoadIndexed(inFile, KDUpgradeLayout::kTable, sUpgrades, [](uint32_t, const KDRecord& inRecord) {
    // A negative id leaves an empty slot, so the upgrades after it keep their record index and
    // callers of Get must expect null.
    return inRecord.GetInt32(KDUpgradeLayout::kID) < 0 ? nullptr : std::make_unique<KDUCUpgradeTable>(inRecord);
  });
}
void KDUCUpgradeTable::Release() { sUpgrades.Release(); }
uint32_t KDUCUpgradeTable::GetCount() { return sUpgrades.GetCount(); }
KDUCUpgradeTable* KDUCUpgradeTable::Get(int64_t inIndex) { return sUpgrades.Get(inIndex); }

// ---------------------------------------------------------- unit behaviours
KDUnitBehavior::KDUnitBehavior(uint32_t inIndex, const KDRecord& inRecord)
    : mIndex(inIndex),
      mAllUnits(inRecord.GetByte(KDUnitBehaviorLayout::kAllUnits)),
      mWhenClassFlagSet(inRecord.GetByte(KDUnitBehaviorLayout::kWhenClassFlagSet)),
      mWhenClassFlagClear(inRecord.GetByte(KDUnitBehaviorLayout::kWhenClassFlagClear)) {
  for (uint32_t i = 0; i < mFlags.size(); ++i) mFlags[i] = inRecord.GetByte(KDUnitBehaviorLayout::kFlags, i);
}

bool KDUnitBehavior::AppliesToUnit(bool inClassFlagSet) const {
  // This byte overrules the other two. When it is 0, the flag of the class picks which byte
  // decides: with set = 1 and clear = 0 the behaviour applies only to classes that have their
  // flag.
  if (mAllUnits != 0) return true;
  return (inClassFlagSet ? mWhenClassFlagSet : mWhenClassFlagClear) != 0;
}

ESResult KDUnitBehavior::Load(FSBasicFile& inFile) {
  return LoadIndexed(inFile, KDUnitBehaviorLayout::kTable, sUnitBehaviors,
                     [](uint32_t inIndex, const KDRecord& inRecord) {
                       // A negative marker leaves an empty slot. The index handed to the
                       // constructor is therefore the one under which Get finds the behaviour.
                       return inRecord.GetInt32(KDUnitBehaviorLayout::kMarker) < 0
                                  ? nullptr
                                  : std::make_unique<KDUnitBehavior>(inIndex, inRecord);
                     });
}
void KDUnitBehavior::Release() { sUnitBehaviors.Release(); }
uint32_t KDUnitBehavior::GetCount() { return sUnitBehaviors.GetCount(); }
KDUnitBehavior* KDUnitBehavior::Get(int64_t inIndex) { return sUnitBehaviors.Get(inIndex); }

// ------------------------------------------------------- starting resources
KDStartingResources::KDStartingResources(const KDRecord& inRecord)
    : mScale(inRecord.GetByte(KDStartingResourcesLayout::kScale)) {
  // Types 2..6 are at elements 1..5, type 7 at element 0.
  for (uint32_t i = 0; i < 5; ++i) mAmounts[i] = inRecord.GetInt32(KDStartingResourcesLayout::kAmounts, i + 1);
  // Undoes the record's rotation so that type t sits at t - 2: type 2 comes from element 1 into
  // mAmounts[0], type 7 from element 0 into mAmounts[5].
  mAmounts[5] = inRecord.GetInt32(KDStartingResourcesLayout::kAmounts, 0);
}

int32_t KDStartingResources::GetAmount(int32_t inType, int64_t inCivilization) const {
  // Guards the index inType - 2 below; other types have no amount.
  if (inType < 2 || inType > 7) return 0;
  const int32_t theAmount = mAmounts[inType - 2];
  // Only the exact value 1 switches scaling on; another non-zero byte leaves the amount as stored.
  if (mScale != 1 || inType == 7) return theAmount;
  const KDDuvozerCivilizationTable* theCivilization = KDDuvozerCivilizationTable::Get(inCivilization);
  // An unknown civilization gets the unscaled amount. For a known one, 5 with a factor of 0.5 is
  // 2.5, plus 0.5 is 3.0, and the floor gives 3.
  if (theCivilization == nullptr) return theAmount;
  // Nearest integer, halves up; a factor from the table that is no number or
  // too large gives a defined amount.
  return UMTruncateToInt32(std::floor(static_cast<double>(theAmount) * theCivilization->GetStartingFactor(inType) + 0.5));
}

ESResult KDStartingResources::Load(FSBasicFile& inFile) {
  // Records with a negative marker are dropped and the later ones move up, so an index counts kept
  // records and may differ from the position in the file.
  return LoadStored(inFile, KDStartingResourcesLayout::kTable, sStartingResources, [](const KDRecord& inRecord) {
    return inRecord.GetInt32(KDStartingResourcesLayout::kMarker) >= 0;
  });
}
void KDStartingResources::Release() { sStartingResources.Release(); }
uint32_t KDStartingResources::GetCount() { return sStartingResources.GetCount(); }
KDStartingResources* KDStartingResources::Get(int64_t inIndex) { return sStartingResources.Get(inIndex); }

// ------------------------------------------------------------ game variants
KDGameVariant::KDGameVariant(const KDRecord& inRecord)
    : mID(inRecord.GetInt32(KDGameVariantLayout::kID)),
      mExtra1Factor(inRecord.GetFloat(KDGameVariantLayout::kExtra1Factor)),
      mExtra1Set(inRecord.GetInt32(KDGameVariantLayout::kExtra1Set)),
      mExtra2Factor(inRecord.GetFloat(KDGameVariantLayout::kExtra2Factor)),
      mExtra2Set(inRecord.GetInt32(KDGameVariantLayout::kExtra2Set)),
      mTurnFactor(inRecord.GetFloat(KDGameVariantLayout::kFloats240, 1)),
      mAccelerationFactor(inRecord.GetFloat(KDGameVariantLayout::kFloats240, 2)) {
  // The bound comes from the layout while both arrays have ten elements, so kPairs must not grow
  // beyond ten without them.
  for (uint32_t k = 0; k < KDGameVariantLayout::kPairs; ++k) {
    mPairSets[k] = inRecord.GetInt32(KDGameVariantLayout::kPairSets, k);
    mPairFactors[k] = inRecord.GetFloat(KDGameVariantLayout::kPairFactors, k);
  }
}

float KDGameVariant::GetUnitClassFactor(int32_t inClassID) const {
  for (uint32_t k = 0; k < KDGameVariantLayout::kPairs; ++k) {
    // Slots with set 0 or below are unused. The lowest slot whose set holds the class wins, so the
    // order of overlapping sets in the record matters.
    if (mPairSets[k] > 0 && KDUnitSetHoldsClass(mPairSets[k], inClassID)) return mPairFactors[k];
  }
  // No match gives 0.0 here, unlike the two extra factors below, which answer a neutral 1.0.
  return 0.0f;
}
float KDGameVariant::GetExtraFactor1(int32_t inClassID) const {
  return mExtra1Set > 0 && KDUnitSetHoldsClass(mExtra1Set, inClassID) ? mExtra1Factor : 1.0f;
}
float KDGameVariant::GetExtraFactor2(int32_t inClassID) const {
  return mExtra2Set > 0 && KDUnitSetHoldsClass(mExtra2Set, inClassID) ? mExtra2Factor : 1.0f;
}

ESResult KDGameVariant::Load(FSBasicFile& inFile) {
  // Variants with a negative id are skipped and the rest close up, so the index given to
  // KDGetGameVariant is not the variant's id.
  return LoadStored(inFile, KDGameVariantLayout::kTable, sGameVariants,
                    [](const KDRecord& inRecord) { return inRecord.GetInt32(KDGameVariantLayout::kID) >= 0; });
}
void KDGameVariant::Release() { sGameVariants.Release(); }
uint32_t KDGameVariant::GetCount() { return sGameVariants.GetCount(); }
KDGameVariant* KDGetGameVariant(int64_t inIndex) { return sGameVariants.Get(inIndex); }

// ------------------------------------------------------------------ animals
KDAnimal::KDAnimal(const KDRecord& inRecord)
    : mKind(inRecord.GetInt32(KDAnimalLayout::kKind)), mClassID(inRecord.GetInt32(KDAnimalLayout::kClassID)) {
  // Element 0 is the minimum and element 1 the maximum; they are taken as stored, without checking
  // their order.
  const auto theRange = [&inRecord](const KDFieldLayout& inField) {
    return Range{inRecord.GetInt32(inField, 0), inRecord.GetInt32(inField, 1)};
  };
  mHerdSize = theRange(KDAnimalLayout::kHerdSize);
  mBirthInterval = theRange(KDAnimalLayout::kBirthInterval);
  mBoatInterval = theRange(KDAnimalLayout::kBoatInterval);
  mMargin = theRange(KDAnimalLayout::kMargin);
  mMoveInterval = theRange(KDAnimalLayout::kMoveInterval);
  mAttackDelay = theRange(KDAnimalLayout::kAttackDelay);
  mHuntInterval = theRange(KDAnimalLayout::kHuntInterval);
  mHabitat = inRecord.GetInt32(KDAnimalLayout::kHabitat);
  mHerdsPerPlayer = inRecord.GetInt32(KDAnimalLayout::kHerdsPerPlayer);
  mAcceptableDistance = inRecord.GetInt32(KDAnimalLayout::kAcceptableDistance);
  mGrowthInterval = inRecord.GetInt32(KDAnimalLayout::kGrowthInterval);
  // Stored as whole percentages; a record without a start size makes
  // full-grown young.
  const int32_t theStart = inRecord.GetInt32(KDAnimalLayout::kStartSize);
  // 40 becomes 0.4, while 0 or a negative value becomes 1.0.
  mStartSize = theStart > 0 ? static_cast<float>(theStart) * 0.01f : 1.0f;
  // A percentage too, but without a substitute: 0 stays 0.0.
  mGrowthStep = static_cast<float>(inRecord.GetInt32(KDAnimalLayout::kGrowthStep)) * 0.01f;
  mBehaviour = inRecord.GetByte(KDAnimalLayout::kBehaviour);
  mReproduces = inRecord.GetByte(KDAnimalLayout::kReproduces);
  mHunts = inRecord.GetByte(KDAnimalLayout::kHunts);
  mHasLeader = inRecord.GetByte(KDAnimalLayout::kHasLeader);
  mRoams = inRecord.GetByte(KDAnimalLayout::kRoams);
  mGroupAttack = inRecord.GetByte(KDAnimalLayout::kGroupAttack);
  mGroupFlee = inRecord.GetByte(KDAnimalLayout::kGroupFlee);
  mParentalVengeance = inRecord.GetByte(KDAnimalLayout::kParentalVengeance);
  // Two kinds get a flag: 10 gives the value 4 and 11 gives 2. Other kinds keep 0.
  if (mKind == 10) mFlags |= 1u << 2;
  if (mKind == 11) mFlags |= 1u << 1;
  for (uint32_t i = 0; i < KDAnimalLayout::kIDs.mCount; ++i) {
    const int32_t theID = inRecord.GetInt32(KDAnimalLayout::kIDs, i);
    // Zero and negative slots are skipped, so a position in mIDs is not a slot number: 12, 0, 7
    // becomes 12, 7.
    if (theID > 0) mIDs.push_back(theID);
  }
  const int32_t theFirst = inRecord.GetInt32(KDAnimalLayout::kGraphicObject);
  // The look-up happens once, here, and the pointer is kept, so the graphics table must already be
  // loaded. A dropped graphic record gives null.
  if (theFirst >= 0) mGraphicObject = KDFindGraphicObject(theFirst);
  if (mGraphicObject != nullptr) mGraphicObject->AcquireMedia();
  for (uint32_t i = 0; i < KDAnimalLayout::kMoreGraphicObjects.mCount; ++i) {
    const int32_t theIndex = inRecord.GetInt32(KDAnimalLayout::kMoreGraphicObjects, i);
    KDGraphicObject* theObject = theIndex >= 0 ? KDFindGraphicObject(theIndex) : nullptr;
    // Unknown objects are left out, so users of the list need no null test.
    if (theObject == nullptr) continue;
    theObject->AcquireMedia();
    mGraphicObjects.push_back(theObject);
  }
}

// Works on the kept pointers, so the graphic objects must still exist. An object listed twice is
// released twice, matching the constructor. A copied animal would release the same uses again,
// which is why copying is deleted.
KDAnimal::~KDAnimal() {
  if (mGraphicObject != nullptr) mGraphicObject->ReleaseMedia();
  for (KDGraphicObject* theObject : mGraphicObjects) theObject->ReleaseMedia();
}

ESResult KDAnimal::Load(FSBasicFile& inFile) {
  return LoadStored(inFile, KDAnimalLayout::kTable, sAnimals, [](const KDRecord&) { return true; });
}
void KDAnimal::Release() { sAnimals.Release(); }
uint32_t KDAnimal::GetCount() { return sAnimals.GetCount(); }
KDAnimal* KDAnimal::Get(int64_t inIndex) {
  return inIndex >= 0 && inIndex < static_cast<int64_t>(sAnimals.GetCount()) ? sAnimals.Get(inIndex) : nullptr;
}
KDAnimal* KDAnimal::FindOfType(int32_t inType) {
  // Runs from the end so that the last record wins: with the type at indexes 2 and 5 the result is
  // record 5. Counting one above the index lets the unsigned counter stop at 0 without wrapping.
  for (uint32_t theIndex = sAnimals.GetCount(); theIndex > 0; --theIndex) {
    KDAnimal* theAnimal = sAnimals.Get(theIndex - 1);
    if (theAnimal != nullptr && theAnimal->GetKind() == inType) return theAnimal;
  }
  return nullptr;
}
int32_t KDAnimal::GetIndex() const {
  // An animal does not store its position, so it is found by comparing addresses. The cost grows
  // with the table.
  for (uint32_t theIndex = 0; theIndex < sAnimals.GetCount(); ++theIndex) {
    if (sAnimals.Get(theIndex) == this) return static_cast<int32_t>(theIndex);
  }
  return -1;
}

KDAnimal* KDFindAnimal(int32_t inClassID) {
  // Searches backwards like FindOfType, so among several records of one class the last is
  // returned.
  for (uint32_t theIndex = sAnimals.GetCount(); theIndex > 0; --theIndex) {
    KDAnimal* theAnimal = sAnimals.Get(theIndex - 1);
    if (theAnimal != nullptr && theAnimal->GetClassID() == inClassID) return theAnimal;
  }
  return nullptr;
}
