// The event and effect tables, running an event's effects in order, and
// running or reversing one effect by type.
#include "kadrel/tech_tree/KDTechEvents.h"

#include <algorithm>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTableLayout.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/tech_tree/KDUnitAttributeEffects.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitHelpers.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"

// Holds the event and effect tables and interprets them. KDLoadEventTables fills both from their
// files. KDRunEvent and KDReverseEvent then walk one event's effect ids and hand each to
// KDExecuteEventEffect or KDReverseEventEffect, which look up the record and branch on its type.
// Larger types have their own helper, and these report through the same kkde results. An event
// that has not been loaded has no list, so running it does nothing and gives kkdeDone.
std::array<KDEvent, kkdEventCount> gTechnologyEvents;
// An effect id is a position in this array. A position the file did not fill keeps type -1, which
// matches no case and gives kkdeNotApplicable once the world has loaded.
std::array<KDEventEffect, kkdEffectCount> gEventEffects;

namespace {
constexpr int32_t kCivilizationUnitDefine19 = 19;
constexpr uint32_t kCapabilityPointerMode = 26;
constexpr int32_t kEffectEventConverted = 117;

// Joins the bytes lowest first, so the result depends on neither the host's byte order nor
// alignment. Each byte is widened to unsigned before the shift, because a promoted byte of 0x80 or
// more shifted by 24 would overflow a signed int. Bytes 10 02 00 00 (hex) give 528.
int32_t GetInt(const uint8_t* inBytes, uint32_t inOffset) {
  return static_cast<int32_t>(static_cast<uint32_t>(inBytes[inOffset]) | static_cast<uint32_t>(inBytes[inOffset + 1]) << 8 |
                              static_cast<uint32_t>(inBytes[inOffset + 2]) << 16 |
                              static_cast<uint32_t>(inBytes[inOffset + 3]) << 24);
}
// Inverse of GetInt. It shifts the unsigned form so that negative values split into well-defined
// bytes: 58 is stored as 3A 00 00 00 and -1 as four FF bytes.
void PutInt(uint8_t* outBytes, uint32_t inOffset, int32_t inValue) {
  const uint32_t v = static_cast<uint32_t>(inValue);
  for (uint32_t i = 0; i < 4; ++i) outBytes[inOffset + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the bit pattern instead of converting the number; memcpy avoids reading an integer object
// through a float pointer.
float GetFloatAt(const uint8_t* inBytes, uint32_t inOffset) {
  const int32_t theBits = GetInt(inBytes, inOffset);
  float theValue = 0;
  std::memcpy(&theValue, &theBits, sizeof theValue);
  return theValue;
}
void PutFloat(uint8_t* outBytes, uint32_t inOffset, float inValue) {
  int32_t theBits = 0;
  std::memcpy(&theBits, &inValue, sizeof theBits);
  PutInt(outBytes, inOffset, theBits);
}

// A given player wins over the number, and its own number is written back so that later calls
// taking only the number mean the same player. Without a player the number is looked up, and
// callers test the result for null.
KDPlayer* ResolvePlayer(KDPlayer* inPlayer, uint32_t& ioNumber) {
  if (inPlayer != nullptr) {
    ioNumber = inPlayer->mNumber;
    return inPlayer;
  }
  return KDTechWorldPlayer(ioNumber);
}

/// The class ids of a unit set (when it exists) and one class, ascending
/// and without duplicates.
std::vector<int32_t> CollectEffectClasses(int32_t inSetIndex, int32_t inClassID, bool inClassMustExist) {
  std::vector<int32_t> theIDs;
  if (const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inSetIndex)) theSet->CollectUnitClasses(theIDs);
  // Class id 0, the record default, falls outside the range, so a record that names no class
  // contributes only its set.
  if (inClassID >= 1 && inClassID <= kkdMaxUnitClassID && (!inClassMustExist || KDGetUnitClass(inClassID) != nullptr)) {
    theIDs.push_back(inClassID);
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first: 12, 7 from the
  // set plus class 12 becomes 7, 12, 12 and then 7, 12.
  std::sort(theIDs.begin(), theIDs.end());
  theIDs.erase(std::unique(theIDs.begin(), theIDs.end()), theIDs.end());
  return theIDs;
}

// Works on technologies, not units: those behind the classes of the set, plus the record's own
// technology when this player's tree has it. The button goes on the tree node and on the upgrade
// record of the node's unit class, so both show the same one. The result is kkdeNotRun when there
// is no tree or the list comes out empty.
int32_t ChangeButton(const KDEventEffect& inEffect, KDPlayer* inPlayer) {
  if (inPlayer == nullptr || inPlayer->mTechTree == nullptr) return kkdeNotRun;
  KDTechTree& theTree = *inPlayer->mTechTree;
  KDButtonObject* theButton = KDGetButtonObject(inEffect.mButtonObject);
  std::vector<int32_t> theClasses;
  if (const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inEffect.mUnitSetIndex)) theSet->CollectUnitClasses(theClasses);
  std::vector<int32_t> theTechs;
  for (auto theIt = theClasses.rbegin(); theIt != theClasses.rend(); ++theIt) {
    if (const KDUnitClass* theClass = KDGetUnitClass(*theIt)) theTechs.push_back(theClass->mTechTreeID);
  }
  if (theTree.GetDatabaseRecord(inEffect.mTechnologyID) != nullptr) theTechs.push_back(inEffect.mTechnologyID);
  // Several classes may share one technology; removing duplicates handles each node, and posts its
  // refresh, once.
  std::sort(theTechs.begin(), theTechs.end());
  theTechs.erase(std::unique(theTechs.begin(), theTechs.end()), theTechs.end());
  int32_t theResult = kkdeNotRun;
  for (auto theIt = theTechs.rbegin(); theIt != theTechs.rend(); ++theIt) {
    KDTechTreeNode* theNode = theTree.GetDatabaseRecord(*theIt);
    if (theNode != nullptr && theButton != nullptr) theNode->mButton = theButton;
    if (theNode != nullptr && theNode->mData != nullptr) {
      if (KDUnitClassUpgrade* theUpgrade = inPlayer->GetClassUpgrade(theNode->mData->mUnitClass)) {
        if (theButton != nullptr) theUpgrade->SetButtonObject(theButton);
      }
    }
    // Only the local player has an interface to refresh, and nothing is posted while the world
    // loads.
    if (!KDTechWorldIsLoading() && KDTechIsLocalPlayer(inPlayer) && gTechInterfacePosts != nullptr) {
      gTechInterfacePosts->PostRefreshGameStatus();
    }
    theResult = kkdeDone;
  }
  return theResult;
}

// Puts the graphic named by mParameter on the player's upgrade record of each affected class. One
// class changed is enough for kkdeDone; if each is overridden or lacks an upgrade record or
// graphic, the result stays kkdeNotRun.
int32_t ChangeModel(const KDEventEffect& inEffect, KDPlayer* inPlayer, int32_t inTechnologyID) {
  if (inPlayer == nullptr) return kkdeNotRun;
  const std::vector<int32_t> theClasses = CollectEffectClasses(inEffect.mUnitSetIndex, inEffect.mUnitClassID, true);
  int32_t theResult = kkdeNotRun;
  for (auto theIt = theClasses.rbegin(); theIt != theClasses.rend(); ++theIt) {
    // A later technology from before the start epoch sets the model instead.
    if (inPlayer->mTechTree != nullptr &&
        !KDTechTree::IsEffectCurrentAtStart(*inPlayer->mTechTree, inTechnologyID, *theIt, inEffect.mType)) {
      continue;
    }
    KDUnitClassUpgrade* theUpgrade = inPlayer->GetClassUpgrade(*theIt);
    KDGraphicObject* theGraphic = KDFindGraphicObject(inEffect.mParameter);
    if (theUpgrade == nullptr || theGraphic == nullptr) continue;
    theUpgrade->SetGraphicObject(theGraphic);
    theResult = kkdeDone;
  }
  return theResult;
}

// Replaces one living unit with the class the player's upgrades assign to its present class. No
// assigned class gives kkdeNotApplicable, while an assigned id that has no class object gives
// kkdeDone with the unit unchanged.
int32_t UpgradeOneUnit(KDPlayer* inPlayer, KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mDamageRedirect != nullptr || inPlayer == nullptr) {
    return kkdeNotApplicable;
  }
  const int32_t theTarget = inPlayer->GetUnitUpgradeClass(theUnit->mUnitClass);
  if (theTarget <= 0) return kkdeNotApplicable;
  KDUnitClass* theClass = KDGetUnitClass(theTarget);
  if (theClass == nullptr) return kkdeDone;
  if (inPlayer->mTechTree != nullptr) {
    // The count goes up before the replacement, in the same order KDRunConversionEffect uses for a
    // single unit.
    if (KDTechTreeNode* theNode = inPlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID)) ++theNode->mResearchLock;
  }
  // Read before KDReplaceUnit, so that the old unit need not be touched afterwards. The id chooses
  // the effect started on the new unit: 164 for class 935, otherwise 150.
  const int32_t theOldClass = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : 0;
  KDUnit* theNew = KDReplaceUnit(theUnit, inPlayer->mNumber, theClass, true);
  if (theNew != nullptr) {
    theNew->StartEffect(6, 0);
    theNew->StartEffect(theOldClass == 935 ? 164 : 150, 0);
  }
  return kkdeDone;
}
}  // namespace

