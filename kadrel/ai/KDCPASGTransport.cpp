// The transport part of a transport subgroup: the client and its release.
#include "kadrel/ai/KDCPASGTransport.h"

#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

KDCPASGTransport::~KDCPASGTransport() { DropClient(); }

int32_t KDCPASGTransport::CountCargo() const {
  int32_t theCount = 0;
  if (mSubGroup != nullptr) {
    for (const KDComplexUnit* theUnit : mSubGroup->GetUnits()) theCount += theUnit->GetCargoCount();
  }
  return theCount;
}

int32_t KDCPASGTransport::GetCapacity() const {
  int32_t theCapacity = 0;
  if (mSubGroup != nullptr) {
    for (const KDComplexUnit* theUnit : mSubGroup->GetUnits()) {
      if (theUnit->mUnitClass != nullptr) theCapacity += theUnit->mUnitClass->mContainerValues.mPassengerCapacity;
    }
  }
  return theCapacity;
}

void KDCPASGTransport::SetClient(KDCPASGLand* inClient) {
  if (inClient == mClient) return;
  DropClient();
  mClient = inClient;
  if (mClient != nullptr) mClient->Reference();
}

void KDCPASGTransport::DropClient() {
  KDCPASGLand* const theClient = mClient;
  if (theClient == nullptr) return;
  mClient = nullptr;
  if (theClient->GetTransport() == this) theClient->ResetTransportPlan();
  theClient->Dereference();
}
