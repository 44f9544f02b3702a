// The attack subgroup base: its units, task, recruiting and saved record.
#include "kadrel/ai/KDCPAttackSubGroup.h"

#include <algorithm>
#include <map>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackFormation.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

KDCPAttackSubGroup::KDCPAttackSubGroup(KDCPAttackGroup* inGroup, int32_t inKind)
    : mGroup(inGroup), mKind(inKind), mID(0), mFormation(std::make_unique<KDCPAttackFormation>(this)) {
  KDComputerPlayer* const thePlayer = inGroup != nullptr ? inGroup->GetPlayer() : nullptr;
  if (thePlayer != nullptr && thePlayer->mCombatManager != nullptr) mID = thePlayer->mCombatManager->mNextSubGroupID++;
}

KDCPAttackSubGroup::~KDCPAttackSubGroup() {
  mFormation.reset();
  ReleaseAllUnits();
}

bool KDCPAttackSubGroup::IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                                   int32_t) {
  if (inUnit == nullptr || inGoal == nullptr || !ContainsUnit(inUnit) || inUnit->mHitPoints < 1 ||
      inUnit->mQueuedForDelete != 0 || mUnitUpdatesSuspended != 0) {
    return false;
  }
  inUnit->PushGoalFront(std::move(inGoal), false, inQueue);
  if (mGroup != nullptr && mGroup->GetCommander() != nullptr) mGroup->GetCommander()->AddWork(1);
  return true;
}

void KDCPAttackSubGroup::MoveInFormation(const U2DPoint& inPoint) {
  mFormation->Arrange();
  mFormation->mArrived = mKind == kSea || mKind == kSubmarine || mKind == kSeaSpecial ? 1 : 0;
  if (mFormation->mArrived != 0) {
    for (const auto& theNode : mFormation->GetNodes()) theNode->mSpacing = 2.0f;
  }
  mFormation->Apply(inPoint, 0.0f, true);
  mMovedTo = inPoint;
}

KDCPPersonnel* KDCPAttackSubGroup::GetPersonnel() const {
  return mGroup != nullptr && mGroup->GetCommander() != nullptr ? mGroup->GetCommander()->GetPersonnel() : nullptr;
}

bool KDCPAttackSubGroup::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || ContainsUnit(inUnit)) return false;
  inUnit->Reference();
  mUnits.push_back(inUnit);
  return true;
}

bool KDCPAttackSubGroup::RemoveUnit(const KDComplexUnit* inUnit) {
  const auto theFound = std::find(mUnits.begin(), mUnits.end(), inUnit);
  if (theFound == mUnits.end()) return false;
  KDComplexUnit* const theUnit = *theFound;
  mUnits.erase(theFound);
  theUnit->Dereference();
  return true;
}

bool KDCPAttackSubGroup::ContainsUnit(const KDComplexUnit* inUnit) const {
  return inUnit != nullptr && std::find(mUnits.begin(), mUnits.end(), inUnit) != mUnits.end();
}

bool KDCPAttackSubGroup::ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  const auto theFound = std::find(mUnits.begin(), mUnits.end(), inOld);
  if (theFound == mUnits.end() || inNew == nullptr) return false;
  inNew->Reference();
  *theFound = inNew;
  inOld->Dereference();
  return true;
}

void KDCPAttackSubGroup::GetCentre(float& outX, float& outY) const {
  float theX = 0, theY = 0;
  int32_t theCount = 0;
  for (const KDComplexUnit* theUnit : mUnits) {
    if (theUnit->mHitPoints < 1 || theUnit->mTileX == kRTSOffMap) continue;
    theX += theUnit->mPosition.x;
    theY += theUnit->mPosition.y;
    ++theCount;
  }
  outX = theCount > 0 ? theX / static_cast<float>(theCount) : 0.0f;
  outY = theCount > 0 ? theY / static_cast<float>(theCount) : 0.0f;
}

