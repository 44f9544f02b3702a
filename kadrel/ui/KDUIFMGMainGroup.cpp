// The command panel: choosing its object, building its pages, binding the
// buttons' hot keys and refreshing the counts and timers each frame.
#include "kadrel/ui/KDUIFMGMainGroup.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ui/UIForm.h"
#include "kadrel/calamities/KDCCDirectUnitClass.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCivTechButton.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The help line of the game form.
constexpr uint32_t kkduiHelpLabel = 471;
/// The icons the behaviour and formation buttons copy.
constexpr uint32_t kkduiFirstFormationIcon = 236;
/// The class whose units count as ready before they are complete.
constexpr int32_t kkduiAlwaysReadyClass = 507;
/// Epoch from which kind-12 commands show.
constexpr int32_t kkduiKind12Epoch = 9;

/// The icon control of a behaviour: 232 scout, 228 stand ground, 233 guard, 229 aggressive.
uint32_t BehaviorIcon(int32_t inBehavior) {
  switch (inBehavior) {
    case 0: return 232;
    case 1: return 228;
    case 2: return 233;
    case 5: return 229;
    default: return 0;
  }
}

// Behaviours 3 and 4 fail this test, as does -1. Callers store -1 for a failing value, which
// SetBehaviorButton takes as nothing to show.
bool IsPanelBehavior(int32_t inBehavior) { return inBehavior == 0 || inBehavior == 1 || inBehavior == 2 || inBehavior == 5; }

// A control the form does not have is skipped without an error, so callers need not test for it.
void ShowPanelControl(UIForm& ioForm, uint32_t inID, bool inShown) {
  if (UIControl* theControl = ioForm.GetControlByID(inID)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

/// The controllable test: complete, alive, the player's, and ready.
bool IsControllable(const KDComplexUnit& inUnit, const KDPlayer* inPlayer) {
  return inUnit.mIsComplete != 0 && inUnit.mHitPoints > 0 && inUnit.GetOwner() == inPlayer &&
         (inUnit.mIsComplete != 0 || (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mClassID == kkduiAlwaysReadyClass));
}

/// Does nothing: the release half of a panel key's binding.
class KDUIEMGNoRelease : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGHotKeyStatusButton"; }
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieDone; }
};
}  // namespace

KDUIFMGMainGroup::KDUIFMGMainGroup(KDUIFMainGame& inForm)
    : KDUIFMGGroup(inForm), mStatusBox(std::make_unique<KDUIFMGStatusBox>(inForm)) {}

// Defaulted here rather than in the class because deleting mStatusBox needs the complete
// KDUIFMGStatusBox type, which this file includes.
KDUIFMGMainGroup::~KDUIFMGMainGroup() = default;

// Clamps at both ends: a negative position gives the first build button and one past the end gives
// the last. Technologies whose positions lie beyond the range therefore share the last button, and
// the one set up latest is the one it carries.
uint32_t KDUIFMGMainGroup::BuildButtonOfPosition(int32_t inPosition) {
  const auto theButton = kkduiFirstBuildButton + static_cast<uint32_t>(inPosition < 0 ? 0 : inPosition);
  return theButton > kkduiLastBuildButton ? kkduiLastBuildButton : theButton;
}

// Picks the first selected member that is still alive. If none is, the last non-null member is
// used, so the panel can still show a unit that has just died. The local player's tracked unit
// counts only when the selection is missing or empty, not when its members are dead.
KDUnit* KDUIFMGMainGroup::FindCurrentObject() const {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) {
    const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
    return thePlayer != nullptr ? thePlayer->mTrackedUnitSnapshot : nullptr;
  }
  KDComplexUnit* theLast = nullptr;
  for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
    KDComplexUnit* theMember = theSelection->GetMember(i);
    if (theMember == nullptr) continue;
    theLast = theMember;
    if (theMember->mHitPoints > 0) return theMember;
  }
  return theLast;
}

// Compares by unit id against what Update last recorded, without changing anything. With no
// recorded object, the panel is stale as soon as one can be found.
bool KDUIFMGMainGroup::IsCurrentObjectStale() const {
  const KDUnit* theObject = FindCurrentObject();
  if (!mHasObject) return theObject != nullptr;
  return theObject == nullptr || theObject->mUnitID != mObjectID;
}

