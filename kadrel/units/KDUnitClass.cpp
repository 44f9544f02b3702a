// Unit class construction from its object record, its plain operations and
// the base behaviour of its virtual operations.
#include "kadrel/units/KDUnitClass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UResourceFile.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Builds a unit class from its object record and answers questions about the class. The
// constructor works in a fixed order: technology ids, empty flag sets, then ReadRecord, ReadFlags
// and ReadTechnologies, where each later step uses fields that an earlier one filled. Buttons,
// graphics, animals, behaviours and technologies are looked up while the class is being built, so
// their tables have to be filled beforehand. All classes share the two string tables held here,
// and until these are set the string getters return empty text.
const UResourceFile* sDatabaseStrings = nullptr;
const UResourceFile* sMainStrings = nullptr;

// ReadRecord cuts a longer line of sight down to this and reports it.
constexpr float kMaxLineOfSight = 32.0f;
constexpr float kDefaultAngleLimit = 0.34906584f;  // 20 degrees
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kZoneBlockOffset = 988;
constexpr uint32_t kZoneKindOffset = 1092;
constexpr uint32_t kTechIDCountOffset = 896;
constexpr uint32_t kTechIDsOffset = 1136;
/// The population and housing values lie in bytes the record otherwise
/// leaves unread.
constexpr uint32_t kPopulationOffset = 340;
constexpr uint32_t kHousingOffset = 344;
constexpr uint32_t kBonusRateOffset = 348;
constexpr uint32_t kBonusCapOffset = 352;
constexpr uint32_t kHeroMoraleOffset = 652;
constexpr uint32_t kEconomyLevelOffset = 656;
constexpr uint32_t kDetectionRadiusOffset = 660;
constexpr uint32_t kSlowFactorOffset = 664;
constexpr uint32_t kPushValueOffset = 668;

// Record floats from data: a value that is no number or past any integer
// gives a defined integer.
int32_t Milliseconds(float inSeconds) { return UMTruncateToInt32(inSeconds * 1000.0f); }
int32_t Truncated(float inValue) { return UMTruncateToInt32(inValue); }
// Turns infinities as well as values that are no number into 0; negative values pass unchanged.
float FiniteOrZero(float inValue) { return std::isfinite(inValue) ? inValue : 0.0f; }
}  // namespace

// The new class is referenced before the old one is released, so setting the class already held
// cannot drop its last reference in between. The member is changed before the release, so nothing
// the release sets off still finds the old class here.
void KDUnitClassRef::Set(KDUnitClass* inClass) {
  if (inClass != nullptr) inClass->Reference();
  KDUnitClass* const theOld = mClass;
  mClass = inClass;
  if (theOld != nullptr) theOld->Dereference();
}

// Only the pointers are kept, so both tables have to outlive their use by the classes. Null is
// allowed and switches the lookups off.
void KDUnitClass::SetStringTables(const UResourceFile* inDatabaseStrings, const UResourceFile* inMainStrings) {
  sDatabaseStrings = inDatabaseStrings;
  sMainStrings = inMainStrings;
}

UWideString KDUnitClass::GetMainString(uint32_t inID) {
  UWideString theText;
  if (sMainStrings != nullptr) sMainStrings->GetString(inID, theText);
  return theText;
}

KDUnitClass::KDUnitClass(bool inIsActiveKind, const KDRecord& inRecord, KDMovementModelType inModel)
    : mIsActiveKind(inIsActiveKind ? 1 : 0), mMovementModelType(inModel) {
  mPhysicsModelIndex = KDPhysicsModel::GetModelIndex(inModel);
  // The list holds at most 200 ids; a larger count is damaged data.
  uint32_t theTechCount = inRecord.GetUInt32(kTechIDCountOffset);
  if (theTechCount > kkdMaxClassTechIDs) {
    ESDebugOut("KDUnitClass::KDUnitClass: unit %s lists %u technologies; only %u are read.\n",
               inRecord.GetText(0, 104).c_str(), theTechCount, kkdMaxClassTechIDs);
    // The count is cut before the resize, so the loop below reads no further than the list's room
    // in the record.
    theTechCount = kkdMaxClassTechIDs;
  }
  mTechIDs.resize(theTechCount);
  for (uint32_t i = 0; i < theTechCount; ++i) mTechIDs[i] = inRecord.GetInt32(kTechIDsOffset + 4 * i);
  // Both sets are reset before the reading steps set bits in them; resetting them later would wipe
  // those bits.
  mFlags.Reset(kkdUnitFlagBits);
  mAbilities.Reset(kkdUnitAbilityBits);
  // ReadRecord has to come first: ReadFlags tests mClassID and mResourceType, and ReadTechnologies
  // needs the technology ids and the zone block.
  ReadRecord(inRecord);
  ReadFlags(inRecord);
  ReadTechnologies();
  // Sized by the number of unit sets known at this moment, so the sets have to be registered
  // before the classes are built.
  mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
}

