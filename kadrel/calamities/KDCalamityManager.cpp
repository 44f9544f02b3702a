// The calamity manager: the class table, the casts, the tick's update, the
// ground areas, the hand-over of loaded calamities, checksum and dump.
#include "kadrel/calamities/KDCalamityManager.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

// Owns the calamity classes and the running calamities, and drives both. A cast looks up a class
// by type, has it make a calamity, and passes that through StartMade and AddCalamity into the
// active list; queued calamities take the same path at the next Update. The manager decides order
// and ownership, while the behaviour itself lies in the class each calamity points to. Since
// calamities refer to their class by pointer, the classes must outlive them, and calamities are
// ended before the class table is emptied.
KDCalamityManager* gCalamityManager = nullptr;

namespace {

// Stands for any class in the unit screen, so a class at table entry 111 cannot be screened for by
// its own type.
constexpr int32_t kAnyClassType = 111;
constexpr int32_t kNoCaster = -1;

// Negative ids are turned away before the cast to unsigned, where -1 would become 4294967295. The
// result is also null for a world unit that is not a KDUnit.
KDUnit* FindUnit(int32_t inID) {
  if (inID < 0) return nullptr;
  return dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID)));
}

}  // namespace

// Defined in the services source file and declared in no header, so this signature must be kept
// equal to the definition by hand.
void KDInstallCalamityServices(KDCalamityManager& ioManager);

KDCalamityManager& KDCalamityManager::Instance() {
  // The object is allocated and never deleted here, so its destructor does not run at program
  // exit; DeleteClasses is what empties it at shutdown.
  static KDCalamityManager* sManager = new KDCalamityManager();
  return *sManager;
}

KDCalamityManager::KDCalamityManager() {
  gCalamityManager = this;
  // The manager passes itself along because a call to Instance from within this constructor would
  // re-enter the initialisation of its static.
  KDInstallCalamityServices(*this);
}

KDCalamityManager::~KDCalamityManager() {
  if (gCalamityManager == this) gCalamityManager = nullptr;
}

// Copies the unit's position and tile, so the screen tests the place where the unit stood when it
// was built. Build a fresh one after the unit has moved.
KDCMActiveCalamityScreenAffectingUnit::KDCMActiveCalamityScreenAffectingUnit(const KDUnit& inUnit, int32_t inType)
    : mUnitID(inUnit.mUnitID),
      mPosition(inUnit.GetPosition()),
      mTileX(inUnit.mTileX),
      mTileY(inUnit.mTileY),
      mClass(inType == kAnyClassType ? nullptr : KDCalamityManager::Instance().GetCalamityClass(inType)) {}

// The class is a filter; after it, any one of three matches is enough: target unit, area, or
// target tile. The area test cuts the position to whole numbers, while the target location is
// rounded to the nearest tile: 12.4 gives 12 and 12.5 gives 13.
bool KDCMActiveCalamityScreenAffectingUnit::Test(const KDCalamity& inCalamity) const {
  if (mClass != nullptr && inCalamity.mClass != mClass) return false;
  if (inCalamity.mTargetUnitID == static_cast<int32_t>(mUnitID)) return true;
  if (inCalamity.mArea.Contains(static_cast<int32_t>(mPosition.x), static_cast<int32_t>(mPosition.y))) return true;
  return static_cast<int32_t>(std::floor(inCalamity.mTargetLocation.x + 0.5f)) == mTileX &&
         static_cast<int32_t>(std::floor(inCalamity.mTargetLocation.y + 0.5f)) == mTileY;
}

bool KDCMActiveCalamityScreenByCaster::Test(const KDCalamity& inCalamity) const {
  // Without the null test, a screen for no caster would accept the calamities that have no caster.
  return mCaster != nullptr && inCalamity.mCaster == mCaster;
}