namespace E = KDEffectRecordOffset;

// Expects a full 88 bytes and copies values as they are. Ids and ranges are not checked here but
// where an effect uses them.
void KDEventEffect::Decode(const uint8_t* b) {
  mKept0 = GetInt(b, E::kKept0);
  mKept4 = GetInt(b, E::kKept4);
  mSetValue = GetFloatAt(b, E::kSetValue);
  mAddValue = GetFloatAt(b, E::kAddValue);
  mScaleValue = GetFloatAt(b, E::kScaleValue);
  mUnitClassID = GetInt(b, E::kUnitClass);
  mSecondUnitClassID = GetInt(b, E::kSecondUnitClass);
  mUnitSetIndex = GetInt(b, E::kUnitSet);
  mType = GetInt(b, E::kType);
  mParameter = GetInt(b, E::kParameter);
  mTechnologyID = GetInt(b, E::kTechnology);
  mAttribute = GetInt(b, E::kAttribute);
  mSoundObject = GetInt(b, E::kSound);
  mButtonObject = GetInt(b, E::kButton);
  mAreaEffect = GetInt(b, E::kAreaEffect);
  mCapabilityIndex = GetInt(b, E::kCapability);
  mKept64 = GetInt(b, E::kKept64);
  mRunWhileLoading = b[E::kRunWhileLoading];
  // The padding is kept so that Encode can write it back instead of inventing zeros.
  std::memcpy(mPadding69, b + E::kPadding69, 3);
  mIntegerValue = GetInt(b, E::kIntegerValue);
  mKept76 = GetInt(b, E::kKept76);
  mZoneTemplate = GetInt(b, E::kZoneTemplate);
  std::memcpy(mKept84, b + E::kKept84, 3);
  mPadding87 = b[E::kPadding87];
}