// The numbers are byte offsets into the record. The order of the lines matters in places:
// mClassID, mKind, mResourceType, mBaseAttack and mPlayerListIndex are read first and then decide
// how later fields are filled.
void KDUnitClass::ReadRecord(const KDRecord& inRecord) {
  const KDRecord& r = inRecord;
  mFamily = r.GetInt32(104);
  mRecordWord108 = r.GetInt32(108);
  mEpoch = r.GetInt32(112);
  mClassID = r.GetInt32(116);
  mBaseHitPoints = r.GetInt32(120);
  mHullClass = r.GetInt32(124);
  mMinRange = r.GetFloat(128);
  mBaseRange = r.GetFloat(132);
  const float theLineOfSight = r.GetFloat(136);
  mLineOfSight = theLineOfSight;
  // The message shows the record's own value, while the class keeps the cap: 40 is reported and 32
  // is used.
  if (theLineOfSight > kMaxLineOfSight) {
    mLineOfSight = kMaxLineOfSight;
    ESDebugOut("KDUnitClass::KDUnitClass: unit %s has an LOS of %f.\n", r.GetText(0, 104).c_str(),
               static_cast<double>(theLineOfSight));
  }
  mBaseReloadTime = Milliseconds(r.GetFloat(140));
  mBaseAreaEffect = r.GetFloat(144);
  mMaxVelocity = r.GetFloat(148);
  mBaseAcceleration = r.GetFloat(152);
  mAngularAcceleration = r.GetFloat(156);
  mMaxAngularVelocity = r.GetFloat(160);
  mTurretMaxAngularVelocity = r.GetFloat(164);
  mInitialEnergyFraction = r.GetFloat(168);
  mRecordByte172 = r.GetByte(172);
  // Seconds in the record, ms here: held at the integer's ends.
  mBaseFlightTime = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.GetInt32(176)} * 1000, INT32_MIN, INT32_MAX));
  mFacingOffset = r.GetFloat(180);
  mAngleLimit = r.GetFloat(184);
  if (mAngleLimit == 0.0f) mAngleLimit = kDefaultAngleLimit;  // -0.0 counts as zero too
  mAnimationFlag = r.GetByte(188);
  mToHitRow = r.GetInt32(192);
  mBaseAttack = r.GetInt32(196);
  for (uint32_t i = 0; i < 6; ++i) mStatusAttributes[i] = r.GetInt32(200 + 4 * i);
  mAttackType = r.GetInt32(228);
  mIsEnabled = r.GetByte(232);
  // Values up to 0.0001 become exactly 0, as do negative ones and those that are no number.
  mRecordFloat236 = r.GetFloat(236) > 0.0001f ? r.GetFloat(236) : 0.0f;
  mKind = r.GetInt32(292);
  mNameStringID = r.GetInt32(296);
  mButtonObject = KDGetButtonObject(r.GetInt32(300));
  mGraphicObject = KDFindGraphicObject(r.GetInt32(304));
  mBaseWorkRate = Truncated(r.GetFloat(308));
  // Rate elements 3, 6, 2, 1, 0, 4, 5 in record order from 312.
  constexpr uint32_t kRateElements[] = {3, 6, 2, 1, 0, 4, 5};
  // The value at byte 312 goes to element 3, the one at 316 to element 6, and the last, at 336, to
  // element 5. Fractions are dropped.
  for (uint32_t i = 0; i < 7; ++i) mRates[kRateElements[i]] = Truncated(r.GetFloat(312 + 4 * i));
  // The population room a unit takes and the room a finished building
  // gives; a class that takes room needs it free to be made. A negative
  // value in a damaged record takes or gives none.
  mPlayerValues.mPopulation = std::max(r.GetInt32(kPopulationOffset), 0);
  mPlayerValues.mHousing = std::max(r.GetInt32(kHousingOffset), 0);
  // Derived from the value already held at 0 or above, so a damaged negative entry never asks for
  // room.
  mPlayerValues.mNeedsPopulationRoom = mPlayerValues.mPopulation > 0;
  // Work-camp classes: what each worker adds to a nearby delivery, and
  // for how many workers; a negative cap in a damaged record counts none.
  mBonusRate = r.GetFloat(kBonusRateOffset);
  mBonusCap = std::max(r.GetInt32(kBonusCapOffset), 0);
  mBaseRepairRate = r.GetInt32(364);
  // Filled first so that any element beyond the nine read from the record names no technology.
  mLinkedTechIDs.fill(kkdNoTechnology);
  for (uint32_t i = 0; i < 9; ++i) mLinkedTechIDs[i] = r.GetInt32(368 + 4 * i);
  mFootprintSize = r.GetInt32(408);
  mResourceType = r.GetInt32(412);
  mResourceAmount = Truncated(r.GetFloat(416));
  mRecordByte420 = r.GetByte(420);
  mRottingDuration = Milliseconds(r.GetFloat(428));
  mPassengerSize = r.GetInt32(432);
  mWeight = r.GetInt32(436);
  mRecordWord452 = r.GetInt32(452);
  mRecordFloat456 = r.GetFloat(456);
  mTerrainPlacementA = r.GetByte(460);
  mTerrainPlacementB = r.GetByte(461);
  mRecordFloat464 = r.GetFloat(464);
  // Room for passengers: transports, carriers and airfields; a negative
  // value in a damaged record is no room.
  mContainerValues.mPassengerCapacity = std::max(r.GetInt32(468), 0);
  // The unit set of classes a healer of the class tends; a negative value in
  // a damaged record names no set.
  mTargetValues.mPatientUnitSet = std::max(r.GetInt32(404), 0);
  mCruiseAltitude = r.GetFloat(472);
  mRecordWord476 = r.GetInt32(476);
  mTargetSearchInterval = r.GetInt32(480);
  mBaseHealingPoints = r.GetInt32(484);
  mRecordWord488 = r.GetInt32(488);
  mRecordByte492 = r.GetByte(492);
  mRecordByte493 = r.GetByte(493);
  mRecordByte494 = r.GetByte(494);
  // Set for classes that act only on orders (trees, say): their units leave
  // the tick's set while idle.
  mContainerValues.mUpdatedOnlyWhileBusy = r.GetByte(495) != 0 ? 1 : 0;
  mRecordWord496 = r.GetInt32(496);
  mFireWhileMoving = r.GetByte(500);
  mRecordWord504 = r.GetInt32(504);
  for (uint32_t i = 0; i < 5; ++i) mExtent[i] = r.GetFloat(508 + 4 * i);
  // Classes 314 and 661 get 0 whatever the record says.
  mRecordByte528 = (mClassID == 314 || mClassID == 661) ? 0 : r.GetByte(528);
  mMissileDelayTime = Milliseconds(r.GetFloat(532));
  mRecordAngle536 = r.GetFloat(536) * kDegreesToRadians;
  mAmmunition = r.GetInt32(540);
  mUsesAmmunition = r.GetByte(544);
  mHasLaunchPoint = r.GetByte(545);
  mShootsHigh = r.GetByte(547);
  mRecordByte548 = r.GetByte(548);
  mBombsPerRun = r.GetInt32(552);
  mRecordWord556 = r.GetInt32(556);
  for (uint32_t i = 0; i < 4; ++i) mRecordWords560[i] = r.GetInt32(560 + 4 * i);
  mRecordByte576 = r.GetByte(576);
  // The record holds whole percent and the class a fraction: 25 becomes 0.25.
  mConversionRate = static_cast<float>(r.GetInt32(584)) * 0.01f;
  mConversionResistance = r.GetFloat(588);
  mRecordByte592 = r.GetByte(592);
  mRecordByte593 = r.GetByte(593);
  mRecordByte594 = r.GetByte(594);
  mRecordByte596 = r.GetByte(596);
  mRecordByte597 = r.GetByte(597);
  mRecordByte608 = r.GetByte(608);
  mRecordWord612 = r.GetInt32(612);
  mRecordWord616 = r.GetInt32(616);
  mRecordWord620 = r.GetInt32(620);
  mNameSuffixStringID = r.GetInt32(624);
  mRecordWord632 = r.GetInt32(632);
  // A negative value is held at 0.
  mRecordWord644 = r.GetInt32(644) < 0 ? 0 : r.GetInt32(644);
  mZoneValue = r.GetInt32(648);
  // The zones' class values, in bytes the record otherwise leaves unread:
  // a value that is no number counts as none.
  mHeroMoraleValue = FiniteOrZero(r.GetFloat(kHeroMoraleOffset));
  mEconomyLevel = FiniteOrZero(r.GetFloat(kEconomyLevelOffset));
  mDetectionRadius = FiniteOrZero(r.GetFloat(kDetectionRadiusOffset));
  // The powers' class values, in the same unread bytes. A slow factor of 0
  // (or no number) is none: such a class leaves speeds and attacks alone
  // instead of stopping the units it touches.
  const float theSlowFactor = r.GetFloat(kSlowFactorOffset);
  mSlowFactor = std::isfinite(theSlowFactor) && theSlowFactor > 0.0f ? theSlowFactor : 1.0f;
  mPushValue = FiniteOrZero(r.GetFloat(kPushValueOffset));
  mRecordWord692 = r.GetInt32(692);
  mAnimationValueA = r.GetInt32(704);
  mAnimationValueB = r.GetInt32(708);
  mRandomYawRange = r.GetInt32(712);
  mSwayAngle = r.GetFloat(724) * kDegreesToRadians;
  mRecordWord728 = r.GetInt32(728);
  mRecordWord732 = r.GetInt32(732);
  mFlingImpulse = r.GetFloat(736);
  mImpactImpulse = r.GetInt32(740);
  mRecordByte747 = r.GetByte(747);
  mRecordByte751 = r.GetByte(751);
  mRecordByte752 = r.GetByte(752);
  // The record's byte counts only outside class 315 and kind 28; those keep 0.
  mRecordByte754 = (r.GetByte(754) != 0 && mClassID != 315 && mKind != 28) ? r.GetByte(754) : 0;
  mRecordByte758 = r.GetByte(758);
  for (uint32_t i = 0; i < 4; ++i) mUpgradeEffectIDs[i] = r.GetInt32(764 + 4 * i);
  mRecordWord780 = r.GetInt32(780);
  mRecordFloat784 = r.GetFloat(784);
  mRecordFloat788 = r.GetFloat(788);
  mBaseCarryAmount = Truncated(r.GetFloat(792));
  mRecordWord796 = r.GetInt32(796);
  mBaseMaxObjectCarry = r.GetInt32(800);
  mRecordByte805 = r.GetByte(805);
  mBuildOnElevation = r.GetByte(806);
  mRecordWord812 = r.GetInt32(812);
  mRecordWord824 = r.GetInt32(824);
  mDetectionRange = r.GetInt32(828);
  mMinimapValue = r.GetInt32(832);
  mResourceCarryCapacity = r.GetInt32(836);
  mRecordWord840 = r.GetInt32(840);
  mRecordWord844 = r.GetInt32(844);
  mPlayerListIndex = r.GetInt32(848);
  // The player list of an aircraft or an airfield is its air traffic
  // control; other lists name none.
  mContainerValues.mAirTrafficIndex = mPlayerListIndex == 1 || mPlayerListIndex == 2 ? mPlayerListIndex : 0;
  mRecordWord852 = r.GetInt32(852);
  mRecordWord856 = r.GetInt32(856);
  mRecordWord860 = r.GetInt32(860);
  mRecordFloat864 = r.GetFloat(864);
  mRecordFloat868 = r.GetFloat(868);
  mFriendlySplashFactor = r.GetFloat(872);
  mRecordWord876 = r.GetInt32(876);
  mRecordFloat880 = r.GetFloat(880);
  // A value of 0 in the record stands for the default of -20, so a class cannot ask for 0 itself.
  mRecordFloat884 = r.GetFloat(884) == 0.0f ? -20.0f : r.GetFloat(884);
  mRecordByte888 = r.GetByte(888);
  mRecordWord892 = r.GetInt32(892);
  // Fills in 1 only where the record says 0 and the class has an attack or byte 985 is set; a
  // value given in the record stands.
  if (mRecordWord892 == 0 && (mBaseAttack > 0 || r.GetByte(985) != 0)) mRecordWord892 = 1;
  mTechTreeID = r.GetInt32(900);
  mRecordByte904 = r.GetByte(904);
  mRecordByte906 = r.GetByte(906);
  mRecordByte907 = r.GetByte(907);
  mRecordByte908 = r.GetByte(908);
  mRecordByte909 = r.GetByte(909);
  mBaseMaxEnergy = r.GetInt32(916);
  mRecordWord920 = r.GetInt32(920);
  mRecordWord928 = r.GetInt32(928);
  mHealSearchInterval = r.GetFloat(932);
  mRecordWord936 = r.GetInt32(936);
  mHealThreshold = r.GetFloat(940);
  mRecordWord944 = r.GetFloat(944);
  mRecordFloat948 = r.GetFloat(948);
  mPlacementScatter = r.GetInt32(956);
  mIsPackedForm = r.GetByte(960);
  mRecordByte961 = r.GetByte(961);
  mRecordByte962 = r.GetByte(962);
  mDepth = r.GetFloat(972);
  mRecordWord980 = r.GetInt32(980);
  mRecordByte985 = r.GetByte(985);

  // Terrain classes 0, 3, 5, 6, 7, 8 and 11 share one byte; 12, 13, 15 and 16 stay closed.
  mTerrainPassable.fill(0);
  // The index is the capability number that HasCapability takes, and any value but 0 means
  // passable. Elements 0, 1 and 9 also feed GetTerrainMask.
  for (uint32_t theTerrain : {0u, 3u, 5u, 6u, 7u, 8u, 11u}) mTerrainPassable[theTerrain] = r.GetByte(744);
  mTerrainPassable[1] = r.GetByte(745);
  mTerrainPassable[2] = r.GetByte(746);
  mTerrainPassable[4] = r.GetByte(750);
  mTerrainPassable[9] = r.GetByte(755);
  mTerrainPassable[10] = r.GetByte(756);
  mTerrainPassable[14] = r.GetByte(952);

  mName = UWideString(r.GetText(0, 104));
  mScriptName = UWideString(r.GetText(240, 48));

  // Only a zone kind of 1 or more gets a block. Other classes keep a null pointer, which has to be
  // tested before use, as ReadTechnologies does.
  if (r.GetInt32(kZoneKindOffset) >= 1) {
    mZoneParameters = std::make_unique<std::array<uint8_t, kkdZoneBlockSize>>();
    // Copied as raw bytes; whoever needs a field takes it out at its offset in the block.
    for (uint32_t i = 0; i < kkdZoneBlockSize; ++i) (*mZoneParameters)[i] = r.GetByte(kZoneBlockOffset + i);
  }

  const KDAnimal* theAnimal = KDFindAnimal(mClassID);
  // 1000 marks a class that is no animal.
  mAnimalValue = theAnimal != nullptr ? theAnimal->GetKind() : 1000;
  // An animal whose record gives it a habitat lives in herds: category 17 on
  // land, 18 at sea. The object record places no category of its own.
  if (theAnimal != nullptr && theAnimal->mHabitat != 0 && mPlayerValues.mCategory == 0) {
    // Habitat 2 gives category 18 and any other habitat 17. A category that is already set is left
    // alone.
    mPlayerValues.mCategory = theAnimal->mHabitat == 2 ? 18 : 17;
  }
  // This and the next three marks are worked out once from the kind, class id and resource type.
  // Changing one of those fields later would leave the marks out of step.
  mIsPriest = (mKind == 13 || mKind == 14 || mKind == 26 || mClassID == 746) ? 1 : 0;
  mIsTransport = (mKind == 16 || mKind == 17 || mKind == 18 || mKind == 29 || mKind == 30) ? 1 : 0;
  mIsProjectile = (mKind == 9 || mKind == 11 || mKind == 12 || mKind == 20) ? 1 : 0;
  mIsResourceType3 = mResourceType == 3 ? 1 : 0;
  const KDUCUpgradeTable* theUpgrade = KDUCUpgradeTable::Get(r.GetInt32(580));
  mUpgradeTableEntry = const_cast<KDUCUpgradeTable*>(theUpgrade);
  mUnitBehavior = KDUnitBehavior::Get(r.GetInt32(924));
  // An unknown behaviour number falls back to behaviour 5.
  if (mUnitBehavior == nullptr) mUnitBehavior = KDUnitBehavior::Get(5);
  // The script is handed a class whose record fields are filled but whose flags and technologies
  // are not, since ReadFlags and ReadTechnologies run after this. The destructor takes the class
  // off the script's list again.
  if (!mScriptName.IsEmpty()) mBehaviorScript = KDLoadUnitScript(r.GetText(240, 48), this);
}

