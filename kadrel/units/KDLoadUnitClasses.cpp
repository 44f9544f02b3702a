// The unit-class loader: kind table, registration, and the second pass that
// links classes and derives their flag, ability and domain bits.
#include "kadrel/units/KDLoadUnitClasses.h"

#include <algorithm>
#include <map>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabase.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSetManager.h"

// Builds the table of unit classes from the object records in two passes. The first makes an
// object of the subclass that the record's kind code selects and registers it at its id. The
// second, DeriveClass, sets the unit-set bits, links, flags, movement domain and abilities of each
// registered class; by then the table is complete, so a link may name a class whose record comes
// later. Each filled table entry holds one reference. KDLoadUnitClasses reads the database file
// before the build, and the build releases the records at its end.
std::array<KDUnitClass*, kkdUnitClassCount> gUnitClasses{};
// Ids stand in registration order until the build sorts them. KDReleaseUnitClass leaves its id in
// the list, so code that walks the list must expect a null class behind an id.
std::vector<int32_t> gUnitClassIdsByName;

namespace {
// These are offsets into an object record, as KDRecord's GetInt32 and GetByte take them. They must
// match the layout of the records in the database.
constexpr uint32_t kClassIDOffset = 116;
constexpr uint32_t kInUseOffset = 232;
constexpr uint32_t kKindOffset = 292;
constexpr uint32_t kZoneKindOffset = 1092;
constexpr uint32_t kZoneUnitSetOffset = 1120;
constexpr int32_t kZoneKindLinkedSet = 30;

/// The class at a record's link id; null for 0 or less, and for an id that
/// names no class (refused with a diagnostic line).
KDUnitClass* LinkedClass(const KDUnitClass& inClass, int32_t inLinkID, const char* inWhat) {
  // Class id 0 has an entry in the table, but a link can't name it, because 0 here means no link
  // and gives null without a diagnostic.
  if (inLinkID < 1) return nullptr;
  // The lookup does the upper range check: a link id of 2049 comes back null and is reported like
  // an id with no class.
  KDUnitClass* theLinked = KDGetUnitClass(inLinkID);
  if (theLinked == nullptr) {
    ESDebugOut("KDLoadUnitClasses: unit %s names %s class %d, which does not exist.\n",
               inClass.mName.ToUTF8().c_str(), inWhat, inLinkID);
  }
  return theLinked;
}

// A null is skipped, so the list gets no empty links and callers can pass LinkedClass results
// straight in. Repeats are kept: a class named by both the record and the zone set is in the list
// twice.
void AppendLinkedClass(KDUnitClass& ioClass, KDUnitClass* inLinked) {
  if (inLinked == nullptr) return;
  auto theLink = std::make_unique<KDUnitClassRef>();
  theLink->Set(inLinked);
  ioClass.mLinkedClasses.push_back(std::move(theLink));
}

// Runs in the second pass, because LinkedClass looks each id up in the finished table.
void LinkClasses(KDUnitClass& ioClass, const KDRecord& inRecord) {
  ioClass.mProjectileClass.Set(LinkedClass(ioClass, inRecord.GetInt32(224), "as projectile"));
  // The attached link is the one that goes both ways. It needs the null test because the back link
  // is written into the other class.
  if (KDUnitClass* theAttached = LinkedClass(ioClass, inRecord.GetInt32(716), "as attached")) {
    ioClass.mAttachedClass.Set(theAttached);
    theAttached->mAttachedBy.Set(&ioClass);
  }
  ioClass.mLinkedClassA.Set(LinkedClass(ioClass, inRecord.GetInt32(816), "as linked"));
  ioClass.mDeathSpawnClass.Set(LinkedClass(ioClass, inRecord.GetInt32(820), "as death-spawn"));
  ioClass.mLinkedClassB.Set(LinkedClass(ioClass, inRecord.GetInt32(912), "as linked"));
  ioClass.mPackedClass.Set(LinkedClass(ioClass, inRecord.GetInt32(964), "as packed"));
  AppendLinkedClass(ioClass, LinkedClass(ioClass, inRecord.GetInt32(968), "in its list"));
}

void LinkZoneSetClasses(KDUnitClass& ioClass, const KDRecord& inRecord) {
  // The zone fields of the record count only for a class that has zone parameters and whose zone
  // kind is 30.
  if (!ioClass.mZoneParameters || inRecord.GetInt32(kZoneKindOffset) != kZoneKindLinkedSet) return;
  const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inRecord.GetInt32(kZoneUnitSetOffset));
  if (theSet == nullptr) return;
  std::vector<int32_t> theClassIDs;
  theSet->CollectUnitClasses(theClassIDs);
  // Each id of the set goes through LinkedClass, so a member without a class is reported and left
  // out while the rest are still linked.
  for (int32_t theID : theClassIDs) AppendLinkedClass(ioClass, LinkedClass(ioClass, theID, "through its zone set"));
}

