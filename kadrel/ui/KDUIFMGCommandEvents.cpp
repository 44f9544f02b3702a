// The command panel's events: the creator table by command kind, the
// production events and what each event does when its button or key fires.
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUICivTransition.h"

#include <array>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The refusal notice: "not possible now", not repeated within world-table
/// record 75's time.
constexpr int32_t kkduiRefusalText = 10062;
// A record number, not a time: RefusalNotice reads the time from the world table at each refusal.
constexpr int64_t kkduiRefusalRepeatRecord = 75;
/// Unit classes whose readiness is their special energy.
constexpr int32_t kkduiPriestClassA = 779, kkduiPriestClassB = 797, kkduiPriestClassC = 1561;
// The powers whose mana cost is the energy classes A and C need. Class B has no entry here because
// its need comes from its class upgrade; see KDConversionEnergy.
constexpr int32_t kkduiPowerOfClassA = 36, kkduiPowerOfClassC = 78;
/// Class kinds that unload where they stand.
constexpr int32_t kkduiFortressKind = 29, kkduiTowerTransportKind = 30;
/// The cancel-mode button.
constexpr uint32_t kkduiCancelButton = 244;
/// Hot-key statistic of the player statistics.
constexpr uint32_t kkduiHotKeyStatistic = 20;
/// The tribute pop-up: the unit set whose worth it names, the world-table
/// record of the worth's cost factor, and its texts.
constexpr int64_t kkduiTributeUnitSet = 175, kkduiTributeCostRecord = 86;
// The first text labels entry 0, the second takes a player's name, and the third takes the worth
// and is appended only when there is one.
constexpr int32_t kkduiTributeCancelText = 30225, kkduiTributeToText = 6500, kkduiTributeWorthText = 6509;
/// The civilization technology form.
constexpr uint32_t kkduiCivTechForm = 75;
/// An improvement refused: the unit takes none now, or is not the player's.
constexpr int32_t kkduiNoImprovementText = 33229, kkduiNotYourUnitText = 10074;
// The repeat value both improvement refusals pass on; it is fixed here, unlike that of the general
// refusal.
constexpr uint32_t kkduiImprovementRepeat = 2000;

// One row of the creator table. A row's position is its command kind, so inserting or removing one
// shifts the kinds after it. Rows may share a class name, as 20 and 35 or 27 and 34 do, because
// KDUIEMGTech::ProcessEvent branches on the kind and not on the name.
struct KDCommandCreator {
  const char* mClassName;  ///< null: no event for the kind
  bool mCarriesTech;       ///< technology shape: the parameter is kept
};

// Indexed by command kind 0..59.
constexpr std::array<KDCommandCreator, kkduiCommandKinds> kkduiCreators = {{
    {"KDUIEMGIncArrow", false},          {"KDUIEMGDecArrow", false},
    {"KDUIEMGUnloadTransport", false},   {"KDUIEMGStop", false},
    {"KDUIEMGRepair", false},            {"KDUIEMGTimedAtomicRally", false},
    {"KDUIEMGAttackGround", false},      {"KDUIEMGRallyPoint", false},
    {"KDUIEMGErectWonder", false},       {"KDUIEMGFighterRally", false},
    {"KDUIEMGBomberRally", false},       {"KDUIEMGWhoops", false},
    {"KDUIEMGAtomicRally", false},       {"KDUIEMGTimedGlobalRally", false},
    {"KDUIEMGTimedFighterRally", false}, {"KDUIEMGTimedBomberRally", false},
    {"KDUIEMGSentry", false},            {"KDUIEMGStealTechnology", true},
    {"KDUIEMGPatrol", false},            {"KDUIEMGReplantFarms", false},
    {"KDUIEMGConvert", false},           {"KDUIEMGRefit", false},
    {"KDUIEMGCancel", false},            {"KDUIEMGExplore", false},
    {"KDUIEMGGarrison", false},          {"KDUIEMGLock", false},
    {"KDUIEMGUnlock", false},            {"KDUIEMGHeal", false},
    {"KDUIEMGSelfDestruct", false},      {"KDUIEMGSetUnitBehavior", false},
    {"KDUIEMGSetFormation", false},      {"KDUIEMGDisband", false},
    {"KDUIEMGParatrooperBomberRally", false}, {"KDUIEMGSetFlagShip", false},
    {"KDUIEMGHeal", false},              {"KDUIEMGConvert", false},
    {"KDUIEMGPack", true},               {"KDUIEMGUnpack", true},
    {"KDUIEMGUnloadParatroopers", false}, {"KDUIEMGReturnToWork", false},
    {"KDUIEMGUnitTribute", false},       {"KDUIEMGCalamity", true},
    {"KDUIEMGImmediateAction", true},    {"KDUIEMGImmediateAction", true},
    {"KDUIEMGImmediateAction", true},    {"KDUIEMGImmediateAction", true},
    {"KDUIEMGImmediateAction", true},    {"KDUIEMGToggleSweatShop", true},
    {"KDUIEMGToggleEngageMode", true},   {"KDUIEMGHomeDefenseOn", true},
    {"KDUIEMGHomeDefenseOff", true},     {"KDUIEMGUnitImprovement", true},
    {"KDUIEMGImmediateAction", true},    {"KDUIEMGImmediateAction", true},
    {"KDUIEMGToggleSuperSiege", true},   {nullptr, false},
    {"KDUIEMGAttackMove", false},        {"KDUIEMGRun", true},
    {"KDUIEMGParatrooperAirStrike", false}, {"KDUIEMGMove", false},
}};