void KDUnitClass::ReadFlags(const KDRecord& inRecord) {
  // Bytes 440 to 448 map to flags 13 to 21, so byte 443 controls flag 16. Only the value 1 sets a
  // flag here, while the single bytes below count whenever they are not 0.
  for (uint32_t k = 0; k < 9; ++k) mFlags.Set(13 + k, inRecord.GetByte(440 + k) == 1);
  if (mClassID == 778) mFlags.Set(22);
  if (inRecord.GetByte(759) != 0) mFlags.Set(5);
  if (inRecord.GetByte(760) != 0) mFlags.Set(6);
  if (inRecord.GetByte(804) != 0) mFlags.Set(8);
  if (inRecord.GetByte(753) != 0) mFlags.Set(51);
  // The byte alone is not enough: the class also has to hold a resource of type 1 to 6, which
  // ReadRecord has already filled in.
  if (inRecord.GetByte(757) != 0 && mResourceType >= 1 && mResourceType <= 6) mFlags.Set(39);
  if (mClassID == 1855 || mClassID == 765) mFlags.Set(64);
  mFlags.Set(4, inRecord.GetByte(976) != 0);
}

namespace {
// Counted from the start of the block, which makes it byte 988 + 120 = 1108 of the record.
constexpr uint32_t kZoneTechnologyOffset = 120;  // in the zone block
constexpr int32_t kTypeOwnEntry = 4, kTypeLinkA = 3, kTypeLinkB = 5;
constexpr int32_t kKindTechKind29 = 29, kKindFlagBit1 = 18;

/// The command word of a technology: what the class derivations call its kind.
int32_t CommandOf(const KDTechTreeNode* inNode) { return inNode->mData != nullptr ? inNode->mData->mCommand : 0; }
/// Entries marked "#" or "e" set bit 10 without bit 23.
bool SetsBit23(const KDTechTreeNode* inNode) {
  // A node without data counts as unmarked and therefore sets bit 23.
  const char theMarker = inNode->mData != nullptr ? inNode->mData->mMarker : 0;
  return theMarker != '#' && theMarker != 'e';
}
}  // namespace