void KDUIFMGMainGroup::AttachControls() {
  mStatusBox->AttachControls();
  // Removing the group also drops the immediate-unload key, which belongs to it, so that key must
  // be bound again straight after.
  mForm.RemoveHotKeyGroup(kkduiPanelHotKeyGroup);
  mForm.BindImmediateUnloadKey();
  // Forgetting the object makes the next Update treat whatever it finds as new and fill the
  // freshly attached controls.
  mHasObject = false;
}

// Reads the unit's own behaviour into mBehavior. Objects that are not complex units, units without
// a behaviour and behaviours the panel does not offer all leave -1.
void KDUIFMGMainGroup::TakeBehavior(KDUnit* inObject) {
  mBehavior = -1;
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(inObject);
  if (theComplex == nullptr || theComplex->mBehavior == nullptr) return;
  const auto theIndex = static_cast<int32_t>(theComplex->mBehavior->GetIndex());
  if (IsPanelBehavior(theIndex)) mBehavior = theIndex;
}

void KDUIFMGMainGroup::SetBehaviorPage(uint32_t inUnitID, int32_t inPage) {
  // A choice for a unit the panel no longer shows is dropped, so it cannot alter the button of the
  // present object.
  if (inUnitID != mObjectID) return;
  mBehavior = IsPanelBehavior(inPage) ? inPage : -1;
  // The page is not rebuilt here but in the next Update. That path calls SetCurrentObject without
  // TakeBehavior, so the value stored above is kept and not overwritten by the unit's present one.
  mRefreshRequested = true;
}

void KDUIFMGMainGroup::PlaceHelpLabel(uint32_t inBackground) {
  UIControl* theLabel = mForm.GetControlByID(kkduiHelpLabel);
  const UIBackground* theBackground = mForm.GetBackgroundByID(inBackground);
  if (theLabel == nullptr || theBackground == nullptr) return;
  UIRectangle thePlace = theLabel->GetRectangle();
  // The label's left edge goes to the background's last column less one.
  const UIRectangle& theBack = theBackground->GetRectangle();
  // Only the left edge moves; top, width and height stay. A background at left 10 with width 200
  // puts the label at 10 + 200 - 1 = 209.
  thePlace.mLeft = theBack.mLeft + theBack.mWidth - 1.0f;
  theLabel->SetRectangle(thePlace);
}

// Compares the object found now with the recorded one and takes one of four paths: same object
// (refresh the counts), another object (rebuild), object gone (empty the panel), or object found
// after none (build). Full rebuilds happen only on a change or a request; otherwise just the
// numbers are refreshed.
void KDUIFMGMainGroup::Update() {
  KDUnit* theObject = FindCurrentObject();
  const int32_t theMode = mForm.GetPointerModeNumber();
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(theObject);
  const bool theAbility11 = theComplex != nullptr && theComplex->mUnitClass != nullptr && theComplex->mUnitClass->TestAbility(11);
  // This must come before any rebuild, because BuildObjectButtons reads whether the cancel control
  // is shown and builds no buttons while it is. A unit class with ability 11 shows it even in
  // normal mode; the cinematic mode hides it in every case.
  ShowPanelControl(mForm, kkduiCancelModeControl, theMode != kkdpmCinematic && (theMode != kkdpmNormal || theAbility11));
  if (mHasObject) {
    if (theObject != nullptr && theObject->mUnitID == mObjectID) {
      if (mRefreshRequested) {
        // Cleared before the rebuild, so that a request made while rebuilding is kept for the next
        // Update.
        mRefreshRequested = false;
        SetCurrentObject(theObject);
      }
      RefreshCounts(theObject);
      return;
    }
    if (theObject != nullptr) {
      // The id and behaviour are recorded first, since the page built by SetCurrentObject reads
      // mBehavior for its behaviour button.
      mObjectID = theObject->mUnitID;
      TakeBehavior(theObject);
      SetCurrentObject(theObject);
      KDCloseCommandPopups(mForm);
    } else {
      mHasObject = false;
      mBehavior = -1;
      mSelectedListEntry = 0;
      SetCurrentObject(nullptr);
      KDCloseCommandPopups(mForm);
      PlaceHelpLabel(kkduiHelpBackgroundEmpty);
    }
    mForm.UpdateHelpString();
    return;
  }
  if (theObject != nullptr) {
    mHasObject = true;
    mObjectID = theObject->mUnitID;
    TakeBehavior(theObject);
    SetCurrentObject(theObject);
    PlaceHelpLabel(kkduiHelpBackgroundObject);
    return;
  }
  // With no object before or now, the page is rebuilt only on request. BuildCommandPage still has
  // work to do with a null object: it can show the civilization page, or clear the buttons.
  if (mRefreshRequested) {
    mRefreshRequested = false;
    mSelectedListEntry = 0;
    BuildCommandPage(nullptr);
    mStatusBox->ShowObject(nullptr);
    PlaceHelpLabel(kkduiHelpBackgroundEmpty);
  }
}