// Mirrors Decode, but with most offsets written as numbers, so a layout change has to be made in
// both. Seventeen four-byte fields fill bytes 0 to 67; the flag byte and three bytes of padding
// then bring the next integer to 72.
void KDEventEffect::Encode(uint8_t* b) const {
  PutInt(b, 0, mKept0);
  PutInt(b, 4, mKept4);
  PutFloat(b, 8, mSetValue);
  PutFloat(b, 12, mAddValue);
  PutFloat(b, 16, mScaleValue);
  PutInt(b, 20, mUnitClassID);
  PutInt(b, 24, mSecondUnitClassID);
  PutInt(b, 28, mUnitSetIndex);
  PutInt(b, 32, mType);
  PutInt(b, 36, mParameter);
  PutInt(b, 40, mTechnologyID);
  PutInt(b, 44, mAttribute);
  PutInt(b, 48, mSoundObject);
  PutInt(b, 52, mButtonObject);
  PutInt(b, 56, mAreaEffect);
  PutInt(b, 60, mCapabilityIndex);
  PutInt(b, 64, mKept64);
  b[E::kRunWhileLoading] = mRunWhileLoading;
  std::memcpy(b + E::kPadding69, mPadding69, 3);
  PutInt(b, 72, mIntegerValue);
  PutInt(b, 76, mKept76);
  PutInt(b, 80, mZoneTemplate);
  std::memcpy(b + E::kKept84, mKept84, 3);
  b[E::kPadding87] = mPadding87;
}

