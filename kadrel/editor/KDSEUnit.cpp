// The Units tab: the class list, placement start and end, the cargo list
// and the Delete keys.
#include "kadrel/editor/KDSEUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <string>

#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/editor/KDSEAChangeCiv.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSEAMoveUnit.h"
#include "kadrel/editor/KDSEAPlaceGate.h"
#include "kadrel/editor/KDSEAPlaceUnit.h"
#include "kadrel/editor/KDSEAPlaceWall.h"
#include "kadrel/editor/KDSEARotateUnits.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDUIBGenericBackground.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/world/KDWorld.h"

// Being static, the chosen type is shared by every instance of the tab and outlives each one.
// ChooseUnitType writes it and FillUnitList compares it with the type of the last fill.
int32_t KDSEUnit::sSEUnitTypeFilter = 0;

namespace {
constexpr int32_t kSEUnitLimitedType = 27;  ///< the class's unit type that the type button 4 takes
constexpr int32_t kSEUnitKindOnButton4 = 23;
constexpr uint32_t kSEEditorPlaceable = 8;  ///< ability flag: the class may be placed in the editor
// A node whose end epoch is this value or higher counts in NodeAvailable as never ending.
constexpr int32_t kSENoEndEpoch = 13;
/// The view while the tab is current (800 x 600 layout): right of the panel, above the lower panel.
constexpr float kSEViewLeft = 225.0f, kSEViewBottom = 438.0f, kSELayoutWidth = 800.0f, kSELayoutHeight = 600.0f;
/// A left drag becomes a box past this many pixels.
constexpr float kSEDragThreshold = 10.0f;
/// A right drag turns once it moved this share of the screen width.
constexpr float kSETurnShare = 0.02f;
/// The class a click never selects, and the kind of nature units a click may select.
constexpr int32_t kSEGateKind = 25;
/// The technology kind of walls.
constexpr int32_t kSEWallTechKind = 6;
/// A gate shows three ghosts: its two towers and its body.
constexpr uint32_t kSEGateGhostCount = 3;
/// The drawn controls, in the 800 x 600 layout: the type buttons in a row
/// over the class list, both in the panel left of the view.
constexpr UIColour kSEUText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kSEUBack{0.0f, 0.0f, 0.0f, 0.4f};
// The step leaves a gap of 2 between buttons. Six of them end at 5 + 5 * 36 + 34 = 219, the right
// edge of the list below (5 + 214).
constexpr float kSEUButtonLeft = 5.0f, kSEUButtonTop = 8.0f, kSEUButtonWidth = 34.0f, kSEUButtonStep = 36.0f,
                kSEUButtonHeight = 22.0f;
constexpr UIRectangle kSEUListPlace{5.0f, 36.0f, 214.0f, 262.0f};
/// The owner radios' row and the sort radios' row under the list.
constexpr float kSEUOwnerRow = 306.0f, kSEUSortRow = 332.0f;
/// Captions: nature, player, then name, epoch, category.
constexpr std::array<uint32_t, 5> kSEURadioStrings{39576, 39579, 39577, 39578, 20538};
// Two group ids keep the owner choice and the sort choice independent, so checking a radio in one
// row does not clear one in the other.
constexpr uint32_t kSEUOwnerGroup = 300, kSEUSortGroup = 301;
constexpr UIRectangle kSEUFilterPlace{5.0f, 412.0f, 20.0f, 20.0f};
constexpr UIRectangle kSEUFilterCaptionPlace{29.0f, 412.0f, 190.0f, 20.0f};
constexpr uint32_t kSEUFilterString = 30675;
/// The type buttons' captions, one string per type.
constexpr uint32_t kSEUFirstTypeString = 39570;
/// Under the radios: the player and civilization boxes, then the facing
/// and remove-cargo buttons; the cargo list in the lower panel.
constexpr UIRectangle kSEUPlayerBoxPlace{5.0f, 358.0f, 105.0f, 20.0f};
constexpr UIRectangle kSEUCivilizationPlace{114.0f, 358.0f, 105.0f, 20.0f};
constexpr UIRectangle kSEURotationPlace{5.0f, 384.0f, 105.0f, 22.0f};
constexpr UIRectangle kSEURemoveCargoPlace{114.0f, 384.0f, 105.0f, 22.0f};
constexpr UIRectangle kSEUCargoPlace{5.0f, 444.0f, 214.0f, 100.0f};
constexpr uint32_t kSEURemoveCargoString = 39391;
/// The status box in the lower panel right of the cargo list: the picture,
/// the name over the two bars, then the attribute rows in two columns
/// (five, then four), each an icon and its value.
constexpr UIRectangle kSEUPortraitPlace{228.0f, 444.0f, 56.0f, 56.0f};
constexpr UIRectangle kSEUNamePlace{290.0f, 444.0f, 180.0f, 18.0f};
constexpr float kSEUBarLeft = 290.0f, kSEUBarTop = 464.0f, kSEUBarWidth = 160.0f, kSEUBarHeight = 16.0f, kSEUBarStep = 18.0f;
constexpr float kSEUAttributeLeft = 476.0f, kSEUAttributeColumn = 90.0f, kSEUAttributeTop = 444.0f, kSEUAttributeRow = 18.0f;
constexpr float kSEUIconSide = 16.0f, kSEUValueWidth = 66.0f;
constexpr uint32_t kSEUAttributesInFirstColumn = 5;
constexpr UIColour kSEUWhite{1.0f, 1.0f, 1.0f, 1.0f};
/// The left panel the picture covers, right up to the view and the lower panel.
constexpr UIRectangle kSEUPanelPlace{0.0f, 0.0f, 225.0f, 438.0f};
/// The panel's picture ("textures\\scenunit") and the part of it shown, texture pixels.
constexpr const char* kSEUPanelPicture = "scenunit";
constexpr UIRectangle kSEUPanelSource{0.0f, 0.0f, 256.0f, 256.0f};
constexpr UIColour kSEUHitPointColour{0.5f, 0.0f, 0.0f, 1.0f};

/// Whether the player's tree offers the class: a node of its technology,
/// allowed for the tree's civilization and not ended before the start epoch.
bool NodeAvailable(const KDPlayer& inPlayer, const KDUnitClass& inClass) {
  if (inPlayer.mTechTree == nullptr) return false;
  const KDTechTreeNode* theNode = inPlayer.mTechTree->GetDatabaseRecord(inClass.mTechTreeID);
  if (theNode == nullptr) return false;
  if (!theNode->AllowsCivilization(inPlayer.mTechTree->mCivilization)) return false;
  // The start epoch must lie before the end epoch: a node ending in epoch 6 is offered to a tree
  // starting in 5, but not to one starting in 6.
  return theNode->mObsoleteEpoch >= kSENoEndEpoch || inPlayer.mTechTree->mStartEpoch < theNode->mObsoleteEpoch;
}

// Yields an empty name for a null unit or a unit without a class, so ShowSelection can sort and
// list the result without further tests.
std::string CargoName(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->GetFullNameString().ToUTF8()
                                                            : std::string();
}
}  // namespace

KDUIFSEBUnitType::KDUIFSEBUnitType(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                                   KDSEUnit* inTab, int32_t inType)
    : UIButton(inForm, inRecord, inRectangle), mTab(inTab), mType(inType) {}

bool KDUIFSEBUnitType::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // The pressed state is read before the base class handles the release, since that handling may
  // end the press. The tab is told afterwards, when the button has finished its own work.
  const bool theReleased = inButton == 0 && GetPressed() && inInside && GetEnabled();
  const bool theTaken = UIButton::MouseUp(inPoint, inButton, inInside);
  if (theReleased && mTab != nullptr) mTab->ChooseUnitType(mType);
  return theTaken;
}