// Orders leave as messages to the players; the handlers here change the form and its modes but do
// not alter units themselves.
void Send(KDMessage* inMessage) { KDSendToAllPlayers(inMessage); }

// Null for a null form or one of another type. The handlers that need the game form use this as
// their guard and end quietly.
KDUIFMainGame* CommandGameForm(UIForm* inForm) { return dynamic_cast<KDUIFMainGame*>(inForm); }

/// Shows the cancel button and asks for a panel rebuild.
void ShowCancel(KDUIFMainGame& ioForm) {
  // Display mode 1 shows the button, 0 hides it, as with the tribute entries below. A form without
  // the button still gets its rebuild.
  if (UIControl* theCancel = ioForm.GetControlByID(kkduiCancelButton)) theCancel->SetDisplayMode(1);
  ioForm.RequestPanelRefresh();
}

/// A targeting mode: busy, pointer shape, mode, cancel button, rebuild.
void Target(KDUIFMainGame& ioForm, int32_t inMode, int32_t inPointer) {
  ioForm.mPointerBusy = true;
  // A negative inPointer leaves the pointer's picture untouched here; the rally modes and the air
  // strike pass -1.
  if (inPointer >= 0) KDSetMousePointer(inPointer, 1.0f, -1);
  ioForm.SetPointerMode(inMode);
  ShowCancel(ioForm);
}

// Takes its text from the database strings, whereas WhiteTextMessage uses the main string table.
// The two number ranges must not be mixed up. Without an interface thread nothing is posted.
void WhiteMessage(int32_t inText, uint32_t inRepeat) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostWhiteGameMessage(UWideString(KDGetDBText(inText)), inRepeat);
  }
}

/// A white game message of the main string table.
void WhiteTextMessage(int32_t inText, uint32_t inRepeat) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostWhiteGameMessage(KDGetString(static_cast<uint32_t>(inText)), inRepeat);
  }
}

void RefusalNotice() {
  KDPlayCommandSound(false);
  const int32_t theRepeat = KDWorldTable::GetIntValue(kkduiRefusalRepeatRecord);
  // A zero or negative table value becomes 0; cast directly, a negative one would turn into a huge
  // unsigned repeat time.
  WhiteMessage(kkduiRefusalText, theRepeat > 0 ? static_cast<uint32_t>(theRepeat) : 0);
}

/// The first selected unit whose class offers a technology of command kind inKind.
KDComplexUnit* FindSelectedWithCommand(int32_t inKind) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr) return nullptr;
  for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
    KDComplexUnit* theUnit = theSelection->GetMember(i);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    // Records are looked up in the tree of the unit's owner, so a member without an owner or tree
    // is passed over.
    const KDPlayer* theOwner = theUnit->GetOwner();
    if (theOwner == nullptr || theOwner->mTechTree == nullptr) continue;
    for (const int32_t theTech : theUnit->mUnitClass->mTechIDs) {
      if (KDGetCommandKind(theOwner->mTechTree->GetDatabaseRecord(theTech)) == inKind) return theUnit;
    }
    // A class can offer a command through its linked technologies as well as its own; both lists
    // have to be searched before the unit is ruled out.
    for (const int32_t theTech : theUnit->mUnitClass->mLinkedTechIDs) {
      if (KDGetCommandKind(theOwner->mTechTree->GetDatabaseRecord(theTech)) == inKind) return theUnit;
    }
  }
  return nullptr;
}

// An unknown power costs 0, so any energy that is not negative meets it.
int32_t PowerCost(int32_t inPower) {
  const KDCalamityClass* theClass = KDCalamityManager::Instance().GetCalamityClass(inPower);
  return theClass != nullptr ? theClass->GetManaCost() : 0;
}

/// Attack ground: ordinary units may always aim; the special units only
/// with the energy of their power.
void AttackGround(KDUIFMainGame& ioForm, uintptr_t inArgument, int32_t inTechID) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  // The three flags are gathered over the whole selection because one ordinary unit is enough,
  // whatever the state of the special ones.
  bool theSpecialSeen = false, theSpecialReady = false, theOrdinarySeen = false;
  if (theSelection != nullptr && gWorld.GetLocalPlayer() != nullptr) {
    for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
      const KDComplexUnit* theUnit = theSelection->GetMember(i);
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
      const int32_t theClass = theUnit->mUnitClass->mClassID;
      if (theClass != kkduiPriestClassA && theClass != kkduiPriestClassB && theClass != kkduiPriestClassC) {
        theOrdinarySeen = true;
        continue;
      }
      theSpecialSeen = true;
      // One ready special unit suffices, so the others' energy is not compared; the loop still
      // goes on because an ordinary unit may follow.
      if (theSpecialReady) continue;
      // Class B must hold exactly its upgrade's maximum, while classes A and C need at least the
      // cost of their power. With a cost of 50, a class A unit holding 60 is ready.
      theSpecialReady = theClass == kkduiPriestClassB ? theUnit->mSpecialEnergy == KDConversionEnergy(*theUnit)
                                                      : theUnit->mSpecialEnergy >= KDConversionEnergy(*theUnit);
    }
  }
  if (theOrdinarySeen || (theSpecialSeen && theSpecialReady)) {
    ioForm.mPointerBusy = true;
    // The trigger argument is the control that fired, as FireTrigger passes it; the cast below
    // tells a command button from another control.
    auto* theButton = reinterpret_cast<UIControl*>(inArgument);
    if (theSpecialSeen && dynamic_cast<KDUIFMGActionButton*>(theButton) != nullptr) ioForm.EnterCalamityTargeting(inTechID);
    KDSetMousePointer(24, 1.0f, -1);
    // Set after EnterCalamityTargeting, so that attack ground is the mode that remains.
    ioForm.SetPointerMode(kkdpmAttackGround);
    ShowCancel(ioForm);
    KDPlayCommandSound(true);
    return;
  }
  RefusalNotice();
}