void KDReleaseEventTables() {
  for (KDEvent& theEvent : gTechnologyEvents) {
    // Events cannot be copied, so they are cleared in place. List and count go together: reversing
    // a type 10 effect loops on the count without testing the pointer, and relies on a null list
    // having count 0.
    theEvent.mEffectIDs.reset();
    theEvent.mEffectCount = 0;
    theEvent.mValue = 0;
  }
  gEventEffects.fill(KDEventEffect{});
}

ESResult KDLoadEventTables(FSBasicFile& inEvents, FSBasicFile& inEffects) {
  ESResult theFirstFailure = keseOK;
  // Remembers the first failure and hands its argument back, so a read can be recorded and tested
  // in one expression.
  auto theNote = [&](ESResult inResult) {
    if (theFirstFailure == keseOK) theFirstFailure = inResult;
    return inResult;
  };
  // A short effects file fills the records it holds; the others keep their
  // defaults.
  std::vector<uint8_t> theBytes(kkdEffectCount * kkdEffectRecordSize);
  // Bytes beyond 2000 records are ignored. A 200-byte file gives 200 / 88 = 2 whole records with
  // 24 bytes over: both records are decoded and keseEndOfFile is noted.
  const uint32_t theAvailable = std::min<uint32_t>(inEffects.GetRemaining(), static_cast<uint32_t>(theBytes.size()));
  const uint32_t theWhole = theAvailable / kkdEffectRecordSize;
  if (theWhole > 0) theNote(inEffects.Read(theBytes.data(), theWhole * kkdEffectRecordSize));
  // A file that ends inside a record is damaged; one that ends between
  // records is a short table.
  if (theWhole < kkdEffectCount && theAvailable % kkdEffectRecordSize != 0) theNote(keseEndOfFile);
  for (uint32_t i = 0; i < theWhole; ++i) gEventEffects[i].Decode(theBytes.data() + i * kkdEffectRecordSize);
  for (KDEvent& theEvent : gTechnologyEvents) {
    // The name has to be read to reach the fields after it, but it is not stored.
    uint8_t theName[kkdEventNameSize];
    uint8_t theDropped = 0;
    int32_t theValue = 0;
    uint32_t theCount = 0;
    if (inEvents.GetRemaining() == 0) break;  // a short table: the rest stay empty
    if (theNote(inEvents.Read(theName, kkdEventNameSize)) != keseOK) break;
    // The short-circuit keeps the reads in file order and stops at the first that fails.
    if (theNote(inEvents.Read(theValue)) != keseOK || theNote(inEvents.Read(theDropped)) != keseOK ||
        theNote(inEvents.Read(theCount)) != keseOK) {
      break;
    }
    // Checked before allocating, so a damaged count cannot ask for a huge array. Each id takes 4
    // bytes, so with 20 bytes left a count above 5 cannot be true.
    if (theCount > kkdMaxEffectsPerEvent || theCount > inEvents.GetRemaining() / 4) {
      theNote(keseOutOfRange);
      break;
    }
    theEvent.mValue = theValue;
    theEvent.mEffectCount = 0;
    // The old list is dropped before the new ids are read, so a failure among them leaves this
    // event empty instead of half filled.
    theEvent.mEffectIDs.reset();
    if (theCount == 0) continue;
    auto theIDs = std::make_unique<int32_t[]>(theCount);
    bool theRead = true;
    for (uint32_t i = 0; i < theCount && theRead; ++i) theRead = theNote(inEvents.Read(theIDs[i])) == keseOK;
    if (!theRead) break;
    // List and count are set only once all ids have been read. Events loaded before a failure keep
    // their contents.
    theEvent.mEffectIDs = std::move(theIDs);
    theEvent.mEffectCount = theCount;
  }
  return theFirstFailure;
}

namespace {
/// Runs inStep on each effect of event inEvent in list order; the last
/// effect's result is the event's.
template <typename Step>
int32_t ForEachEventEffect(int32_t inEvent, Step inStep) {
  // An event number out of range, such as -1 for no event, counts as done, as does an event
  // without a list.
  if (inEvent < 0 || inEvent >= kkdEventCount) return kkdeDone;
  const KDEvent& theEvent = gTechnologyEvents[static_cast<size_t>(inEvent)];
  if (theEvent.mEffectIDs == nullptr) return kkdeDone;
  int32_t theResult = kkdeDone;
  // A failing effect does not stop the ones after it: results 0, 9, 3 give 3. A negative id turns
  // into a large unsigned number, which the range check in the execute and reverse functions
  // rejects.
  for (uint32_t i = 0; i < theEvent.mEffectCount; ++i) theResult = inStep(static_cast<uint32_t>(theEvent.mEffectIDs[i]));
  return theResult;
}
}  // namespace

