// The attack group's queued order: shared subgroup references and the saved
// form, whose subgroup ids are resolved once every group is read.
#include "kadrel/ai/KDCPAGOrder.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"

// Keeps an order's two subgroup pointers counted through copying, destruction and loading. Every
// change of either pointer goes through Swap, which takes and releases the references. Saving
// writes subgroup ids instead of pointers; Restore reads them into the saved-id fields, and
// RepairPointers later turns them into counted pointers through the commander. Copy construction
// reuses assignment, so both pointers must already be null when its body runs.
KDCPAGOrder::KDCPAGOrder(const KDCPAGOrder& inOther) { *this = inOther; }

KDCPAGOrder& KDCPAGOrder::operator=(const KDCPAGOrder& inOther) {
  if (this == &inOther) return *this;
  mLocation = inOther.mLocation;
  mUnitID = inOther.mUnitID;
  mValueA = inOther.mValueA;
  mKind = inOther.mKind;
  mArgument = inOther.mArgument;
  mState = inOther.mState;
  mValid = inOther.mValid;
  mSavedSubGroupID = inOther.mSavedSubGroupID;
  mSavedOtherSubGroupID = inOther.mSavedOtherSubGroupID;
  // Copying the pointers directly would leave two orders sharing one reference, and the second
  // destructor would release one never taken.
  SetSubGroup(inOther.mSubGroup);
  SetOtherSubGroup(inOther.mOtherSubGroup);
  return *this;
}

KDCPAGOrder::~KDCPAGOrder() {
  SetSubGroup(nullptr);
  SetOtherSubGroup(nullptr);
}

// The new group is referenced before the old one is released, and the member is already updated by
// then, so whatever the release sets off no longer finds the old group here.
void KDCPAGOrder::Swap(KDCPAttackSubGroup*& ioHeld, KDCPAttackSubGroup* inNew) {
  if (ioHeld == inNew) return;
  if (inNew != nullptr) inNew->Reference();
  KDCPAttackSubGroup* const theOld = ioHeld;
  ioHeld = inNew;
  if (theOld != nullptr) theOld->Dereference();
}

void KDCPAGOrder::SetSubGroup(KDCPAttackSubGroup* inSubGroup) { Swap(mSubGroup, inSubGroup); }
void KDCPAGOrder::SetOtherSubGroup(KDCPAttackSubGroup* inSubGroup) { Swap(mOtherSubGroup, inSubGroup); }

// The field order is the saved format and must match Restore, with the argument last. The first
// failing write skips the rest and its result is returned. Id 0 means no subgroup.
ESResult KDCPAGOrder::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = mLocation.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mSubGroup != nullptr ? mSubGroup->GetID() : 0);
  if (r == keseOK) r = outFile.Write(mOtherSubGroup != nullptr ? mOtherSubGroup->GetID() : 0);
  if (r == keseOK) r = outFile.Write(mUnitID);
  if (r == keseOK) r = outFile.Write(mValueA);
  if (r == keseOK) r = outFile.Write(mKind);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mValid);
  if (r == keseOK) r = outFile.Write(mArgument);
  return r;
}

ESResult KDCPAGOrder::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Releases the groups held so far; both pointers then stay null until RepairPointers, and a
  // Persist in between would write 0 for both.
  SetSubGroup(nullptr);
  SetOtherSubGroup(nullptr);
  ESResult r = mLocation.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mSavedSubGroupID);
  if (r == keseOK) r = inFile.Read(mSavedOtherSubGroupID);
  if (r == keseOK) r = inFile.Read(mUnitID);
  if (r == keseOK) r = inFile.Read(mValueA);
  if (r == keseOK) r = inFile.Read(mKind);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mValid);
  if (r == keseOK) r = inFile.Read(mArgument);
  return r;
}

ESResult KDCPAGOrder::RepairPointers(uint32_t inMajor, uint32_t inMinor, const KDCPAttackCommander& inCommander) {
  ESResult r = mLocation.RepairPointers(inMajor, inMinor);
  SetSubGroup(mSavedSubGroupID != 0 ? inCommander.FindSubGroupByID(mSavedSubGroupID) : nullptr);
  SetOtherSubGroup(mSavedOtherSubGroupID != 0 ? inCommander.FindSubGroupByID(mSavedOtherSubGroupID) : nullptr);
  // The ids serve one repair only: a second call without a new Restore would find 0 and drop both
  // subgroups.
  mSavedSubGroupID = 0;
  mSavedOtherSubGroupID = 0;
  return r;
}
