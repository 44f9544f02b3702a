// The zone base: its units and its part of the checksum and dump.
#include "kadrel/calamities/KDZoneBase.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDUnit.h"

KDZoneBase::KDZoneBase(const KDAreaEffectTemplate* inTemplate, int32_t inKind, KDComplexUnit* inUnit,
                       int32_t inPlayerNumber, uint32_t inDuration, bool inRestoring)
    : mDuration(inDuration),
      mPlayerNumber(inPlayerNumber),
      mRestoring(inRestoring ? 1 : 0),
      mTemplate(inTemplate),
      mKind(inKind),
      mUnit(inUnit) {
  if (inUnit != nullptr) mCentre = inUnit->GetPosition();
}

ESResult KDZoneBase::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  char theLine[160];
  const int theLength = std::snprintf(theLine, sizeof(theLine), "Zone %u kind %d end %u inactive %u members %zu\n", mID,
                                      mKind, mEndTime, static_cast<unsigned>(mInactive), mMembers.size());
  return outFile.Write(theLine, static_cast<uint32_t>(theLength));
}

void KDZoneBase::SetInactive(bool inOn, bool inNotify) {
  const uint8_t theValue = inOn ? 1 : 0;
  if (theValue == mInactive) return;
  mInactive = theValue;
  if (!inNotify) return;
  for (KDComplexUnit* theMember : mMembers) {
    if (inOn) {
      OnUnitLeft(theMember);
    } else {
      OnUnitEntered(theMember);
    }
  }
}

bool KDZoneBase::AcceptUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mRestoring != 0) return false;
  if (!HoldsUnit(inUnit)) mMembers.push_back(inUnit);
  return true;
}

bool KDZoneBase::ReleaseUnit(KDComplexUnit* inUnit) {
  const auto theFound = std::find(mMembers.begin(), mMembers.end(), inUnit);
  const bool theHeld = theFound != mMembers.end();
  if (theHeld) mMembers.erase(theFound);
  if (inUnit == nullptr) return false;
  // The unit's lists hold the zone; taking it off them may release the
  // last reference, so the zone keeps one until it is done.
  Reference();
  const bool theAffecting = inUnit->RemoveAffectingZone(this, true, false);
  const bool thePotential = inUnit->RemovePotentialZone(this, true, false);
  Dereference();
  return theHeld || theAffecting || thePotential;
}

bool KDZoneBase::HoldsUnit(const KDComplexUnit* inUnit) const {
  return std::find(mMembers.begin(), mMembers.end(), inUnit) != mMembers.end();
}

uint32_t KDZoneBase::GetSyncChecksum() const {
  return mID + static_cast<uint32_t>(mKind) + mEndTime + mInactive + static_cast<uint32_t>(mMembers.size());
}