// One able unit is enough: the first with a conversion rate and full energy enters the mode and
// ends the search. If the selection runs out without one, or there is no selection, the refusal
// notice follows.
void Convert(KDUIFMainGame& ioForm) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection != nullptr) {
    for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
      const KDComplexUnit* theUnit = theSelection->GetMember(i);
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mConversionRate == 0.0f) continue;
      if (theUnit->mSpecialEnergy < KDGetUnitMaxEnergy(theUnit)) continue;
      ioForm.mPointerBusy = true;
      KDSetMousePointer(10, 1.0f, -1);
      ioForm.EnterConvertMode();
      ShowCancel(ioForm);
      return;
    }
  }
  RefusalNotice();
}

// Shared by the behavior, formation and tribute pop-ups. Enabling the entity group is what
// KDAnyCommandPopupOpen later reads as open; the refresh asks for a panel rebuild.
void OpenPopup(KDUIFMainGame& ioForm, uint32_t inGroup, uint32_t inBackground) {
  ioForm.SetEntityGroupEnabled(inGroup, true);
  if (UIBackground* theBackground = ioForm.GetBackgroundByID(inBackground)) theBackground->SetShown(false);
  ioForm.RequestPanelRefresh();
}

/// What the selected units of the tribute unit set, and their riders of that
/// set, cost their owners: "/t[picture] sum " for each resource 2..6 whose
/// sum is not 0; empty when all are.
std::string TributeWorth() {
  // One sum per resource, stored at resource - 2: resource 2 is at index 0 and resource 6 at index
  // 4. The sums are 64 bits wide, so large selections add up without overflow.
  std::array<int64_t, 5> theSums{};
  // Adds one unit's cost if its class is in the tribute set. The cost comes from the owner's
  // technology record, scaled by the world-table factor; a unit without such a record adds
  // nothing.
  const auto Add = [&theSums](const KDComplexUnit* inUnit) {
    if (inUnit == nullptr || inUnit->mUnitClass == nullptr ||
        !gUnitSetManager.UnitSetContainsClass(inUnit->mUnitClass->mClassID, kkduiTributeUnitSet)) {
      return;
    }
    const KDPlayer* theOwner = inUnit->GetOwner();
    const KDTechTreeNode* theRecord =
        theOwner != nullptr && theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(inUnit->mUnitClass->mTechTreeID) : nullptr;
    if (theRecord == nullptr || theRecord->mData == nullptr) return;
    const float theFactor = KDWorldTable::GetValue(kkduiTributeCostRecord);
    for (int32_t r = 2; r <= 6; ++r) theSums[static_cast<size_t>(r - 2)] += theRecord->GetCost(r, theRecord->mData->GetListValue(0), theFactor);
  };
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  for (uint32_t i = 0; theSelection != nullptr && i < theSelection->GetMemberCount(); ++i) {
    const KDComplexUnit* theUnit = theSelection->GetMember(i);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr ||
        !gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, kkduiTributeUnitSet)) {
      continue;
    }
    Add(theUnit);
    // Riders are reached through a carrier that passed the test above, so those aboard a carrier
    // outside the set are not counted. Add tests each rider's class again.
    for (const KDComplexUnit* theRider : theUnit->mPassengers) Add(theRider);
  }
  // Must stay in resource order 2 to 6, because the loop below uses one index for both arrays.
  static constexpr std::array<const char*, 5> kPictures = {"textures\\food", "textures\\wood", "textures\\stone", "textures\\gold",
                                                           "textures\\iron"};
  std::string theText;
  for (size_t r = 0; r < theSums.size(); ++r) {
    // Resources with a sum of 0 are skipped. With 300 at index 3 and zeros elsewhere, the text is
    // the gold picture followed by 300 alone.
    if (theSums[r] == 0) continue;
    theText += std::string("/t[") + kPictures[r] + "] " + " " + std::to_string(theSums[r]) + " ";
  }
  return theText;
}