// Completes the class from the technology tree. Ids the tree does not know give a null node and
// are passed over, so a class without technologies keeps what its record said.
void KDUnitClass::ReadTechnologies() {
  const KDTechTreeNode* theOwn = gTechTree.GetDatabaseRecord(mTechTreeID);
  if (theOwn != nullptr) mEpoch = theOwn->mEpoch;  // else the record's epoch stays
  const auto SetLinkFlags = [this](const KDTechTreeNode* inNode) {
    mFlags.Set(10);
    if (SetsBit23(inNode)) mFlags.Set(23);
  };
  // Only these two classes name a technology inside their zone block, and only when the record
  // gave them one.
  if ((mClassID == 779 || mClassID == 1561) && mZoneParameters != nullptr) {
    int32_t theID = 0;
    // Copied byte by byte because the block is a plain byte array, which must not be read as an
    // integer through a pointer cast.
    std::memcpy(&theID, mZoneParameters->data() + kZoneTechnologyOffset, sizeof theID);
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    // Kinds 3 and 5 both count for the zone's technology, while the class's own list below accepts
    // only kind 5.
    if (theNode != nullptr && (theNode->GetKind() == kTypeLinkB || theNode->GetKind() == kTypeLinkA)) {
      SetLinkFlags(theNode);
    }
  }
  for (int32_t theID : mTechIDs) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    if (theNode != nullptr && theNode->GetKind() == kTypeLinkB) {
      SetLinkFlags(theNode);
      // The first technology of kind 5 decides: a later one without a marker does not add bit 23
      // when the first carries a marker.
      break;
    }
  }
  if (theOwn != nullptr && theOwn->GetKind() == kTypeOwnEntry) mFlags.Set(0);
  bool theFound29 = false, theFound18 = false;
  // Runs through all linked technologies without stopping early, because the two commands looked
  // for are independent and may sit on different entries.
  for (int32_t theID : mLinkedTechIDs) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    if (theNode == nullptr) continue;
    if (!theFound29 && CommandOf(theNode) == kKindTechKind29) theFound29 = true;
    if (!theFound18 && CommandOf(theNode) == kKindFlagBit1) theFound18 = true;
  }
  mHasTechKind29 = theFound29 ? 1 : 0;
  // Command 18 ends up as flag 1, while command 29 has a field of its own.
  if (theFound18) mFlags.Set(1);
}