// Sets the panel up for an object, or for none when null. mIsOwnObject has to be set before
// BuildCommandPage, which uses it to decide on production buttons. Null and objects that are not
// complex units never count as the player's own.
void KDUIFMGMainGroup::SetCurrentObject(KDUnit* inObject) {
  ++mRebuilds;
  mForm.SetHotKeyGroupEnabled(kkduiNoObjectHotKeyGroup, inObject == nullptr);
  const auto* theComplex = dynamic_cast<const KDComplexUnit*>(inObject);
  mIsOwnObject = theComplex != nullptr && theComplex->GetOwner() == gWorld.GetLocalPlayer();
  // Remembered so that RefreshCounts can notice the moment the hit points fall to 0.
  mObjectHitPoints = inObject != nullptr ? inObject->mHitPoints : 0;
  mStatusBox->ShowObject(inObject);
  BuildCommandPage(inObject);
}

// Brings every panel button back to hidden and unbound, so that the builders only need to show
// what applies. A button they skip stays hidden. Hot keys go too, because they point at buttons
// whose commands are about to change.
void KDUIFMGMainGroup::ClearCommandButtons() {
  mForm.RemoveHotKeyGroup(kkduiPanelHotKeyGroup);
  // The screen's own key of the group stays.
  mForm.BindImmediateUnloadKey();
  mListEntries.clear();
  auto theClear = [this](uint32_t inFirst, uint32_t inLast) {
    for (uint32_t theID = inFirst; theID <= inLast; ++theID) {
      UIControl* theControl = mForm.GetControlByID(theID);
      if (theControl == nullptr) continue;
      theControl->SetDisplayMode(0);
      if (auto* theButton = dynamic_cast<KDUIFMGButtonObjectButton*>(theControl)) theButton->ClearButtonObject();
    }
  };
  theClear(kkduiFirstBuildButton, kkduiLastBuildButton);
  theClear(kkduiFirstActionButton, kkduiFirstActionButton + kkduiActionButtons - 1);
  theClear(kkduiFirstListButton, kkduiLastListButton);
  theClear(kkduiFirstCivTechButton, kkduiLastCivTechButton);
  theClear(kkduiFirstTimerButton, kkduiFirstTimerButton + kkduiTimerButtons - 1);
}

void KDUIFMGMainGroup::BuildCommandPage(KDUnit* inObject) {
  // Clearing comes before the playback test below, so a played-back game has an empty panel and
  // not the buttons of an earlier page.
  ClearCommandButtons();
  // A recorded game being played back shows no commands.
  if (gCommunications != nullptr && gCommunications->mPlayingBack) return;
  // The civilization page replaces both the object's buttons and the selection list; the object
  // passed in is then ignored.
  if (mCivTechPage != 0) {
    BuildCivTechPage();
    return;
  }
  if (auto* theComplex = dynamic_cast<KDComplexUnit*>(inObject)) BuildObjectButtons(*theComplex);
  BuildSelectionList(CollectListEntries());
}