/// The tribute pop-up: every other player still in the game and allied both
/// ways, plus the entry of index 0; the entries left over are hidden.
void FillTributePopup(KDUIFMainGame& ioForm) {
  OpenPopup(ioForm, kkduiTributePopupGroup, kkduiTributePopupBackground);
  // Computed once before the loop, since the same worth is shown on every player's entry.
  const std::string theWorth = TributeWorth();
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Counts controls, not players: it advances only when a player is offered, so the shown entries
  // have no gaps. If player 2 is refused, the control hidden for him is shown again for the next
  // player who is offered.
  uint32_t theEntry = kkduiFirstTributeEntry;
  for (uint32_t i = 0; i < gWorld.mNumberOfPlayers && theEntry <= kkduiLastTributeEntry; ++i) {
    if (static_cast<int32_t>(i) == gWorld.mLocalPlayerIndex) continue;
    auto* theControl = ioForm.GetControl<UIButton>(theEntry);
    const KDPlayer* thePlayer = gWorld.GetKDPlayer(i);
    // Index 0 needs no alliance, but it must exist and not have left. The local player was already
    // skipped above.
    const bool theOffered = thePlayer != nullptr && thePlayer->mHasLeft == 0 &&
                            (i == 0 || KDPlayersHaveMutualStanceZero(thePlayer, theLocal));
    if (!theOffered) {
      if (theControl != nullptr) theControl->SetDisplayMode(0);
      continue;
    }
    if (theControl != nullptr) {
      theControl->SetDisplayMode(1);
      // The event keeps the player index, not the entry number, because the two drift apart as
      // soon as a player is skipped.
      SetControlTriggerEvent(theControl, kkduiButtonTrigger, new KDUIEMGUnitTributeEvent(static_cast<int32_t>(i)));
      // The player's name and the worth go into the texts' conversions; the
      // texts come from data and may hold none.
      std::string theText = KDGetDBText(kkduiTributeCancelText);
      // Entry 0 keeps the cancel text; choosing it closes the pop-up without sending a tribute,
      // see KDUIEMGUnitTributeEvent.
      if (i != 0) {
        theText = KDFillPlayerName(UWideString(KDGetDBText(kkduiTributeToText)), thePlayer->mName).ToUTF8();
        if (!theWorth.empty()) theText += KDFillPlayerName(UWideString(KDGetDBText(kkduiTributeWorthText)), UWideString(theWorth)).ToUTF8();
      }
      theControl->SetText(theText);
    }
    ++theEntry;
  }
  // Hides what is left from an earlier opening with more allies; otherwise those entries would
  // keep their old names and events.
  for (; theEntry <= kkduiLastTributeEntry; ++theEntry) {
    if (UIControl* theControl = ioForm.GetControlByID(theEntry)) theControl->SetDisplayMode(0);
  }
  KDPlayCommandSound(true);
}

/// A selected unit offering the technology; null when none.
KDComplexUnit* SelectedWithTech(int32_t inTechID) {
  KDComplexUnit* theUnit = nullptr;
  // The result is judged by the search's return value, not by what it may have left in theUnit.
  return KDFindSelectedUnitWithTech(inTechID, theUnit) ? theUnit : nullptr;
}

// Without a keyboard object Shift counts as not held, so a click orders one unit.
bool ResearchShiftHeld() { return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kgeKeyShift); }
}  // namespace

void KDPlayCommandSound(bool inAccepted) {
  // A sound that is not in the tables is passed over silently, so callers need no check.
  if (KDSoundObject* theSound = KDGetSoundObject(inAccepted ? kkduiAcceptSound : kkduiRefuseSound)) theSound->StartInstanceID();
}

// The energy a unit needs before it may aim its power. Class 779 needs the mana cost of power 36
// and class 1561 that of power 78; class 797 needs its upgrade's maximum, or 0 without an upgrade.
// Other classes need their full energy.
int32_t KDConversionEnergy(const KDComplexUnit& inUnit) {
  const int32_t theClass = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0;
  if (theClass == kkduiPriestClassA) return PowerCost(kkduiPowerOfClassA);
  if (theClass == kkduiPriestClassC) return PowerCost(kkduiPowerOfClassC);
  if (theClass == kkduiPriestClassB) return inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mMaxEnergy : 0;
  return KDGetUnitMaxEnergy(&inUnit);
}

// -1 stands for no command. It equals no kind in the creator table, and KDCreateCommandEvent turns
// it down, so callers can pass the result on unchecked.
int32_t KDGetCommandKind(const KDTechTreeNode* inRecord) {
  return inRecord != nullptr && inRecord->mData != nullptr ? inRecord->mData->mCommand : -1;
}

// The record as the local player's own tree holds it, so costs and states are his. Null while
// there is no local player or he has no tree; callers have to test for it.
const KDTechTreeNode* KDGetLocalTechRecord(int32_t inID) {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  return thePlayer != nullptr && thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->GetDatabaseRecord(inID) : nullptr;
}

bool KDAnyCommandPopupOpen(const UIForm& inForm) {
  return inForm.GetEntityGroupEnabled(kkduiBehaviorPopupGroup) || inForm.GetEntityGroupEnabled(kkduiFormationPopupGroup) ||
         inForm.GetEntityGroupEnabled(kkduiTributePopupGroup);
}

bool KDCloseCommandPopups(UIForm& ioForm) {
  // Read before the loop below disables the groups; afterwards the answer would be lost. The
  // caller uses it to decide whether the panel needs a rebuild.
  const bool theWasOpen = KDAnyCommandPopupOpen(ioForm);
  for (const auto& [theGroup, theBackground] : {std::pair{kkduiBehaviorPopupGroup, kkduiBehaviorPopupBackground},
                                                std::pair{kkduiFormationPopupGroup, kkduiFormationPopupBackground},
                                                std::pair{kkduiTributePopupGroup, kkduiTributePopupBackground}}) {
    ioForm.SetEntityGroupEnabled(theGroup, false);
    if (UIBackground* theShown = ioForm.GetBackgroundByID(theBackground)) theShown->SetShown(false);
  }
  return theWasOpen;
}