bool KDCMActiveCalamityScreenByType::Test(const KDCalamity& inCalamity) const {
  // Ownership is read through the caster, so a calamity without a caster is not accepted even if
  // it belongs to the player. The kind is compared, not the type, so several types of one kind can
  // match.
  return inCalamity.mCaster != nullptr && mPlayer != nullptr && inCalamity.mCaster->GetOwner() == mPlayer &&
         inCalamity.mClass != nullptr && inCalamity.mClass->mKind == mKind;
}

ESResult KDCalamityManager::LoadClasses(FSBasicFile& inFile) {
  const KDTableLayout& theLayout = KDCalamityLayout::kTable;
  KDTableReader theReader(inFile, theLayout);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  // Dividing the bytes left avoids the overflow that multiplying the count could cause. With
  // 264-byte records, 1000 remaining bytes hold 3, so a count of 4 is refused while the old table
  // is still intact.
  if (theCount > inFile.GetRemaining() / theLayout.mRecordSize) return keseCorruptData;
  // This destroys the previous classes, so no calamity may still point to one of them.
  mCalamityClasses.clear();
  mCalamityClasses.resize(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    // The record is read before it is judged, so a skipped row still moves the reader on to the
    // next one.
    KDRecord theRecord(theLayout.mRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    // Rows read before the failure stay in the table and the remaining entries stay null.
    if (theResult != keseOK) return theResult;
    if (theRecord.GetInt32(KDCalamityLayout::kType) < 0) continue;
    std::unique_ptr<KDCalamityClass> theClass = KDMakeCalamityClass(theRecord.GetInt32(KDCalamityLayout::kKind));
    if (theClass == nullptr) continue;
    theClass->InitFromDatabaseRecord(theRecord);
    // The class goes to its row number, and GetCalamityClass uses the type as that index, so row
    // and type must agree in the data. Skipped rows leave a null entry, which keeps later rows in
    // their place.
    mCalamityClasses[i] = std::move(theClass);
  }
  return keseOK;
}

KDCalamityClass* KDCalamityManager::GetCalamityClass(int32_t inType) const {
  // The sign is tested first, since a negative type cast to size_t would turn into a huge index.
  if (inType < 0 || static_cast<size_t>(inType) >= mCalamityClasses.size()) return nullptr;
  return mCalamityClasses[static_cast<size_t>(inType)].get();
}

int32_t KDCalamityManager::GetTechnologyCalamityType(const KDTechTreeNode* inRecord) {
  // A command button and a one-time technology name their power through
  // the cast command.
  constexpr int32_t kCommandKind = 3, kPowerKind = 5, kOneTimeKind = 8, kCastCommand = 41;
  if (inRecord == nullptr || inRecord->mData == nullptr) return 0;
  const KDTechTreeNodeData& theData = *inRecord->mData;
  // A special power needs no particular command, but the other two kinds do: kind 3 with command
  // 41 and value 12 gives 12, while kind 3 with another command gives 0.
  const bool theCast = theData.mCommand == kCastCommand && (theData.mKind == kCommandKind || theData.mKind == kOneTimeKind);
  if (theData.mKind == kPowerKind || theCast) {
    return theData.mCommandValue;
  }
  return 0;
}

// A class without a valid type is destroyed with the argument. Replacing an entry destroys the
// class held there, so no calamity of that class may be running.
void KDCalamityManager::SetCalamityClass(std::unique_ptr<KDCalamityClass> inClass) {
  if (inClass == nullptr || inClass->mType < 0) return;
  const auto theIndex = static_cast<size_t>(inClass->mType);
  // With 3 entries and type 5 the table grows to 6, leaving entries 3 and 4 null.
  if (mCalamityClasses.size() <= theIndex) mCalamityClasses.resize(theIndex + 1);
  mCalamityClasses[theIndex] = std::move(inClass);
}

bool KDCalamityManager::GetCalamityClassOffsetToSave(const KDCalamityClass* inClass, int32_t& outIndex) const {
  for (size_t i = 0; i < mCalamityClasses.size(); ++i) {
    // Empty entries are null too, so without the first test a null class would be found at the
    // first gap. On failure outIndex is left untouched.
    if (inClass != nullptr && mCalamityClasses[i].get() == inClass) {
      outIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

bool KDCalamityManager::GetTargetKindOfType(int32_t inType, int32_t& outKind) const {
  const KDCalamityClass* const theClass = GetCalamityClass(inType);
  if (theClass == nullptr) return false;
  outKind = theClass->GetTargetKind();
  return true;
}

// Does not take the calamity out of the active list or delete it; the callers do that. Finish runs
// while the area is still shown.
void KDCalamityManager::End(KDCalamity& ioCalamity) {
  if (ioCalamity.mClass == nullptr) return;
  ioCalamity.mClass->Finish(ioCalamity);
  ioCalamity.mClass->HideAreaOnGround(ioCalamity);
}

// The counterpart of End for a calamity that never became active: its class gets Abort instead of
// Finish. The caller's pointer is null afterwards.
void KDCalamityManager::Discard(std::unique_ptr<KDCalamity>& ioCalamity) {
  if (ioCalamity != nullptr && ioCalamity->mClass != nullptr) ioCalamity->mClass->Abort(*ioCalamity);
  ioCalamity.reset();
}

bool KDCalamityManager::AddCalamity(std::unique_ptr<KDCalamity>& ioCalamity) {
  if (ioCalamity == nullptr || ioCalamity->mClass == nullptr) return false;
  KDCalamityClass& theClass = *ioCalamity->mClass;
  // The area is shown before Start, so the start already runs with it in place; the refusal branch
  // has to undo this.
  theClass.ShowAreaOnGround(*ioCalamity);
  if (!theClass.Start(*ioCalamity)) {
    // A refused start leaves no vision behind.
    theClass.HideAreaOnGround(*ioCalamity);
    return false;
  }
  // Ownership moves only after a successful start, so the calamity is not yet in the active list
  // while its Start runs.
  mActiveCalamities.push_back(std::move(ioCalamity));
  return true;
}

// Takes the calamity for good: it ends up either active or aborted and deleted. A null one yields
// false.
bool KDCalamityManager::StartMade(std::unique_ptr<KDCalamity> inCalamity) {
  if (AddCalamity(inCalamity)) return true;
  Discard(inCalamity);
  return false;
}

void KDCalamityManager::QueueCalamity(std::unique_ptr<KDCalamity> inCalamity) {
  if (inCalamity != nullptr) mPendingCalamities.push_back(std::move(inCalamity));
}

bool KDCalamityManager::CastGlobalCalamity(int32_t inType, int32_t inCasterID, uint32_t inPlayer) {
  KDGlobalCalamityClass* theClass = nullptr;
  if (!FindCalamityClass(inType, theClass)) return false;
  // Unlike the other casts, an unknown caster id is not refused here; the class receives a null
  // caster.
  return StartMade(theClass->MakeCalamity(FindUnit(inCasterID), inPlayer));
}

bool KDCalamityManager::CastLocationCalamity(int32_t inType, int32_t inCasterID, const GE3DPoint& inPoint,
                                             uint32_t inPlayer, int32_t inTargetID) {
  KDLocationCalamityClass* theClass = nullptr;
  if (!FindCalamityClass(inType, theClass)) return false;
  KDUnit* const theCaster = FindUnit(inCasterID);
  // A caster that was named but no longer exists cancels the cast, while -1 allows one without a
  // caster.
  if (inCasterID != kNoCaster && theCaster == nullptr) return false;
  KDUnit* const theTarget = FindUnit(inTargetID);
  GE3DPoint thePoint = inPoint;
  // Without a caster, an existing target unit overrides the given point, so the calamity lands
  // where the unit stands now.
  if (inCasterID == kNoCaster && theTarget != nullptr) thePoint = theTarget->GetPosition();
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(thePoint, theCaster, inPlayer);
  // Any id but -1 is passed on as a target, so one that finds no unit sets a null target.
  if (inTargetID != -1) theCalamity->SetTargetUnit(theTarget);
  return StartMade(std::move(theCalamity));
}

bool KDCalamityManager::CastLocationCalamityAtTile(int32_t inType, int32_t inCasterID, int32_t inTileX,
                                                   int32_t inTileY, uint32_t inPlayer, int32_t inTargetID) {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  if (theTile == nullptr) return false;
  if (inCasterID != kNoCaster && FindUnit(inCasterID) == nullptr) return false;
  const int32_t theKind = theTile->GetTerrainType();
  // Water tiles use height 0 instead of their elevation. A land tile at 12, 30 with elevation 2.5
  // becomes the point 12, 30, 2.5.
  const float theHeight =
      theKind == kRTSTerrainWater || theKind == kRTSTerrainShallowWater ? 0.0f : theTile->GetElevation();
  GE3DPoint thePoint{static_cast<float>(inTileX), static_cast<float>(inTileY), theHeight};
  if (inCasterID == kNoCaster) {
    if (const KDUnit* const theTarget = FindUnit(inTargetID); theTarget != nullptr) thePoint = theTarget->GetPosition();
  }
  return CastLocationCalamity(inType, inCasterID, thePoint, inPlayer, inTargetID);
}

bool KDCalamityManager::CastUnitCalamity(int32_t inType, int32_t inCasterID, int32_t inTargetID, uint32_t inPlayer) {
  KDUnitCalamityClass* theClass = nullptr;
  if (!FindCalamityClass(inType, theClass)) return false;
  KDUnit* const theTarget = FindUnit(inTargetID);
  KDUnit* const theCaster = FindUnit(inCasterID);
  // Here the target is mandatory, while the caster may be absent if its id is -1.
  if (theTarget == nullptr || (inCasterID != kNoCaster && theCaster == nullptr)) return false;
  return StartMade(theClass->MakeCalamity(theTarget, theCaster, inPlayer));
}

void KDCalamityManager::Update(float inElapsed) {
  // The earthquakes shake the camera at most once a tick.
  for (uint32_t i = 1; i < RTSWorld::kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->mCalamityFlag = 0;
  }
  std::vector<std::unique_ptr<KDCalamity>> thePending;
  // Swapping first lets a calamity that starts here queue another one safely: it goes into the
  // emptied member list and waits for the next tick instead of growing the list being walked.
  thePending.swap(mPendingCalamities);
  for (std::unique_ptr<KDCalamity>& theCalamity : thePending) StartMade(std::move(theCalamity));
  // An index is used because an update may append to the list, which would invalidate iterators.
  // The size is read again on each pass, so an appended calamity is updated in the same tick.
  for (size_t i = 0; i < mActiveCalamities.size();) {
    KDCalamity& theCalamity = *mActiveCalamities[i];
    theCalamity.RefreshUnitIDs();
    // A calamity without a class is kept and passed over.
    if (theCalamity.mClass == nullptr || theCalamity.mClass->Update(theCalamity, inElapsed) != kkdCalamityFinished) {
      ++i;
      continue;
    }
    End(theCalamity);
    // The erase deletes the calamity, so End must come first. The index stays put because the next
    // entry slides into the gap: when entry 1 of three finishes, the former entry 2 is next at
    // index 1.
    mActiveCalamities.erase(mActiveCalamities.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool KDCalamityManager::RemoveCalamity(KDCalamity* inCalamity) {
  const auto theFound = std::find_if(mActiveCalamities.begin(), mActiveCalamities.end(),
                                     [inCalamity](const auto& inEntry) { return inEntry.get() == inCalamity; });
  if (inCalamity == nullptr || theFound == mActiveCalamities.end()) return false;
  // The calamity leaves the list before End, so code run by Finish no longer finds it there. It is
  // deleted on return, and the caller's pointer is then dangling.
  std::unique_ptr<KDCalamity> theCalamity = std::move(*theFound);
  mActiveCalamities.erase(theFound);
  End(*theCalamity);
  return true;
}

void KDCalamityManager::FindActiveCalamities(const KDCMActiveCalamityScreenBase& inScreen,
                                             std::vector<KDCalamity*>& ioList) const {
  for (auto theEntry = mActiveCalamities.rbegin(); theEntry != mActiveCalamities.rend(); ++theEntry) {
    // The list receives plain pointers that stay valid only while the calamities remain active;
    // entries already in it are kept.
    if (inScreen.Test(**theEntry)) ioList.push_back(theEntry->get());
  }
}

bool KDCalamityManager::FindOtherCalamityAffectingUnit(const KDCalamity* inCalamity, const KDUnit& inUnit,
                                                       KDCalamity*& outOther) const {
  outOther = nullptr;
  // The search goes by kind, so calamities of other types can match. Without a calamity or its
  // class, the kind looked for is -1.
  const int32_t theKind = inCalamity != nullptr && inCalamity->mClass != nullptr ? inCalamity->mClass->mKind : -1;
  for (const auto& theCalamity : mActiveCalamities) {
    if (theCalamity.get() == inCalamity || theCalamity->mClass == nullptr || theCalamity->mClass->mKind != theKind) {
      continue;
    }
    // The list is walked from the front, so the earliest added match wins, and the given calamity
    // itself was passed over above.
    if (theCalamity->mClass->AffectsUnit(*theCalamity, inUnit)) {
      outOther = theCalamity.get();
      return true;
    }
  }
  return false;
}

KDCalamity* KDCalamityManager::GetActiveCalamity(uint32_t inIndex) const {
  return inIndex < mActiveCalamities.size() ? mActiveCalamities[inIndex].get() : nullptr;
}

// The index holds only until an earlier calamity is removed, since later entries then move down.
bool KDCalamityManager::FindActiveCalamityIndex(const KDCalamity* inCalamity, int32_t& outIndex) const {
  for (size_t i = 0; i < mActiveCalamities.size(); ++i) {
    if (mActiveCalamities[i].get() == inCalamity) {
      outIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

void KDCalamityManager::AddMediaReference(int32_t inType, KDPlayer* inPlayer) {
  if (KDCalamityClass* const theClass = GetCalamityClass(inType); theClass != nullptr) {
    theClass->AddMediaReference(inPlayer, false);
  }
}

void KDCalamityManager::RemoveMediaReference(int32_t inType, KDPlayer* inPlayer) {
  if (KDCalamityClass* const theClass = GetCalamityClass(inType); theClass != nullptr) {
    theClass->RemoveMediaReference(inPlayer);
  }
}

void KDCalamityManager::ReplaceUnit(KDUnit* inOld, KDUnit* inNew) {
  for (uint32_t i = 1; i < RTSWorld::kMaxPlayers; ++i) {
    // Resets the flag that Update resets each tick, so the class calls below begin with it at 0.
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->mCalamityFlag = 0;
  }
  for (const auto& theCalamity : mActiveCalamities) {
    if (theCalamity->mClass != nullptr) theCalamity->mClass->ReplaceUnit(*theCalamity, inOld, inNew);
  }
}

void KDCalamityManager::ReapplyEffectsOnUnit(KDUnit* inUnit) {
  for (const auto& theCalamity : mActiveCalamities) {
    // Matches by target unit alone, so calamities that merely cover the unit with their area are
    // not reapplied. The unit must not be null, or calamities without a target would match.
    if (theCalamity->mTargetUnit == inUnit && theCalamity->mClass != nullptr) theCalamity->mClass->ApplyEffect(*theCalamity);
  }
}

void KDCalamityManager::RestoreActiveCalamities(std::vector<std::unique_ptr<KDCalamity>>& ioActive,
                                                std::vector<std::unique_ptr<KDCalamity>>& ioPending) {
  DeleteActiveCalamities();
  for (std::unique_ptr<KDCalamity>& theCalamity : ioActive) {
    if (theCalamity == nullptr) continue;
    // The reference is taken before the move, which leaves the loop's pointer null.
    KDCalamity& theKept = *theCalamity;
    mActiveCalamities.push_back(std::move(theCalamity));
    // Start is not called for a restored active calamity; just its area is shown again. Pending
    // ones go through the normal start at the next Update.
    if (theKept.mClass != nullptr) theKept.mClass->ShowAreaOnGround(theKept);
  }
  for (std::unique_ptr<KDCalamity>& theCalamity : ioPending) {
    if (theCalamity != nullptr) mPendingCalamities.push_back(std::move(theCalamity));
  }
  ioActive.clear();
  ioPending.clear();
}

void KDCalamityManager::DeleteActiveCalamities() {
  const size_t theActive = mActiveCalamities.size();
  size_t theDeleted = 0;
  std::vector<std::unique_ptr<KDCalamity>> theCalamities;
  // The active list is emptied before the first End, so whatever Finish does to that list cannot
  // disturb this loop.
  theCalamities.swap(mActiveCalamities);
  for (std::unique_ptr<KDCalamity>& theCalamity : theCalamities) {
    // Entries are never null, because AddCalamity and RestoreActiveCalamities both turn null ones
    // away.
    End(*theCalamity);
    theCalamity.reset();
    ++theDeleted;
  }
  ESVerify(theDeleted == theActive);
  // Pending calamities were never started or shown, so they are deleted without End.
  mPendingCalamities.clear();
}

void KDCalamityManager::DeleteClasses() {
  // End calls into the class of each calamity, so the classes must still exist at this point.
  DeleteActiveCalamities();
  mCalamityClasses.clear();
}

void KDCalamityManager::ShowAllCalamityAreas() {
  for (const auto& theCalamity : mActiveCalamities) {
    if (theCalamity->mClass != nullptr) theCalamity->mClass->ShowAreaOnGround(*theCalamity);
  }
}

void KDCalamityManager::HideAllCalamityAreas() {
  for (const auto& theCalamity : mActiveCalamities) {
    if (theCalamity->mClass != nullptr) theCalamity->mClass->HideAreaOnGround(*theCalamity);
  }
}

void KDCalamityManager::ShowPlayerCalamityAreas(const KDPlayer* inPlayer) {
  for (const auto& theCalamity : mActiveCalamities) {
    // Ownership goes by the calamity's own owner number, so calamities without a caster are
    // covered too.
    if (inPlayer != nullptr && theCalamity->mClass != nullptr && theCalamity->GetOwnerNumber() == inPlayer->GetNumber()) {
      theCalamity->mClass->ShowAreaOnGround(*theCalamity);
    }
  }
}

void KDCalamityManager::HidePlayerCalamityAreas(const KDPlayer* inPlayer) {
  for (const auto& theCalamity : mActiveCalamities) {
    if (inPlayer != nullptr && theCalamity->mClass != nullptr && theCalamity->GetOwnerNumber() == inPlayer->GetNumber()) {
      theCalamity->mClass->HideAreaOnGround(*theCalamity);
    }
  }
}

ESResult KDCalamityManager::Dump(FSBasicFile& outFile) const {
  ESResult r = RTSDumpPrintf(
      outFile, "OUT OF SYNCH DUMP:  ************************** CALAMITY MANAGER DUMP **************************\n\n");
  // The first failed write stops the dump, and its error is returned.
  for (size_t i = 0; i < mActiveCalamities.size() && r == keseOK; ++i) r = mActiveCalamities[i]->DumpOutOfSynchInfo(outFile);
  return r;
}

uint32_t KDCalamityManager::GetChecksum() const {
  uint32_t theSum = 0;
  // The sum wraps at 32 bits and does not depend on the order of the list. Pending calamities are
  // left out, and an empty list gives 0.
  for (const auto& theCalamity : mActiveCalamities) theSum += theCalamity->ComputeChecksum();
  return theSum;
}