uint32_t KDUIFSEBUnitType::GetHelpString(int32_t inType) {
  // By button: units, resources, more units, buildings, limited units, others.
  static constexpr std::array<uint32_t, kSEUnitTypeCount> kHelp{8501, 8505, 8502, 8504, 8503, 8500};
  // A type outside the table gets string 0 instead of reading past the array.
  return inType >= 0 && inType < kSEUnitTypeCount ? kHelp[static_cast<size_t>(inType)] : 0;
}

bool KDUIFSEBUnitType::SetHelpString(std::string& outText) const {
  return KDSEHelpText(GetHelpString(mType), outText);
}

int32_t KDSEUCivFilterToggle::ProcessEvent(UIForm*, uintptr_t inArgument) {
  if (mTab == nullptr) return kuieFailed;
  // The check box passes its new state as the argument, and any value but 0 means checked.
  mTab->SetCivilizationFilter(inArgument != 0);
  return kuieDone;
}

int32_t KDUIFSEESortUnitList::ProcessEvent(UIForm*, uintptr_t inArgument) {
  if (mTab == nullptr) return kuieFailed;
  // A radio fires when checked; the one its check cleared does not.
  if (inArgument == 0) return kuieDone;
  // One event class serves both radio rows. In the owner row value 0 gives (nature, not player)
  // and value 1 gives (not nature, player); in the sort row the value is the sort mode itself.
  if (mOwner) {
    mTab->SetOwnerRadios(mValue == 0, mValue == 1);
  } else {
    mTab->SetSortRadio(mValue);
  }
  return kuieDone;
}

KDUIFSELBCargoList::KDUIFSELBCargoList(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                                       KDSEUnit* inTab)
    : UIListBox(inForm, inRecord, inRectangle), mTab(inTab) {}

bool KDUIFSELBCargoList::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // The base class runs first so that the selection read below is the line just clicked. The tab
  // hears of it only when the base took the click.
  const bool theTaken = UIListBox::MouseUp(inPoint, inButton, inInside);
  int32_t theLine = -1;
  if (theTaken && inButton == 0 && mTab != nullptr && GetCurrentSelection(theLine) == 0) mTab->SelectCargoLine(theLine);
  return theTaken;
}

KDUIFSEBRemoveCargo::KDUIFSEBRemoveCargo(UIForm* inForm, const UIControlRecord& inRecord,
                                         const UIRectangle& inRectangle, KDSEUnit* inTab)
    : UIButton(inForm, inRecord, inRectangle), mTab(inTab) {}

bool KDUIFSEBRemoveCargo::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // As with the type buttons, the press is tested before the base class handles the release, and
  // the cargo is deleted after it.
  const bool theReleased = inButton == 0 && GetPressed() && inInside && GetEnabled();
  const bool theTaken = UIButton::MouseUp(inPoint, inButton, inInside);
  if (theReleased && mTab != nullptr) mTab->DeleteSelectedCargo();
  return theTaken;
}

int32_t KDSEUChangeCiv::ProcessEvent(UIForm*, uintptr_t inArgument) {
  if (mTab == nullptr) return kuieFailed;
  // The cast goes through the signed pointer-sized type, so a -1 passed as an unsigned number
  // becomes -1 again, which ChangeCivilization rejects.
  mTab->ChangeCivilization(static_cast<int32_t>(static_cast<intptr_t>(inArgument)));
  return kuieDone;
}

int32_t KDUIEUnitListChange::ProcessEvent(UIForm*, uintptr_t inArgument) {
  if (mTab == nullptr) return kuieFailed;
  // The list passes -1 (as an unsigned number) when the click fell below its lines.
  mTab->ChooseLine(static_cast<int32_t>(static_cast<intptr_t>(inArgument)));
  return kuieDone;
}

// The action objects are created once and reused for the life of the tab. Each starts with the
// reference that the destructor gives back.
KDSEUnit::KDSEUnit(KDUIFScenarioEditor* inForm)
    : KDUIFSEMainGroup(inForm),
      mClickAction(new KDSEAMouseClick()),
      mLasso(new KDSEALasso()),
      mPlaceUnitAction(new KDSEAPlaceUnit()),
      mPlaceWallAction(new KDSEAPlaceWall()),
      mPlaceGateAction(new KDSEAPlaceGate()),
      mRotateAction(new KDSEARotateUnits()),
      mMoveAction(new KDSEAMoveUnit()) {
  // Without a form no controls are built, so the control pointers stay unset and the methods that
  // use them test for null. The rotation control is the exception: the tab then makes and owns one
  // itself, so mRotation is set either way.
  if (mForm != nullptr) {
    BuildControls();
  } else {
    mOwnRotation = std::make_unique<KDUIFSEBRotation>(nullptr, UIControlRecord{}, UIRectangle{}, nullptr);
    mRotation = mOwnRotation.get();
  }
}

// Builds the tab's controls in 800 x 600 layout units and puts most of them into the tab's entity
// group. The pointers kept here are views onto the model: later methods change the tab's own
// fields or mUnitList first and then copy the result into the controls.
void KDSEUnit::BuildControls() {
  const auto Record = [](uint32_t inID, uint32_t inType, const std::string& inText) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    theRecord.mType = inType;
    theRecord.mText = inText;
    theRecord.mColour = kSEUText;
    theRecord.mBackColour = kSEUBack;
    return theRecord;
  };
  const auto Add = [this](UIControl* inControl) {
    mForm->AddDesignControl(inControl);
    mForm->AddToEntityGroup(inControl, kSEUnitsGroup, true);
  };
  for (int32_t theType = 0; theType < kSEUnitTypeCount; ++theType) {
    const auto theIndex = static_cast<uint32_t>(theType);
    // Button 3, for example, starts at 5 + 36 * 3 = 113.
    const UIRectangle thePlace{kSEUButtonLeft + kSEUButtonStep * static_cast<float>(theType), kSEUButtonTop,
                               kSEUButtonWidth, kSEUButtonHeight};
    Add(new KDUIFSEBUnitType(mForm,
                             Record(kSEUFirstTypeButton + theIndex, kuictButton,
                                    KDGetString(kSEUFirstTypeString + theIndex).ToUTF8()),
                             thePlace, this, theType));
  }
  mUnitListBox = new UIListBox(mForm, Record(kSEUUnitList, kuictListBox, std::string()), kSEUListPlace);
  // More classes than the box shows: a line chosen by a typed letter, or the
  // last one shown, brings the lines beyond it into view.
  mUnitListBox->SetScrollsAtEdges(true);
  Add(mUnitListBox);
  auto* theChange = new KDUIEUnitListChange(this);
  mUnitListBox->SetTriggerEvent(kuitrChanged, theChange);
  // The creator's reference is dropped once the control has the event. The same three steps
  // (create, attach, dereference) repeat for each trigger event below.
  theChange->Dereference();
  mCivFilterCheck = new UICheckBox(mForm, Record(kSEUCivFilterCheck, kuictCheckBox, std::string()), kSEUFilterPlace);
  // The check is set before the trigger event is attached, so this initial state cannot run
  // SetCivilizationFilter while the controls are still being built.
  mCivFilterCheck->SetChecked(mCivFilter);
  Add(mCivFilterCheck);
  auto* theToggle = new KDSEUCivFilterToggle(this);
  mCivFilterCheck->SetTriggerEvent(kuitrChanged, theToggle);
  theToggle->Dereference();
  Add(new UITextLabel(mForm, Record(kSEUCivFilterCaption, kuictTextLabel, KDGetString(kSEUFilterString).ToUTF8()),
                      kSEUFilterCaptionPlace));
  // The owner radios share a row, then the three sort radios.
  for (uint32_t theIndex = 0; theIndex < 5; ++theIndex) {
    const bool theOwner = theIndex < 2;
    const uint32_t theColumn = theOwner ? theIndex : theIndex - 2;
    const float theLeft = 5.0f + (theOwner ? 105.0f : 72.0f) * static_cast<float>(theColumn);
    const float theTop = theOwner ? kSEUOwnerRow : kSEUSortRow;
    auto* theRadio = new UIRadioButton(mForm,
                                       Record(theOwner ? kSEUNatureRadio + theIndex : kSEUFirstSortRadio + theColumn,
                                              kuictCheckBox, std::string()),
                                       UIRectangle{theLeft, theTop, 20, 20}, theOwner ? kSEUOwnerGroup : kSEUSortGroup);
    Add(theRadio);
    auto* theEvent = new KDUIFSEESortUnitList(this, theOwner, static_cast<int32_t>(theColumn));
    theRadio->SetTriggerEvent(kuitrChanged, theEvent);
    theEvent->Dereference();
    (theOwner ? mOwnerRadios[theColumn] : mSortRadios[theColumn]) = theRadio;
    Add(new UITextLabel(mForm,
                        Record(kSEUFirstRadioCaption + theIndex, kuictTextLabel,
                               KDGetString(kSEURadioStrings[theIndex]).ToUTF8()),
                        UIRectangle{theLeft + 22.0f, theTop, theOwner ? 80.0f : 48.0f, 20}));
  }
  mOwnerRadios[1]->SetChecked(mPlayerRadio);
  mOwnerRadios[0]->SetChecked(mNatureRadio);
  // mSortRadio serves as an index here, so it must name one of the three sort radios when the
  // controls are built.
  mSortRadios[static_cast<size_t>(mSortRadio)]->SetChecked(true);
  mCivilizationBox = new UIComboBox(mForm, Record(kSEUCivilizationBox, kuictComboBox, std::string()), kSEUCivilizationPlace);
  Add(mCivilizationBox);
  auto* theCivChange = new KDSEUChangeCiv(this);
  mCivilizationBox->SetTriggerEvent(kuitrChanged, theCivChange);
  theCivChange->Dereference();
  mRotation = new KDUIFSEBRotation(mForm, Record(kSEURotationButton, kuictButton, std::string()), kSEURotationPlace, mForm);
  Add(mRotation);
  // The cargo controls wait for a selected carrier.
  mCargoListBox = new KDUIFSELBCargoList(mForm, Record(kSEUCargoList, kuictListBox, std::string()), kSEUCargoPlace, this);
  mForm->AddDesignControl(mCargoListBox);
  // The last argument is false here, unlike in Add, so entering the tab does not show the list by
  // itself; ShowCargoControls decides that.
  mForm->AddToEntityGroup(mCargoListBox, kSEUnitsGroup, false);
  mRemoveCargoButton = new KDUIFSEBRemoveCargo(
      mForm, Record(kSEURemoveCargo, kuictButton, KDGetString(kSEURemoveCargoString).ToUTF8()), kSEURemoveCargoPlace, this);
  mForm->AddDesignControl(mRemoveCargoButton);
  mForm->AddToEntityGroup(mRemoveCargoButton, kSEUnitsGroup, false);
  BuildPanelBitmap();
  BuildStatusBox();
}

