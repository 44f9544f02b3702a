// The player's herds: assigning animals, founding and dropping herds, the
// herds' turn in the player's tick, their shares of the sync value and dump.
#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Puts animals into herds, founds a herd when no existing one takes the animal, and deletes a herd
// when its last animal is removed. A herd in mHerds is also registered as an area with
// gContinentManager, so the list and the registration have to change together. UpdateHerds lets
// the herds think and kills the animals of a herd that has left; RebuildHerds assigns the animals
// that have no herd. Assigning can draw a synchronized random number, so the order in which
// animals and herds are walked is part of the result.
bool KDPlayer::AssignUnitToHerd(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !KDIsHerdAnimal(*inUnit) || inUnit->mHitPoints <= 0) return false;
  std::vector<KDHerd*> theCandidates;
  for (auto theHerd = mHerds.rbegin(); theHerd != mHerds.rend(); ++theHerd) {
    if ((*theHerd)->HasAnimal(inUnit)) return true;
    if ((*theHerd)->CanJoin(*inUnit, true)) theCandidates.push_back(*theHerd);
  }
  // A lone candidate is taken without a draw, so the synchronized random sequence moves on only
  // when there is a real choice.
  if (theCandidates.size() == 1) return theCandidates.front()->AddAnimal(inUnit);
  if (!theCandidates.empty()) {
    // Young join their mother's herd.
    for (KDHerd* theHerd : theCandidates) {
      if (inUnit->mAttachedTo != nullptr && theHerd->HasAnimal(inUnit->mAttachedTo)) return theHerd->AddAnimal(inUnit);
    }
    const int32_t theLast = static_cast<int32_t>(theCandidates.size()) - 1;
    // With three candidates theLast is 2, so the draw covers the indices 0 to 2.
    return theCandidates[static_cast<size_t>(KDSynchronizedRandomInt(0, theLast))]->AddAnimal(inUnit);
  }
  auto* const theHerd =
      new KDHerd(this, inUnit->mUnitClass->mAnimalValue, static_cast<uint16_t>(++gWorld.mHerdSerial));
  theHerd->SetSerial(gContinentManager.NextAreaSerial());
  gContinentManager.RegisterArea(theHerd);
  // The herd enters mHerds only once it holds an animal. If the animal is refused, the area is
  // unregistered before the delete, so the manager keeps no pointer to a deleted herd.
  if (!theHerd->AddAnimal(inUnit)) {
    gContinentManager.UnregisterArea(theHerd);
    delete theHerd;
    return false;
  }
  mHerds.push_back(theHerd);
  return true;
}

void KDPlayer::RebuildHerds() {
  std::vector<KDComplexUnit*> theAnimals;
  // Animals are gathered first and assigned afterwards, because assigning changes mHerds, which
  // the test below reads.
  ForEachOwnUnit([&](KDUnit& inUnit) {
    KDComplexUnit* const theUnit = inUnit.mComplexUnit;
    if (theUnit == nullptr || !KDIsHerdAnimal(inUnit)) return;
    const bool theHeld = std::any_of(mHerds.begin(), mHerds.end(), [theUnit](const KDHerd* inHerd) { return inHerd->HasAnimal(theUnit); });
    if (!theHeld) theAnimals.push_back(theUnit);
  });
  for (auto theUnit = theAnimals.rbegin(); theUnit != theAnimals.rend(); ++theUnit) AssignUnitToHerd(*theUnit);
}

void KDPlayer::RemoveUnitFromHerds(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Walking down by index lets a herd be erased without shifting those still to be visited.
  for (size_t i = mHerds.size(); i-- > 0;) {
    KDHerd* const theHerd = mHerds[i];
    if (!theHerd->RemoveAnimal(inUnit) || theHerd->GetAnimalCount() != 0) continue;
    gContinentManager.UnregisterArea(theHerd);
    mHerds.erase(mHerds.begin() + static_cast<std::ptrdiff_t>(i));
    delete theHerd;
  }
}

void KDPlayer::UpdateHerds(uint32_t inGameTime) {
  for (size_t i = mHerds.size(); i-- > 0;) {
    if (i >= mHerds.size()) continue;  // a herd before it went with its last animal
    KDHerd* const theHerd = mHerds[i];
    if (theHerd->mNextThinkTime <= static_cast<int32_t>(inGameTime) && theHerd->mRoams != 0) theHerd->Think(inGameTime);
    if (theHerd->mState != KDHerd::kLeft) continue;
    // Killing the last animal deletes the herd: the list is a copy.
    std::vector<KDComplexUnit*> theAnimals = theHerd->GetAnimals();
    // All animals are referenced before the first Kill, so the pointers in the copy stay valid
    // whatever each death removes.
    for (KDComplexUnit* theAnimal : theAnimals) theAnimal->Reference();
    for (auto theAnimal = theAnimals.rbegin(); theAnimal != theAnimals.rend(); ++theAnimal) {
      if ((*theAnimal)->mHitPoints > 0) (*theAnimal)->Kill(false, false, false, false, nullptr);
    }
    for (KDComplexUnit* theAnimal : theAnimals) theAnimal->Dereference();
  }
}

void KDPlayer::ReregisterHerds() {
  for (KDHerd* theHerd : mHerds) {
    // The old registration goes before the serial changes; the new serials follow the order of
    // mHerds.
    gContinentManager.UnregisterArea(theHerd);
    theHerd->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterArea(theHerd);
  }
}

void KDPlayer::RefreshHerdOverlays() {
  for (auto theHerd = mHerds.rbegin(); theHerd != mHerds.rend(); ++theHerd) (*theHerd)->RefreshSeaOverlay();
}

void KDPlayer::DeleteHerds() {
  std::vector<KDHerd*> theHerds;
  theHerds.swap(mHerds);
  // Every herd is unregistered before the first one is deleted, so the manager never lists a
  // deleted herd in between.
  for (auto theHerd = theHerds.rbegin(); theHerd != theHerds.rend(); ++theHerd) gContinentManager.UnregisterArea(*theHerd);
  for (KDHerd* theHerd : theHerds) delete theHerd;
}

int32_t KDPlayer::CountHerdsOfType(int32_t inHerdType) const {
  return static_cast<int32_t>(std::count_if(mHerds.begin(), mHerds.end(), [inHerdType](const KDHerd* inHerd) {
    return inHerd->mHerdType == inHerdType;
  }));
}
