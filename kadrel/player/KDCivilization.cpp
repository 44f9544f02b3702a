// The civilization attribute set: prices, purchases, deferred attributes
// and the saved block.
#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDCivilization.h"

#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerPresentation.h"
#include "kadrel/tech_tree/KDTechTree.h"

namespace {
/// An attribute list cannot be longer than the ids a file can name.
constexpr uint32_t kMaxAttributes = 0x10000;

bool IsDeferred(uint16_t inAttributeID) {
  return KDCivilizationManager::GetAttributeType(inAttributeID) == KDCivilization::kDeferredKind;
}
}  // namespace

// The price is the rounded base plus the surcharge for each attribute of the same category the
// owner holds. A fraction of 0.125 costs 13; with a surcharge of 5 and two such attributes it
// costs 23. inOther only changes whose attributes are counted: the points compared are those of
// this object. outCost is set even when the result is false, and without the point rule the result
// is true at any cost.
bool KDCivilization::GetAttributeCost(uint16_t inAttributeID, int32_t& outCost, const KDCivilization* inOther) const {
  float thePrice = 0;
  if (!gCivilizationManager.GetAttributeValues(inAttributeID, nullptr, &thePrice)) thePrice = 0;
  const int32_t theSurcharge = gCivilizationManager.GetSurcharge(inAttributeID);
  const KDCivilization& theOwner = inOther != nullptr ? *inOther : *this;
  // The nearest whole number of fraction x 100, halves away from zero: a
  // drawback (a negative fraction) gives its points back.
  outCost = static_cast<int32_t>(std::lround(thePrice * 100.0f)) +
            theSurcharge * KDCivilizationManager::CountInCategory(inAttributeID, theOwner.mAttributes);
  return !(gWorld.mPointRule && outCost > mPoints);
}

// Charging and listing belong together: without inCharge the attribute takes effect for the
// player, but neither the points nor the list change. An attribute that is too dear is refused
// before anything is altered.
bool KDCivilization::AddAttribute(uint16_t inAttributeID, uint32_t inPlayer, bool inCharge) {
  if (inCharge) {
    int32_t theCost = 0;
    if (!GetAttributeCost(inAttributeID, theCost)) return false;
    mPoints -= theCost;
    mAttributes.push_back(inAttributeID);
  }
  gCivilizationManager.ApplyAttribute(inAttributeID, inPlayer);
  mFlagB = 0;
  return true;
}

bool KDCivilization::ApplyAttributes(const KDCivilization& inCivilization, uint32_t inPlayer, bool inCharge) {
  // A copy: adding to this list while walking inCivilization's (which may be
  // this one) must not disturb the walk.
  const std::vector<uint16_t> theAttributes = inCivilization.mAttributes;
  for (uint16_t theID : theAttributes) {
    // Stops at the first attribute that cannot be paid for. Those before it stay bought and
    // applied, and the bonus step below is not reached.
    if (!AddAttribute(theID, inPlayer, inCharge)) return false;
  }
  // The technology the civilization's bonus record names is switched off
  // in the player's tree.
  if (mBonusRecord != kNoBonusRecord) {
    KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayer);
    if (thePlayer != nullptr && thePlayer->mTechTree != nullptr) {
      thePlayer->mTechTree->SetTechnologyAvailable(mBonusRecord, 0);
    }
  }
  return true;
}

void KDCivilization::ReapplyCategory21() {
  for (uint16_t theID : mAttributes) {
    if (IsDeferred(theID)) gCivilizationManager.ApplyAttribute(theID, 0);
  }
}

// Applies the saved attributes without charging again, since the restored points already reflect
// the purchases. Attributes of the deferred kind are only collected here and take effect when
// ApplyDeferred is called. The list is cleared first so that a second load does not queue them
// twice.
ESResult KDCivilization::ApplyAfterLoad(uint32_t inPlayer) {
  mDeferred.clear();
  for (uint16_t theID : mAttributes) {
    if (IsDeferred(theID)) {
      mDeferred.push_back(theID);
    } else if (!gCivilizationManager.ApplyAttribute(theID, inPlayer)) {
      return kApplyFailed;
    }
  }
  return keseOK;
}

// The list is emptied only after every entry succeeded. After a failure it stays whole, and
// another call begins again with the first entry.
ESResult KDCivilization::ApplyDeferred(uint32_t inPlayer) {
  for (uint16_t theID : mDeferred) {
    if (!gCivilizationManager.ApplyAttribute(theID, inPlayer)) {
      return kApplyFailed;
    }
  }
  mDeferred.clear();
  return keseOK;
}

// Covers the deferred kind as well, charges nothing and goes on past an attribute that fails.
void KDCivilization::ReapplyAll(uint32_t inPlayer) {
  for (uint16_t theID : mAttributes) gCivilizationManager.ApplyAttribute(theID, inPlayer);
}

// Writes the count, then each id widened to 32 bits, then the points, flags and name; Restore
// reads in this same order and these widths. After the first error nothing more is written.
ESResult KDCivilization::Persist(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mAttributes.size()));
  for (uint16_t theID : mAttributes) {
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theID));
  }
  if (theResult == keseOK) theResult = outFile.Write(mPoints);
  if (theResult == keseOK) theResult = outFile.Write(mSecondPoints);
  if (theResult == keseOK) theResult = outFile.Write(mFlagA);
  if (theResult == keseOK) theResult = outFile.Write(mFlagB);
  if (theResult == keseOK) theResult = mName.Save(outFile);
  return theResult;
}

// Everything is read into locals and moved into the object at the end, so a failed read leaves the
// civilization as it was. The deferred list and the bonus record are not part of the block.
ESResult KDCivilization::Restore(FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // Each id takes 4 bytes in the file, so 40 remaining bytes allow at most 10 ids. The test comes
  // before the loop, so a damaged count is refused without reading any id.
  if (theResult == keseOK && (theCount > kMaxAttributes || theCount > inFile.GetRemaining() / 4)) {
    theResult = keseOutOfRange;
  }
  std::vector<uint16_t> theAttributes;
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    uint32_t theID = 0;
    theResult = inFile.Read(theID);
    theAttributes.push_back(static_cast<uint16_t>(theID));
  }
  int32_t thePoints = 0;
  int32_t theSecondPoints = 0;
  uint8_t theFlagA = 0;
  uint8_t theFlagB = 0;
  UWideString theName;
  if (theResult == keseOK) theResult = inFile.Read(thePoints);
  if (theResult == keseOK) theResult = inFile.Read(theSecondPoints);
  if (theResult == keseOK) theResult = inFile.Read(theFlagA);
  if (theResult == keseOK) theResult = inFile.Read(theFlagB);
  if (theResult == keseOK) theResult = theName.Load(inFile);
  if (theResult != keseOK) return theResult;
  mAttributes = std::move(theAttributes);
  mPoints = thePoints;
  mSecondPoints = theSecondPoints;
  mFlagA = theFlagA;
  mFlagB = theFlagB;
  mName = std::move(theName);
  return keseOK;
}