// Gathers the selection afresh as list entries. If the members fit the buttons, each gets its own
// entry, even when several share a class. With one member more than there are buttons, units are
// merged by class instead. Fewer than two members give an empty list, as the panel already shows a
// single object.
std::vector<KDUIFMGListEntry> KDUIFMGMainGroup::CollectListEntries() {
  std::vector<KDUIFMGListEntry> theEntries;
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() < 2) return theEntries;
  constexpr size_t theButtons = kkduiLastListButton - kkduiFirstListButton + 1;
  const bool thePerUnit = theSelection->GetMemberCount() <= theButtons;
  for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
    const KDComplexUnit* theUnit = theSelection->GetMember(i);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const int32_t theClass = theUnit->mUnitClass->mClassID;
    KDUIFMGListEntry* theEntry = nullptr;
    if (!thePerUnit) {
      for (KDUIFMGListEntry& theOld : theEntries) {
        if (theOld.mClassID == theClass) theEntry = &theOld;
      }
    }
    if (theEntry == nullptr) {
      // Classes past the last button are left off the list.
      if (theEntries.size() == theButtons) continue;
      theEntry = &theEntries.emplace_back();
      theEntry->mClassID = theClass;
      theEntry->mTechID = theUnit->mUnitClass->mTechTreeID;
    }
    theEntry->mUnitIDs.push_back(theUnit->mUnitID);
    // Negative hit points count as 0, so a dead unit does not lower its class's sum. Units with 30
    // of 40 and -5 of 40 give 30 of 80, shown as a health of 0.375.
    theEntry->mHitPoints += std::max(theUnit->mHitPoints, 0);
    theEntry->mMaxHitPoints += std::max(theUnit->GetMaxHitPoints(), 0);
  }
  return theEntries;
}

void KDUIFMGMainGroup::BuildSelectionList(std::vector<KDUIFMGListEntry> inEntries) {
  // Stored before the buttons are set up, because RefreshSelectionList at the end compares a new
  // collection with this list.
  mListEntries = std::move(inEntries);
  for (uint32_t theID = kkduiFirstListButton; theID <= kkduiLastListButton; ++theID) {
    auto* theButton = mForm.GetControl<KDUIFMGResearchButton>(theID);
    if (theButton == nullptr) continue;
    const size_t theIndex = theID - kkduiFirstListButton;
    if (theIndex >= mListEntries.size()) {
      theButton->SetDisplayMode(0);
      theButton->ClearButtonObject();
      continue;
    }
    const KDUIFMGListEntry& theEntry = mListEntries[theIndex];
    const bool theClassEntry = theEntry.mUnitIDs.size() > 1;
    // Left empty for a single unit, which the event then takes from its first argument. For a
    // class it is a copy, so moving it into the event leaves the ids in mListEntries intact for
    // later comparisons.
    std::vector<uint32_t> theUnits;
    if (theClassEntry) theUnits = theEntry.mUnitIDs;
    theButton->SetupListEntry(theEntry.mTechID, theEntry.mClassID, theClassEntry ? 2 : 1,
                              new KDUIEMGToggleResearchDisplay(theEntry.mUnitIDs.front(), static_cast<int32_t>(theIndex) + 1,
                                                               true, std::move(theUnits)));
    theButton->SetDisplayMode(1);
  }
  RefreshSelectionList();
}

void KDUIFMGMainGroup::RefreshSelectionList() {
  std::vector<KDUIFMGListEntry> theEntries = CollectListEntries();
  // Ids are compared in order, so a changed member order also causes a rebuild, while changed hit
  // points do not. The size test comes first and keeps std::equal from running past the end of
  // mListEntries.
  const bool theSameUnits = theEntries.size() == mListEntries.size() &&
                            std::equal(theEntries.begin(), theEntries.end(), mListEntries.begin(),
                                       [](const KDUIFMGListEntry& inA, const KDUIFMGListEntry& inB) {
                                         return inA.mUnitIDs == inB.mUnitIDs && inA.mTechID == inB.mTechID;
                                       });
  if (!theSameUnits) {
    // Building from fresh entries ends in this refresh again, then with
    // the same units.
    BuildSelectionList(std::move(theEntries));
    return;
  }
  // The units are the same but the hit point sums may differ, so the fresh entries replace the old
  // ones before the values are shown.
  mListEntries = std::move(theEntries);
  for (size_t i = 0; i < mListEntries.size(); ++i) {
    auto* theButton = mForm.GetControl<KDUIFMGResearchButton>(kkduiFirstListButton + static_cast<uint32_t>(i));
    if (theButton == nullptr) continue;
    const KDUIFMGListEntry& theEntry = mListEntries[i];
    // One unit needs no count; a class shows how many of it are selected.
    const auto theCount = static_cast<int32_t>(theEntry.mUnitIDs.size());
    if (theButton->GetCount() != (theCount > 1 ? theCount : 0)) theButton->SetCount(theCount > 1 ? theCount : 0);
    // The value -1 marks an entry without any maximum hit points and avoids a division by zero.
    const float theHealth =
        theEntry.mMaxHitPoints > 0 ? static_cast<float>(theEntry.mHitPoints) / static_cast<float>(theEntry.mMaxHitPoints) : -1.0f;
    if (theButton->GetHealth() != theHealth) theButton->SetHealth(theHealth);
  }
}

