// Technology nodes: research tests, availability from prerequisites,
// research, obsolescence, disabling, costs and copies.
#include "kadrel/tech_tree/KDTechTreeNode.h"

#include <algorithm>
#include <cmath>

#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDTechnologyEffects.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Decides when a technology can be researched, carries out the research and prices it. Notices
// arrive in OnPrerequisiteResearched, which gathers them in a mask and opens the node once
// prerequisites and civilization are satisfied; Research then runs events and effects and sends
// the same kind of notice to other nodes. State such as mIsAvailable, mIsResearched and
// mIsObsolete belongs to the node, while mData is shared between copies and must be treated as
// common to them. Most work needs both mData and the tree pointer, and methods return a neutral
// result when the one they need is missing.
constexpr int32_t kStatisticMadeAvailable = 22;
constexpr int32_t kUnitTechCostStepRow = 80;
constexpr float kCostEpsilon = 0.0001f;

// The small addition keeps a product that should be whole from losing one to float rounding:
// 24.99995 gives 25, while 24.5 still gives 24.
int32_t Truncated(float inValue) { return static_cast<int32_t>(inValue + kCostEpsilon); }
bool IsEpochChoiceKind(int32_t inKind) { return inKind == 2 || inKind == 12; }
}  // namespace

KDPlayer* KDTechTreeNode::GetPlayer() const { return mTechTree != nullptr ? mTechTree->GetPlayer() : nullptr; }

// ------------------------------------------------------------- queries
bool KDTechTreeNode::IsObsolete() const {
  // The epoch comparison makes a node count as obsolete as soon as the tree passes its obsolete
  // epoch, even before ApplyObsoleteEpoch has marked it and run its events.
  return mIsObsolete != 0 || (mTechTree != nullptr && mObsoleteEpoch < mTechTree->mCurrentEpoch);
}

// Answers for the present moment and changes nothing. A node may be available ahead of its epoch,
// so the epoch test here is what holds it back; Research itself does not repeat that test.
bool KDTechTreeNode::CanResearch() const {
  if (mIsAvailable == 0 || mData == nullptr || mTechTree == nullptr) return false;
  if (IsObsolete() || mIsDisabled != 0 || mEpoch > mTechTree->mCurrentEpoch) return false;
  const int32_t theKind = mData->mKind;
  if (IsEpochChoiceKind(theKind) && mTechTree->mCurrentEpoch >= mTechTree->mLastEpoch) return false;
  // Unit technologies and kind 3 may be asked for again after they were researched.
  if (mIsResearched != 0 && !mData->HasFlag(kkdtfUnitTechnology) && theKind != 3) return false;
  // Kind 4 opens in the tree's last epoch or after mEpochSpan epochs. With start 4 and span 3, the
  // current epoch must be at least 7 unless an earlier one is the last.
  if (theKind == 4 && mTechTree->mCurrentEpoch != mTechTree->mLastEpoch &&
      mTechTree->mCurrentEpoch - mTechTree->mStartEpoch < mTechTree->mEpochSpan) {
    return false;
  }
  return true;
}

bool KDTechTreeNode::CanResearchWithoutPrerequisites() const {
  if (mData == nullptr || !mData->HasFlag(kkdtfWithoutPrerequisites) || mCivilizationMet == 0) return false;
  // Tests 2..7 of CanResearch with availability taken as given.
  KDTechTreeNode& theSelf = const_cast<KDTechTreeNode&>(*this);
  const uint8_t theAvailable = theSelf.mIsAvailable;
  theSelf.mIsAvailable = 1;
  const bool theResult = CanResearch();
  theSelf.mIsAvailable = theAvailable;
  return theResult;
}

bool KDTechTreeNode::IsWithinLimit(bool inCheckCivilization, int32_t inCount) const {
  if (mData == nullptr) return false;
  if (inCheckCivilization) {
    // The set has 13 bits: a civilization beyond it is never in the set.
    const int32_t theCiv = mTechTree != nullptr ? mTechTree->mCivilization : 0;
    if (theCiv < 0 || static_cast<size_t>(theCiv) >= mData->mCivilizations.size() ||
        !mData->mCivilizations.test(static_cast<size_t>(theCiv))) {
      return false;
    }
  }
  // A limit below 1 means no limit. A limit of 3 lets counts 0 to 2 pass.
  return mData->mLimit < 1 || inCount < mData->mLimit;
}