void KDSEUnit::BuildPanelBitmap() {
  // A panel without a frame whose centre is the picture's source area
  // stretched over the panel: it draws what meets the frame's clip, loads
  // the picture when the form opens and gives it back when it closes.
  UIBackgroundRecord theRecord;
  theRecord.mID = kSEUPanelBackground;
  theRecord.mType = KDUIBGenericBackground::kBackgroundType;
  theRecord.mRectangle = kSEUPanelPlace;
  theRecord.mPicture = kSEUPanelPicture;
  theRecord.mSecondName = kSEUPanelPicture;
  theRecord.mCentreSource = kSEUPanelSource;
  UIManager* theManager = mForm->GetManager();
  // The place is given in layout units and scaled to the window when there is a manager to do it.
  mPanelBitmap = new KDUIBGenericBackground(theRecord,
                                            theManager != nullptr ? theManager->Scale(kSEUPanelPlace) : kSEUPanelPlace);
  // Behind the tab's controls, and only while the tab is current: the other
  // tabs' view reaches the window's left edge.
  mPanelBitmap->SetShown(false);
  mForm->AddBackground(mPanelBitmap);
}

void KDSEUnit::ShowPanelBitmap(bool inShown) {
  // Returns when nothing changes, so repeated calls do not mark the panel's area for redrawing.
  if (mPanelBitmap == nullptr || mPanelBitmap->GetShown() == inShown) return;
  mPanelBitmap->SetShown(inShown);
  mForm->MarkDirty(mPanelBitmap->GetRectangle());
}

void KDSEUnit::BuildStatusBox() {
  const auto Record = [](uint32_t inID, uint32_t inType, const UIColour& inColour) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    theRecord.mType = inType;
    theRecord.mColour = inColour;
    theRecord.mBackColour = kSEUBack;
    return theRecord;
  };
  // Outside the tab's entity group: the box shows a control only while it
  // has something to say, and only while the tab is current.
  const auto Add = [this](UIControl* inControl) {
    mForm->AddDesignControl(inControl);
    inControl->SetDisplayMode(0);
  };
  Add(new KDUICPortrait(mForm, Record(kSEUStatusPortrait, KDUICPortrait::kControlType, kSEUWhite), kSEUPortraitPlace));
  Add(new UITextLabel(mForm, Record(kSEUStatusName, kuictTextLabel, kSEUText), kSEUNamePlace));
  for (uint32_t theBar = 0; theBar < 2; ++theBar) {
    // The bars take consecutive ids and the box is later told kSEUStatusSecondBar for the second
    // one, so that id must be kSEUStatusHitPoints + 1. The second bar's top is 464 + 18 = 482.
    auto* theControl = new KDUIFMGStatusBar(
        mForm, Record(kSEUStatusHitPoints + theBar, KDUIFMGStatusBar::kControlType, kSEUWhite),
        UIRectangle{kSEUBarLeft, kSEUBarTop + kSEUBarStep * static_cast<float>(theBar), kSEUBarWidth, kSEUBarHeight});
    theControl->SetBarColour(kSEUHitPointColour);
    Add(theControl);
  }
  // The first five slots fill the left column and the others the right one: slot 6 is column 1,
  // row 1, at left 476 + 90 = 566 and top 444 + 18 = 462. The icon and its value label take the
  // same slot offset from their first ids.
  for (uint32_t theSlot = 0; theSlot < kkduifmgsbMaxAttributes; ++theSlot) {
    const uint32_t theColumn = theSlot < kSEUAttributesInFirstColumn ? 0 : 1;
    const uint32_t theRow = theColumn == 0 ? theSlot : theSlot - kSEUAttributesInFirstColumn;
    const float theLeft = kSEUAttributeLeft + kSEUAttributeColumn * static_cast<float>(theColumn);
    const float theTop = kSEUAttributeTop + kSEUAttributeRow * static_cast<float>(theRow);
    Add(new KDUIFMGAttribute(mForm, Record(kSEUStatusFirstAttribute + theSlot, KDUIFMGAttribute::kControlType, kSEUWhite),
                             UIRectangle{theLeft, theTop, kSEUIconSide, kSEUIconSide}));
    Add(new UITextLabel(mForm, Record(kSEUStatusFirstValue + theSlot, kuictTextLabel, kSEUText),
                        UIRectangle{theLeft + kSEUIconSide + 2.0f, theTop, kSEUValueWidth, kSEUIconSide}));
  }
  mStatusBox = std::make_unique<KDUIFMGStatusBox>(*mForm);
  KDStatusBoxControls theIDs;
  theIDs.mPortrait = kSEUStatusPortrait;
  theIDs.mHitPointBar = kSEUStatusHitPoints;
  theIDs.mSecondBar = kSEUStatusSecondBar;
  theIDs.mNameLabel = kSEUStatusName;
  // Id 0 marks the parts of the status box for which this tab builds no control: the owner label
  // here, the improvements and their hint below.
  theIDs.mOwnerLabel = 0;
  theIDs.mFirstAttribute = kSEUStatusFirstAttribute;
  theIDs.mFirstValueLabel = kSEUStatusFirstValue;
  theIDs.mFirstImprovement = 0;
  theIDs.mImprovementHint = 0;
  mStatusBox->AttachControls(theIDs);
  mStatusBox->ShowObject(nullptr);
}