// Null for a kind outside 0 to 59 and for a row without a class name, such as 55. A caller
// therefore has to expect a button without an event.
KDUINamedEvent* KDCreateCommandEvent(int32_t inKind, int32_t inParameter) {
  if (inKind < 0 || inKind >= kkduiCommandKinds) return nullptr;
  const KDCommandCreator& theCreator = kkduiCreators[static_cast<size_t>(inKind)];
  if (theCreator.mClassName == nullptr) return nullptr;
  // The same class serves every kind. Kinds that do not carry a technology get 0, even when the
  // caller passed one.
  return new KDUIEMGTech(theCreator.mClassName, inKind, theCreator.mCarriesTech ? inParameter : 0);
}

KDUINamedEvent* KDCreateActionButtonEvent(const KDTechTreeNode* inRecord) {
  if (inRecord == nullptr) return nullptr;
  // A null record was already turned away, so GetID is valid here; the id survives only for kinds
  // whose row carries the technology.
  return KDCreateCommandEvent(KDGetCommandKind(inRecord), inRecord->GetID());
}

// Chooses the event a production button fires. The order of the tests matters: powers come first,
// then technologies that make a unit class, then the civilization change, and plain research takes
// the rest.
KDUINamedEvent* KDCreateProductionButtonEvent(const KDTechTreeNode* inRecord, int32_t inClassID, int32_t inUnitID) {
  if (inRecord == nullptr) return nullptr;
  const int32_t theTech = inRecord->GetID();
  if (inRecord->GetKind() == 5) return new KDUIEMGCalamity(theTech);
  bool theUnitClass = false;
  const int32_t theClassIndex = inRecord->mData != nullptr ? inRecord->mData->mUnitClass : 0;
  // Index 0 means no class, and the table may have empty slots, so range and pointer are both
  // checked before use.
  if (theClassIndex >= 1 && static_cast<size_t>(theClassIndex) < gUnitClasses.size() && gUnitClasses[theClassIndex] != nullptr) {
    KDUnitClass* theClass = gUnitClasses[theClassIndex];
    // Buildings have to be placed on the map, so they get the build event. Class kind 21 is
    // excepted and ordered like a unit.
    if (theClass->IsBuilding() && theClass->mKind != 21) return new KDUIEMGBuild(theTech, inUnitID);
    // Lets KDUIEMGResearch order five at once while Shift is held; other technologies are ordered
    // singly.
    theUnitClass = true;
  } else if (inRecord->GetKind() == 2 && KDGetCommandKind(inRecord) == 60) {
    // Command 60 lies just past the creator table, whose last kind is 59, so this event can be
    // made only here.
    return new KDUIEMGCivTransition(theTech, inClassID, inUnitID);
  }
  return new KDUIEMGResearch(theTech, inClassID, inUnitID, theUnitClass);
}

int32_t KDUIEMGAddImprovement::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  // The event may fire with a form other than the game form, or with none, so the game form is
  // then looked up by its id.
  if (theForm == nullptr && gUIManager != nullptr) theForm = CommandGameForm(gUIManager->GetFormByID(kkduiGameForm));
  if (theForm == nullptr) return kuieDone;
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  auto* theFound = mUnitID >= 0 ? static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(mUnitID))) : nullptr;
  const KDComplexUnit* theUnit = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  // The unit may have died or changed hands since the event was made with its id. It is looked up
  // anew and has to be alive and the local player's own.
  if (theUnit == nullptr || theFound->mHitPoints <= 0 || theLocal == nullptr || theFound->mPlayer != theLocal ||
      theFound->mUnitClass == nullptr) {
    WhiteTextMessage(kkduiNotYourUnitText, kkduiImprovementRepeat);
    return kuieDone;
  }
  // The mode must accept the unit's class, and the unit's upgrade must still have an open choice.
  if (theForm->GetUnitImprovementMode().AcceptsClass(theFound->mUnitClass->mClassID) &&
      theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->HasOpenOption()) {
    Send(new KDMResearchTechnology(theFound->mUnitID, static_cast<uint32_t>(mTechID), false, 0));
    // The mode ends only after an accepted unit. The two refusals leave it on, so the player can
    // point at another unit.
    theForm->SetPointerMode(kkdpmNormal);
    theForm->mPointerBusy = false;
    return kuieDone;
  }
  WhiteTextMessage(kkduiNoImprovementText, kkduiImprovementRepeat);
  return kuieDone;
}