// Binds the key the hot-key table holds for the technology's group and name under the given
// civilization. A missing record, interface thread or control, or a technology without an entry in
// the table, simply leaves the button without a key.
void KDUIFMGMainGroup::BindHotKey(int32_t inTechID, int32_t inCivilization, UIControl* inControl, bool inWithShift) {
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(inTechID);
  if (theRecord == nullptr || theRecord->mData == nullptr || gUserInterfaceThread == nullptr || inControl == nullptr) return;
  KDHotKeyCombination theKey;
  if (!gUserInterfaceThread->GetHotKeyTable().Find(inCivilization, theRecord->mData->mHotKeyGroup,
                                                   theRecord->GetChainEndName(), theKey)) {
    return;
  }
  // The first round binds the key as the table gives it. The second, run only with inWithShift,
  // binds the same key with Shift, so that production buttons can also be pressed from the
  // keyboard while Shift is held.
  for (const bool theShift : {false, true}) {
    if (theShift && !inWithShift) break;
    auto* thePress = new KDUIEMGHotKeyStatusButton(inControl, true);
    auto* theRelease = new KDUIEMGNoRelease();
    // A hot key carries a single modifier here, so the tests run in order and the first match
    // wins: modifier bits 2 and 4 together give 224, not 226. In the Shift round Shift takes the
    // place of the table's own modifier.
    uint32_t theModifier = kuiNoKey;
    if (theShift || (theKey.mModifiers & 1u) != 0) theModifier = kkduiShiftModifier;
    else if ((theKey.mModifiers & 2u) != 0) theModifier = 224;
    else if ((theKey.mModifiers & 4u) != 0) theModifier = 226;
    mForm.AddGroupHotKey(kkduiPanelHotKeyGroup, theKey.mKey, theModifier, thePress, theRelease);
    // Gives up the reference held since the event was created; neither pointer may be used in this
    // function after these two calls.
    thePress->Dereference();
    theRelease->Dereference();
  }
}

// Hands the source control's button object to the target. If either control is of another type, or
// the source has no button object, the target keeps what it had.
void KDUIFMGMainGroup::CopyIcons(uint32_t inSource, UIControl* inButton) {
  const auto* theSource = dynamic_cast<const KDUIFMGButtonObjectButton*>(mForm.GetControlByID(inSource));
  auto* theButton = dynamic_cast<KDUIFMGButtonObjectButton*>(inButton);
  if (theSource != nullptr && theButton != nullptr && theSource->GetButtonObject() != nullptr) {
    theButton->SetButtonObject(theSource->GetButtonObject());
  }
}

void KDUIFMGMainGroup::SetBehaviorButton(UIControl* inButton) {
  CopyIcons(BehaviorIcon(mBehavior), inButton);
  // Without a panel behaviour the button stays hidden, as ClearCommandButtons left it. It also
  // stays hidden while a pop-up is open.
  if (mBehavior < 0) return;
  if (!KDAnyCommandPopupOpen(mForm)) inButton->SetDisplayMode(1);
}

