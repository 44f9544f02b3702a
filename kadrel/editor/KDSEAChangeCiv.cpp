// The editor's civilization change.
#include "kadrel/editor/KDSEAChangeCiv.h"

#include <vector>

#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"

// Switches one player to another civilization, refreshes the editor lists it was given and then
// swaps the player's living units for their equivalents. The old civilization is read before the
// switch, because the unit filter further down compares against it. Units are gathered in one pass
// and replaced in a second, and the closing update and flush bring the replacements into the
// world. A missing player, a missing tech tree or an unchanged civilization ends the work early.
void KDSEAChangeCiv::Perform() {
  KDPlayer* thePlayer = mPlayerIndex > 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(mPlayerIndex)) : nullptr;
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return;
  const int32_t theOld = thePlayer->mTechTree->mCivilization;
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) {
    if (KDSEUnit* theTab = theForm->GetUnitsTab()) theTab->EndPlacement();
  }
  if (theOld == mCivilization) return;
  thePlayer->SetCivilization(mCivilization, 1, true, true);
  if (mUnitScreen != nullptr) mUnitScreen->FillUnitList(true, false);
  if (mPlayerScreen != nullptr) {
    mPlayerScreen->FillTechLists();
    mPlayerScreen->RefreshRowCivilization(mPlayerIndex);
  }
  // Replacing removes the old unit from the very list being walked: the
  // units to convert are collected first, each holding a reference.
  std::vector<KDUnit*> theUnits;
  for (RTSUnit* theEntry = thePlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* theUnit = static_cast<KDUnit*>(theEntry);
    KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass == nullptr || theUnit->mHitPoints <= 0) continue;
    const KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
    // The tree is asked after the switch but with the civilization from before it: units whose
    // class the old one did not allow stay as they are.
    if (theNode == nullptr || !theNode->AllowsCivilization(theOld)) continue;
    if (theClass->GetEquivalentForCivilization(mCivilization) == nullptr) continue;
    theUnit->Reference();
    theUnits.push_back(theUnit);
  }
  for (KDUnit* theUnit : theUnits) {
    KDUnitClass* theEquivalent = theUnit->mUnitClass->GetEquivalentForCivilization(mCivilization);
    // An earlier replacement may have ended this unit, so its state is tested again; the reference
    // keeps the pointer usable until then.
    if (theUnit->mIsValid && theUnit->mHitPoints > 0 && theEquivalent != nullptr) {
      KDReplaceUnit(theUnit, static_cast<uint32_t>(mPlayerIndex), theEquivalent, true);
    }
    theUnit->Dereference();
  }
  // The new units get their ids and join the world.
  thePlayer->Update(false, true);
  gWorld.FlushQueuedUnits();
}