void KDSEUnit::SetStatusUnit(KDUnit* inUnit) {
  if (mStatusBox == nullptr) return;
  // Another tab may select units (the object and camera editors): the box
  // belongs to this tab's panel and stays empty elsewhere.
  KDUnit* theShown = mForm->GetCurrentTabGroup() == this ? inUnit : nullptr;
  // The id, not the pointer, is remembered. Update compares it with the form's selected unit
  // before refreshing, and 0 tells it that the box is empty.
  mStatusUnitID = theShown != nullptr ? theShown->mUnitID : 0;
  mStatusBox->ShowObject(theShown);
}

// Copies mUnitList, which holds the real order and selection, into the list box. The selection is
// set last, after the lines it refers to exist.
void KDSEUnit::ShowUnitList() {
  if (mUnitListBox == nullptr) return;
  mUnitListBox->DeleteAllEntries();
  for (uint32_t theLine = 0; theLine < mUnitList.GetLineCount(); ++theLine) mUnitListBox->AppendLine(mUnitList.GetLine(theLine));
  mUnitListBox->SetCurrentSelection(mUnitList.GetSelectedLine());
}

// The model decides whether the line is valid: a click below the last line leaves it without a
// selection and ends the placement, while a valid line starts one. The box then shows what the
// model kept, not the line that was clicked.
void KDSEUnit::ChooseLine(int32_t inLine) {
  mUnitList.SelectLine(inLine);
  if (mUnitList.GetSelectedLine() < 0) {
    EndPlacement();
  } else {
    BeginPlacement();
  }
  if (mUnitListBox != nullptr) mUnitListBox->SetCurrentSelection(mUnitList.GetSelectedLine());
}

KDSEUnit::~KDSEUnit() {
  // The box's picture holds its unit: it lets go while the form's controls are still there.
  if (mStatusBox != nullptr) mStatusBox->ShowObject(nullptr);
  // A pointer still active gives its media hold back.
  if (mGateMode != 0) mGatePointer.End();
  if (mWallMode != 0) mWallPointer.End();
  // Gives back the reference that each action has held since the constructor.
  for (UReferenceCounter* theAction : std::initializer_list<UReferenceCounter*>{
           mClickAction, mLasso, mPlaceUnitAction, mPlaceWallAction, mPlaceGateAction, mRotateAction, mMoveAction}) {
    theAction->Dereference();
  }
}

// The first match wins, so the order of the tests sets the result. A class with type flags 1 and 2
// is type 1, and a building that also has flag 2 or 4 is type 3. Whatever matches nothing falls to
// type 5, so each class belongs to exactly one button.
int32_t KDSEUnit::ClassifyUnitType(const KDUnitClass& inClass) {
  if (inClass.mPlayerValues.mUnitType == kSEUnitLimitedType || inClass.mKind == kSEUnitKindOnButton4) return 4;
  if ((inClass.mTypeFlags & 1u) != 0) return 1;
  if (const_cast<KDUnitClass&>(inClass).IsBuilding()) return 3;
  if ((inClass.mTypeFlags & 2u) != 0) return 0;
  if ((inClass.mTypeFlags & 4u) != 0) return 2;
  return 5;
}

void KDSEUnit::ChooseUnitType(int32_t inType) {
  if (inType < 0 || inType >= kSEUnitTypeCount) return;
  sSEUnitTypeFilter = inType;
  // The fill is not forced: pressing the button of the type already listed changes nothing and
  // keeps the selected line.
  FillUnitList(false, false);
}

// Mode 0 is nature, 1 a player and 2 neither radio; in mode 2 ClassListed accepts no class.
int32_t KDSEUnit::GetOwnerMode() const {
  if (mNatureRadio) return 0;
  return mPlayerRadio ? 1 : 2;
}

void KDSEUnit::SetOwnerRadios(bool inNature, bool inPlayer) {
  mNatureRadio = inNature;
  // Nature wins if both are asked for, so the two are never set together. Both may be off.
  mPlayerRadio = inPlayer && !inNature;
  if (mOwnerRadios[0] != nullptr) {
    mOwnerRadios[0]->SetChecked(mNatureRadio);
    mOwnerRadios[1]->SetChecked(mPlayerRadio);
  }
  FillUnitList(false, false);
  // The civilization box is shown only for a player owner, so it must follow the radios.
  ShowCivilizationBox();
}

void KDSEUnit::SetSortRadio(int32_t inMode) {
  // A mode out of range becomes 3, which matches none of the three sort radios, so the loop below
  // leaves them all unchecked.
  mSortRadio = inMode >= kSEUnitSortName && inMode <= kSEUnitSortCategory ? inMode : 3;
  for (size_t theMode = 0; theMode < mSortRadios.size(); ++theMode) {
    if (mSortRadios[theMode] != nullptr) mSortRadios[theMode]->SetChecked(static_cast<int32_t>(theMode) == mSortRadio);
  }
  FillUnitList(false, false);
}

void KDSEUnit::SetCivilizationFilter(bool inOn) {
  mCivFilter = inOn;
  // The box is touched only if it differs. When the change came from the box itself, it already
  // agrees and its event is not set off again.
  if (mCivFilterCheck != nullptr && mCivFilterCheck->GetChecked() != inOn) mCivFilterCheck->SetChecked(inOn);
  // Forced, because the filter is not among the three values that FillUnitList compares to decide
  // whether the list is still current.
  FillUnitList(true, false);
}

int32_t KDSEUnit::GetCurrentPlayerIndex() const {
  int32_t theLine = 0;
  UIComboBox* theBox = mForm != nullptr ? mForm->GetPlayerComboBox() : nullptr;
  if (theBox == nullptr || theBox->GetCurrentSelection(theLine) != 0) theLine = 0;
  return theLine + 1;
}

int32_t KDSEUnit::GetPlacementOwner() const { return mNatureRadio ? 0 : GetCurrentPlayerIndex(); }

// Installs the ghost picker, then brings the panel, player box, lists and status box up to date,
// since their contents may have changed while another tab was current.
void KDSEUnit::Activate() {
  // The ghosts see the ground under the cursor over the tab's view.
  gGhostPicker = [](const GE2DPoint& inPoint) {
    KDGhostPick thePick;
    const float theScaleX = gUIManager != nullptr && gUIManager->GetWindowWidth() > 0
                                ? kSELayoutWidth / static_cast<float>(gUIManager->GetWindowWidth())
                                : 1.0f;
    const float theScaleY = gUIManager != nullptr && gUIManager->GetWindowHeight() > 0
                                ? kSELayoutHeight / static_cast<float>(gUIManager->GetWindowHeight())
                                : 1.0f;
    // InView works in layout units, so the window point is scaled first: in a window 1600 wide, x
    // = 800 becomes 400. The pick itself takes the unscaled point.
    thePick.mInGameView = InView(GE2DPoint{inPoint.x * theScaleX, inPoint.y * theScaleY});
    KDTile* theTile = nullptr;
    if (thePick.mInGameView) thePick.mGroundHit = KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, thePick.mPoint, true);
    return thePick;
  };
  mLastCivilization = kSENoCivilization;
  ShowPanelBitmap(true);
  ShowPlayerBox(true);
  // Forced, because type, sort mode and owner may be the same as at the last fill while the player
  // or the player's tree is not.
  FillUnitList(true, false);
  ShowCivilizationBox();
  ShowSelection();
  if (mForm != nullptr) SetStatusUnit(mForm->GetFirstSelectedUnit());
}

// Clears the selection, hides what belongs to this tab's panel and ends a running placement, so no
// ghosts stay behind for the next tab.
void KDSEUnit::Deactivate() {
  if (mForm != nullptr) mForm->ClearSelection();
  ShowPanelBitmap(false);
  ShowPlayerBox(false);
  EndPlacement();
}