void KDUIFMGMainGroup::SetFormationButton(UIControl* inButton) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  // A selection without a formation, or no selection, counts as type 0. Types 0 to 7 map to the
  // icon controls 236 to 243, so type 3 copies from 239. Another type copies no icon.
  const int32_t theType =
      theSelection != nullptr && theSelection->GetFormation() != nullptr ? theSelection->GetFormation()->GetType() : 0;
  if (ESVerify(theType >= 0 && theType <= 7)) CopyIcons(kkduiFirstFormationIcon + static_cast<uint32_t>(theType), inButton);
  if (!KDAnyCommandPopupOpen(mForm)) inButton->SetDisplayMode(1);
}

// Changes the icon of the kind-29 action buttons alone, without rebuilding the page. It uses the
// behaviour passed in and leaves mBehavior as it is.
void KDUIFMGMainGroup::ApplyBehaviorIcons(const KDUnit& inObject, int32_t inBehavior) {
  const KDPlayer* const theOwner = inObject.GetOwner();
  if (theOwner == nullptr || theOwner->mTechTree == nullptr || inObject.mUnitClass == nullptr) return;
  const auto& theCommands = inObject.mUnitClass->mLinkedTechIDs;
  for (uint32_t i = 0; i < kkduiActionButtons && i < theCommands.size(); ++i) {
    if (!KDCCDirectUnitClass::IsUnitClassAvailable(inObject.mClassUpgrade, i, theOwner)) continue;
    if (KDGetCommandKind(theOwner->mTechTree->GetDatabaseRecord(theCommands[i])) != 29) continue;
    auto* theButton = mForm.GetControl<KDUIFMGActionButton>(kkduiFirstActionButton + i);
    if (theButton == nullptr) continue;
    CopyIcons(BehaviorIcon(inBehavior), theButton);
    if (!KDAnyCommandPopupOpen(mForm)) theButton->SetDisplayMode(1);
  }
}

// Fills the page in two parts: action buttons for an object of any owner, then production buttons
// for a controllable object of the local player. It relies on ClearCommandButtons having run,
// since it only shows buttons and skips the rest. Availability is read from the owner's technology
// tree, not the local player's.
void KDUIFMGMainGroup::BuildObjectButtons(KDComplexUnit& inObject) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const KDPlayer* theOwner = inObject.GetOwner();
  if (theLocal == nullptr || theOwner == nullptr || theOwner->mTechTree == nullptr || inObject.mUnitClass == nullptr) return;
  const UIControl* theCancel = mForm.GetControlByID(kkduiCancelModeControl);
  // No commands are offered while the cancel control is shown, nor to a local player who has left
  // or is not human.
  if ((theCancel != nullptr && theCancel->IsShown()) || theLocal->mHasLeft != 0 || !theLocal->IsHuman()) return;
  const int32_t theCivilization = theOwner->GetCivilizationNumber();
  const bool thePopupOpen = KDAnyCommandPopupOpen(mForm);
  const auto& theCommands = inObject.mUnitClass->mLinkedTechIDs;
  for (uint32_t i = 0; i < kkduiActionButtons && i < theCommands.size(); ++i) {
    const KDTechTreeNode* theRecord = theOwner->mTechTree->GetDatabaseRecord(theCommands[i]);
    auto* theButton = mForm.GetControl<KDUIFMGActionButton>(kkduiFirstActionButton + i);
    // The command's index is also its button's index, so a skipped command leaves a gap and the
    // others do not move up.
    if (theRecord == nullptr || theButton == nullptr || !theRecord->IsAvailable() || theRecord->mButton == nullptr) continue;
    theButton->Setup(theCommands[i], true);
    // Kinds 29 and 30 set this to false because their helpers decide on showing the button
    // themselves; showing it here as well would override the hiding during an open pop-up.
    bool theShown = true;
    switch (KDGetCommandKind(theRecord)) {
      case 29: theShown = false; SetBehaviorButton(theButton); break;
      case 30: theShown = false; SetFormationButton(theButton); break;
      case 40: theShown = !thePopupOpen && !gWorld.mDiplomacyLocked; break;
      case 58: theShown = inObject.mIsComplete != 0; break;
      default: break;
    }
    if (theShown) theButton->SetDisplayMode(1);
    BindHotKey(theCommands[i], theCivilization, theButton, false);
  }
  // Runs before the ownership test, so another player's building shows its timers too. It must
  // follow the loop above, because RefreshTimers may hide kind-12 buttons which that loop has just
  // shown.
  if (inObject.mUnitClass->IsBuilding()) RefreshTimers(inObject);
  if (!mIsOwnObject || !IsControllable(inObject, theLocal)) return;
  for (const int32_t theTech : inObject.mUnitClass->mTechIDs) {
    const KDTechTreeNode* theRecord = theOwner->mTechTree->GetDatabaseRecord(theTech);
    if (theRecord == nullptr) continue;
    const int32_t thePosition = theRecord->GetPyramidPosition(theCivilization);
    // Positions below 0 or from 10000 up get no button. They have to be filtered here, since
    // BuildButtonOfPosition would clamp them onto the first or last button.
    if (thePosition < 0 || thePosition >= 10000) continue;
    // A technology that is not available still gets a button if it is marked as offered.
    if (!theRecord->IsAvailable() && theRecord->mIsOffered == 0) continue;
    auto* theButton = mForm.GetControl<KDUIFMGResearchButton>(BuildButtonOfPosition(thePosition));
    if (theButton == nullptr) continue;
    theButton->Setup(theTech, inObject.mUnitClass->mClassID, static_cast<int32_t>(inObject.mUnitID), true);
    theButton->SetDisplayMode(1);
    // Bound with Shift as well, because a research event asks for five at once for unit classes
    // when Shift is held.
    BindHotKey(theTech, theCivilization, theButton, true);
  }
}