uint16_t KDCPAttackSubGroup::GetDominantContinent() const {
  std::map<uint16_t, int32_t> theCounts;
  for (const KDComplexUnit* theUnit : mUnits) {
    const KDAIContinent* const theContinent = gContinentManager.GetContinentOfUnit(theUnit);
    if (theContinent != nullptr && theContinent->GetGraphId() != 0) ++theCounts[theContinent->GetGraphId()];
  }
  uint16_t theBest = 0;
  int32_t theBestCount = 0;
  for (const auto& [theID, theCount] : theCounts) {
    if (theCount > theBestCount) {
      theBest = theID;
      theBestCount = theCount;
    }
  }
  return theBest;
}

void KDCPAttackSubGroup::AssignTask(const KDCPAGTask& inTask) { mTask = inTask; }

bool KDCPAttackSubGroup::CheckTask(uint32_t inNow) {
  mTaskRecheckTime = inNow + kThinkInterval;
  if (mTask.mValid == 0) return false;
  const KDComplexUnit* const theTarget = mTask.GetTargetUnit();
  bool theHolds = false;
  if (theTarget != nullptr) {
    theHolds = theTarget->mHitPoints > 0 && theTarget->mQueuedForDelete == 0 && theTarget->mTileX != kRTSOffMap;
  } else {
    theHolds = mTask.mLocation.IsOnMap();
  }
  if (!theHolds) mTask.mValid = 0;
  return theHolds;
}

void KDCPAttackSubGroup::RequestUnits(const std::vector<int32_t>& inUnitIDs,
                                      const std::vector<int32_t>& inObjectTypes) {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  if (thePersonnel == nullptr || (inUnitIDs.empty() && inObjectTypes.empty())) return;
  if (mRequest) thePersonnel->CancelRequest(mRequest->mId);
  mRequest = thePersonnel->RequestUnits(inObjectTypes, inUnitIDs, 0);
  TakeDeliveredUnits();
}

bool KDCPAttackSubGroup::HasUnitsOnTheWay() const { return mRequest && !mRequest->IsEmpty(); }

void KDCPAttackSubGroup::TakeDeliveredUnits() {
  if (!mRequest) return;
  std::vector<KDComplexUnit*> theDelivered;
  for (const KDCPPersonnelEntry& theEntry : mRequest->mEntries) {
    if (theEntry.mUnit != nullptr) theDelivered.push_back(theEntry.mUnit);
  }
  for (KDComplexUnit* theUnit : theDelivered) {
    AddUnit(theUnit);
    mRequest->RemoveUnit(theUnit);
  }
}

void KDCPAttackSubGroup::Think(uint32_t inNow) {
  mNextThinkTime = inNow + kThinkInterval;
  TakeDeliveredUnits();
  if (mRequest && mRequest->IsEmpty()) mRequest.Reset();
  if (!HasValidTask() || inNow >= mTaskRecheckTime) {
    if (!CheckTask(inNow) && mGroup != nullptr) mGroup->ChooseTask(*this);
  }
  // A task at a new place sends the units there.
  if (HasValidTask() && HasUnits() && mUnitUpdatesSuspended == 0 && mTask.mLocation.IsOnMap() &&
      (mTask.mLocation.mPoint.mX != mMovedTo.mX || mTask.mLocation.mPoint.mY != mMovedTo.mY)) {
    MoveInFormation(mTask.mLocation.mPoint);
  }
}

void KDCPAttackSubGroup::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  mNextThinkTime = inNow;
}

void KDCPAttackSubGroup::ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) const { outUnits.clear(); }

void KDCPAttackSubGroup::SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther) {
  for (KDComplexUnit* theUnit : inUnits) {
    if (!ContainsUnit(theUnit)) continue;
    ioOther.AddUnit(theUnit);
    RemoveUnit(theUnit);
  }
}