bool KDTechTreeNode::AllowsCivilization(int32_t inCivilization) const {
  if (mData == nullptr || inCivilization < 0 || inCivilization > kkdttCivilizations) return false;
  return mData->mCivilizations.test(static_cast<size_t>(inCivilization));
}

// Searches the prerequisites depth first, and a node counts as depending on itself. A slot that
// names the node itself or an id without a record ends the search with false, so slots after it
// are not looked at.
bool KDTechTreeNode::DependsOn(int32_t inID) const {
  if (mData == nullptr) return false;
  if (inID == mData->mID) return true;
  for (int32_t thePrerequisite : mData->mPrerequisites) {
    if (thePrerequisite == mData->mID) return false;
    if (thePrerequisite == inID) return true;
    const KDTechTreeNode* theNode = mTechTree != nullptr ? mTechTree->GetDatabaseRecord(thePrerequisite) : nullptr;
    if (theNode == nullptr) return false;
    if (theNode->DependsOn(inID)) return true;
  }
  return false;
}

// The result is also empty once the pairs have been met, because OnPrerequisiteResearched and
// MakeAvailableNow clear mCivPrerequisites.
void KDTechTreeNode::CollectCivPrerequisites(int32_t inCivilization, std::vector<int32_t>& outIDs) const {
  outIDs.clear();
  if (mData == nullptr || mData->mIsCivSpecific != 1) return;
  for (const auto& [theCiv, theID] : mCivPrerequisites) {
    if (theCiv == inCivilization) outIDs.push_back(theID);
  }
}

int32_t KDTechTreeNode::GetCivButtonPosition() const {
  const int32_t theCiv = mTechTree != nullptr ? mTechTree->mCivilization : 0;
  if (mData == nullptr || theCiv < 1 || theCiv > kkdttCivilizations) return -1;
  return mData->mCivButtons[static_cast<size_t>(theCiv - 1)].first;
}

// A stored position of 0 counts as having none, so cell 0 is reached through a button index of 0.
// GetCivButtonPosition differs in returning the stored value as it is.
int32_t KDTechTreeNode::GetPyramidPosition(int32_t inCivilization) const {
  if (mData == nullptr || inCivilization < 1 || inCivilization > kkdttCivilizations) return -1;
  const int32_t thePosition = mData->mCivButtons[static_cast<size_t>(inCivilization - 1)].first;
  // Without a position of its own the record's button index stands for the
  // button object's default position.
  return thePosition > 0 ? thePosition : mData->mButtonIndex;
}

bool KDTechTreeNode::HasListedID(int32_t inID) const {
  return mData != nullptr && std::find(mData->mLocations.begin(), mData->mLocations.end(), inID) != mData->mLocations.end();
}

// For kinds other than 3 and 5 outCommand is left untouched, so the caller has to give it a
// sensible value beforehand.
void KDTechTreeNode::GetCommand(std::pair<int32_t, int32_t>& outCommand) const {
  if (mData == nullptr) return;
  if (mData->mKind == 3) {
    int32_t theParameter = 0;
    if (mData->mCommand == 36 || mData->mCommand == 37) theParameter = mData->mID;
    if (mData->mCommand == 41) theParameter = mData->mCommandValue;
    if (mData->mCommand == 51) theParameter = mData->mResearchEventList;
    outCommand = {mData->mCommand, theParameter};
  } else if (mData->mKind == 5) {
    outCommand = {mData->mCommand, mData->mCommandValue};
  }
}

// A grant value of 2 with a count of 3 gives 6; a count of zero or less gives the rule's value
// alone. Research makes this many grants for kind 8.
int32_t KDTechTreeNode::GetGrantCount() const {
  const int32_t theGrant = gTechCostRules.mGrantValue;
  return mData != nullptr && mData->mGrantCount > 0 ? theGrant * mData->mGrantCount : theGrant;
}