void KDSEUnit::ShowPlayerBox(bool inShown) {
  UIComboBox* theBox = mForm != nullptr ? mForm->GetPlayerComboBox() : nullptr;
  if (theBox == nullptr) return;
  if (!inShown) {
    mForm->SetControlShown(theBox, false);
    return;
  }
  // Units are placed for the player chosen here, under the owner radios;
  // before the Players tab filled the box, it lists the world's players.
  UIManager* theManager = mForm->GetManager();
  // The player box belongs to the form and not to this tab, so it is moved to this tab's place
  // each time it is shown.
  theBox->SetRectangle(theManager != nullptr ? theManager->Scale(kSEUPlayerBoxPlace) : kSEUPlayerBoxPlace);
  KDSEPlayerScreen* thePlayers = mForm->GetPlayersTab();
  if (theBox->GetLineCount() == 0 && thePlayers != nullptr) {
    // A count below 3 is raised to 3 before the subtraction: 0 players ask for 2, while 5 ask for
    // 4.
    thePlayers->FillPlayerComboBox(std::max(gWorld.mScenarioPlayerCount, 3) - 1);
  }
  mForm->SetControlShown(theBox, true);
}

// Refills the box from the current player's tree. Without a tree it is filled for epoch 0 and
// civilization 0 but stays hidden, as it does when the player radio is off.
void KDSEUnit::ShowCivilizationBox() {
  if (mCivilizationBox == nullptr) return;
  const KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(GetCurrentPlayerIndex()));
  const KDTechTree* theTree = thePlayer != nullptr ? thePlayer->mTechTree.get() : nullptr;
  KDSEFillCivilizationCombo(mCivilizationBox, theTree != nullptr ? theTree->mStartEpoch : 0,
                            theTree != nullptr ? theTree->mCivilization : 0, false);
  mForm->SetControlShown(mCivilizationBox, mPlayerRadio && theTree != nullptr);
}

bool KDSEUnit::ClassListed(const KDUnitClass& inClass, bool inFilter, int32_t inOwnerMode, int32_t inType,
                           const KDPlayer* inPlayer) const {
  if (!inClass.mFlags.Test(kSEEditorPlaceable)) return false;
  // With the filter on, a missing player rejects the class, so an unknown player gives an empty
  // list and not an unfiltered one.
  if (inFilter && (inPlayer == nullptr || !NodeAvailable(*inPlayer, inClass))) return false;
  // Every class may be owned by nature and by a player until the object
  // record's ownership bytes are read; neither radio lists nothing.
  if (inOwnerMode != 0 && inOwnerMode != 1) return false;
  return ClassifyUnitType(inClass) == inType;
}

// Rebuilds the class list from type, sort mode, owner and filter, and tries to keep the selected
// class. inForce skips the test for unchanged settings; inKeepIfSameCivilization still lets a
// forced call return when the civilization is that of the last fill.
void KDSEUnit::FillUnitList(bool inForce, bool inKeepIfSameCivilization) {
  bool theFilter = mCivFilter;
  const int32_t theType = sSEUnitTypeFilter;
  const int32_t theSort = GetSortMode();
  const int32_t theOwner = GetOwnerMode();
  if (!inForce && theType == mLastUnitType && theSort == mLastSortMode && theOwner == mLastOwnerMode) return;
  int32_t theCivilization = kSENoCivilization;
  const KDPlayer* thePlayer = nullptr;
  // Nature has no technology tree to filter by, so the filter is off for this fill. mCivFilter
  // itself stays as it was and counts again once a player is chosen.
  if (theOwner == 0) {
    theFilter = false;
  } else if (theFilter) {
    thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(GetCurrentPlayerIndex()));
    if (thePlayer != nullptr && thePlayer->mTechTree != nullptr) theCivilization = thePlayer->mTechTree->mCivilization;
  }
  // Unfiltered lists carry kSENoCivilization, so two unfiltered fills in a row count as the same
  // civilization and the list is left alone.
  if (inKeepIfSameCivilization && theCivilization == mLastCivilization) return;
  // Read before Clear, which would lose it.
  const int32_t theKept = mUnitList.GetSelectedClassID();
  mLastCivilization = theCivilization;
  mUnitList.SetSortMode(theSort);
  mUnitList.Clear();
  // By id through the table's look-up: entry i is class id i.
  for (int32_t theID = 0; theID <= kkdMaxUnitClassID; ++theID) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    if (theClass == nullptr || !ClassListed(*theClass, theFilter, theOwner, theType, thePlayer)) continue;
    mUnitList.AddClass(theID, theFilter);
  }
  if (mUnitList.GetLineCount() > 0) mUnitList.SelectLine(0);
  if (theKept >= 0) {
    int32_t theLine = mUnitList.FindClass(theKept);
    if (theCivilization < kSENoCivilization) {
      const KDUnitClass* theClass = KDGetUnitClass(theKept);
      const KDUnitClass* theEquivalent =
          theClass != nullptr ? theClass->GetEquivalentForCivilization(theCivilization) : nullptr;
      if (theEquivalent != nullptr && mUnitList.FindClass(theEquivalent->mClassID) >= 0) {
        theLine = mUnitList.FindClass(theEquivalent->mClassID);
      }
    }
    if (theLine >= 0) {
      mUnitList.SelectLine(theLine);
    } else {
      EndPlacement();
    }
  }
  // These are stored only after a full fill. The early returns leave them alone, so they describe
  // what the list really shows.
  mLastOwnerMode = theOwner;
  mLastSortMode = theSort;
  mLastUnitType = theType;
  ShowUnitList();
}

void KDSEUnit::RefreshAll() {
  FillUnitList(true, true);
  ShowCivilizationBox();
  // A running placement starts again so that it takes the present owner and class. If the fill
  // above ended it, mPlacing is 0 and it stays ended.
  if (mPlacing != 0) BeginPlacement();
}

// Starts placing the selected class in one of three ways: a wall if the owner's technology node is
// of the wall kind, a gate if the class is of the gate kind, otherwise a plain unit with both
// modes 0. UpdateMouse and Update choose their path by these modes.
void KDSEUnit::BeginPlacement() {
  const int32_t theClassID = mUnitList.GetSelectedClassID();
  // Returns before EndPlacement, so a call without a selected class leaves a running placement as
  // it is.
  if (theClassID < 0) return;
  // The old placement must end before the modes are reset below, because EndPlacement reads them
  // to know which pointer to end.
  EndPlacement();
  KDUnitClass* theClass = KDGetUnitClass(theClassID);
  if (theClass == nullptr) return;
  const int32_t theOwner = GetPlacementOwner();
  const KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(theOwner));
  const KDTechTreeNode* theNode = thePlayer != nullptr && thePlayer->mTechTree != nullptr
                                      ? thePlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID)
                                      : nullptr;
  mWallMode = 0;
  mGateMode = 0;
  mPlacing = 1;
  mPlacingClassID = theClassID;
  if (theNode != nullptr && theNode->GetKind() == kSEWallTechKind) {
    mWallMode = 1;
    mWallPointer.mWallTechID = theNode->GetID();
    mWallPointer.Begin(theOwner);
  } else if (theClass->mKind == kSEGateKind) {
    mGateWaitForRelease = 0;
    mGateMode = 1;
    // The owner may have no node for the gate, for example nature without a tree. The pointer then
    // gets kSENoTechnology and wall class 0.
    mGatePointer.mGateTechID = theNode != nullptr ? theNode->GetID() : kSENoTechnology;
    mGatePointer.mWallClassID = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->GetListValue(0) : 0;
    mGatePointer.mGateClass = theClass;
    mGatePointer.Begin(theOwner);
  }
  if (mForm != nullptr && mForm->GetLoadThread() != nullptr) {
    // Asks the load thread for the class early, with the owner it will be placed for. Without a
    // load thread the placement goes on all the same.
    mForm->GetLoadThread()->PostPreloadUnitType(theClassID, theOwner);
  }
}