KDUnitClass::~KDUnitClass() {
  // The script cache owns the script; it must not list a class that is gone.
  if (mBehaviorScript != nullptr) KDForgetUnitScriptClass(this);
  mBehaviorScript = nullptr;
  mProjectileClass.Reset();
  mAttachedClass.Reset();
  mAttachedBy.Reset();
  mLinkedClassA.Reset();
  mDeathSpawnClass.Reset();
  mLinkedClassB.Reset();
  mPackedClass.Reset();
  while (!mLinkedClasses.empty()) mLinkedClasses.pop_back();
}

UWideString KDUnitClass::GetDatabaseString(uint32_t inID) {
  UWideString theText;
  if (sDatabaseStrings != nullptr) sDatabaseStrings->GetString(inID, theText);
  return theText;
}

UWideString KDUnitClass::GetNameString() const { return GetDatabaseString(static_cast<uint32_t>(mNameStringID)); }

// An id of 0 means that the class has no message, and the text stays empty.
UWideString KDUnitClass::GetUnloadMessage() const {
  UWideString theText;
  const int32_t theID = mContainerValues.mUnloadMessageID;
  if (theID != 0 && sMainStrings != nullptr) sMainStrings->GetString(static_cast<uint32_t>(theID), theText);
  return theText;
}