// Shows the current epoch's technologies of the local player, whatever object is selected. Unlike
// build buttons, a position outside the range is left out and not moved to the nearest button.
void KDUIFMGMainGroup::BuildCivTechPage() {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr || theLocal->mTechTree == nullptr) return;
  const int32_t theCivilization = theLocal->GetCivilizationNumber();
  std::vector<int32_t> theIDs;
  theLocal->mTechTree->CollectEpochTechIDs(theLocal->mTechTree->mCurrentEpoch, theIDs);
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* theRecord = theLocal->mTechTree->GetDatabaseRecord(theID);
    if (theRecord == nullptr || !theRecord->AllowsCivilization(theCivilization)) continue;
    const int32_t thePosition = theRecord->GetCivButtonPosition();
    if (thePosition < 0 || thePosition > static_cast<int32_t>(kkduiLastCivTechButton - kkduiFirstCivTechButton)) continue;
    auto* theButton = mForm.GetControl<KDUIFMGCivTechButton>(kkduiFirstCivTechButton + static_cast<uint32_t>(thePosition));
    if (theButton == nullptr) continue;
    theButton->Setup(theRecord);
    theButton->SetDisplayMode(1);
    BindHotKey(theID, theCivilization, theButton, true);
  }
}

void KDUIFMGMainGroup::ShowTimers(const std::array<int32_t, kkduiTimerButtons>& inRemaining) {
  for (uint32_t i = 0; i < kkduiTimerButtons; ++i) {
    auto* theButton = mForm.GetControl<UIButton>(kkduiFirstTimerButton + i);
    if (theButton == nullptr) continue;
    if (inRemaining[i] > 0) {
      theButton->SetText(KDFormatTimer(inRemaining[i]));
      theButton->SetDisplayMode(1);
    } else {
      theButton->SetDisplayMode(0);
    }
  }
}

void KDUIFMGMainGroup::RefreshTimers(KDComplexUnit& inObject) {
  // The standing-order queues 1 to 3 of a building (an airfield's
  // missions) each run a timer; an idle one reads 0 and hides its button.
  std::array<int32_t, kkduiTimerButtons> theRemaining{};
  // Queue 0 is passed over: button 0 shows queue 1, button 1 shows queue 2, and so on.
  for (uint32_t i = 0; i < kkduiTimerButtons; ++i) {
    const KDGoalQueueContainer* theQueue = inObject.GetGoalList(i + 1);
    const uint32_t theLeft = theQueue != nullptr ? theQueue->GetTimeLeft() : 0;
    // Capped before the conversion, since a larger unsigned value would turn negative and
    // ShowTimers would hide a timer that is still running.
    theRemaining[i] = static_cast<int32_t>(std::min<uint32_t>(theLeft, INT32_MAX));
  }
  ShowTimers(theRemaining);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Below epoch 9 the local player's kind-12 buttons are hidden again after each refresh: epoch 8
  // hides them, epoch 9 leaves them alone.
  if (theLocal != nullptr && inObject.GetOwner() == theLocal && theLocal->mTechTree != nullptr &&
      theLocal->mTechTree->mCurrentEpoch < kkduiKind12Epoch) {
    for (uint32_t i = 0; i < kkduiActionButtons; ++i) {
      auto* theButton = mForm.GetControl<KDUIFMGActionButton>(kkduiFirstActionButton + i);
      if (theButton != nullptr && theButton->GetCommandKind() == 12) theButton->SetDisplayMode(0);
    }
  }
}