bool MatchesDefine(int32_t inClassID, int64_t inDefine) {
  const KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(inDefine);
  // A define that doesn't exist matches no class.
  return theDefine != nullptr && theDefine->Matches(inClassID, KDCivSpecificUnitDefine::kAnySlot);
}

void FindCivSpecificDefine(KDUnitClass& ioClass) {
  for (uint32_t i = 0; i < KDCivSpecificUnitDefine::GetCount(); ++i) {
    KDCivSpecificUnitDefine* theDefine = KDCivSpecificUnitDefine::Get(i);
    // The first match in index order wins. When nothing matches, mCivSpecificDefine keeps the
    // value it had.
    if (theDefine != nullptr && theDefine->Matches(ioClass.mClassID, KDCivSpecificUnitDefine::kAnySlot)) {
      ioClass.mCivSpecificDefine = theDefine;
      return;
    }
  }
}

bool KindIn(int32_t inKind, std::initializer_list<int32_t> inKinds) {
  return std::find(inKinds.begin(), inKinds.end(), inKind) != inKinds.end();
}

// A kind may appear in several lists: kind 8 gets land and water, kind 10 water and submerged.
// Kind 2 gets land only through set 108 or the two class ids, and a kind in no list, such as 9,
// gets 0.
uint8_t MovementDomain(const KDUnitClass& inClass) {
  const int32_t theKind = inClass.mKind;
  uint8_t theDomain = 0;
  if (KindIn(theKind, {5, 6, 8, 13, 16, 23, 30, 31}) ||
      (theKind == 2 && (inClass.mIsInUnitSet108 != 0 || inClass.mClassID == 67 || inClass.mClassID == 507))) {
    theDomain |= kkdmdLand;
  }
  if (KindIn(theKind, {3, 7, 17, 26, 28})) theDomain |= kkdmdAir;
  if (KindIn(theKind, {4, 8, 10, 14, 18, 21, 22, 27})) theDomain |= kkdmdWater;
  if (KindIn(theKind, {10, 27})) theDomain |= kkdmdSubmerged;
  return theDomain;
}

// The order matters towards the end: flag 38 reads the movement domain, and ComputeAbilities reads
// flag 42, so both inputs must be in place first.
void DeriveClass(KDUnitClass& ioClass, const KDRecord& inRecord) {
  // Every set is worked out once for the class, however many include it.
  KDUnitSetAnswers theKnown;
  const auto InSet = [&](int64_t inSet) {
    return gUnitSetManager.ComputeUnitSetContainsClass(ioClass.mClassID, inSet, theKnown);
  };
  for (uint32_t theSet = 0; theSet < ioClass.mUnitSetBits.GetBitCount(); ++theSet) {
    ioClass.mUnitSetBits.Set(theSet, InSet(theSet));
  }
  LinkClasses(ioClass, inRecord);
  ioClass.mIsInUnitSet456 = InSet(456) ? 1 : 0;
  // The limit is inclusive: a class in set 165 with velocity 0.6 gets the flag, one with 0.7
  // doesn't.
  if (ioClass.mMaxVelocity <= 0.6f && InSet(165)) ioClass.mFlags.Set(11);
  LinkZoneSetClasses(ioClass, inRecord);
  FindCivSpecificDefine(ioClass);

  ioClass.ComputeClassFlags();
  if (inRecord.GetByte(905) != 0) ioClass.mFlags.Set(41);
  if (KindIn(ioClass.mKind, {2, 5, 6, 13, 15, 16, 19, 23, 24, 25, 29, 30})) ioClass.mFlags.Set(12);
  // Each row pairs a define index with the flag bit it sets: a class that define 11 matches gets
  // bit 44. A class can match several rows and then gets each bit.
  constexpr struct {
    int32_t mDefine;
    uint32_t mBit;
  } kDefineFlags[] = {{11, 44}, {6, 45}, {9, 46}, {8, 47}, {7, 48}, {10, 49}, {4, 50}};
  for (const auto& theRow : kDefineFlags) {
    if (MatchesDefine(ioClass.mClassID, theRow.mDefine)) ioClass.mFlags.Set(theRow.mBit);
  }

  ioClass.mMovementDomain = MovementDomain(ioClass);
  // Flag 38 marks classes with the air bit that are no transport and have a base attack of 0.
  if ((ioClass.mMovementDomain & kkdmdAir) != 0 && ioClass.mIsTransport == 0 && ioClass.mBaseAttack == 0) {
    ioClass.mFlags.Set(38);
  }
  if (inRecord.GetByte(546) != 0) ioClass.mFlags.Set(42);
  ioClass.ComputeAbilities();  // reads flag bit 42
}
}  // namespace