// ---------------------------------------------------------------- costs
int32_t KDTechTreeNode::GetCost(int32_t inResource, int32_t inLocation, float inMultiplier) const {
  if (mData == nullptr || inResource < 0 || inResource > 6) return 0;
  // A cost listed for the location replaces the general one; an unlisted location uses the
  // record's own costs.
  const auto theLocation = mData->mLocationCosts.find(inLocation);
  const float theBase = static_cast<float>(theLocation != mData->mLocationCosts.end()
                                               ? theLocation->second.mCosts[static_cast<size_t>(inResource)]
                                               : mData->mCosts[static_cast<size_t>(inResource)]);
  const int32_t theKind = mData->mKind;
  const int32_t theCurrent = mTechTree != nullptr ? mTechTree->mCurrentEpoch : 0;
  const int32_t theStart = mTechTree != nullptr ? mTechTree->mStartEpoch : 0;
  KDPlayer* thePlayer = GetPlayer();
  float theMultiplier = inMultiplier;
  // Unit technologies are priced on this branch and return from it, so the player's technology
  // factor and mCostFactor below do not touch them.
  if (mData->HasFlag(kkdtfUnitTechnology)) {
    const KDUnitClassUpgrade* theUpgrade = thePlayer != nullptr ? thePlayer->GetClassUpgrade(mData->mUnitClass) : nullptr;
    if (theKind == 4 && mEpoch != 0) {
      // The price grows with the epochs passed since the node's own. With a step of 0.1, epoch 4
      // and current epoch 6, the factor is 0.1 * 2 + 1 = 1.2.
      theMultiplier *= KDWorldTable::GetValue(kUnitTechCostStepRow) * static_cast<float>(theCurrent - mEpoch) + 1.0f;
    }
    if (gTechCostRules.mUnitCostSet >= 0 &&
        gUnitSetManager.UnitSetContainsClass(mData->mUnitClass, gTechCostRules.mUnitCostSet)) {
      theMultiplier *= gTechCostRules.mUnitSetCostFactor;
    }
    // Without an upgrade record, for example because there is no player, the plain base cost is
    // returned and the multiplier is dropped.
    if (theUpgrade == nullptr) return static_cast<int32_t>(theBase);
    return Truncated(theUpgrade->mTechValues.mAttribute44Value * theBase * theMultiplier);
  }
  if (IsEpochChoiceKind(theKind)) {
    const int32_t d = theCurrent - theStart;
    float theEpochFactor = 1.0f;
    if (d == 0) theEpochFactor = gTechCostRules.mFirstEpochFactor;
    if (d == 1) theEpochFactor = gTechCostRules.mSecondEpochFactor;
    theMultiplier *= gTechCostRules.mEpochFactor * theEpochFactor;
  }
  // The cost is cut to a whole number before the later factors, so their order matters: 25 * 0.5
  // gives 12, and doubling that gives 24, not 25.
  int32_t v = Truncated(theBase * theMultiplier);
  if ((theKind == 0 || theKind == 8) && thePlayer != nullptr) {
    v = static_cast<int32_t>(std::floor(thePlayer->mTechCostFactor * static_cast<float>(v) + kCostEpsilon));
  }
  // Kind 8 gets this factor on top of the player's factor above, with another rounding down in
  // between.
  if (theKind == 8) {
    v = static_cast<int32_t>(
        std::floor(gTechCostRules.mGrantFactors[static_cast<size_t>(inResource)] * static_cast<float>(v) + kCostEpsilon));
  }
  return Truncated(static_cast<float>(v) * mCostFactor);
}

int32_t KDTechTreeNode::GetTotalCost(int32_t inLocation) const {
  int32_t theTotal = 0;
  for (int32_t theResource = 2; theResource <= 6; ++theResource) theTotal += GetCost(theResource, inLocation, 1.0f);
  return theTotal;
}