void KDCPAttackSubGroup::Disband() {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  std::vector<KDComplexUnit*> theUnits;
  theUnits.swap(mUnits);
  for (KDComplexUnit* theUnit : theUnits) {
    if (thePersonnel != nullptr && theUnit->mHitPoints > 0) thePersonnel->ReturnUnit(theUnit);
    theUnit->Dereference();
  }
}

void KDCPAttackSubGroup::ReleaseAllUnits() {
  std::vector<KDComplexUnit*> theUnits;
  theUnits.swap(mUnits);
  for (KDComplexUnit* theUnit : theUnits) theUnit->Dereference();
}

void KDCPAttackSubGroup::Shutdown() {
  if (mRequest) {
    if (KDCPPersonnel* const thePersonnel = GetPersonnel()) thePersonnel->CancelRequest(mRequest->mId);
    mRequest.Reset();
  }
  ReleaseAllUnits();
}

ESResult KDCPAttackSubGroup::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(mID);
  if (r == keseOK) r = outFile.Write(mModeValue);
  if (r == keseOK) r = outFile.Write(mNeverReturnHome);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mNextThinkTime);
  if (r == keseOK) r = outFile.Write(mUnitUpdatesSuspended);
  if (r == keseOK) r = mTask.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mUnits.size()));
  for (size_t i = 0; r == keseOK && i < mUnits.size(); ++i) r = outFile.Write(mUnits[i]->mUnitID);
  if (r == keseOK) r = outFile.Write(mRequest ? mRequest->mId : 0);
  if (r == keseOK) r = outFile.Write(mMovedTo.mX);
  if (r == keseOK) r = outFile.Write(mMovedTo.mY);
  return r;
}

ESResult KDCPAttackSubGroup::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  Shutdown();
  mSavedUnitIDs.clear();
  ESResult r = inFile.Read(mID);
  if (r == keseOK) r = inFile.Read(mModeValue);
  if (r == keseOK) r = inFile.Read(mNeverReturnHome);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mNextThinkTime);
  if (r == keseOK) r = inFile.Read(mUnitUpdatesSuspended);
  if (r == keseOK) r = mTask.Restore(inMajor, inMinor, inFile);
  uint32_t theCount = 0;
  if (r == keseOK) r = inFile.Read(theCount);
  if (r == keseOK && theCount > inFile.GetRemaining() / 4) r = keseCorruptData;
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    int32_t theID = -1;
    r = inFile.Read(theID);
    if (r == keseOK) mSavedUnitIDs.push_back(theID);
  }
  if (r == keseOK) r = inFile.Read(mSavedRequestID);
  if (r == keseOK) r = inFile.Read(mMovedTo.mX);
  if (r == keseOK) r = inFile.Read(mMovedTo.mY);
  return r;
}

ESResult KDCPAttackSubGroup::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult r = mTask.RepairPointers(inMajor, inMinor);
  for (int32_t theID : mSavedUnitIDs) {
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) AddUnit(theUnit->mComplexUnit);
  }
  mSavedUnitIDs.clear();
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  KDCPPersonnelRequest* const theRequest =
      mSavedRequestID != 0 && thePersonnel != nullptr ? thePersonnel->FindRequest(mSavedRequestID) : nullptr;
  if (theRequest != nullptr) {
    theRequest->Reference();
    mRequest = KDCPPersonnelRequestRef::Adopt(theRequest);
  }
  mSavedRequestID = 0;
  return r;
}

uint32_t KDCPAttackSubGroup::GetChecksum() const {
  uint32_t theSum = static_cast<uint32_t>(mID) * 31u + static_cast<uint32_t>(mKind) * 7u + static_cast<uint32_t>(mState);
  for (const KDComplexUnit* theUnit : mUnits) theSum = theSum * 17u + theUnit->mUnitID;
  return theSum + static_cast<uint32_t>(mTask.mKind) + mTask.mValid;
}