// Also cancels a unit move, because a move shows its ghosts through the same shared set that is
// deleted here.
void KDSEUnit::EndPlacement() {
  if (mGateMode != 0) mGatePointer.End();
  if (mWallMode != 0) mWallPointer.End();
  KDDeleteGhosts();
  mPlacing = 0;
  mPlacingClassID = -1;
  mHoverUnitID = -1;
  mMoveAction->Cancel();
}

void KDSEUnit::EndWallPlacement() {
  KDDeleteGhosts();
  mWallMode = 0;
  mPlacing = 0;
  mPlacingClassID = -1;
  // Resets the remembered tiles to a pair that the cursor's tile will not match, so the next
  // UpdateWallGhosts builds its ghosts instead of taking them for current.
  mWallGhostFrom = mWallGhostTo = U2DPoint{-99, -99};
}

void KDSEUnit::EndGatePlacement() {
  KDDeleteGhosts();
  mGateMode = 0;
  mPlacing = 0;
  mPlacingClassID = -1;
  mGateWaitForRelease = 0;
  // Uses the player and wall class still stored in the pointer, so those must not be overwritten
  // before this call.
  KDResetWallSegments(static_cast<uint32_t>(mGatePointer.mPlayerIndex), mGatePointer.mWallClassID);
}

void KDSEUnit::PlaceWallSegment() {
  mPlaceWallAction->Prepare(mWallPointer.mStart, mWallPointer.mEnd, mWallPointer.mPlayerIndex, mWallPointer.mWallTechID);
}

// Takes the tile from the pointer and the segment that UpdateGateGhosts stored there when it last
// found a wall under the cursor.
void KDSEUnit::PlaceGateAtPointer() {
  mPlaceGateAction->Prepare(mGatePointer.mTile, mGatePointer.mPlayerIndex, mGatePointer.mGateTechID,
                            mGatePointer.mSegmentValue);
}

// Turns an existing gate back into a gate placement: it reads class and technology from the part,
// deletes the whole gate and starts the gate pointer for the same owner. Anything that is not an
// owned part of a gate is ignored before any state changes.
void KDSEUnit::ReplaceGate(KDUnit* inGatePart) {
  KDComplexUnit* thePart = KDComplexOf(inGatePart);
  const KDPlayer* theOwner = thePart != nullptr ? thePart->GetOwner() : nullptr;
  if (thePart == nullptr || theOwner == nullptr || thePart->mUnitClass == nullptr ||
      thePart->mUnitClass->mKind != kSEGateKind) {
    return;
  }
  KDUnitClass* theClass = thePart->mUnitClass;
  const KDTechTreeNode* theNode =
      theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(theClass->mTechTreeID) : nullptr;
  EndPlacement();
  mPlacing = 1;
  mGateMode = 1;
  mPlacingClassID = theClass->mClassID;
  // The double click's own release is still to come.
  mGateWaitForRelease = 1;
  mGatePointer.mGateClass = theClass;
  mGatePointer.mGateTechID = theNode != nullptr ? theNode->GetID() : kSENoTechnology;
  mGatePointer.mWallClassID = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->GetListValue(0) : 0;
  // Every part of the gate goes, along its chain both ways.
  std::vector<KDComplexUnit*> theParts{thePart};
  // Both walks stop at a part already collected, so a closed chain cannot loop. In a ring of A, B,
  // C starting at A, this walk adds B and C and stops at A; the backward walk meets C at once and
  // stops. The limit of 16 counts both walks together.
  for (KDComplexUnit* theNext = thePart->mTargetState.mNextChainPart; theNext != nullptr && theParts.size() < 16;
       theNext = theNext->mTargetState.mNextChainPart) {
    if (std::find(theParts.begin(), theParts.end(), theNext) != theParts.end()) break;
    theParts.push_back(theNext);
  }
  for (KDComplexUnit* thePrevious = thePart->mTargetState.mPreviousChainPart; thePrevious != nullptr && theParts.size() < 16;
       thePrevious = thePrevious->mTargetState.mPreviousChainPart) {
    if (std::find(theParts.begin(), theParts.end(), thePrevious) != theParts.end()) break;
    theParts.push_back(thePrevious);
  }
  for (KDComplexUnit* theGone : theParts) {
    // Creating the action with the part's id is all that is needed here; the creator's reference
    // goes back at once. Collecting the parts first keeps the chain walk apart from the deletions.
    auto* theDelete = new KDSEADeleteUnit(theGone->mUnitID);
    theDelete->Dereference();
  }
  // The gate goes back to its own owner, who need not be the player chosen in the box.
  mGatePointer.Begin(static_cast<int32_t>(theOwner->GetNumber()));
}

// The list must have the same order as the lines of the civilization box, because
// ChangeCivilization uses a line number as an index into it. Both are made from the current
// player's start epoch. Without a player or tree it is empty, and every line is then rejected.
std::vector<int32_t> KDSEUnit::CollectCivilizations() const {
  std::vector<int32_t> theList;
  const KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(GetCurrentPlayerIndex()));
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return theList;
  KDCollectCivilizationsForEpoch(thePlayer->mTechTree->mStartEpoch, false, theList);
  return theList;
}

void KDSEUnit::ChangeCivilization(int32_t inLine) {
  const std::vector<int32_t> theList = CollectCivilizations();
  if (inLine < 0 || inLine >= static_cast<int32_t>(theList.size())) return;
  KDUIFScenarioEditor* const theForm = KDGetScenarioEditorForm();
  // The tab is passed along only while the civilization filter is on, since only then does the
  // class list depend on the civilization. The action is queued and not run here, and the local
  // reference is dropped afterwards.
  auto* theAction = new KDSEAChangeCiv(theList[static_cast<size_t>(inLine)],
                                       theForm != nullptr ? theForm->GetPlayersTab() : nullptr,
                                       mCivFilter ? this : nullptr, GetCurrentPlayerIndex());
  KDQueueInterfaceAction(theAction);
  theAction->Dereference();
}

// The left and top edges belong to the view, the right and bottom ones do not: x = 225 is inside,
// while x = 800 and y = 438 are outside. The point must already be in layout units.
bool KDSEUnit::InView(const GE2DPoint& inLayoutPoint) {
  return inLayoutPoint.x >= kSEViewLeft && inLayoutPoint.x < kSELayoutWidth && inLayoutPoint.y >= 0.0f &&
         inLayoutPoint.y < kSEViewBottom;
}

void KDSEUnit::Update() {
  if (mStatusUnitID != 0 && mForm != nullptr) {
    // The form holds the first selected unit; the box follows its values.
    KDUnit* theShown = mForm->GetFirstSelectedUnit();
    // The values are refreshed only if the form's first selected unit is the one the box was set
    // to. After a change of selection the box waits for SetStatusUnit.
    if (theShown != nullptr && theShown->mUnitID == mStatusUnitID) {
      mStatusBox->RefreshValues(theShown);
      mStatusBox->RefreshUpgradeCounts(theShown);
    }
  }
  if (gISMouse == nullptr) return;
  const GE2DPoint theMouse{static_cast<float>(gISMouse->GetX()), static_cast<float>(gISMouse->GetY())};
  // Wall and gate modes come first because mPlacing is 1 for them as well; the last branch is for
  // plain units and moves.
  if (mWallMode != 0) {
    UpdateWallGhosts(theMouse);
  } else if (mGateMode != 0) {
    UpdateGateGhosts(theMouse);
  } else if (mPlacing != 0 || mMoveAction->GetMoving()) {
    KDMoveGhostsToCursor(theMouse);
  }
}