// Carries out a command by its kind, the row number in the creator table. Some kinds send an order
// at once, some only set a pointer mode whose later click gives the order, and some open a pop-up.
// Kinds without a case do nothing.
int32_t KDUIEMGTech::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  if (theForm == nullptr) return kuieDone;
  switch (mKind) {
    case 0: case 1: case 4: case 8: case 16: case 21:
      KDPlayCommandSound(true);
      break;
    case 11:
      KDPlayCommandSound(false);
      break;
    case 2: {
      KDPlayCommandSound(true);
      KDComplexUnit* theUnit = FindSelectedWithCommand(2);
      // Fortresses and transport towers unload on their own tile, so the order goes out at once.
      // Other transports need a target tile and enter the unload mode.
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr &&
          (theUnit->mUnitClass->mKind == kkduiFortressKind || theUnit->mUnitClass->mKind == kkduiTowerTransportKind)) {
        Send(new KDMUnloadTransport(theUnit->mUnitID, theUnit->mTileX, theUnit->mTileY));
        break;
      }
      Target(*theForm, kkdpmUnload, 12);
      break;
    }
    case 3:
      KDPlayCommandSound(true);
      Send(new KDMStopActiveGroup());
      // Stopping also drops a targeting mode that was still waiting for a click.
      theForm->SetPointerMode(kkdpmNormal);
      break;
    case 5:
      KDPlayCommandSound(true);
      Target(*theForm, kkdpmTimedAtomicRally, -1);
      break;
    case 6: AttackGround(*theForm, inArgument, mTechID); break;
    case 7: case 9: case 10: case 12: case 13: case 14: case 15: case 32: {
      // Kind 7 keeps this starting value; the inner switch replaces it for the other seven. A new
      // rally kind needs both an outer case label and an inner one, or it acts as a plain rally
      // point.
      int32_t theMode = kkdpmRallyPoint;
      switch (mKind) {
        case 9: theMode = kkdpmFighterRally; break;
        case 10: theMode = kkdpmBomberRally; break;
        case 12: theMode = kkdpmAtomicRally; break;
        case 13: theMode = kkdpmTimedGlobalRally; break;
        case 14: theMode = kkdpmTimedFighterRally; break;
        case 15: theMode = kkdpmTimedBomberRally; break;
        case 32: theMode = kkdpmParatrooperBomberRally; break;
        default: break;
      }
      Target(*theForm, theMode, -1);
      KDPlayCommandSound(true);
      break;
    }
    case 17:
      // Stealing an improvement aims like a power, with the technology
      // alone: no power class and no caster.
      theForm->GetCalamityAction().Arm(nullptr, mTechID);
      theForm->GetCalamityAction().SetCaster(KDACalamity::kNoUnit);
      theForm->SetPointerMode(kkdpmPowerTarget);
      theForm->mPointerBusy = true;
      KDPlayCommandSound(true);
      break;
    case 18:
      KDSetMousePointer(20, 1.0f, -1);
      theForm->mPointerBusy = true;
      theForm->EnterPatrolMode();
      KDPlayCommandSound(true);
      break;
    case 19:
      Send(new KDMReplantFarms(static_cast<uint32_t>(-1)));
      KDPlayCommandSound(true);
      break;
    case 20: case 35: Convert(*theForm); break;
    case 22:
      Send(new KDMClearAirportCommands());
      KDPlayCommandSound(true);
      break;
    case 23:
      Send(new KDMExplore());
      KDPlayCommandSound(true);
      break;
    case 24:
      Target(*theForm, kkdpmGarrison, 21);
      KDPlayCommandSound(true);
      break;
    case 25: case 26:
      // One message serves both commands: 1 locks and 0 unlocks.
      Send(new KDMLockUnlock(mKind == 25 ? 1 : 0));
      KDPlayCommandSound(true);
      break;
    case 27: case 34:
      theForm->mPointerBusy = true;
      theForm->EnterHealMode();
      break;
    case 28: case 31:
      if (mKind == 28) Send(new KDMSelfDestruct());
      else Send(new KDMDisband());
      // Returns to the normal pointer, so no targeting mode begun for these units stays active.
      theForm->SetPointerMode(kkdpmNormal);
      KDPlayCommandSound(true);
      break;
    case 29:
      OpenPopup(*theForm, kkduiBehaviorPopupGroup, kkduiBehaviorPopupBackground);
      KDPlayCommandSound(true);
      break;
    case 30:
      OpenPopup(*theForm, kkduiFormationPopupGroup, kkduiFormationPopupBackground);
      KDPlayCommandSound(true);
      break;
    case 33:
      Send(new KDMDesignateFlagShip());
      KDPlayCommandSound(true);
      break;
    case 36: case 37:
      // Pack and unpack do nothing at all without a unit offering them.
      if (KDComplexUnit* theUnit = SelectedWithTech(mTechID); theUnit != nullptr && theUnit->mUnitClass != nullptr) {
        // The order names the unit's class and not the unit itself; true packs and false unpacks.
        Send(new KDMPackUnpack(static_cast<uint32_t>(theUnit->mUnitClass->mClassID), mKind == 36));
        KDPlayCommandSound(true);
      }
      break;
    case 38:
      Target(*theForm, kkdpmParatroopers, 24);
      KDPlayCommandSound(true);
      break;
    case 39:
      Send(new KDMReturnToWork());
      KDPlayCommandSound(true);
      break;
    case 40: FillTributePopup(*theForm); break;
    case 41: {
      // A temporary event lends its checks, so a power cast by command passes the same tests as
      // one cast from a production button. It lives only for this call.
      KDUIEMGCalamity thePower(mTechID);
      thePower.ProcessEvent(inForm, inArgument);
      break;
    }
    case 42: case 43: case 44: case 45: case 46: case 52: case 53:
      // These seven kinds differ only in their technology: the message carries the player and the
      // id, and no unit is needed.
      Send(new KDMImmediateOneShot(static_cast<uint32_t>(gWorld.mLocalPlayerIndex), static_cast<uint32_t>(mTechID)));
      KDPlayCommandSound(true);
      break;
    case 47:
      // The order needs the id of a unit that offers the technology; if none is selected, just the
      // refusal sound is heard.
      if (KDComplexUnit* theUnit = SelectedWithTech(mTechID)) {
        Send(new KDMToggleSweatShop(theUnit->mUnitID));
        KDPlayCommandSound(true);
      } else {
        KDPlayCommandSound(false);
      }
      break;
    case 48: case 49: case 50: case 57:
      if (KDComplexUnit* theUnit = SelectedWithTech(mTechID)) {
        // These switches are sent as research orders for the unit found, with its id and the
        // technology, instead of having messages of their own.
        Send(new KDMResearchTechnology(theUnit->mUnitID, static_cast<uint32_t>(mTechID), true, -1));
        KDPlayCommandSound(true);
      } else {
        KDPlayCommandSound(false);
      }
      break;
    case 51:
      theForm->EnterUnitImprovementMode(mTechID);
      KDPlayCommandSound(true);
      break;
    case 54: {
      const KDSelectedGroup* theSelection = KDGetLocalSelection();
      uint32_t theSent = 0;
      if (theSelection != nullptr && theSelection->GetMemberCount() > 0 && theSelection->GetMember(0) != nullptr) {
        // The first member's state decides who is addressed, so a mixed selection is not swapped
        // crosswise. With states 1, 1 and 0, the first two units get the message and the third is
        // left alone.
        const uint8_t theGroup = theSelection->GetMember(0)->mSuperSiege;
        for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
          const KDComplexUnit* theUnit = theSelection->GetMember(i);
          if (theUnit == nullptr || theUnit->mSuperSiege != theGroup) continue;
          Send(new KDMToggleSuperSiege(theUnit->mUnitID));
          ++theSent;
        }
      }
      // Accepts only if at least one message went out; an empty selection gives the refusal sound.
      KDPlayCommandSound(theSent > 0);
      break;
    }
    case 56: case 59:
      // Some selected unit must offer this very kind; offering plain move does not allow attack
      // move.
      if (gWorld.GetLocalPlayer() != nullptr && FindSelectedWithCommand(mKind) != nullptr) {
        theForm->SetPointerMode(mKind == 56 ? kkdpmAttackMove : kkdpmMove);
        ShowCancel(*theForm);
        KDPlayCommandSound(true);
      } else {
        KDPlayCommandSound(false);
      }
      break;
    case 58: {
      const KDComplexUnit* theUnit = FindSelectedWithCommand(58);
      // The strike needs the class's full base energy; otherwise the mode is not entered and just
      // the refusal sound is played.
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mSpecialEnergy >= theUnit->mUnitClass->mBaseMaxEnergy) {
        Target(*theForm, kkdpmParatrooperAirStrike, -1);
        KDPlayCommandSound(true);
      } else {
        KDPlayCommandSound(false);
      }
      break;
    }
    default: break;
  }
  return kuieDone;
}

