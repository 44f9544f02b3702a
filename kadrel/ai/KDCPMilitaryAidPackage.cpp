// The military aid package's saved record and its relinking after a load.
#include "kadrel/ai/KDCPMilitaryAidPackage.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/world/KDWorld.h"

bool KDCPMilitaryAidPackage::HasTown() const {
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownByID(mTownID) : nullptr;
  return theTown != nullptr && theTown->GetPointCount() > 0;
}

U2DPoint KDCPMilitaryAidPackage::GetTownPoint() const {
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownByID(mTownID) : nullptr;
  U2DPoint theFirst{0, 0};
  if (theTown == nullptr) return theFirst;
  theTown->GetPointSet().VisitUntil([&theFirst](const U2DPoint& inPoint) {
    theFirst = inPoint;
    return false;
  });
  return theFirst;
}

ESResult KDCPMilitaryAidPackage::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<int32_t>(mSubGroupIDs.size()));
  for (int32_t theID : mSubGroupIDs)
    if (r == keseOK) r = outFile.Write(theID);
  const U2DPoint thePoint = GetTownPoint();
  if (r == keseOK) r = outFile.Write(thePoint.mX);
  if (r == keseOK) r = outFile.Write(thePoint.mY);
  if (r == keseOK) r = outFile.Write(mOwner != nullptr ? static_cast<int32_t>(mOwner->GetNumber()) : -1);
  if (r == keseOK) r = outFile.Write(mThreat);
  if (r == keseOK) r = outFile.Write(mTownID);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mNextUpdateTime);
  if (r == keseOK) r = outFile.Write(mStrongestEnemy);
  if (r == keseOK) r = outFile.Write(mExpiryTime);
  return r;
}

ESResult KDCPMilitaryAidPackage::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  int32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  if (r == keseOK && (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / 4))
    r = keseCorruptData;
  if (r == keseOK) mSubGroupIDs.assign(static_cast<size_t>(theCount), 0);
  for (size_t i = 0; r == keseOK && i < mSubGroupIDs.size(); ++i) r = inFile.Read(mSubGroupIDs[i]);
  if (r == keseOK) r = inFile.Read(mSavedPoint.mX);
  if (r == keseOK) r = inFile.Read(mSavedPoint.mY);
  if (r == keseOK) r = inFile.Read(mSavedOwnerIndex);
  if (r == keseOK) r = inFile.Read(mThreat);
  if (r == keseOK) r = inFile.Read(mTownID);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mNextUpdateTime);
  if (r == keseOK) r = inFile.Read(mStrongestEnemy);
  if (r == keseOK) r = inFile.Read(mExpiryTime);
  return r;
}

ESResult KDCPMilitaryAidPackage::RepairPointers(uint32_t, uint32_t) {
  // An index from the file outside the player table gives no owner, and the
  // package then counts as having lost its town.
  mOwner = mSavedOwnerIndex >= 0 && static_cast<uint32_t>(mSavedOwnerIndex) < gWorld.mNumberOfPlayers
               ? gWorld.GetKDPlayer(static_cast<uint32_t>(mSavedOwnerIndex))
               : nullptr;
  U2DPoint theNearest{0, 0};
  const KDTown* theTown = mOwner != nullptr ? mOwner->FindTownForPoint(mSavedPoint, theNearest) : nullptr;
  mTownID = theTown != nullptr ? theTown->GetTownID() : 0;
  return keseOK;
}