// -------------------------------------------------------- availability
void KDTechTreeNode::OnPrerequisiteResearched(int32_t inID) {
  if (mData == nullptr || mTechTree == nullptr || mIsAvailable != 0) return;
  if (mData->HasFlag(kkdtfOnlyFromStartEpoch) && mEpoch < mTechTree->mStartEpoch) return;
  const bool theCivSpecific = mData->mIsCivSpecific == 1;
  if (inID >= 0 && inID <= kkdttLastEpoch) {
    mPrerequisiteMask |= 1;
  } else {
    const auto& p = mData->mPrerequisites;
    if (inID == p[0]) {
      // For a civilization-specific node either of the first two prerequisites is enough and
      // completes the whole mask, epoch bit included.
      mPrerequisiteMask = theCivSpecific ? 31 : static_cast<uint8_t>(mPrerequisiteMask | 2);
    } else if (inID == p[1]) {
      mPrerequisiteMask = theCivSpecific ? 31 : static_cast<uint8_t>(mPrerequisiteMask | 4);
    } else if (inID == p[2]) {
      mPrerequisiteMask |= 8;
    } else if (inID == p[3]) {
      mPrerequisiteMask |= 16;
    }
  }
  const KDTechTreeNode* theOther = mTechTree->GetDatabaseRecord(inID);
  // A researched node of kind 12 stands for a civilization. If that civilization is in this node's
  // set, the civilization condition is met.
  if (theOther != nullptr && theOther->mData != nullptr && theOther->mData->mKind == 12 &&
      AllowsCivilization(theOther->mData->mCivilization)) {
    mCivilizationMet = 1;
  }
  if (theCivSpecific) {
    if (mCivilizationMet == 1) {
      mCivPrerequisites.clear();
    } else {
      for (auto theIt = mCivPrerequisites.rbegin(); theIt != mCivPrerequisites.rend(); ++theIt) {
        // One matching pair is enough: of the two cells below it in the pyramid, either opens the
        // node. Clearing the list invalidates the iterator, so the break must follow at once.
        if (theIt->first == mTechTree->mCivilization && theIt->second == inID) {
          mPrerequisiteMask = 31;
          mCivPrerequisites.clear();
          break;
        }
      }
    }
  }
  // Three conditions meet here: a complete mask, no open civilization pairs, and a civilization
  // that fits, is not asked for, or is ignored by the tree.
  if (mPrerequisiteMask == 31 && mCivPrerequisites.empty() &&
      (mCivilizationMet != 0 || mData->mCivilizations.test(kkdttEveryCivilizationBit) ||
       mTechTree->mIgnoreCivilization != 0)) {
    mIsAvailable = 1;
    if (KDPlayer* thePlayer = GetPlayer()) thePlayer->mStatistics.AddToStat(kStatisticMadeAvailable, 1);
    mTechTree->NotifyChanged(false);
  }
}

// Skips the tests of OnPrerequisiteResearched and does not count the statistic. It also lifts an
// obsolete mark, so a caller that wants to keep obsolete nodes closed must filter them first.
void KDTechTreeNode::MakeAvailableNow() {
  mPrerequisiteMask = 31;
  mCivPrerequisites.clear();
  mIsObsolete = 0;
  mIsAvailable = 1;
  if (mTechTree != nullptr) mTechTree->NotifyChanged(false);
}

UWideString KDTechTreeNode::GetName() const {
  if (mData == nullptr || mData->mNameStringID < 0) return UWideString();
  return KDUnitClass::GetDatabaseString(static_cast<uint32_t>(mData->mNameStringID));
}

void KDTechTreeNode::ResetForResearch() {
  mIsResearched = 0;
  mResearchLock = 0;
  MakeAvailableNow();
}

// Takes back what OnPrerequisiteResearched recorded for one other node. It does not notify the
// tree; the result tells the caller whether this node was changed and closed.
bool KDTechTreeNode::UndoPrerequisite(const KDTechTreeNode* inOther) {
  if (inOther == nullptr || inOther->mData == nullptr || mData == nullptr) return false;
  if (inOther->mData->mKind == 12) {
    if (!AllowsCivilization(inOther->mData->mCivilization) || mCivilizationMet != 1) return false;
    // A civilization condition that the tree's own civilization satisfies is kept, even if the
    // other node is withdrawn.
    if (mTechTree != nullptr && AllowsCivilization(mTechTree->mCivilization)) return false;
    mCivilizationMet = 0;
  } else {
    const int32_t theID = inOther->mData->mID;
    uint8_t theBit = 0;
    if (theID >= 0 && theID <= kkdttLastEpoch) {
      theBit = 1;
    } else {
      for (size_t i = 0; i < 4 && theBit == 0; ++i) {
        // Slot 0 gives bit 2 and slot 2 gives bit 8, the same layout that OnPrerequisiteResearched
        // uses.
        if (mData->mPrerequisites[i] == theID) theBit = static_cast<uint8_t>(2u << i);
      }
    }
    if (theBit == 0 || (mPrerequisiteMask & theBit) == 0) return false;
    mPrerequisiteMask = static_cast<uint8_t>(mPrerequisiteMask & ~theBit);
  }
  mIsResearched = 0;
  mIsAvailable = 0;
  return true;
}

