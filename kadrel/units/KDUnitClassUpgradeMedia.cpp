// Class upgrades: the linked technologies and the media an upgrade keeps
// loaded while its player uses the class.
#include "kadrel/units/KDUnitClassUpgrade.h"

#include <chrono>
#include <thread>

#include "engine/ts/TSCriticalSection.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// GetKind() is compared with this number in GetLinkedTechValue; the media methods follow the links
// whatever their kind.
constexpr int32_t kLinkType = 3;  // the technologies whose command names a value
}  // namespace

// Searches the given player's own tree, or the shared gTechTree when no player is given. A player
// without a tree yields null rather than falling back to the shared one. Null also answers
// kkdNoTechnology, so callers test the result before using it.
const KDTechTreeNode* KDUnitClassUpgrade::FindTechnology(const KDPlayer* inPlayer, int32_t inID) {
  if (inID == kkdNoTechnology) return nullptr;
  const KDTechTree* theTree = inPlayer != nullptr ? inPlayer->mTechTree.get() : &gTechTree;
  return theTree != nullptr ? theTree->GetDatabaseRecord(inID) : nullptr;
}

// Walks the links from last to first, so the technology linked last decides when several match.
// With links {7, 9} that both carry the key, the value of 9 is returned.
int32_t KDUnitClassUpgrade::GetLinkedTechValue(int32_t inKey, const KDPlayer* inPlayer) const {
  for (auto theID = mLinkedTechIDs.rbegin(); theID != mLinkedTechIDs.rend(); ++theID) {
    const KDTechTreeNode* theNode = FindTechnology(inPlayer, *theID);
    if (theNode != nullptr && theNode->mData != nullptr && theNode->GetKind() == kLinkType &&
        theNode->mData->mCommand == inKey) {
      return theNode->mData->mCommandValue;
    }
  }
  // The same constant that marks a missing technology id here means that no link carries the key.
  return kkdNoTechnology;
}

void KDUnitClassUpgrade::ChangeLinkedTechMedia(KDPlayer* inPlayer, bool inAcquire) {
  // Only a human player sees the buttons; calamity media come with the
  // calamities.
  if (inPlayer == nullptr || !inPlayer->IsHuman()) return;
  // Acquiring and releasing walk the same list with the same tests. The two balance as long as the
  // links, the nodes' buttons and the player's human state stay the same between the calls.
  for (int32_t theID : mLinkedTechIDs) {
    const KDTechTreeNode* theNode = FindTechnology(inPlayer, theID);
    if (theNode == nullptr || theNode->mButton == nullptr) continue;
    if (inAcquire) {
      theNode->mButton->AcquireMedia();
    } else {
      theNode->mButton->ReleaseMedia();
    }
  }
}

void KDUnitClassUpgrade::ChangeAreaEffectMedia(bool inAcquire) {
  if (gUpgradeServices == nullptr) return;
  for (const auto& [theZoneType, theTemplate] : mAreaEffects) {
    // Entries of zero or less have no template to load. CollectMedia applies the same test, so
    // both agree on which templates count.
    if (theTemplate <= 0) continue;
    if (inAcquire) {
      gUpgradeServices->AcquireAreaEffectMedia(theTemplate);
    } else {
      gUpgradeServices->ReleaseAreaEffectMedia(theTemplate);
    }
  }
}

void KDUnitClassUpgrade::SetGraphicObject(KDGraphicObject* inObject) {
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  // Setting the object it already has leaves the media alone.
  if (inObject == mGraphicObject) return;
  // References move just while the upgrade is in use and holds its graphic media; otherwise the
  // pointer alone changes.
  if (mMediaUseCount > 0 && mGraphicMediaHeld) {
    // The new media are held before the old ones are let go, so whatever both objects share is not
    // dropped in between.
    if (inObject != nullptr) inObject->AcquireMedia();
    if (mGraphicObject != nullptr) mGraphicObject->ReleaseMedia();
  }
  mGraphicObject = inObject;
}

void KDUnitClassUpgrade::SetButtonObject(KDButtonObject* inObject) {
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  if (inObject == mButtonObject) return;
  // The use count alone decides here; the button has no flag of its own like mGraphicMediaHeld.
  if (mMediaUseCount > 0) {
    if (inObject != nullptr) inObject->AcquireMedia();
    if (mButtonObject != nullptr) mButtonObject->ReleaseMedia();
  }
  mButtonObject = inObject;
}

// Appends to ioMedia without clearing it or dropping repeats. The upgrade's own objects and area
// effects are listed even without a player; the linked technologies' buttons need a human one.
void KDUnitClassUpgrade::CollectMedia(KDPlayer* inPlayer, KDUpgradeMediaSet& ioMedia) const {
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  if (mMediaUseCount <= 0) return;
  if (mGraphicObject != nullptr) ioMedia.mGraphicObjects.push_back(mGraphicObject);
  if (mButtonObject != nullptr) ioMedia.mButtons.push_back(mButtonObject);
  for (const auto& [theZoneType, theTemplate] : mAreaEffects) {
    if (theTemplate > 0) ioMedia.mAreaEffectTemplates.push_back(theTemplate);
  }
  if (inPlayer == nullptr || !inPlayer->IsHuman()) return;
  for (int32_t theID : mLinkedTechIDs) {
    const KDTechTreeNode* theNode = FindTechnology(inPlayer, theID);
    if (theNode != nullptr && theNode->mButton != nullptr) ioMedia.mButtons.push_back(theNode->mButton);
  }
}

void KDUnitClassUpgrade::ApplyToUnit(KDPlayer* inPlayer, KDUpgradeMediaSet& ioMedia) {
  while (mTechMediaBusy.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TSCriticalSectionGuard theGuard(gUpgradeApplyLock);
  // The method adds to ioMedia alone, and adds nothing while the technology media are unused or
  // the player is not human.
  if (mTechMediaUseCount <= 0 || inPlayer == nullptr || !inPlayer->IsHuman()) return;
  // Calamity classes of type-5 technologies come with the calamities.
  for (int32_t theID : mClass.mTechIDs) {
    const KDTechTreeNode* theNode = FindTechnology(inPlayer, theID);
    if (theNode != nullptr && theNode->mButton != nullptr) ioMedia.mButtons.push_back(theNode->mButton);
  }
}