void KDSEUnit::UpdateWallGhosts(const GE2DPoint& inMouse) {
  KDTile* theTile = nullptr;
  U2DPoint theCursor;
  KDPickUnitOrTileAtScreenPoint(inMouse, theTile, theCursor.mX, theCursor.mY, true);
  // Once a start is set, it is rounded to the nearest tile: 12.4 gives 12 and 12.6 gives 13.
  // Before that both ends are the cursor's tile, so the ghosts cover one tile.
  const U2DPoint theFrom = mWallPointer.mStage != 0 ? U2DPoint{static_cast<int32_t>(std::floor(mWallPointer.mStart.x + 0.5f)),
                                                               static_cast<int32_t>(std::floor(mWallPointer.mStart.y + 0.5f))}
                                                    : theCursor;
  // The ghosts are built anew only when one of the ends reaches another tile, not on each update.
  if (theFrom == mWallGhostFrom && theCursor == mWallGhostTo) return;
  mWallGhostFrom = theFrom;
  mWallGhostTo = theCursor;
  KDCreateWallGhostsForClass(GE2DPoint{static_cast<float>(theFrom.mX), static_cast<float>(theFrom.mY)},
                             GE2DPoint{static_cast<float>(theCursor.mX), static_cast<float>(theCursor.mY)},
                             mWallPointer.GetWallClassID(), gWorld.GetKDPlayer(static_cast<uint32_t>(mWallPointer.mPlayerIndex)));
}

void KDSEUnit::UpdateGateGhosts(const GE2DPoint& inMouse) {
  const U2DPoint theTile = KDSEUIBuildGate::TileAt(inMouse);
  int32_t theSegment = 0;
  if (mGatePointer.mGateClass == nullptr || !KDFindWallAtTile(theTile, theSegment)) {
    // A gate can only go into a wall, so away from one there are no ghosts. The next tile with a
    // wall creates them again through the count test below.
    KDDeleteGhosts();
    return;
  }
  if (KDGetGhostCount() != kSEGateGhostCount) {
    KDCreateGateGhosts(0.0f, mGatePointer.mGateClass->mClassID,
                       gWorld.GetKDPlayer(static_cast<uint32_t>(mGatePointer.mPlayerIndex)));
  }
  KDMoveGateGhostsToCursor(inMouse, theSegment);
  mGatePointer.mSegmentValue = theSegment;
}

void KDSEUnit::ClickSelect(const GE2DPoint& inPoint, uint32_t inModifiers) {
  // Shift is modifier bit 0 (add), Control bit 1 (toggle).
  mClickAction->BuildClickSelection(inModifiers, inPoint);
}

void KDSEUnit::BoxSelect(const GE2DPoint& inFrom, const GE2DPoint& inTo, uint32_t inModifiers) {
  // The corners are sorted, so the drag may go in any direction: from (300, 200) to (250, 260)
  // gives the box 250, 200, 300, 260.
  const GERectangle theBox{static_cast<int32_t>(std::min(inFrom.x, inTo.x)), static_cast<int32_t>(std::min(inFrom.y, inTo.y)),
                           static_cast<int32_t>(std::max(inFrom.x, inTo.x)), static_cast<int32_t>(std::max(inFrom.y, inTo.y))};
  mLasso->BuildSelectionMessage(theBox, inModifiers, kkdLassoBox, 0);
}

void KDSEUnit::BeginTurnDrag(const GE2DPoint& inPoint) {
  mRightStart = inPoint;
  mFacingDrag = 0;
  KDTile* theTile = nullptr;
  if (!KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, mRightGround, false)) {
    // No ground under the press: it counts as a click.
    mClickAction->Prepare(0.0f, 0.0f, false, 0, false, 0.0f, false);
    return;
  }
  // Set only when the press hit the ground, since the turn is measured from mRightGround. While it
  // is 0, UpdateMouse calls neither UpdateTurnDrag nor EndTurnDrag.
  mRightDrag = 1;
}

void KDSEUnit::UpdateTurnDrag(const GE2DPoint& inPoint) {
  const float theWidth = gUIManager != nullptr ? static_cast<float>(gUIManager->GetWindowWidth()) : kSELayoutWidth;
  const float dx = inPoint.x - mRightStart.x;
  const float dy = inPoint.y - mRightStart.y;
  const float theLimit = kSETurnShare * theWidth;
  // The limit grows with the window: at 1000 pixels it is 20, so a move of 15 by 15 (450 against
  // 400, both squared) starts the turn. The flag then stays set until the release, so coming back
  // near the start goes on turning.
  if (mFacingDrag == 0 && dx * dx + dy * dy > theLimit * theLimit) mFacingDrag = 1;
  if (mFacingDrag == 0) return;
  KDTile* theTile = nullptr;
  GE3DPoint theGround;
  if (!KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, theGround, false)) return;
  // The facing comes from two points on the ground and not from screen pixels, so it follows the
  // direction in the world. When no ground is under the cursor, the return above keeps the last
  // facing.
  mRotateAction->SetFacingAndQueue(UMArcTan2(-(theGround.x - mRightGround.x), theGround.y - mRightGround.y));
}

void KDSEUnit::EndTurnDrag(const GE2DPoint& inPoint) {
  // Only a press that never became a turn deletes, so a drag that ends over a unit leaves it
  // alone.
  if (mFacingDrag == 0) {
    // A right click on a unit deletes it.
    KDUnit* thePicked =
        gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inPoint, false, kkdUPCPSTarget, true) : nullptr;
    if (thePicked != nullptr) {
      auto* theDelete = new KDSEADeleteUnit(thePicked->mUnitID);
      theDelete->Dereference();
      // The picker's unit comes with a reference that must be given back. The action was built
      // from its id and does not need this pointer.
      thePicked->Dereference();
    }
  }
  mRightDrag = 0;
  mFacingDrag = 0;
}

