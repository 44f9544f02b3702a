// The special powers manager: analyzers per use, timed evaluation, offers,
// cooldowns and the saved specialization records.
#include "kadrel/ai/KDCPSpecialPowersManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPSPAnalyzers.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
constexpr int32_t kSPCommonCivilization = 3;  ///< its global pause is a quarter
constexpr int32_t kSPDeepMiningType = 41;
// Bounds of the wait before a newly built analyzer of type 41 is first evaluated, 11 s to 220 s;
// the other types wait 0 ms.
constexpr uint32_t kSPDeepMiningFirstLow = 11000, kSPDeepMiningFirstHigh = 220000;  ///< ms

// Each real draw advances the synchronized generator, so adding, dropping or reordering calls
// changes the numbers that later callers get. Both bounds are cast to int32_t and must fit in it.
// A failed draw counts as 0.0, so the caller still gets a value.
uint32_t SPDrawInRange(uint32_t inLow, uint32_t inHigh) {
  // An empty range draws nothing, so that analyzers rebuilt after a load
  // leave the generator where the running game left it.
  if (inLow >= inHigh) return inLow;
  float theValue = 0.0f;
  if (!KDDrawSynchronizedRandom(theValue)) theValue = 0.0f;
  return static_cast<uint32_t>(
      RTSPhysics::RandomIntFromDraw(theValue, static_cast<int32_t>(inLow), static_cast<int32_t>(inHigh)));
}

// The flag is shared by the whole process, like the type table it guards, so managers of further
// players skip the pass.
bool SPMinimumsSet = false;  // the first manager sets the minimum sliders once
}  // namespace

std::array<KDCPOneTimePowerType, KDCPSpecialPowersManager::kPowerTypeCount> KDCPSpecialPowersManager::sOneTimePowerTypes{};

// Writes just the three slider thresholds and leaves mMinimumSlider alone, so it can run before or
// after InitPowerTypeMinimums without undoing it.
void KDCPSpecialPowersManager::InitPowerTypeTable() {
  for (KDCPOneTimePowerType& theType : sOneTimePowerTypes) {
    theType.mLow = 0.35f;
    theType.mMiddle = 0.85f;
    theType.mHigh = 1.1f;
  }
}

void KDCPSpecialPowersManager::InitPowerTypeMinimums() {
  if (SPMinimumsSet) return;
  SPMinimumsSet = true;
  // These types need a difficulty slider of at least 3: at 2, BuildAnalyzer returns null for type
  // 4, while a type not listed keeps its default minimum. The array index is unchecked, so each
  // number must stay below kPowerTypeCount.
  for (int32_t theType : {4, 6, 12, 22, 33, 34, 36, 37}) sOneTimePowerTypes[static_cast<size_t>(theType)].mMinimumSlider = 3;
}

bool KDCPGetOneTimePowerRecord(const KDPlayer& inPlayer, int32_t inTechID, KDCPOneTimePowerRecord& outRecord) {
  // Cleared first, so a caller that gets false sees a default record and not the values of an
  // earlier lookup.
  outRecord = KDCPOneTimePowerRecord{};
  const KDTechTreeNode* theNode = inPlayer.mTechTree != nullptr ? inPlayer.mTechTree->GetDatabaseRecord(inTechID) : nullptr;
  if (theNode == nullptr || theNode->mData == nullptr) return false;
  outRecord.mPowerType = theNode->mData->mCommand;
  outRecord.mCalamityType = theNode->mData->mCommandValue;
  return true;
}

// Tests only that an entry exists; one with no uses left still counts as held, and SyncAnalyzers
// then keeps its analyzer.
bool KDCPHasOneTimePower(const KDPlayer& inPlayer, int32_t inTechID) {
  return std::any_of(inPlayer.mOneTimeTechs.begin(), inPlayer.mOneTimeTechs.end(),
                     [inTechID](const KDPOneTimeUseTech& inTech) { return inTech.mTechnologyID == inTechID; });
}

