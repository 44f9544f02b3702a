// Packages: filing and unfiling instances, and recycling through the pool.
#include "rts/graphics/RTSEffectInstancePackage.h"

#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

RTSEffectInstancePackage::~RTSEffectInstancePackage() { ReleaseAll(); }

RTSEffectInstancePackage* RTSEffectInstancePackage::Take() {
  RTSEffectInstancePackage* thePackage = RTSEffectInstanceManager::GetPackagePool().Take();
  thePackage->SetReferenceCount(1);
  // Reset does not touch the instance list; Recycle has already emptied it before the package went
  // back to the pool.
  thePackage->Reset();
  return thePackage;
}

void RTSEffectInstancePackage::Reset() {
  mEffectNumber = -1;
  mEndTime = 0xFFFFFFFFu;
  mTimeMode = 0;
}

// The package is set before the hook runs, so OnAddedToPackage can use it. Duplicates are not
// looked for: an instance added twice is listed and referenced twice.
void RTSEffectInstancePackage::AddInstance(RTSEffectInstance* inInstance) {
  inInstance->Reference();
  mInstances.push_back(inInstance);
  inInstance->SetPackage(this);
  inInstance->OnAddedToPackage();
}

// The hook runs while the instance still knows its package, and the reference goes last because
// that may end the instance. Callers take it off the list first.
void RTSEffectInstancePackage::Unfile(RTSEffectInstance* inInstance) {
  inInstance->OnRemovedFromPackage();
  inInstance->ClearPackage();
  RTSDropInstanceReference(inInstance);
}

void RTSEffectInstancePackage::RemoveInstanceAt(uint32_t inIndex) {
  if (inIndex >= mInstances.size()) return;
  RTSEffectInstance* const theInstance = mInstances[inIndex];
  // Order is not kept: removing index 1 from A, B, C, D leaves A, D, C.
  mInstances[inIndex] = mInstances.back();
  mInstances.pop_back();
  // The instance may hold the last reference on this package.
  Reference();
  Unfile(theInstance);
  // This may recycle the package, so no member may be used after it.
  DropReference();
}

bool RTSEffectInstancePackage::RemoveInstance(RTSEffectInstance* inInstance) {
  for (uint32_t i = 0; i < mInstances.size(); ++i) {
    if (mInstances[i] == inInstance) {
      RemoveInstanceAt(i);
      return true;
    }
  }
  return false;
}

void RTSEffectInstancePackage::ReleaseAll() {
  std::vector<RTSEffectInstance*> theInstances;
  // With the list emptied first, code called during the release finds no half-released entries.
  theInstances.swap(mInstances);
  // ReleaseAll also runs from the last release: the instances' references
  // are given back without recycling the package again.
  const bool theWasClearing = mClearing;
  mClearing = true;
  for (size_t i = theInstances.size(); i > 0; --i) Unfile(theInstances[i - 1]);
  mClearing = theWasClearing;
}

void RTSEffectInstancePackage::Clear() {
  ReleaseAll();
  mEffectNumber = -1;
  mEndTime = 0xFFFFFFFFu;
}

// Clear comes before the count is zeroed because instances may still give back references on the
// package meanwhile.
void RTSEffectInstancePackage::Recycle() {
  Clear();
  SetReferenceCount(0);
  RTSEffectInstanceManager::GetPackagePool().Return(this);
}

// While mClearing is set this only counts down; otherwise a reference returned during Clear could
// start a second Recycle and put the package into the pool twice.
void RTSEffectInstancePackage::DropReference() {
  if (mClearing) {
    SetReferenceCount(GetReferenceCount() - 1);
  } else if (GetReferenceCount() <= 1) {
    Recycle();
  } else {
    Dereference();
  }
}

void RTSDropInstanceReference(RTSEffectInstance* inInstance) {
  if (inInstance == nullptr) return;
  // The last reference goes through Release instead of being counted down to zero here.
  if (inInstance->GetReferenceCount() <= 1) {
    inInstance->Release();
  } else {
    inInstance->Dereference();
  }
}