// Passes inUnitOnly as false, so a type 2 effect is applied without a unit list even when inUnit
// is given. The unit matters to types 19 and 23.
int32_t KDRunEvent(int32_t inEvent, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer, KDUnit* inUnit) {
  if (inPlayer != nullptr) inPlayerNumber = inPlayer->mNumber;
  return ForEachEventEffect(inEvent, [&](uint32_t inEffect) {
    return KDExecuteEventEffect(inEffect, inPlayerNumber, inTechnologyID, inPlayer, inUnit, nullptr, false);
  });
}

// Unlike KDRunEvent, a given unit here narrows type 2 effects to that unit.
int32_t KDReverseEvent(int32_t inEvent, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                       KDUnit* inUnit) {
  if (inPlayer != nullptr) inPlayerNumber = inPlayer->mNumber;
  return ForEachEventEffect(inEvent, [&](uint32_t inEffect) {
    return KDReverseEventEffect(inEffect, inPlayerNumber, inTechnologyID, inPlayer, inUnit, nullptr);
  });
}

// Has two paths. A unit together with a technology of kind 3 converts that unit alone; otherwise
// the player's units of class A all become class B, and upgrades, waiting batches and queued
// improvements follow. While the world loads, or with conversion events switched off, it changes
// nothing and reports kkdeDone.
int32_t KDRunConversionEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID,
                              KDUnit* inUnit) {
  if (!gUnitConversionEventsEnabled || KDTechWorldIsLoading()) return kkdeDone;
  KDPlayer* thePlayer = KDTechWorldPlayer(inPlayerNumber);
  int32_t A = inEffect.mUnitClassID;
  int32_t B = inEffect.mSecondUnitClassID;
  bool theCivClass = false;
  if (A >= 1 && A <= kkdMaxUnitClassID) {
    const KDUnitClass* theClassA = KDGetUnitClass(A);
    // The interface's pointer mode belongs to the interface thread: the
    // request is posted and the game screen applies it there.
    if (theClassA != nullptr && theClassA->HasCapability(kCapabilityPointerMode) && gTechInterfacePosts != nullptr) {
      gTechInterfacePosts->PostLeaveReplacedClassPointerMode();
    }
    const KDUnitClass* theClassB = KDGetUnitClass(B);
    // For a computer player, a civilization-specific A with flag 2 whose B is not
    // civilization-specific is sent to the civilization's own class instead. A negative lookup
    // result becomes 0.
    if (thePlayer != nullptr && !thePlayer->IsHuman() && theClassA != nullptr && theClassA->mCivSpecificDefine != nullptr &&
        (theClassA->TestFlag(2)) && (theClassB == nullptr || theClassB->mCivSpecificDefine == nullptr)) {
      B = std::max(thePlayer->GetCivSpecificUnitClassID(kCivilizationUnitDefine19), 0);
      theCivClass = true;
    }
  }
  std::vector<KDUnit*> theUnits;
  bool theSingle = false;
  KDUnitClassUpgrade* theUpgradeA = nullptr;
  KDUnitClassUpgrade* theUpgradeB = nullptr;
  const KDTechTreeNode* theTech =
      thePlayer != nullptr && thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->GetDatabaseRecord(inTechnologyID) : nullptr;
  if (inUnit != nullptr && theTech != nullptr && theTech->GetKind() == 3) {
    // The unit's own class replaces the record's. If it is not in the set, the list stays empty
    // and the call ends as not applicable; it does not fall back to converting the whole class.
    A = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0;
    if (gUnitSetManager.UnitSetContainsClass(A, inEffect.mUnitSetIndex)) {
      theSingle = true;
      theUnits.push_back(inUnit);
    }
  } else if (thePlayer != nullptr) {
    theUpgradeA = thePlayer->GetClassUpgrade(A);
    theUpgradeB = thePlayer->GetClassUpgrade(B);
    // Done before the units are looked up, so B receives A's improvements even when the player has
    // no unit of A.
    if (theUpgradeA != nullptr && theUpgradeB != nullptr) theUpgradeA->CopyImprovementsTo(*theUpgradeB);
    // Units still waiting in granted batches are made of the new class too.
    if (theUpgradeB != nullptr) thePlayer->ReplaceClassInUnitBatches(A, B);
    KDCollectPlayerUnitsOfClass(A, inPlayerNumber, theUnits, false, false);
  }
  // Units without hit points are dropped, so a player with only such units is treated as having
  // none.
  theUnits.erase(std::remove_if(theUnits.begin(), theUnits.end(), [](const KDUnit* u) { return u->mHitPoints <= 0; }),
                 theUnits.end());
  if (theUnits.empty()) {
    // Both upgrade pointers are null on the single-unit path, so options are carried over only for
    // a whole class. The first option decides for both, and the sign is dropped in the test and
    // the copy: -40 is written as 40.
    if (theUpgradeA != nullptr && theUpgradeB != nullptr && std::abs(theUpgradeA->mOptions[0]) != kkdNoTechnology) {
      for (size_t i = 0; i < 2; ++i) theUpgradeB->mOptions[i] = std::abs(theUpgradeA->mOptions[i]);
    }
    return kkdeNotApplicable;
  }
  KDUnitClass* theClassB = KDGetUnitClass(B);
  if (theSingle) {
    if (theClassB != nullptr && thePlayer != nullptr && thePlayer->mTechTree != nullptr) {
      if (KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(theClassB->mTechTreeID)) ++theNode->mResearchLock;
    }
  } else if (thePlayer != nullptr) {
    // Reached only when at least one living unit will be converted, since an empty list has
    // returned above.
    thePlayer->MoveQueuedImprovements(A, B);
  }
  for (KDUnit* theOld : theUnits) {
    KDUnit* theNew = KDReplaceUnit(theOld, inPlayerNumber, theClassB, true);
    // A unit that could not be replaced is skipped and the rest still convert.
    if (theNew == nullptr) continue;
    theNew->StartEffect(kEffectEventConverted, 0);
    if (theCivClass && thePlayer != nullptr) thePlayer->AddUnitStateChange(KDPUnitStateChange(1, theNew, 5000));
  }
  return kkdeDone;
}