KDUnitClass* KDGetUnitClass(int64_t inClassID) {
  // The range test comes before the cast, since a negative id would turn into a huge index. An id
  // of 2048 is still valid.
  if (inClassID < 0 || inClassID > kkdMaxUnitClassID) return nullptr;
  return gUnitClasses[static_cast<size_t>(inClassID)];
}

// The caller owns the reference of the new object and must drop it once the class is registered or
// refused. Kinds 2 and 19 share a subclass, as do 5 and 15.
KDUnitClass* KDMakeUnitClass(int32_t inKind, const KDRecord& inRecord) {
  switch (inKind) {
    case 0: return new KDUCAmbient(inRecord);
    case 1: return new KDUCResource(inRecord);
    case 2: case 19: return new KDUCBuilding(inRecord);
    case 3: return new KDUCAirplane(inRecord);
    case 4: return new KDUCNaval(inRecord);
    case 5: case 15: return new KDUCLand(inRecord);
    case 6: return new KDUCLandCitizen(inRecord);
    case 7: return new KDUCHelicopter(inRecord);
    case 8: return new KDUCHovercraft(inRecord);
    case 9: return new KDUCProjectile(inRecord);
    case 10: return new KDUCSubmergedNaval(inRecord);
    case 11: return new KDUCBomb(inRecord);
    case 12: return new KDUCMissile(inRecord);
    case 13: return new KDUCLandPriest(inRecord);
    case 14: return new KDUCNavalPriest(inRecord);
    case 16: return new KDUCLandTransport(inRecord);
    case 17: return new KDUCHelicopterTransport(inRecord);
    case 18: return new KDUCNavalTransport(inRecord);
    case 20: return new KDUCTorpedo(inRecord);
    case 21: return new KDUCNavalBuilding(inRecord);
    case 22: return new KDUCNavalCitizen(inRecord);
    case 23: return new KDUCLandMilitaryHero(inRecord);
    case 24: return new KDUCMiningBuilding(inRecord);
    case 25: return new KDUCGate(inRecord);
    case 26: return new KDUCHelicopterPriest(inRecord);
    case 27: return new KDUCSeaAnimal(inRecord);
    case 28: return new KDUCAirAnimal(inRecord);
    case 29: return new KDUCFortress(inRecord);
    case 30: return new KDUCTowerTransport(inRecord);
    case 31: return new KDUCMobileBuilding(inRecord);
    default: return nullptr;
  }
}

bool KDRegisterUnitClass(KDUnitClass* inClass) {
  if (inClass == nullptr) return false;
  if (inClass->mClassID < 0 || inClass->mClassID > kkdMaxUnitClassID) {
    ESDebugOut("KDRegisterUnitClass: unit %s has the class id %d, outside 0 to %d; it is refused.\n",
               inClass->mName.ToUTF8().c_str(), inClass->mClassID, kkdMaxUnitClassID);
    return false;
  }
  KDUnitClass*& theEntry = gUnitClasses[static_cast<size_t>(inClass->mClassID)];
  // The first class to take an id keeps it; a later one with the same id leaves both the table and
  // the name list unchanged.
  if (theEntry != nullptr) {
    ESDebugOut("KDRegisterUnitClass: unit %s repeats the class id %d; it is refused.\n",
               inClass->mName.ToUTF8().c_str(), inClass->mClassID);
    return false;
  }
  // This reference belongs to the table and is given back in KDReleaseUnitClass. The caller's own
  // reference isn't touched.
  inClass->Reference();
  theEntry = inClass;
  gUnitClassIdsByName.push_back(inClass->mClassID);
  return true;
}