// Answers the class that takes this one's place for the civilization. If a define lists class 100
// in slot 1 and class 205 in slot 3, asking class 100 for civilization 3 gives 205. The answer can
// be this class itself; null means that no define offers a usable class.
KDUnitClass* KDUnitClass::GetEquivalentForCivilization(int32_t inCivilization) const {
  if (inCivilization < 1 || inCivilization > static_cast<int32_t>(KDCivSpecificUnitDefine::kSlots)) return nullptr;
  // The defines are searched as KDFindCivSpecificUnitDefines walks them:
  // from the last to the first.
  for (uint32_t theIndex = KDCivSpecificUnitDefine::GetCount(); theIndex > 0; --theIndex) {
    const KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(theIndex - 1);
    // Any slot may hold this class, so the search works from whichever civilization's version it
    // is asked on.
    if (theDefine == nullptr || !theDefine->Matches(mClassID, KDCivSpecificUnitDefine::kAnySlot)) continue;
    const int32_t theClass = theDefine->GetSlotClass(static_cast<uint32_t>(inCivilization));
    // An empty slot or an id without a loaded class does not end the search; the next define is
    // tried.
    if (KDUnitClass* theEquivalent = KDGetUnitClass(theClass); theEquivalent != nullptr && theClass > 0) {
      return theEquivalent;
    }
  }
  return nullptr;
}