// Runs one effect on the resolved player. While the world loads, only records whose flag is
// exactly 1 run. Types that need a tree give kkdeNotRun for a player without one.
int32_t KDExecuteEventEffect(uint32_t inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                             KDUnit* inUnit, KDUnitClass* inUnitClass, bool inUnitOnly) {
  KDPlayer* thePlayer = ResolvePlayer(inPlayer, inPlayerNumber);
  if (inEffect >= kkdEffectCount) return kkdeNotRun;
  const KDEventEffect& theEffect = gEventEffects[inEffect];
  if (KDTechWorldIsLoading() && theEffect.mRunWhileLoading != 1) return kkdeNotRun;
  KDTechTree* theTree = thePlayer != nullptr ? thePlayer->mTechTree.get() : nullptr;
  switch (theEffect.mType) {
    case 1: return ChangeButton(theEffect, thePlayer);
    case 2: {
      // Both conditions are needed to limit the change to one unit; otherwise it goes by the
      // record and inUnitClass.
      if (inUnit != nullptr && inUnitOnly) {
        const std::vector<KDUnit*> theUnits{inUnit};
        return KDApplyUnitAttributeEffect(theEffect, inPlayerNumber, inPlayer, &theUnits, nullptr);
      }
      return KDApplyUnitAttributeEffect(theEffect, inPlayerNumber, inPlayer, nullptr, inUnitClass);
    }
    case 6: return ChangeModel(theEffect, thePlayer, inTechnologyID);
    case 8:
      if (theTree == nullptr) return kkdeNotRun;
      theTree->NotifyPrerequisite(theEffect.mTechnologyID, inTechnologyID);
      return kkdeDone;
    case 9:
      if (theTree == nullptr) return kkdeNotRun;
      theTree->GrantTechnology(theEffect.mTechnologyID);
      return kkdeDone;
    case 10:
      if (theTree == nullptr) return kkdeNotRun;
      // A technology this tree does not hold has nothing to satisfy and counts as done.
      return theTree->GetDatabaseRecord(theEffect.mTechnologyID) != nullptr
                 ? theTree->SatisfyAllPrerequisites(theEffect.mTechnologyID)
                 : kkdeDone;
    case 11: {
      // Only checks that the sound exists; nothing is played here.
      KDSoundObject* theSound = KDGetSoundObject(theEffect.mSoundObject);
      return theSound != nullptr ? kkdeDone : kkdeNotRun;
    }
    case 12:
      if (theTree == nullptr) return kkdeNotRun;
      theTree->mEffectValue1 = theEffect.mParameter;
      // The cast cuts toward zero, so 2.9 is stored as 2.
      theTree->mEffectValue2 = static_cast<int32_t>(theEffect.mSetValue);
      if (gTechInterfacePosts != nullptr) {
        // Posted for whichever player ran the effect; the technology itself follows only for the
        // local player.
        gTechInterfacePosts->PostForwardPreload(kkdttNoTechnology);
        if (KDTechIsLocalPlayer(thePlayer)) gTechInterfacePosts->PostForwardPreload(inTechnologyID);
      }
      return kkdeDone;
    case 13: return kkdeNotRun;
    case 19: return KDRunConversionEffect(theEffect, inPlayerNumber, inTechnologyID, inUnit);
    case 22: return kkdeDone;
    case 23: return UpgradeOneUnit(KDTechWorldPlayer(inPlayerNumber), inUnit);
    case 24: return kkdeNotRun;
    default: return kkdeNotApplicable;
  }
}