// ------------------------------------------------------------- research
int32_t KDTechTreeNode::Research(KDUnit* inUnit) {
  // The body is a lambda so that its many returns all pass the lock countdown at the end.
  const int32_t theResult = [&]() -> int32_t {
    if (mData == nullptr || mTechTree == nullptr) return kkdtrRefused;
    const int32_t theKind = mData->mKind;
    const int32_t theID = mData->mID;
    if (theKind == 5 || theID < kkdttFirstTechID || theID >= kkdttEndTechID || mIsDisabled != 0 ||
        mResearchLock != 0 || (theKind == 7 && !AllowsCivilization(mTechTree->mCivilization))) {
      return kkdtrRefused;
    }
    // This test precedes the availability test, so a finished technology reports kkdtrAlready even
    // if it has since been closed. Kind 3 can be repeated.
    if (mIsResearched != 0 && theKind != 3) return kkdtrAlready;
    if (mIsAvailable == 0) return kkdtrRefused;
    // Set before events and effects run, so that one leading back to this node gets kkdtrAlready,
    // except for kind 3.
    mIsResearched = 1;
    mCivilizationMet = 1;
    KDPlayer* thePlayer = GetPlayer();
    if (theKind == 8) {
      // Grants are not handed out while the world is loading. Kind 8 also runs no research event
      // list and no technology effect.
      if (!KDTechWorldIsLoading() && thePlayer != nullptr) {
        for (int32_t i = GetGrantCount(); i > 0; --i) thePlayer->GrantOneTimeTech(theID);
      }
    } else {
      KDRunEvent(mData->mResearchEventList, static_cast<uint32_t>(mTechTree->mOwnerIndex), theID, thePlayer, inUnit);
      KDApplyTechnologyEffect(theID, static_cast<uint32_t>(mTechTree->mOwnerIndex));
      mTechTree->NotifyChanged(false);
    }
    mTechTree->NotifyResearched(theID);
    // The bound keeps the last epoch from indexing past the array. AddPrerequisiteBits ignores the
    // bits unless the next epoch directly follows the tree's current one, and without a
    // civilization the bits are 0.
    if (mData->HasFlag(kkdtfEpochRequirement) && mEpoch + 1 < kkdttEpochCount) {
      const int32_t theCiv = mTechTree->mCivilization;
      const int32_t theBits =
          theCiv >= 1 && theCiv <= kkdttCivilizations ? mData->mCivEpochBits[static_cast<size_t>(theCiv - 1)] : 0;
      mTechTree->mEpochs[static_cast<size_t>(mEpoch + 1)].AddPrerequisiteBits(theBits);
    }
    if (theKind == 12 && mData->mCivilization >= 1 && mData->mCivilization <= kkdttCivilizations) {
      const bool theChanged = mData->mCivilization != mTechTree->mCivilization;
      if (thePlayer != nullptr) thePlayer->SetCivilization(mData->mCivilization, true, theChanged, theChanged);
    } else if (theKind == 7 && mData->mUpgradeClass != 0) {
      ApplyUnitUpgrade(inUnit);
    }
    // Pyramid links are kept in the receiving node's mCivPrerequisites, so a civilization-specific
    // node announces itself everywhere instead of just to its mDependents.
    if (mData->mIsCivSpecific == 1 && theKind != 12) {
      mTechTree->NotifyPrerequisiteEverywhere(theID);
    } else {
      for (auto theIt = mData->mDependents.rbegin(); theIt != mData->mDependents.rend(); ++theIt) {
        if (KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(*theIt)) theNode->OnPrerequisiteResearched(theID);
      }
    }
    return kkdtrDone;
  }();
  // The lock counts down once per call, refused or not. With a lock of 2, two calls are refused
  // and the third can succeed.
  if (mResearchLock > 0) --mResearchLock;
  return theResult;
}