void KDReleaseUnitClass(int32_t inClassID) {
  if (inClassID < 0 || inClassID > kkdMaxUnitClassID) return;
  KDUnitClass*& theEntry = gUnitClasses[static_cast<size_t>(inClassID)];
  if (theEntry != nullptr) {
    // The two-way attached links and the packed link would keep a pair alive.
    theEntry->mPackedClass.Reset();
    // The links are reset before the dereference, because the object may be gone after it.
    theEntry->mAttachedClass.Reset();
    theEntry->mAttachedBy.Reset();
    theEntry->Dereference();
  }
  // Cleared so that lookups can't return a destroyed class and the id can be registered again.
  theEntry = nullptr;
}

void KDReleaseAllUnitClasses() {
  for (int32_t theID = 0; theID <= kkdMaxUnitClassID; ++theID) KDReleaseUnitClass(theID);
  gUnitClassIdsByName.clear();
}

bool KDCompareUnitClassNames(int32_t inClassA, int32_t inClassB) {
  const KDUnitClass* theA = KDGetUnitClass(inClassA);
  const KDUnitClass* theB = KDGetUnitClass(inClassB);
  // A missing class sorts before a present one and two missing ones count as equal, which keeps
  // this a valid ordering for the sort.
  if (theA == nullptr || theB == nullptr) return theA == nullptr && theB != nullptr;
  return theA->GetNameString().ToUTF8() < theB->GetNameString().ToUTF8();
}

bool KDLoadUnitClasses() {
  const FSPath* thePath = KDGetUnitDataPath();
  FSFileSpec* theDbFile = nullptr;
  // Without a path the search is skipped and the result is the same error as for a file that isn't
  // found.
  ESResult theResult = thePath != nullptr ? thePath->FindFile("db\\dbobjects.dat", theDbFile) : keseFileNotFound;
  ESVerify(theResult == keseOK);
  // ESVerify hands back its condition, so a missing file skips the reading. The build below still
  // runs, on whatever records the database holds.
  if (ESVerify(theDbFile != nullptr)) {
    theResult = theDbFile->Open(kfsOpenRead);
    if (theResult == keseOK) {
      theResult = gDatabase.LoadDBUnits(*theDbFile);
      theDbFile->Close();
    }
    ESVerify(theResult == keseOK);
  }
  delete theDbFile;
  // The goal kinds and the common table answer the conditions once the
  // scripts register them.
  KDInstallUnitConditionTables();
  KDBuildUnitClassesFromDatabase();
  return true;
}

void KDBuildUnitClassesFromDatabase() {
  // The old table goes first, so the build can be run again without each id being refused as a
  // repeat.
  KDReleaseAllUnitClasses();
  const bool theQuickTest = gUnitSetManager.GetQuickTest();
  gUnitSetManager.SetQuickTest(false);

  // First pass. The record that made each class is remembered by class id,
  // so that the second pass does not depend on the records' order.
  std::map<int32_t, KDRecord> theRecords;
  for (uint32_t i = 0; i < gDatabase.GetCount(); ++i) {
    const KDDbObject* theObject = gDatabase.Get(i);
    if (theObject == nullptr) continue;  // a record the database could not read
    KDRecord theRecord = theObject->GetRecord();
    // Only -1 is dropped silently here. Other ids out of range go on to KDRegisterUnitClass, which
    // reports them.
    if (theRecord.GetByte(kInUseOffset) == 0 || theRecord.GetInt32(kClassIDOffset) == -1) continue;
    KDUnitClass* theClass = KDMakeUnitClass(theRecord.GetInt32(kKindOffset), theRecord);
    if (theClass == nullptr) continue;
    // Only the record of a registered class is kept, so a repeated id can't replace the record of
    // the class that holds it.
    if (KDRegisterUnitClass(theClass)) theRecords.emplace(theClass->mClassID, std::move(theRecord));
    // Drops the reference from creation: a registered class goes from 2 to 1 and lives on in the
    // table, a refused one from 1 to 0.
    theClass->Dereference();
  }

  // Classes are derived in ascending id order. The entry needs no null test, because theRecords
  // holds registered ids alone.
  for (auto& [theID, theRecord] : theRecords) DeriveClass(*gUnitClasses[static_cast<size_t>(theID)], theRecord);

  KDFinishUnitScripts();
  gDatabase.Release();
  // The comparison looks names up through the table, so the classes must still be registered.
  // Classes with equal names stay in registration order.
  std::stable_sort(gUnitClassIdsByName.begin(), gUnitClassIdsByName.end(), KDCompareUnitClassNames);
  gUnitSetManager.SetQuickTest(theQuickTest);
}