// The name comes from the database strings and the suffix from the main strings, joined without a
// space between them. When the suffix cannot be found the plain name is returned.
UWideString KDUnitClass::GetFullNameString() const {
  UWideString theText = GetNameString();
  UWideString theSuffix;
  if (mNameSuffixStringID > 0 && sMainStrings != nullptr &&
      sMainStrings->GetString(static_cast<uint32_t>(mNameSuffixStringID), theSuffix) == keseOK) {
    theText += theSuffix;
  }
  return theText;
}

// A number past the last terrain class is answered with false and not read from the array.
bool KDUnitClass::HasCapability(uint32_t inCapability) const {
  return inCapability < kkdTerrainClasses && mTerrainPassable[inCapability] != 0;
}

// Looks in three places in order: the unit's own passages for trees (14) and cliffs (9), then its
// class upgrade, then the class. An upgrade replaces the class's table altogether, so terrain that
// only the class allows is closed to an upgraded unit.
bool KDUnitClass::HasCapability(const KDUnit* inUnit, uint32_t inCapability) const {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr) return HasCapability(inCapability);
  // Repeated here because the number also serves as a shift count below, where the other
  // overload's test would not apply.
  if (inCapability >= kkdTerrainClasses) return false;
  const KDComplexUnit* theUnit = inUnit->mComplexUnit;
  if ((inCapability == 14 && theUnit->mTreePassage != 0) || (inCapability == 9 && theUnit->mCliffPassage != 0)) {
    return true;
  }
  const KDUnitClassUpgrade* theUpgrade = inUnit->mClassUpgrade;
  if (theUpgrade == nullptr) return HasCapability(inCapability);
  return ((theUpgrade->mFlagWord >> inCapability) & 1u) != 0;
}