void KDCPAnnounceOneTimePower(const KDPlayer& inCaster, const KDCalamityClass& inClass, const U2DPoint& inPoint,
                              int32_t inEventStringID) {
  if (inClass.mAnnounce == 0) return;
  const UWideString theText = KDUnitClass::GetMainString(static_cast<uint32_t>(inClass.mNameStringID));
  const float theDuration = inClass.mDuration > 0 ? inClass.mDuration : 0.0f;
  // Player 0 is skipped, and the caster is told along with the others.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    KDPlayer* thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    thePlayer->AddMessage(theText, theDuration, static_cast<int32_t>(inCaster.GetNumber()));
    // A global calamity has no one place to point at, so it gets the text message but no event on
    // the map.
    if (inClass.GetTargetKind() != kkdctkGlobal) {
      thePlayer->mEvents.AddEventAtPointByStringID(KDEventTile{inPoint.mX, inPoint.mY}, inEventStringID, thePlayer, -1,
                                                   true, 0);
    }
  }
}

// ---------------------------------------------------------------- records
std::string KDCPSpecializationRecord::GetTypeName(int32_t inType) {
  switch (inType) {
    case 0: return "FlamingArrows";
    case 13: return "Bundeswere";
    case 19: return "V2MissileBase";
    case 28: return "Banzai";
    case 45: return "PowderKegs";
    case 1027: return "ParatrooperBombers";
    default: break;
  }
  char theText[64];
  std::snprintf(theText, sizeof(theText), "KDPCivilizationSpecializationType of %d", static_cast<int>(inType));
  return theText;
}

void KDCPSpecializationRecord::UpdateName(const KDComputerPlayer& inPlayer) {
  // Only a record whose technology the tree can't supply gets the built-in name; otherwise mName
  // stays as it is. RepairPointers sorts by these names, so changing one can change the record
  // order.
  if (inPlayer.mTechTree == nullptr || inPlayer.mTechTree->GetDatabaseRecord(mTechnologyID) == nullptr)
    mName = GetTypeName(mSpecializationType);
}

// ---------------------------------------------------------------- manager
KDCPSpecialPowersManager::KDCPSpecialPowersManager(KDComputerPlayer* inPlayer) : mComputerPlayer(inPlayer) {
  InitPowerTypeMinimums();
}

KDCPSpecialPowersManager::~KDCPSpecialPowersManager() = default;

// A type that has never fired has no entry and reads as 0. Callers test ready time < now, so it is
// available as soon as the clock is past 0.
uint32_t KDCPSpecialPowersManager::GetReadyTime(int32_t inPowerType) const {
  const auto theEntry = mReadyTimes.find(inPowerType);
  return theEntry != mReadyTimes.end() ? theEntry->second : 0;
}

void KDCPSpecialPowersManager::DropAnalyzerCount(int32_t inPowerID) {
  const auto theEntry = mAnalyzerCounts.find(inPowerID);
  // The count is unsigned, so taking 1 from 0 would wrap to a huge number and make SyncAnalyzers
  // delete analyzers it should keep.
  if (theEntry != mAnalyzerCounts.end() && theEntry->second > 0) --theEntry->second;
}