bool KDTechTreeNode::ApplyUnitUpgrade(KDUnit* inUnit) {
  if (mData == nullptr || mTechTree == nullptr) return false;
  const KDUnitClass* theUpgradeClass = KDGetUnitClass(mData->mUpgradeClass);
  KDTechTreeNode* theUpgradeNode = theUpgradeClass != nullptr ? mTechTree->GetDatabaseRecord(theUpgradeClass->mTechTreeID) : nullptr;
  if (theUpgradeNode == nullptr) return false;
  // While the world is loading just the upgrade's node is opened; no class is made obsolete, no
  // conversion runs and this node stays as it is.
  if (KDTechWorldIsLoading()) {
    theUpgradeNode->OnPrerequisiteResearched(theUpgradeNode->GetID());
    return false;
  }
  const std::vector<int32_t>& theReplaced = mData->mReplacedClasses;
  for (auto theIt = theReplaced.rbegin(); theIt != theReplaced.rend(); ++theIt) {
    const KDUnitClass* theClass = KDGetUnitClass(*theIt);
    if (theClass != nullptr) mTechTree->MakeObsolete(theClass->mTechTreeID);
  }
  // A node told its own id fills a slot in which it lists itself, a case DependsOn also expects.
  // Without such a slot the notice merely repeats the final availability test.
  theUpgradeNode->OnPrerequisiteResearched(theUpgradeNode->GetID());
  bool theRan = false;
  if (gUnitConversionEventsEnabled) {
    // A conversion effect record is made per replaced class: the effect
    // table holds only the records the data defines.
    for (auto theIt = theReplaced.rbegin(); theIt != theReplaced.rend(); ++theIt) {
      KDEventEffect theEffect;
      theEffect.mType = 19;
      theEffect.mUnitClassID = *theIt;
      theEffect.mSecondUnitClassID = mData->mUpgradeClass;
      theEffect.mUnitSetIndex = -1;
      KDRunConversionEffect(theEffect, static_cast<uint32_t>(mTechTree->mOwnerIndex), mData->mID, inUnit);
      theRan = true;
    }
  }
  // The upgrade has done its work and is retired. The loop below then lets other kind 7 nodes that
  // list it as a prerequisite test themselves again under their own ids.
  SetObsolete(1);
  for (KDTechTreeEpoch& theEpoch : mTechTree->mEpochs) {
    for (auto& [theID, theNode] : theEpoch.mTechnologies) {
      if (theNode.get() == this || theNode->GetKind() != 7) continue;
      const auto& p = theNode->mData->mPrerequisites;
      if (std::find(p.begin(), p.end(), mData->mID) != p.end()) theNode->OnPrerequisiteResearched(theNode->GetID());
    }
  }
  // True just when at least one conversion was run; with conversion events off or no replaced
  // classes it is false although the upgrade took effect.
  return theRan;
}

// --------------------------------------------------------- state flags
void KDTechTreeNode::SetObsolete(int32_t inValue) {
  if (inValue == 0) {
    mIsObsolete = 0;
    return;
  }
  if (mIsObsolete != 0) return;
  mIsObsolete = 1;
  if (mData != nullptr && mTechTree != nullptr) {
    KDRunEvent(mData->mObsoleteEventList, static_cast<uint32_t>(mTechTree->mOwnerIndex), mData->mID,
               mTechTree->GetPlayer(), nullptr);
    mTechTree->NotifyChanged(false);
  }
}

void KDTechTreeNode::SetOffered(int32_t inValue) {
  const uint8_t theValue = inValue != 0 ? 1 : 0;
  // Kinds 2 and 12 are offered as a group: the value goes to the nodes of those kinds in the
  // tree's current epoch, which need not include this node.
  if (mData != nullptr && IsEpochChoiceKind(mData->mKind) && mTechTree != nullptr) {
    KDTechTreeEpoch* theEpoch = mTechTree->GetEpoch(mTechTree->mCurrentEpoch);
    if (theEpoch == nullptr) return;
    for (auto& [theID, theNode] : theEpoch->mTechnologies) {
      if (IsEpochChoiceKind(theNode->GetKind())) theNode->mIsOffered = theValue;
    }
    return;
  }
  mIsOffered = theValue;
}