void KDUIFMGMainGroup::RefreshCounts(KDUnit* inObject) {
  for (uint32_t theID = kkduiFirstBuildButton; theID <= kkduiLastBuildButton; ++theID) {
    // Counts start from 0 on each refresh because the loop below adds to them; without this they
    // would grow with every call.
    if (auto* theButton = mForm.GetControl<KDUIFMGResearchButton>(theID)) theButton->SetCount(0);
  }
  if (inObject == nullptr) return;
  // Catches the change from alive to dead once: the page is rebuilt, which drops the production
  // buttons, and the stored 0 keeps later frames from rebuilding again.
  if (inObject->mHitPoints == 0 && mObjectHitPoints != 0) {
    mObjectHitPoints = 0;
    BuildCommandPage(inObject);
    return;
  }
  auto* theComplex = dynamic_cast<KDComplexUnit*>(inObject);
  if (theComplex != nullptr && theComplex->GetOwner() == gWorld.GetLocalPlayer() && theComplex->mUnitClass != nullptr) {
    std::vector<int32_t> theItems;
    // Classes of kind 6 and 22 show on their buttons how many units of each type they carry, in
    // place of what they produce.
    if (theComplex->mUnitClass->mKind == 6 || theComplex->mUnitClass->mKind == 22) {
      for (const KDComplexUnit* theCarried : theComplex->mPassengers) {
        if (theCarried != nullptr && theCarried->mUnitClass != nullptr) theItems.push_back(theCarried->mUnitClass->mTechTreeID);
      }
    } else {
      // The item in production counts first, then the queue.
      if (theComplex->mResearchItem != kkdttNoTechnology) theItems.push_back(theComplex->mResearchItem);
      for (const KDProductionEntry& theEntry : theComplex->mProductionQueue) theItems.push_back(theEntry.mItemID);
    }
    // Runs of equal items are summed and go to the first button of the item.
    for (size_t i = 0; i < theItems.size();) {
      // With item 12 in production and 12, 12, 30, 12 queued, the runs are three of 12, one of 30
      // and one of 12. The button of 12 gets 3 and later 1 more, so it shows 4, and the button of
      // 30 shows 1.
      size_t theEnd = i + 1;
      while (theEnd < theItems.size() && theItems[theEnd] == theItems[i]) ++theEnd;
      for (uint32_t theID = kkduiFirstBuildButton; theID <= kkduiLastBuildButton; ++theID) {
        auto* theButton = mForm.GetControl<KDUIFMGResearchButton>(theID);
        // Hidden buttons are passed over, and the search stops at the first match so that an item
        // is not counted on two buttons.
        if (theButton != nullptr && theButton->IsShown() && theButton->GetTechID() == theItems[i]) {
          theButton->AddToCount(static_cast<int32_t>(theEnd - i));
          break;
        }
      }
      i = theEnd;
    }
    if (theComplex->mUnitClass->IsBuilding()) RefreshTimers(*theComplex);
  }
  mStatusBox->RefreshValues(inObject);
  mStatusBox->RefreshUpgradeCounts(inObject);
  // Matches the conditions under which BuildCommandPage builds the list. Without them the refresh
  // would find the cleared list out of date and build it on the civilization page or during
  // playback.
  if (mCivTechPage == 0 && (gCommunications == nullptr || !gCommunications->mPlayingBack)) RefreshSelectionList();
}