// Sends no order yet: it picks the placement mode, and the building is placed from there.
int32_t KDUIEMGBuild::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  if (theForm == nullptr || theRecord == nullptr || theRecord->mData == nullptr) return kuieDone;
  const int32_t theClassIndex = theRecord->mData->mUnitClass;
  const KDUnitClass* theClass = theClassIndex >= 1 && static_cast<size_t>(theClassIndex) < gUnitClasses.size()
                                    ? gUnitClasses[theClassIndex]
                                    : nullptr;
  const bool theGate = theClass != nullptr && theClass->mKind == 25;
  // Walls are told by the technology's kind and tested first, gates by the kind of the class they
  // make. Everything else is placed singly and needs the id of the producing unit as well.
  if (theRecord->GetKind() == 6) {
    theForm->EnterWallMode(mTechID);
  } else if (theGate) {
    theForm->EnterGateMode(mTechID);
  } else {
    theForm->EnterPlacementMode(static_cast<uint32_t>(mUnitID), mTechID);
  }
  return kuieDone;
}

int32_t KDUIEMGResearch::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return kuieDone;
  // Five at once needs a technology that makes a unit class and Shift held at the moment of the
  // click.
  const bool theFive = mUnitClass && ResearchShiftHeld();
  int32_t theString = 0, theCode = 0;
  // Asked again on the click, since resources or limits may have changed since the button was
  // drawn. On a refusal theString and theCode receive the reason.
  const bool theAllowed =
      thePlayer->CanResearchTech(mTechID, mClassID, theFive ? 5 : 1, true, 3, false, true, &theString, &theCode);
  if (theAllowed) {
    Send(new KDMResearchTechnology(static_cast<uint32_t>(mUnitID), static_cast<uint32_t>(mTechID), theFive, -1));
    KDPlayCommandSound(true);
  } else {
    KDPlayCommandSound(false);
    // A refusal of a single order without a code is answered by the sound alone. An order for
    // five, or one with a code, also adds an event to the player's list.
    if (theFive || theCode != 0) {
      // Type 8 is kept for codes without a case of their own. Code 3, for example, becomes type 13
      // and code 8 type 14.
      int32_t theType = 8;
      switch (theCode) {
        case 2: theType = 9; break;
        case 3: theType = 13; break;
        case 4: theType = 12; break;
        case 5: theType = 10; break;
        case 8: theType = 14; break;
        default: break;
      }
      // Without a string id of its own, the event gets -1 as its text.
      thePlayer->mEvents.AddEventByStringID(theType, thePlayer, theString > 0 ? theString : -1, 0, false, 0);
    }
  }
  // Fired from the civilization technology form, the event closes that form and refreshes the
  // panel, whether the research was allowed or refused.
  if (inForm != nullptr && inForm->GetID() == kkduiCivTechForm && gUserInterfaceThread != nullptr) {
    if (KDUIManager* theManager = KDGetUIManager()) gUserInterfaceThread->PostPopForm(theManager->GetMainGameForm(), true);
    gUserInterfaceThread->PostRefreshGameStatus();
  }
  return kuieDone;
}