// Only types 2 and 10 undo anything. Type 12 reports done without restoring the tree's values, and
// the others, button and model changes among them, stay in force and give kkdeNotApplicable.
int32_t KDReverseEventEffect(uint32_t inEffect, uint32_t inPlayerNumber, int32_t inTechnologyID, KDPlayer* inPlayer,
                             KDUnit* inUnit, KDUnitClass* inUnitClass) {
  KDPlayer* thePlayer = ResolvePlayer(inPlayer, inPlayerNumber);
  if (inEffect >= kkdEffectCount) return kkdeNotRun;
  const KDEventEffect& theEffect = gEventEffects[inEffect];
  if (KDTechWorldIsLoading() && theEffect.mRunWhileLoading != 1) return kkdeNotRun;
  switch (theEffect.mType) {
    case 2: {
      // The unit alone is enough here; there is no inUnitOnly flag as in KDExecuteEventEffect.
      if (inUnit != nullptr) {
        const std::vector<KDUnit*> theUnits{inUnit};
        return KDReverseUnitAttributeEffect(theEffect, inPlayerNumber, inPlayer, &theUnits, nullptr);
      }
      return KDReverseUnitAttributeEffect(theEffect, inPlayerNumber, inPlayer, nullptr, inUnitClass);
    }
    case 10: {
      const KDTechTreeNode* theNode = thePlayer != nullptr && thePlayer->mTechTree != nullptr
                                          ? thePlayer->mTechTree->GetDatabaseRecord(theEffect.mTechnologyID)
                                          : nullptr;
      if (theNode == nullptr || theNode->mData == nullptr) return kkdeDone;
      // A type 10 effect is undone by reversing the research event of the technology it satisfied,
      // one effect at a time through this same function. inTechnologyID is passed on unchanged, so
      // it still names the technology that started the reversal.
      const int32_t theEvent = theNode->mData->mResearchEventList;
      if (theEvent < 0 || theEvent >= kkdEventCount) return kkdeDone;
      const KDEvent& theList = gTechnologyEvents[static_cast<size_t>(theEvent)];
      int32_t theResult = kkdeDone;
      for (uint32_t i = 0; i < theList.mEffectCount; ++i) {
        // An event that lists this effect again would reverse for ever.
        if (static_cast<uint32_t>(theList.mEffectIDs[i]) == inEffect) continue;
        theResult = KDReverseEventEffect(static_cast<uint32_t>(theList.mEffectIDs[i]), inPlayerNumber, inTechnologyID,
                                         inPlayer, inUnit, inUnitClass);
      }
      return theResult;
    }
    case 12: return kkdeDone;
    default: return kkdeNotApplicable;
  }
}