uint32_t KDUnitClass::GetTerrainMask() const { return GetTerrainMask(nullptr); }

// Each capability has its own bit: 0 gives 4, 1 gives 2 and 9 gives 1. An upgrade word with bits 0
// and 9 set gives 4 + 1 = 5. A null unit gives the class's own mask.
uint32_t KDUnitClass::GetTerrainMask(const KDUnit* inUnit) const {
  return (HasCapability(inUnit, 0) ? 4u : 0u) + (HasCapability(inUnit, 9) ? 1u : 0u) +
         (HasCapability(inUnit, 1) ? 2u : 0u);
}

// True only inside the pairs 32 / 480 and 35 / 41, in either order. A listed id also matches
// itself, but 32 and 35 do not match, and an id outside the pairs does not match even itself.
bool KDUnitClass::IsSameClassGroup(int32_t inOtherClassID) const {
  const auto InGroup = [](int32_t inA, int32_t inB, int32_t inFirst, int32_t inSecond) {
    return (inA == inFirst || inA == inSecond) && (inB == inFirst || inB == inSecond);
  };
  return InGroup(mClassID, inOtherClassID, 32, 480) || InGroup(mClassID, inOtherClassID, 35, 41);
}

void KDUnitClass::GetTileCenter(int32_t inTileX, int32_t inTileY, float& outX, float& outY) const {
  outX = static_cast<float>(inTileX);
  outY = static_cast<float>(inTileY);
  // A footprint of 4 at tile 10 gives 10 + 4 x 0.5 = 12. A size of 1 or less leaves the tile's
  // coordinates as they are.
  if (mFootprintSize > 1) {
    outX += static_cast<float>(mFootprintSize) * 0.5f;
    outY += static_cast<float>(mFootprintSize) * 0.5f;
  }
}

// Tries every id up to and including the highest, so the result is in rising order without
// duplicates. Only classes loaded at the time of the call are found, and earlier contents of the
// list are dropped.
void KDUnitClass::CollectClassesInUnitSet(int32_t inSetID, std::vector<int32_t>& outClassIDs) {
  outClassIDs.clear();
  for (int32_t theID = 0; theID <= kkdMaxUnitClassID; ++theID) {
    if (KDGetUnitClass(theID) != nullptr && gUnitSetManager.UnitSetContainsClass(theID, inSetID)) {
      outClassIDs.push_back(theID);
    }
  }
}