// Disabling spreads to the nodes that need this one, enabling to the nodes this one needs. If B
// needs A, disabling A disables B and enabling B enables A, but enabling A leaves B disabled.
void KDTechTreeNode::SetDisabled(int32_t inValue, bool inPropagate) {
  const uint8_t theValue = inValue != 0 ? 1 : 0;
  if (theValue == mIsDisabled || mData == nullptr) return;
  // Stored first, so that a prerequisite cycle in the data ends here.
  mIsDisabled = theValue;
  // Id 0 is also the value of an empty prerequisite slot, so spreading from it would match nodes
  // that have no such prerequisite.
  if (!inPropagate || mData->mID == 0 || mTechTree == nullptr) return;
  if (theValue == 1) {
    for (KDTechTreeEpoch& theEpoch : mTechTree->mEpochs) {
      for (auto& [theID, theNode] : theEpoch.mTechnologies) {
        if (theNode.get() == this) continue;
        const auto& p = theNode->mData->mPrerequisites;
        if (std::find(p.begin(), p.end(), mData->mID) != p.end()) theNode->SetDisabled(1, true);
      }
    }
  } else {
    for (int32_t thePrerequisite : mData->mPrerequisites) {
      KDTechTreeNode* theNode = thePrerequisite != 0 ? mTechTree->GetDatabaseRecord(thePrerequisite) : nullptr;
      if (theNode != nullptr && theNode != this) theNode->SetDisabled(0, true);
    }
  }
}

// The copy shares the data without owning it, so the source's data must outlive it. The tree
// pointer is not copied, and data this node owned before is not freed here; CopyFromEpoch takes
// care of both.
void KDTechTreeNode::CopyFrom(const KDTechTreeNode& inOther) {
  // A copy onto itself would clear mOwnsData and lose track of who frees the data.
  if (&inOther == this) return;
  mData = inOther.mData;
  mOwnsData = false;
  mEpoch = inOther.mEpoch;
  mObsoleteEpoch = inOther.mObsoleteEpoch;
  mPrerequisiteMask = inOther.mPrerequisiteMask;
  mCivPrerequisites = inOther.mCivPrerequisites;
  mIsResearched = inOther.mIsResearched;
  mIsObsolete = inOther.mIsObsolete;
  mIsAvailable = inOther.mIsAvailable;
  mIsOffered = inOther.mIsOffered;
  mIsDisabled = inOther.mIsDisabled;
  mResearchLock = inOther.mResearchLock;
  mCivilizationMet = inOther.mCivilizationMet;
  mCostFactor = inOther.mCostFactor;
  mUseAdvancedHelp = inOther.mUseAdvancedHelp;
  mButton = inOther.mButton;
}

int32_t KDTechTreeNode::FindResearchLocation() const {
  if (mData == nullptr || mTechTree == nullptr) return 0;
  for (const int32_t theClassID : mData->mLocations) {
    const KDUnitClass* theClass = KDGetUnitClass(theClassID);
    const int32_t theTechID = theClass != nullptr ? theClass->mTechTreeID : kkdttNoTechnology;
    const KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(theTechID);
    // List order decides: the first class whose own technology can be researched now is returned.
    // The separate disabled test matters for an epoch node, whose CanResearch does not look at
    // that flag.
    if (theNode != nullptr && !theNode->IsObsolete() && theNode->CanResearch() && theNode->mIsDisabled == 0) {
      return theClassID;
    }
  }
  return 0;
}

// Follows mSuccessor to the last node and returns its hot key name, which is empty if that record
// had no valid key. A node that names itself as successor also ends the chain.
std::string KDTechTreeNode::GetChainEndName() const {
  const KDTechTreeNode* theNode = this;
  // A chain is finite in good data; the bound keeps a looping one finite.
  for (size_t theSteps = 0; mTechTree != nullptr && theNode->mData != nullptr && theSteps < 100000; ++theSteps) {
    const KDTechTreeNode* theNext = mTechTree->GetDatabaseRecord(theNode->mData->mSuccessor);
    if (theNext == nullptr || theNext == theNode) break;
    theNode = theNext;
  }
  return theNode->mData != nullptr ? theNode->mData->mHotKeyName : std::string();
}