int32_t KDUIEMGCalamity::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  if (theForm == nullptr || theRecord == nullptr) return kuieDone;
  // A one-time technology is the player's own to cast; any other power
  // needs a selected unit that can pay for it.
  bool theAccepted = theRecord->GetKind() == 8;
  const KDCalamityClass* const theClass = KDCalamityManager::Instance().GetTechnologyCalamityClass(theRecord);
  if (!theAccepted && theClass != nullptr) {
    KDComplexUnit* theCaster = nullptr;
    // Either search is enough, and the second runs only if the first finds nobody. Just the answer
    // matters here; the caster found is not passed on to the targeting.
    theAccepted = KDSelectionHasListedCaster(*theRecord, *theClass, false) ||
                  KDFindSelectedCaster(theClass, mTechID, theCaster);
  }
  if (!theAccepted) {
    RefusalNotice();
    return kuieDone;
  }
  KDPlayCommandSound(true);
  // Enters the aiming mode only; this handler sends no cast order.
  theForm->EnterCalamityTargeting(mTechID);
  return kuieDone;
}

int32_t KDUIEMGCivTransition::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* theManager = KDGetUIManager();
  // The form is pushed through the interface thread, so without that thread there is no point in
  // preparing it.
  if (theManager == nullptr || gUserInterfaceThread == nullptr) return kuieDone;
  UIForm* const theForm = theManager->GetFormByID(kkduiCivTechForm);
  if (theForm == nullptr) return kuieDone;
  // The screen fills itself from this command's technology when it opens.
  UIEvent* const theOpen = new KDUIECSEOpen(mTechID, mClassID, mUnitID);
  // Has to be set before the push, because the form takes its technology, class and unit from this
  // event on opening.
  theForm->SetFormOpenEvent(theOpen);
  // Gives up this function's own reference now that the event has been handed to the form; theOpen
  // must not be used after this.
  theOpen->Dereference();
  gUserInterfaceThread->PostPushForm(theForm, true);
  return kuieDone;
}

int32_t KDUIEMGUnitTributeEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  if (theForm == nullptr) return kuieDone;
  // The pop-up is closed for every entry, whether or not a tribute follows.
  theForm->SetEntityGroupEnabled(kkduiTributePopupGroup, false);
  if (UIBackground* theBackground = theForm->GetBackgroundByID(kkduiTributePopupBackground)) theBackground->SetShown(false);
  theForm->RequestPanelRefresh();
  // Index 0 is the cancel entry and sends nothing.
  if (mPlayerIndex != 0) Send(new KDMTributeUnit(static_cast<uint32_t>(mPlayerIndex)));
  return kuieDone;
}

int32_t KDUIEMGHotKeyStatusButton::ProcessEvent(UIForm*, uintptr_t) {
  if (mControl == nullptr || !mEnabled) return kuieDone;
  // The key acts as a click on its button: it fires the same trigger with the button as argument,
  // so a handler such as AttackGround cannot tell the two apart. A disabled key, or one without a
  // button, neither fires nor counts in the statistic.
  mControl->FireTrigger(kkduiButtonTrigger, reinterpret_cast<uintptr_t>(mControl));
  if (KDPlayer* thePlayer = gWorld.GetLocalPlayer()) thePlayer->mStatistics.AddToStat(kkduiHotKeyStatistic, 1);
  return kuieDone;
}

int32_t KDUIEMGToggleResearchDisplay::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  if (theForm == nullptr) return kuieDone;
  if (mSelect) {
    // The entry is marked before the selection order is sent, so the panel remembers which one was
    // chosen.
    theForm->GetMainGroup().SetSelectedListEntry(mEntry);
    // A list of two or more units is sent whole. With one or none, mValue says what to select
    // instead.
    if (mUnitIDs.size() > 1) {
      KDSendToAllPlayers(new KDMSelectTheseUnits(mUnitIDs));
    } else {
      KDSendToAllPlayers(new KDMSwapSelectedUnits(mValue));
    }
  } else {
    // 0 takes the mark off again and leaves the selection as it is.
    theForm->GetMainGroup().SetSelectedListEntry(0);
  }
  KDPostRefreshGameStatus();
  return kuieDone;
}

int32_t KDUIEMGUnitBehavior::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = CommandGameForm(inForm);
  if (theForm == nullptr) return kuieDone;
  KDUnit* theObject = theForm->GetMainGroup().FindCurrentObject();
  if (theObject == nullptr) return kuieDone;
  // Behavior 2 needs a unit or place to guard, so it enters a pointer mode. It returns before any
  // order is sent.
  if (mBehavior == 2) {
    theForm->EnterGuardEscortMode();
    return kuieDone;
  }
  Send(new KDMSetUnitBehavior(static_cast<uint32_t>(mBehavior)));
  theForm->SetEntityGroupEnabled(kkduiBehaviorPopupGroup, false);
  if (UIBackground* theBackground = theForm->GetBackgroundByID(kkduiBehaviorPopupBackground)) theBackground->SetShown(false);
  // Page and icons are set to the new behavior at once for the current object, without waiting for
  // the order sent above to take effect.
  theForm->SetBehaviorPage(theObject->mUnitID, mBehavior);
  theForm->RequestPanelRefresh();
  theForm->GetMainGroup().ApplyBehaviorIcons(*theObject, mBehavior);
  return kuieDone;
}