// Sorts one pass of mouse events into the tab's modes, the most specific first: wall or gate
// pointer, then placing or moving a unit, then a double click, then selecting and turning. Each of
// the first three returns, so one click cannot both place and select.
void KDSEUnit::UpdateMouse(GE2DPoint* inMouse) {
  if (inMouse == nullptr || gISMouse == nullptr) return;
  const GE2DPoint thePoint = *inMouse;
  const float theScaleX =
      gUIManager != nullptr && gUIManager->GetWindowWidth() > 0 ? kSELayoutWidth / static_cast<float>(gUIManager->GetWindowWidth()) : 1.0f;
  const float theScaleY =
      gUIManager != nullptr && gUIManager->GetWindowHeight() > 0 ? kSELayoutHeight / static_cast<float>(gUIManager->GetWindowHeight()) : 1.0f;
  const bool theInView = InView(GE2DPoint{thePoint.x * theScaleX, thePoint.y * theScaleY});
  const uint32_t theModifiers = gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0;
  bool theLeftPressed = false, theLeftReleased = false, theLeftDouble = false, theRightPressed = false,
       theRightReleased = false;
  // The events are collected, not just the button state, so a press and release within one pass
  // are both seen.
  for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
    const bool theLeft = theEvent.mButton == 0;
    const bool theRight = theEvent.mButton == 1;
    switch (theEvent.mKind) {
      // For a button that is neither left nor right the expression picks the right flag but adds
      // false to it, so nothing changes.
      case ISMouseEvent::kPressed: (theLeft ? theLeftPressed : theRightPressed) |= theLeft || theRight; break;
      case ISMouseEvent::kReleased: (theLeft ? theLeftReleased : theRightReleased) |= theLeft || theRight; break;
      case ISMouseEvent::kDoublePressed: theLeftDouble |= theLeft; break;
      default: break;
    }
  }
  if (mWallMode != 0 || mGateMode != 0) {
    KDPointerInput theInput;
    theInput.mPoint = thePoint;
    theInput.mLeftClicked = theLeftReleased;
    theInput.mRightClicked = theRightReleased;
    // A button released in this pass does not count as held, so the pointer never sees it as
    // clicked and held at once.
    theInput.mLeftHeld = !theLeftReleased && gISMouse->GetButtonDown(0);
    theInput.mRightHeld = !theRightReleased && gISMouse->GetButtonDown(1);
    theInput.mModifiers = theModifiers;
    if (mWallMode != 0) {
      mWallPointer.UpdateMouse(theInput, theInView);
    } else if (mGateWaitForRelease != 0) {
      // The release that ends the double click on a gate is used up here. Until it comes the gate
      // pointer gets no input, otherwise that release would count as its first click.
      if (theLeftReleased) mGateWaitForRelease = 0;
    } else {
      mGatePointer.UpdateMouse(theInput, theInView);
    }
    return;
  }
  if (mPlacing != 0 || mMoveAction->GetMoving()) {
    KDUnit* theHover =
        gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(thePoint, false, kkdUPCPSMouseOver, false) : nullptr;
    // Only the id is kept, so the picked unit's reference can be given back at once. With no unit
    // under the cursor the id is -1.
    mHoverUnitID = theHover != nullptr ? static_cast<int32_t>(theHover->mUnitID) : -1;
    if (theHover != nullptr) theHover->Dereference();
    // Placing and dropping happen on the press, while cancelling waits for the right button's
    // release. This branch does not clear mPlacing, so it does not itself end the placement.
    if (theInView && theLeftPressed) {
      if (mPlacing != 0) {
        mPlaceUnitAction->Prepare(GetPlacementOwner(), mHoverUnitID);
      } else {
        mMoveAction->Drop(mHoverUnitID);
      }
      mHoverUnitID = -1;
    }
    // Not tied to the view: a right release over the panel cancels as well.
    if (theRightReleased) {
      KDDeleteGhosts();
      mHoverUnitID = -1;
      mPlacing = 0;
      mPlacingClassID = -1;
      mMoveAction->Cancel();
    }
    return;
  }
  if (theInView && theLeftDouble) {
    // Drops the drag that an earlier press may have started, so the coming release does not select
    // as well.
    mLeftDrag = 0;
    KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(thePoint, false, kkdUPCPSLocal, true) : nullptr;
    if (thePicked != nullptr) {
      if (thePicked->mUnitClass != nullptr && thePicked->mUnitClass->mKind == kSEGateKind) {
        ReplaceGate(thePicked);
      } else if (thePicked->mUnitClass != nullptr) {
        // Any unit but a gate part is picked up and moved; with the copy key down at this moment
        // the flag passed is true.
        mMoveAction->Begin(static_cast<int32_t>(thePicked->mUnitID),
                           gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kSEKeyCopy));
      }
      thePicked->Dereference();
    }
    return;
  }
  if (theInView && theLeftPressed) {
    mLeftStart = thePoint;
    mLeftDrag = 1;
  }
  // A drag must start in the view but may end anywhere, since the release is not tested against
  // it.
  if (mLeftDrag != 0 && theLeftReleased) {
    mLeftDrag = 0;
    const float dx = thePoint.x - mLeftStart.x;
    const float dy = thePoint.y - mLeftStart.y;
    // Each axis is tested by itself: 10 pixels is still a click, 11 on one axis makes a box.
    if (std::abs(dx) > kSEDragThreshold || std::abs(dy) > kSEDragThreshold) {
      BoxSelect(mLeftStart, thePoint, theModifiers);
    } else {
      ClickSelect(thePoint, theModifiers);
    }
  }
  if (theInView && theRightPressed) BeginTurnDrag(thePoint);
  // Runs in the same pass as the press, so a quick right click that goes down and up within one
  // pass still reaches EndTurnDrag.
  if (mRightDrag != 0) {
    UpdateTurnDrag(thePoint);
    if (theRightReleased) EndTurnDrag(thePoint);
  }
}

void KDSEUnit::ShowSelection() {
  const int32_t theRemembered = mCargoSelected < 0 ? 0 : mCargoSelected;
  mCargoIDs.clear();
  std::vector<std::string> theNames;
  if (mForm != nullptr) {
    for (KDUnit* theUnit : mForm->GetSelectedUnits()) {
      const KDComplexUnit* theCarrier = KDComplexOf(theUnit);
      if (theCarrier == nullptr) continue;
      for (KDComplexUnit* thePassenger : theCarrier->mPassengers) {
        if (thePassenger == nullptr) continue;
        const std::string theName = CargoName(thePassenger);
        size_t thePosition = theNames.size();
        for (size_t theLine = 0; theLine < theNames.size(); ++theLine) {
          // Inserts before the first greater name, in byte order, so equal names keep the order in
          // which they were met. The id goes in at the same position below, because line i must
          // match mCargoIDs[i] for deletion.
          if (std::strcmp(theNames[theLine].c_str(), theName.c_str()) > 0) {
            thePosition = theLine;
            break;
          }
        }
        theNames.insert(theNames.begin() + static_cast<std::ptrdiff_t>(thePosition), theName);
        mCargoIDs.insert(mCargoIDs.begin() + static_cast<std::ptrdiff_t>(thePosition), thePassenger->mUnitID);
      }
    }
  }
  if (mCargoIDs.empty()) {
    mCargoSelected = -1;
  } else {
    mCargoSelected = std::min(theRemembered, static_cast<int32_t>(mCargoIDs.size()) - 1);
  }
  if (mCargoListBox != nullptr) {
    mCargoListBox->DeleteAllEntries();
    for (const std::string& theName : theNames) mCargoListBox->AppendLine(theName);
    mCargoListBox->SetCurrentSelection(mCargoSelected);
  }
  ShowCargoControls();
}

void KDSEUnit::ShowCargoControls() {
  if (mForm == nullptr || mCargoListBox == nullptr) return;
  // Goes by the form's count, not by mCargoIDs. The list box and the button are built together, so
  // the null test on the first covers both.
  const bool theShown = mForm->GetCargoSelectedCount() > 0;
  mForm->SetControlShown(mCargoListBox, theShown);
  mForm->SetControlShown(mRemoveCargoButton, theShown);
}

void KDSEUnit::SelectCargoLine(int32_t inLine) {
  // A line outside the cargo becomes -1, which DeleteSelectedCargo takes as nothing to delete.
  mCargoSelected = inLine >= 0 && inLine < static_cast<int32_t>(mCargoIDs.size()) ? inLine : -1;
  if (mCargoListBox != nullptr) mCargoListBox->SetCurrentSelection(mCargoSelected);
}

void KDSEUnit::DeleteSelectedCargo() {
  if (mCargoSelected < 0 || mCargoSelected >= static_cast<int32_t>(mCargoIDs.size())) return;
  // The id is looked up again: the action is made only for a unit that lives.
  auto* theAction = new KDSEADeleteUnit(mCargoIDs[static_cast<size_t>(mCargoSelected)]);
  theAction->Dereference();
}

void KDSEUnit::UpdateKeyboard() {
  if (gISKeyboard == nullptr || mForm == nullptr) return;
  // The pass's key events, with the modifiers held when each key went down:
  // a quick Shift+Delete is over before the pass reads the keys.
  for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
    if (theEvent.mKind != ISKeyboardEvent::kPressed) continue;
    if (theEvent.mKey == kSEKeySpace) {
      // Starts again with the class selected in the list, for instance after a right click ended
      // the placement.
      BeginPlacement();
    } else if (theEvent.mKey == kSEKeyDelete && mForm->GetSelectionCount() > 0) {
      auto* theAction = new KDSEADeleteUnit(GetCurrentPlayerIndex(), (theEvent.mModifiers & kisModifierShift) != 0);
      theAction->Dereference();
    }
  }
  mRotation->UpdateKeyboard(mForm);
}

bool KDSEUnit::UpdateTranslatedKey(uint32_t inKey, uint32_t) {
  // Keys are ignored while the keyboard exists but is not acquired. Otherwise the list box gets
  // the character and tells the caller whether it used it.
  if (gISKeyboard != nullptr && !gISKeyboard->GetAcquired()) return false;
  return mUnitListBox != nullptr && mUnitListBox->CharacterTyped(inKey);
}