// Brings the analyzers in line with the powers held, then runs those that are due. Both the
// cooldown of the type and, for kinds that respect it, the global pause must have passed; the
// comparisons are strict, so a time equal to now still waits.
void KDCPSpecialPowersManager::Update(uint32_t inNow) {
  SyncAnalyzers();
  // Walking from the back lets the erase below shift only entries that were already visited.
  for (size_t i = mAnalyzers.size(); i-- > 0;) {
    KDCPOneTimeObjectAnalyzerBase& theAnalyzer = *mAnalyzers[i];
    if (!(GetReadyTime(theAnalyzer.mPowerType) < inNow)) continue;
    if (theAnalyzer.mRespectsGlobalPause != 0 && !(mNextPowerTime < inNow)) continue;
    if (inNow >= theAnalyzer.mNextEvaluationTime) theAnalyzer.Update(inNow);
    if (theAnalyzer.IsUsed()) {
      DropAnalyzerCount(theAnalyzer.mPowerID);
      mAnalyzers.erase(mAnalyzers.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// Keeps one analyzer more than the uses left for each held power, then removes those of powers no
// longer held. With 2 uses and none built, steps 0, 1 and 2 build three; when the uses fall to 1,
// the limit is 2 and one is erased.
void KDCPSpecialPowersManager::SyncAnalyzers() {
  const std::vector<KDPOneTimeUseTech> thePowers = mComputerPlayer->mOneTimeTechs;
  for (auto p = thePowers.rbegin(); p != thePowers.rend(); ++p) {
    const int32_t theID = p->mTechnologyID;
    // Negative uses become 0 before the cast; -1 would otherwise turn into 4294967295 and the
    // build loop would run on.
    const auto theUses = static_cast<uint32_t>(std::max(p->mUses, 0));
    uint32_t& theCount = mAnalyzerCounts[theID];
    // A failed build still counts as a step, so a power without an
    // analyzer never loops here.
    for (uint32_t theSteps = theCount; theSteps <= theUses; ++theSteps) {
      if (auto theAnalyzer = BuildAnalyzer(theID); theAnalyzer != nullptr) {
        mAnalyzers.push_back(std::move(theAnalyzer));
        ++theCount;
      }
    }
    while (theCount > theUses + 1) {
      const auto theFound = std::find_if(mAnalyzers.begin(), mAnalyzers.end(),
                                         [theID](const auto& inAnalyzer) { return inAnalyzer->mPowerID == theID; });
      if (theFound == mAnalyzers.end()) {
        // The count claims more analyzers than the list holds, so it is set to the limit; without
        // this and the break the loop would never end.
        theCount = theUses + 1;
        break;
      }
      mAnalyzers.erase(theFound);
      --theCount;
    }
  }
  // The pass above visits only powers in the player's list, so analyzers of a power that has left
  // it are found here. The ID is copied first because the erase destroys the analyzer.
  for (size_t i = mAnalyzers.size(); i-- > 0;) {
    const int32_t theID = mAnalyzers[i]->mPowerID;
    if (KDCPHasOneTimePower(*mComputerPlayer, theID)) continue;
    mAnalyzers.erase(mAnalyzers.begin() + static_cast<std::ptrdiff_t>(i));
    DropAnalyzerCount(theID);
  }
  // No civilization of ours carries the attribute that binds the caster
  // power to its citizens, so the unit-bound list stays empty.
  std::erase_if(mUnitBoundAnalyzers, [](const auto& inAnalyzer) { return inAnalyzer->mPowerType == kUnitBoundType; });
}

// Returns null for an unknown technology, a type outside the table or a difficulty slider below
// the type's minimum. Those exits come before the random draw, so the retries SyncAnalyzers makes
// on each call don't disturb the generator.
std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> KDCPSpecialPowersManager::BuildAnalyzer(int32_t inPowerID) {
  KDCPOneTimePowerRecord theRecord;
  if (!KDCPGetOneTimePowerRecord(*mComputerPlayer, inPowerID, theRecord)) return nullptr;
  const int32_t t = theRecord.mPowerType;
  if (t < 0 || t >= kPowerTypeCount) return nullptr;
  const KDCPOneTimePowerType& theType = sOneTimePowerTypes[static_cast<size_t>(t)];
  if (mComputerPlayer->mDifficultySlider < theType.mMinimumSlider) return nullptr;
  KDCalamityClass* theClass = gCalamityManager != nullptr ? gCalamityManager->GetCalamityClass(theRecord.mCalamityType) : nullptr;
  std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> theAnalyzer = KDCPMakeOneTimeAnalyzer(mComputerPlayer, t, inPowerID, theClass);
  const uint32_t theNow = KDGetGameClock();
  // For types other than 41 the range 0 to 0 draws nothing and gives 0, so the first evaluation is
  // due at once.
  theAnalyzer->mNextEvaluationTime =
      t == kSPDeepMiningType ? theNow + SPDrawInRange(kSPDeepMiningFirstLow, kSPDeepMiningFirstHigh) : theNow + SPDrawInRange(0, 0);
  // Type 0 keeps the usage parameters its analyzer was made with.
  if (t > 0) theAnalyzer->SetUsageParameters(theType.mMinimumSlider, theType.mLow, theType.mMiddle, theType.mHigh);
  return theAnalyzer;
}

bool KDCPSpecialPowersManager::ConsiderPowers(const KDCPMilitaryAidPackage* inPackage,
                                              const KDCPAttackSubGroup* inSubGroup, int32_t inTypeFilter) {
  const uint32_t theNow = KDGetGameClock();
  const bool theGeneral = ConsiderList(mAnalyzers, true, inPackage, inSubGroup, inTypeFilter, theNow);
  // Evaluated on its own line and not behind a ||, so the second list is considered even when the
  // first has fired; one call can fire a power from each.
  const bool theBound = ConsiderList(mUnitBoundAnalyzers, false, inPackage, inSubGroup, inTypeFilter, theNow);
  return theGeneral || theBound;
}

// Collects the ready analyzers, scores them, fires the best and resets the rest. Returns true only
// when one has fired. Unlike Update, it doesn't look at mNextPowerTime.
bool KDCPSpecialPowersManager::ConsiderList(std::vector<std::unique_ptr<KDCPOneTimeObjectAnalyzerBase>>& ioList,
                                            bool inGeneral, const KDCPMilitaryAidPackage* inPackage,
                                            const KDCPAttackSubGroup* inSubGroup, int32_t inTypeFilter,
                                            uint32_t inNow) {
  std::vector<KDCPOneTimeObjectAnalyzerBase*> theCandidates;
  for (auto a = ioList.rbegin(); a != ioList.rend(); ++a) {
    KDCPOneTimeObjectAnalyzerBase* theAnalyzer = a->get();
    // A filter of 0 means no filter, so type 0 can't be asked for alone.
    if (inTypeFilter != 0 && theAnalyzer->mPowerType != inTypeFilter) continue;
    if (!(GetReadyTime(theAnalyzer->mPowerType) < inNow)) continue;
    if (theAnalyzer->ReadyForSubGroup(inSubGroup, inNow) || theAnalyzer->ReadyForPackage(inPackage, inNow))
      theCandidates.push_back(theAnalyzer);
  }
  // Scored candidates by score, greatest first; equal scores keep the
  // order of the list, so the earlier analyzer wins.
  std::vector<std::pair<float, KDCPOneTimeObjectAnalyzerBase*>> theScored;
  for (KDCPOneTimeObjectAnalyzerBase* theAnalyzer : theCandidates) {
    const float theScore = theAnalyzer->Analyze(inPackage, inSubGroup, inNow);
    // Exactly 0 means the analyzer found no use for its power; any other score stays in the
    // contest.
    if (theScore == 0) {
      theAnalyzer->Reset();
    } else {
      theScored.emplace_back(theScore, theAnalyzer);
    }
  }
  if (theScored.empty()) return false;
  // Candidates were gathered from the back of the list, so a stable sort alone would favour later
  // entries. With A and B both at 0.5 they arrive as B, A, and comparing list positions puts A
  // first.
  auto ListIndex = [&ioList](const KDCPOneTimeObjectAnalyzerBase* inAnalyzer) {
    for (size_t i = 0; i < ioList.size(); ++i)
      if (ioList[i].get() == inAnalyzer) return i;
    return ioList.size();
  };
  std::stable_sort(theScored.begin(), theScored.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return ListIndex(a.second) < ListIndex(b.second);
  });
  KDCPOneTimeObjectAnalyzerBase* theBest = theScored.front().second;
  for (size_t i = 1; i < theScored.size(); ++i) theScored[i].second->Reset();
  theBest->Fire();
  // Must come before the erase below, which destroys theBest.
  SetCooldowns(theBest->mPowerType, kTypeCooldownLow, kTypeCooldownHigh);
  // Only the general list drops a used analyzer and its count; in the unit-bound list the analyzer
  // is reset and stays.
  if (inGeneral && theBest->IsUsed()) {
    const int32_t theID = theBest->mPowerID;
    ioList.erase(ioList.begin() + static_cast<std::ptrdiff_t>(ListIndex(theBest)));
    DropAnalyzerCount(theID);
  } else {
    theBest->Reset();
  }
  return true;
}

// Sets the pause shared by all types and the cooldown of the fired type. The pause is drawn first
// and the cooldown second; swapping them would give each the other's random number.
void KDCPSpecialPowersManager::SetCooldowns(int32_t inPowerType, uint32_t inLow, uint32_t inHigh) {
  const uint32_t theNow = KDGetGameClock();
  const auto d = static_cast<uint32_t>(std::max(mComputerPlayer->ScaleDownByDifficulty(90000, 15000, 0), 0));
  const auto e = static_cast<uint32_t>(std::max(mComputerPlayer->ScaleDownByDifficulty(320000, 90000, 22000), 0));
  // The lower bound is capped at e, so if scaling puts d above e the range is empty and the pause
  // is simply e.
  uint32_t f = SPDrawInRange(std::min(d, e), e);
  // Adding 3 rounds the quarter up: 15001 gives 15004 / 4 = 3751. The limit in the next step
  // applies to the reduced value.
  if (mComputerPlayer->GetCivilizationNumber() == kSPCommonCivilization) f = (f + 3) / 4;
  mNextPowerTime = theNow + std::min(f, kGlobalPauseLimit);
  mReadyTimes[inPowerType] = theNow + SPDrawInRange(inLow, inHigh);
}

// ---------------------------------------------------------------- saving
ESResult KDCPSpecialPowersManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  // Layout: record count, six fields per record with mValueB ahead of mValueA, then
  // mNextPowerTime. Restore reads the same order, so a new field has to be added in both and in
  // kRecordBytes. After a failed write the remaining ones are skipped.
  ESResult r = outFile.Write(static_cast<uint32_t>(mSpecializationRecords.size()));
  for (const KDCPSpecializationRecord& theRecord : mSpecializationRecords) {
    if (r == keseOK) r = outFile.Write(theRecord.mTechnologyID);
    if (r == keseOK) r = outFile.Write(theRecord.mSpecializationType);
    if (r == keseOK) r = outFile.Write(theRecord.mValueB);
    if (r == keseOK) r = outFile.Write(theRecord.mValueA);
    if (r == keseOK) r = outFile.Write(theRecord.mPoint.mX);
    if (r == keseOK) r = outFile.Write(theRecord.mPoint.mY);
  }
  if (r == keseOK) r = outFile.Write(mNextPowerTime);
  return r;
}

ESResult KDCPSpecialPowersManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // A count the rest of the file cannot hold fails before anything is made.
  if (r == keseOK && (theCount > kMaxSpecializationRecords || theCount > inFile.GetRemaining() / kRecordBytes))
    r = keseCorruptData;
  // Records are read into a local list and moved into the manager only once everything has been
  // read, so a failed load leaves the present state untouched.
  std::vector<KDCPSpecializationRecord> theRecords;
  if (r == keseOK) theRecords.resize(theCount);
  for (KDCPSpecializationRecord& theRecord : theRecords) {
    if (r == keseOK) r = inFile.Read(theRecord.mTechnologyID);
    if (r == keseOK) r = inFile.Read(theRecord.mSpecializationType);
    if (r == keseOK) r = inFile.Read(theRecord.mValueB);
    if (r == keseOK) r = inFile.Read(theRecord.mValueA);
    if (r == keseOK) r = inFile.Read(theRecord.mPoint.mX);
    if (r == keseOK) r = inFile.Read(theRecord.mPoint.mY);
  }
  uint32_t theNext = 0;
  if (r == keseOK) r = inFile.Read(theNext);
  if (r != keseOK) return r;
  mSpecializationRecords = std::move(theRecords);
  mNextPowerTime = theNext;
  return keseOK;
}

ESResult KDCPSpecialPowersManager::RepairPointers(uint32_t, uint32_t) {
  for (auto theRecord = mSpecializationRecords.rbegin(); theRecord != mSpecializationRecords.rend(); ++theRecord)
    theRecord->UpdateName(*mComputerPlayer);
  // Names aren't in the saved data, so they are settled above before sorting. Records with equal
  // names keep their saved order.
  std::stable_sort(mSpecializationRecords.begin(), mSpecializationRecords.end(),
                   [](const auto& a, const auto& b) { return a.mName < b.mName; });
  // Needs the player's one-time technologies and tech tree to be in place already, since the
  // analyzers are built from them.
  SyncAnalyzers();
  return keseOK;
}

uint32_t KDCPSpecialPowersManager::GetChecksum() const {
  // Saved state only: the analyzers and ready times are rebuilt after a load.
  uint32_t theSum = mNextPowerTime;
  for (const KDCPSpecializationRecord& theRecord : mSpecializationRecords)
    theSum = theSum * 31u + static_cast<uint32_t>(theRecord.mTechnologyID);
  // Record order counts: a next time of 10 with IDs 2 and 3 gives 312, then 9675, while 3 and 2
  // give 9705. Overflow wraps, as the sum is unsigned.
  return theSum;
}
