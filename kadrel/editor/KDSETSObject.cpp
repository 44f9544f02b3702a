// The object editor: its controls, the two modes, the category codes, the
// automatic names and the map picking of the unit-list mode.
#include "kadrel/editor/KDSETSObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/is/ISMouse.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UITriStateCheckBox.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSArea.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSEUICTriggerSelectUnits.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScriptVocabulary.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Edits one scenario object, either as a list of units picked on the map or as a set of filters.
// Activate fills the lists that depend on the world, FillControls then copies the record into the
// controls and the form's unit selection, and ReadControls copies the controls back. Map picks,
// mode changes and several of the controls end in RefreshUnitList, which mirrors the form's
// selection into mUnitList and mSelectedUnitIds and rebuilds an automatic name. The radios hold
// the current mode, and mUnitListMode follows them to decide which controls are shown.
constexpr uint32_t kOEGroup = 10;
// mCurrentIndex counts the user's objects from 0, while the manager counts the built-in ones
// first. Calls to the manager about the current object therefore add this offset.
constexpr int32_t kOEOffset = KDScenarioManager::kBuiltInObjects;
constexpr uint32_t kOEUnitListText = 30308, kOEFilterText = 30309, kOEUnitsLabel = 30322, kOEMinimumText = 30313,
                   kOEMaximumText = 30314, kOERecomputeText = 30315, kOEPlayerText = 30310, kOECategoryText = 20538,
                   kOEUnitTypeText = 30311, kOENotText = 30388, kOESourceText = 30375, kOEAreaText = 30316,
                   kOEAttributeText = 30320, kOEVisibilityText = 30317, kOEActionText = 30318,
                   kOERelationPlayerText = 30319, kOEAnyType = 13000, kOENoUnits = 13001, kOEPlayersUnits = 20531,
                   kOEUnitSetLine = 30481, kOERelations = 29001, kOEAttributes = 29100, kOEFixedCategories = 32001,
                   kOEGroupCategories = 32404;
constexpr uint32_t kOEPlayerMask = 231, kOEVisibilityMask = 198, kOERelationMask = 130;
constexpr int32_t kOELastTypeID = 2048;
constexpr uint32_t kOETypeFlag = 8;
constexpr int32_t kOEExcludedKindA = 9, kOEExcludedKindB = 12;
constexpr uint32_t kOEEnterKey = 28;
/// The actions the action filter offers, in this order.
constexpr int32_t kOEUnitActions[] = {1000, 1002, 1003, 1006, 1008, 1009, 1012, 1013, 1017, 2001, 2004, 2011,
                                  2017, 2021, 4002, 4004, 4012, 4026, 5000, 6001, 6002, 10003, 15000, 15001};

std::string OEText(uint32_t inString) { return KDSETriggerScreen::Text(inString); }

/// The string's first "%s" replaced by inArgument (the whole string when
/// it has none).
std::string OEFormat(const std::string& inFormat, const std::string& inArgument) {
  const size_t thePlace = inFormat.find("%s");
  // Without a "%s" the argument is appended: "Set " and "Guards" give "Set Guards". Searching by
  // hand instead of using printf keeps other percent signs in the text literal.
  if (thePlace == std::string::npos) return inFormat + inArgument;
  return inFormat.substr(0, thePlace) + inArgument + inFormat.substr(thePlace + 2);
}

// Gives -1 when nothing is selected. ReadControls uses that to leave a field of the record as it
// was.
int32_t OESelection(const UIListBoxBase* inBox) {
  int32_t theLine = -1;
  return inBox->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

/// Selects inLine, or line 0 when it is beyond the lines (and there are some).
void OESelectOrFirst(UIListBoxBase* inBox, int32_t inLine) {
  if (inLine >= 0 && static_cast<uint32_t>(inLine) < inBox->GetLineCount()) {
    inBox->SetCurrentSelection(inLine);
  } else {
    inBox->SetCurrentSelection(inBox->GetLineCount() > 0 ? 0 : -1);
  }
}

/// A typed integer: its leading number, 0 when there is none; clamped.
int32_t OEReadInteger(const std::string& inText) {
  const char* theBegin = inText.c_str();
  char* theEnd = nullptr;
  // "12abc" reads as 12 and "abc" as 0. A number too large for the record, such as 3000000000, is
  // cut to 2147483647 by the clamp.
  const long long theValue = std::strtoll(theBegin, &theEnd, 10);
  if (theEnd == theBegin) return 0;
  return static_cast<int32_t>(std::clamp<long long>(theValue, INT32_MIN, INT32_MAX));
}

// Stricter than OEReadInteger: an optional sign, then digits to the end. "+7" passes; an empty
// text, "-", "12a" and " 5" do not.
bool OEIsInteger(const std::string& inText) {
  if (inText.empty()) return false;
  size_t i = inText[0] == '-' || inText[0] == '+' ? 1 : 0;
  if (i == inText.size()) return false;
  for (; i < inText.size(); ++i) {
    if (inText[i] < '0' || inText[i] > '9') return false;
  }
  return true;
}

std::string OEClassName(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetFullNameString().ToUTF8() : std::string();
}

/// The height of the screen's name row (y 283 to 301) the editor stands under.
constexpr float kOEBelowNameRow = 20.0f;
// A top of 283 becomes 303, and the first filter row at 325 becomes 345. The shift is made on the
// rectangle as written below, before the screen takes the control over.
template <class T>
T* OEAdd(KDSETriggerScreen& ioScreen, T* inControl) {
  // The places below are given from the top of the panel; the editor stands
  // under the screen's name row, which every tab shows.
  UIRectangle theBox = inControl->GetRectangle();
  theBox.mTop += kOEBelowNameRow;
  inControl->SetRectangle(theBox);
  return ioScreen.AddControl(inControl, kOEGroup, false);
}
}  // namespace

// ---- Small controls and actions --------------------------------------------------------

void KDSETSOUnitList::ChangeSelectionIndex(int32_t inLine, bool /*inScroll*/) {
  SetCurrentSelection(inLine);
  // The event fires even when the same line is chosen again, so a second click centres the camera
  // on the unit once more. It carries the selection the box ended up with, not inLine.
  FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
}

bool KDSETSOUnitList::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  ChangeSelectionIndex(static_cast<int32_t>((inPoint.mY - mRectangle.mTop) / LineHeight()), true);
  return true;
}

bool KDSETSAComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // The base class handles the click first, because RefreshUnitList builds the name from the lines
  // selected in the category, type and source combos.
  const bool theUsed = UIComboBox::MouseUp(inPoint, inButton, inInside);
  if (theUsed) mEditor->RefreshUnitList();
  return theUsed;
}

bool KDSETSAEditBox::KeyPressed(uint32_t inKey, uint32_t inModifiers) {
  const bool theUsed = UIEditBox::KeyPressed(inKey, inModifiers);
  // Enter commits the whole object, not just this box. ReadControls must run first: it stores the
  // name box's text, and RefreshUnitList then tests that stored name to see whether it is
  // automatic.
  if (inKey == kOEEnterKey && mEditor->mHasSelection != 0) {
    mEditor->ReadControls();
    mEditor->RefreshUnitList();
  }
  return theUsed;
}

void KDSETSAMouseClick::Perform() {
  // The base action changes the form's selection, which RefreshUnitList then copies, so the order
  // matters; the lasso below works the same way.
  KDSEAMouseClick::Perform();
  mEditor->RefreshUnitList();
}

void KDSETSALasso::Perform() {
  KDSEALasso::Perform();
  mEditor->RefreshUnitList();
}

int32_t KDSEEObjectDetail::ProcessEvent(UIForm*, uintptr_t) {
  // The event knows which radio it belongs to by the ID given at construction, so both radios
  // share this class.
  mEditor->ChooseMode(mRadioID);
  return kuieDone;
}

int32_t KDSEEObjectCheck::ProcessEvent(UIForm*, uintptr_t) {
  mEditor->ShowFilterControls(mBox);
  return kuieDone;
}

int32_t KDSEEObjectUnitSelect::ProcessEvent(UIForm*, uintptr_t inArgument) {
  // The line travels as an unsigned argument. Going back through intptr_t turns the bits of -1
  // into -1 again, which CenterOnListedUnit rejects.
  mEditor->CenterOnListedUnit(static_cast<int32_t>(static_cast<intptr_t>(inArgument)));
  return kuieDone;
}

namespace {
// Takes over a freshly made event: the control keeps its own reference and the one from creation
// is dropped here. The caller must not use inEvent afterwards.
void OEAttach(UIControl* inControl, UIEvent* inEvent) {
  inControl->SetTriggerEvent(kuitrChanged, inEvent);
  inEvent->Dereference();
}
}  // namespace

// ---- Construction -------------------------------------------------------------------------

KDSETSObject::KDSETSObject(KDSETriggerScreen* inScreen) : KDSETSBaseObject(inScreen) {
  // The controls belong to the form and are held here as plain pointers. The two mouse actions are
  // different: this object keeps a reference to each until its destructor.
  KDSETriggerScreen& s = *inScreen;
  UIForm* f = s.GetForm();
  using R = KDSETriggerScreen;
  mClickAction = new KDSETSAMouseClick(this);
  mLassoAction = new KDSETSALasso(this);
  // The map control works in window pixels: it is not a layout control.
  mMapControl = new KDSEUICTriggerSelectUnits(f, kSEObjectMapControl, mClickAction, mLassoAction);
  // Added to the form directly, so it gets neither the shift of OEAdd nor the group kOEGroup.
  f->AddControl(mMapControl);
  mUnitListRadio = OEAdd(s, new KDSETSTextRadioButton(f, R::Record(kSETOUnitListRadio, kuictCheckBox, std::string()),
                                                      UIRectangle{230, 283, 120, 16}, kSETOUnitListRadio));
  static_cast<KDSETSTextRadioButton*>(mUnitListRadio)->SetText(OEText(kOEUnitListText));
  // Both radios name the same group, which makes them exclude each other.
  mFilterRadio = OEAdd(s, new KDSETSTextRadioButton(f, R::Record(kSETOFilterRadio, kuictCheckBox, std::string()),
                                                    UIRectangle{355, 283, 120, 16}, kSETOUnitListRadio));
  static_cast<KDSETSTextRadioButton*>(mFilterRadio)->SetText(OEText(kOEFilterText));
  mMinimumCountLabel = OEAdd(s, new UITextLabel(f, R::Record(2105, kuictTextLabel, OEText(kOEMinimumText)), UIRectangle{230, 303, 40, 16}));
  mMinimumCountEditBox = OEAdd(s, new KDSETSAEditBox(f, R::Record(kSETOMinimumBox, kuictEditBox, std::string()), UIRectangle{272, 303, 50, 18}, this));
  mMaximumCountLabel = OEAdd(s, new UITextLabel(f, R::Record(2106, kuictTextLabel, OEText(kOEMaximumText)), UIRectangle{330, 303, 40, 16}));
  mMaximumCountEditBox = OEAdd(s, new KDSETSAEditBox(f, R::Record(kSETOMaximumBox, kuictEditBox, std::string()), UIRectangle{372, 303, 50, 18}, this));
  mRecomputeCheckBox = OEAdd(s, new KDSETSTextCheckBox(f, R::Record(kSETORecomputeBox, kuictCheckBox, std::string()), UIRectangle{428, 303, 60, 16}));
  static_cast<KDSETSTextCheckBox*>(mRecomputeCheckBox)->SetText(OEText(kOERecomputeText));
  // Rows stand 21 apart: row 3 is at 325 + 63 = 388, and OEAdd moves it to 408.
  const auto theRow = [](int32_t inRow) { return 325.0f + 21.0f * static_cast<float>(inRow); };
  // The row labels share ID 2110 and the player, category and type combos share 2113. Reach them
  // through their members, since an ID does not tell them apart.
  mPlayerLabel = OEAdd(s, new UITextLabel(f, R::Record(2110, kuictTextLabel, OEText(kOEPlayerText)), UIRectangle{230, theRow(0), 70, 16}));
  mPlayerNotCheckBox = OEAdd(s, new UICheckBox(f, R::Record(2141, kuictCheckBox, OEText(kOENotText)), UIRectangle{302, theRow(0), 16, 16}));
  mPlayerComboBox = OEAdd(s, new KDSETSUICBPlayer(f, R::Record(2113, kuictComboBox, std::string()), UIRectangle{322, theRow(0), 160, 19}, &s));
  // The mask takes effect when Activate calls Fill. The same holds for the visibility and relation
  // selectors further down.
  mPlayerComboBox->mEntryMask = kOEPlayerMask;
  mCategoryLabel = OEAdd(s, new UITextLabel(f, R::Record(2110, kuictTextLabel, OEText(kOECategoryText)), UIRectangle{230, theRow(1), 70, 16}));
  mCategoryNotCheckBox = OEAdd(s, new UICheckBox(f, R::Record(2139, kuictCheckBox, OEText(kOENotText)), UIRectangle{302, theRow(1), 16, 16}));
  mCategoryComboBox = OEAdd(s, new KDSETSAComboBox(f, R::Record(2113, kuictComboBox, std::string()), UIRectangle{322, theRow(1), 160, 19}, this));
  mUnitTypeLabel = OEAdd(s, new UITextLabel(f, R::Record(2110, kuictTextLabel, OEText(kOEUnitTypeText)), UIRectangle{230, theRow(2), 70, 16}));
  mUnitTypeNotCheckBox = OEAdd(s, new UICheckBox(f, R::Record(2138, kuictCheckBox, OEText(kOENotText)), UIRectangle{302, theRow(2), 16, 16}));
  mUnitTypeComboBox = OEAdd(s, new KDSETSAComboBox(f, R::Record(2113, kuictComboBox, std::string()), UIRectangle{322, theRow(2), 160, 19}, this));
  mSourceObjectLabel = OEAdd(s, new UITextLabel(f, R::Record(2110, kuictTextLabel, OEText(kOESourceText)), UIRectangle{230, theRow(3), 70, 16}));
  mSourceObjectNotCheckBox = OEAdd(s, new UICheckBox(f, R::Record(2140, kuictCheckBox, OEText(kOENotText)), UIRectangle{302, theRow(3), 16, 16}));
  mSourceObjectComboBox = OEAdd(s, new KDSETSAComboBox(f, R::Record(2137, kuictComboBox, std::string()), UIRectangle{322, theRow(3), 160, 19}, this));
  mUnitListLabel = OEAdd(s, new UITextLabel(f, R::Record(2117, kuictTextLabel, OEText(kOEUnitsLabel)), UIRectangle{230, 303, 250, 16}));
  mUnitList = OEAdd(s, new KDSETSOUnitList(f, R::Record(kSETOUnitList, kuictListBox, std::string()), UIRectangle{230, 321, 250, 112}));
  const auto theFilterBox = [&](uint32_t inID, uint32_t inText, float inTop, float inWidth) {
    // A text of 0 makes a box without a caption, as for the related object, where the relation
    // combo stands beside the box in its place.
    UIControlRecord theRecord = R::Record(inID, kuictCheckBox, inText != 0 ? OEText(inText) : std::string());
    return OEAdd(s, new UITriStateCheckBox(f, theRecord, UIRectangle{490, inTop, inWidth, 16}));
  };
  mAreaCheckBox = theFilterBox(kSETOAreaBox, kOEAreaText, 283, 95);
  mAreaComboBox = OEAdd(s, new KDSETSEScenarioComboBox(f, R::Record(2119, kuictComboBox, std::string()), UIRectangle{590, 283, 200, 19},
                                                       kSETSAreas, kSETSObjects, &s));
  mRelatedObjectCheckBox = theFilterBox(kSETORelatedObjectBox, 0, 304, 16);
  mRelationComboBox = OEAdd(s, new UIComboBox(f, R::Record(2121, kuictComboBox, std::string()), UIRectangle{510, 304, 75, 19}));
  mRelatedObjectComboBox = OEAdd(s, new UIComboBox(f, R::Record(2121, kuictComboBox, std::string()), UIRectangle{590, 304, 200, 19}));
  mAttributeCheckBox = theFilterBox(kSETOAttributeBox, kOEAttributeText, 325, 95);
  mAttributeComboBox = OEAdd(s, new UIComboBox(f, R::Record(2123, kuictComboBox, std::string()), UIRectangle{590, 325, 200, 19}));
  mAttributeMinimumLabel = OEAdd(s, new UITextLabel(f, R::Record(2123, kuictTextLabel, OEText(kOEMinimumText)), UIRectangle{490, 346, 45, 16}));
  mAttributeMinimumEditBox = OEAdd(s, new UIEditBox(f, R::Record(2122, kuictEditBox, std::string()), UIRectangle{537, 346, 50, 18}));
  mAttributeMaximumLabel = OEAdd(s, new UITextLabel(f, R::Record(2125, kuictTextLabel, OEText(kOEMaximumText)), UIRectangle{592, 346, 45, 16}));
  mAttributeMaximumEditBox = OEAdd(s, new UIEditBox(f, R::Record(2124, kuictEditBox, std::string()), UIRectangle{639, 346, 50, 18}));
  mAttributeOptionCheckBox = OEAdd(s, new UICheckBox(f, R::Record(2135, kuictCheckBox, std::string()), UIRectangle{700, 346, 16, 16}));
  mVisibilityCheckBox = theFilterBox(kSETOVisibilityBox, kOEVisibilityText, 367, 95);
  mVisibilityPlayerComboBox = OEAdd(s, new KDSETSUICBPlayer(f, R::Record(2127, kuictComboBox, std::string()), UIRectangle{590, 367, 200, 19}, &s));
  mVisibilityPlayerComboBox->mEntryMask = kOEVisibilityMask;
  mActionCheckBox = theFilterBox(kSETOActionBox, kOEActionText, 388, 95);
  mActionComboBox = OEAdd(s, new UIComboBox(f, R::Record(2129, kuictComboBox, std::string()), UIRectangle{590, 388, 200, 19}));
  mRelationPlayerCheckBox = theFilterBox(kSETORelationPlayerBox, kOERelationPlayerText, 409, 95);
  mRelationPlayerComboBox = OEAdd(s, new KDSETSUICBPlayer(f, R::Record(2131, kuictComboBox, std::string()), UIRectangle{590, 409, 200, 19}, &s));
  mRelationPlayerComboBox->mEntryMask = kOERelationMask;

  // The fixed lists.
  for (uint32_t i = 0; i < 3; ++i) mRelationComboBox->AppendLine(UIMarkup::Escape(OEText(kOERelations + i)));
  // Line numbers equal attribute numbers here, kLastAttribute included. FillControls and
  // ReadControls exchange the two without a table, so no line may be left out or moved.
  for (uint32_t i = 0; i <= static_cast<uint32_t>(KDSMObject::kLastAttribute); ++i) {
    mAttributeComboBox->AppendLine(UIMarkup::Escape(OEText(kOEAttributes + i)));
  }
  for (int32_t i = 0; i < kSETOFirstSetLine; ++i) {
    // The group strings are also addressed by the whole line number: line i is string
    // kOEGroupCategories + i, not counted from the first group line.
    const uint32_t theString = i < kSETOFirstGroupLine ? kOEFixedCategories + static_cast<uint32_t>(i)
                                                       : kOEGroupCategories + static_cast<uint32_t>(i);
    // Kept unescaped and parallel to the combo's lines. RefreshUnitList puts these texts into
    // names, where markup escapes would show.
    mCategoryTexts.push_back(OEText(theString));
    mCategoryComboBox->AppendLine(UIMarkup::Escape(mCategoryTexts.back()));
  }
  const std::string theSetFormat = OEText(kOEUnitSetLine);
  for (uint32_t theSet = 0; theSet < gUnitSetManager.GetUnitSetCount(); ++theSet) {
    const KDUnitSet* theUnitSet = gUnitSetManager.GetUnitSet(theSet);
    // Sets the editor does not list get no line, so lines and set numbers drift apart.
    // mListedUnitSets records the set behind each set line: if sets 0, 2 and 5 are listed, the
    // second set line stands for set 2.
    if (theUnitSet == nullptr || !theUnitSet->IsEditorListed()) continue;
    mCategoryTexts.push_back(OEFormat(theSetFormat, theUnitSet->GetName().ToUTF8()));
    mCategoryComboBox->AppendLine(UIMarkup::Escape(mCategoryTexts.back()));
    mListedUnitSets.push_back(theSet);
  }

  // Events.
  OEAttach(mUnitListRadio, new KDSEEObjectDetail(this, kSETOUnitListRadio));
  OEAttach(mFilterRadio, new KDSEEObjectDetail(this, kSETOFilterRadio));
  OEAttach(mUnitList, new KDSEEObjectUnitSelect(this));
  // The automatic name of a filter object shows whether it is recomputed.
  KDSETSCallEvent::Attach(mRecomputeCheckBox, kuitrChanged, [this](uintptr_t) { RefreshUnitList(); });
  for (UITriStateCheckBox* theBox : {mAreaCheckBox, mRelatedObjectCheckBox, mAttributeCheckBox, mVisibilityCheckBox,
                                     mActionCheckBox, mRelationPlayerCheckBox}) {
    // Each box gets an event of its own that carries the box, so that ShowFilterControls knows
    // which controls to show or hide.
    OEAttach(theBox, new KDSEEObjectCheck(this, theBox));
  }
  // The editor opens in unit-list mode; the controls a three-state box
  // governs stay hidden until the box says otherwise.
  for (UIControl* theControl : std::initializer_list<UIControl*>{
           mUnitListRadio, mFilterRadio, mUnitList, mUnitListLabel, mAreaCheckBox, mRelatedObjectCheckBox,
           mAttributeCheckBox, mVisibilityCheckBox, mActionCheckBox, mRelationPlayerCheckBox, mRelationComboBox}) {
    // mRelationComboBox is among these because no three-state box governs it, see
    // GovernedControls.
    mScreen->SetShown(theControl, true);
  }
}

KDSETSObject::~KDSETSObject() {
  // The controls are the form's; the actions are held here.
  if (mClickAction != nullptr) mClickAction->Dereference();
  if (mLassoAction != nullptr) mLassoAction->Dereference();
}

KDSMObject* KDSETSObject::GetObject() const {
  // Gives null when there is no scenario manager, so callers test the result before they use it.
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  return theManager != nullptr ? theManager->GetObject(mCurrentIndex + kOEOffset) : nullptr;
}

// ---- List operations ----------------------------------------------------------------------

void KDSETSObject::SortAlphabetically() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SortObjects();
}
void KDSETSObject::MoveDown() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveObjectDown(mCurrentIndex + kOEOffset);
}
void KDSETSObject::MoveUp() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveObjectUp(mCurrentIndex + kOEOffset);
}
void KDSETSObject::DeleteEntry() {
  // The form's selection still holds the deleted object's units. If it stayed, a refresh in
  // unit-list mode could list them under the object that takes over this index.
  mScreen->GetForm()->ClearSelection();
  mSelectedUnitIds.clear();
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DeleteObject(mCurrentIndex + kOEOffset);
}
void KDSETSObject::Deactivate() {
  mScreen->GetForm()->ClearSelection();
  // A drag still running would otherwise go on while another editor is shown.
  mMapControl->CancelDrag();
}
void KDSETSObject::DuplicateEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DuplicateObject(mCurrentIndex + kOEOffset);
}
void KDSETSObject::NewEntry() {
  // The new object is asked for directly behind the current one: with entry 2 current, at user
  // index 3.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->NewObject(mCurrentIndex + kOEOffset + 1);
}
void KDSETSObject::GetEntryNames(std::vector<UWideString>& outNames) {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListUserObjectNames(outNames);
}

// ---- Showing ------------------------------------------------------------------------------

void KDSETSObject::Activate() {
  mScreen->HideDescription();
  mScreen->ShowSortButton();
  mScreen->ShowShowIDsCheckBox();
  // The number of players can differ between visits, so the three player selectors are refilled
  // each time. The count must be set before Fill.
  const auto thePlayers = static_cast<int32_t>(gWorld.mScenarioPlayerCount);
  for (KDSETSUICBPlayer* theCombo : {mVisibilityPlayerComboBox, mRelationPlayerComboBox, mPlayerComboBox}) {
    theCombo->mPlayerCount = thePlayers;
    theCombo->Fill();
  }
  std::vector<UWideString> theAreas;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListAreaNames(theAreas);
  mAreaComboBox->SetNames(theAreas);
  // Walking the unit classes is left out while the list is still good; BuildUnitTypes clears the
  // flag when it is done.
  if (mUnitTypesStale != 0) BuildUnitTypes();
  FillActions();
}

void KDSETSObject::BuildUnitTypes() {
  struct Entry {
    int32_t mID;
    std::string mName;
  };
  std::vector<Entry> theEntries;
  // IDs start at 1 because 0 stands for any type in the record. IDs without a class are passed
  // over.
  for (int32_t t = 1; t <= kOELastTypeID; ++t) {
    const KDUnitClass* theClass = KDGetUnitClass(t);
    if (theClass == nullptr || theClass->mKind == kOEExcludedKindA || theClass->mKind == kOEExcludedKindB ||
        !theClass->TestFlag(kOETypeFlag)) {
      continue;
    }
    theEntries.push_back({t, theClass->GetFullNameString().ToUTF8()});
  }
  // Names are compared byte by byte, so capitals sort before small letters. Classes of the same
  // name stay in ID order, because the sort is stable.
  std::stable_sort(theEntries.begin(), theEntries.end(), [](const Entry& a, const Entry& b) { return a.mName < b.mName; });
  mUnitTypeIds.assign(1, 0);
  mUnitTypeComboBox->DeleteAllEntries();
  mUnitTypeTexts.assign(1, OEText(kOEAnyType));
  mUnitTypeComboBox->AppendLine(UIMarkup::Escape(mUnitTypeTexts.back()));
  for (const Entry& e : theEntries) {
    mUnitTypeIds.push_back(e.mID);
    mUnitTypeTexts.push_back(e.mName);
    mUnitTypeComboBox->AppendLine(UIMarkup::Escape(e.mName));
  }
  mUnitTypesStale = 0;
}

void KDSETSObject::FillActions() {
  mActionComboBox->DeleteAllEntries();
  for (const int32_t theAction : kOEUnitActions) {
    // Actions without a name get no line, so a line number is no index into kOEUnitActions.
    // FillControls and ReadControls match the line's text instead.
    const auto theName = gUnitActionNames.find(theAction);
    if (theName != gUnitActionNames.end()) mActionComboBox->AppendLine(UIMarkup::Escape(theName->second));
  }
}

// The controls that unit-list mode hides. The three-state filter boxes on the right are not among
// them, so ApplyMode leaves those as they are in both modes.
std::vector<UIControl*> KDSETSObject::FilterModeControls() const {
  return {mPlayerComboBox,      mPlayerLabel,         mCategoryLabel,           mUnitTypeLabel,
          mSourceObjectLabel,   mCategoryComboBox,    mUnitTypeComboBox,        mSourceObjectComboBox,
          mMinimumCountEditBox, mMaximumCountEditBox, mMinimumCountLabel,       mMaximumCountLabel,
          mRecomputeCheckBox,   mPlayerNotCheckBox,   mCategoryNotCheckBox,     mUnitTypeNotCheckBox,
          mSourceObjectNotCheckBox};
}

// A new control that depends on a three-state box belongs in the list of that box. A box not known
// here governs nothing, and the empty list leaves the screen unchanged.
std::vector<UIControl*> KDSETSObject::GovernedControls(const UITriStateCheckBox* inBox) const {
  if (inBox == mAreaCheckBox) return {mAreaComboBox};
  if (inBox == mRelatedObjectCheckBox) return {mRelatedObjectComboBox};
  if (inBox == mAttributeCheckBox) {
    return {mAttributeComboBox,       mAttributeMinimumEditBox, mAttributeMinimumLabel,
            mAttributeMaximumEditBox, mAttributeMaximumLabel,   mAttributeOptionCheckBox};
  }
  if (inBox == mVisibilityCheckBox) return {mVisibilityPlayerComboBox};
  if (inBox == mActionCheckBox) return {mActionComboBox};
  if (inBox == mRelationPlayerCheckBox) return {mRelationPlayerComboBox};
  return {};
}

// Asks the radio, whereas ApplyMode goes by mUnitListMode. Code that checks a radio with its event
// detached must call SetUnitListMode itself to keep the two in step.
bool KDSETSObject::IsUnitListMode() const { return mUnitListRadio->GetChecked(); }

void KDSETSObject::ApplyMode() {
  const bool theFilters = mUnitListMode == 0;
  for (UIControl* theControl : FilterModeControls()) mScreen->SetShown(theControl, theFilters);
  mScreen->SetShown(mUnitList, !theFilters);
  mScreen->SetShown(mUnitListLabel, !theFilters);
}

void KDSETSObject::SetUnitListMode(bool inOn) {
  mUnitListMode = inOn ? 1 : 0;
  ApplyMode();
}

void KDSETSObject::ShowFilterControls(UITriStateCheckBox* inBox) {
  // Only state 0 hides the governed controls; states 1 and 2 both show them.
  const bool theShown = inBox->GetCheckState() != 0;
  for (UIControl* theControl : GovernedControls(inBox)) mScreen->SetShown(theControl, theShown);
}

void KDSETSObject::HideControls() {
  // mUnitListMode is left untouched, so ShowControls can bring back the right half through
  // ApplyMode.
  for (UIControl* theControl : FilterModeControls()) mScreen->SetShown(theControl, false);
  for (UIControl* theControl : std::initializer_list<UIControl*>{mUnitListRadio, mFilterRadio, mUnitList, mUnitListLabel}) {
    mScreen->SetShown(theControl, false);
  }
}

void KDSETSObject::ShowControls() {
  mScreen->SetShown(mUnitListRadio, true);
  mScreen->SetShown(mFilterRadio, true);
  ApplyMode();
}

void KDSETSObject::ChooseMode(uint32_t inRadioID) {
  mUnitListMode = inRadioID == kSETOUnitListRadio ? 1 : 0;
  ApplyMode();
  // Going over to filters gives up the picked units. RefreshUnitList does not refill
  // mSelectedUnitIds in this mode, so the next ReadControls stores an empty unit list.
  if (mUnitListMode == 0) {
    KDUIFScenarioEditor* theForm = mScreen->GetForm();
    theForm->ClearSelection();
    ClearUnitList();
    theForm->ClearSelection();
    mSelectedUnitIds.clear();
  }
  // In unit-list mode this takes over whatever the form has selected at the moment; in both modes
  // it rebuilds an automatic name.
  RefreshUnitList();
}

void KDSETSObject::CenterOnListedUnit(int32_t inLine) {
  // Lines of the list and entries of mSelectedUnitIds share their order, because RefreshUnitList
  // fills them together. A click below the last line falls out here.
  if (inLine < 0 || static_cast<size_t>(inLine) >= mSelectedUnitIds.size()) return;
  const auto* theUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(mSelectedUnitIds[static_cast<size_t>(inLine)]));
  // The unit may have left the world since the list was filled; then the camera stays where it is.
  if (theUnit == nullptr) return;
  auto* theAction = new KDACenterCamera();
  theAction->CenterOnUnit(*theUnit, false);
  theAction->Dereference();
}

// Empties just the lines. mSelectedUnitIds has to be cleared separately, as ChooseMode does.
void KDSETSObject::ClearUnitList() { mUnitList->DeleteAllEntries(); }

// ---- Category codes -----------------------------------------------------------------------

int32_t KDSETSObject::CategoryCodeOfLine(int32_t inLine) const {
  // Below the first set line, line and code are the same number; no selection (-1) becomes code 0.
  if (inLine < kSETOFirstSetLine) return std::max(inLine, 0);
  // With sets 0, 2 and 5 listed, the second set line gives k = 1, set 2 and code 137 + 2 = 139.
  const auto k = static_cast<size_t>(inLine - kSETOFirstSetLine);
  // The run time reads codes from 137 on as unit set (code - 137).
  return k < mListedUnitSets.size() ? kSETOFirstSetCode + static_cast<int32_t>(mListedUnitSets[k]) : 0;
}

int32_t KDSETSObject::LineOfCategoryCode(int32_t inCode) const {
  if (inCode >= 0 && inCode < kSETOFirstSetLine) return inCode;
  if (inCode >= kSETOFirstSetCode) {
    const auto theSet = std::find(mListedUnitSets.begin(), mListedUnitSets.end(), static_cast<int64_t>(inCode) - kSETOFirstSetCode);
    if (theSet != mListedUnitSets.end()) return kSETOFirstSetLine + static_cast<int32_t>(theSet - mListedUnitSets.begin());
  }
  return 0;
}

// ---- Fill and read ------------------------------------------------------------------------

void KDSETSObject::FillControls() {
  std::vector<UWideString> theObjects;
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // Rebuilt at each fill, as objects may have been added, moved or renamed. The line numbers are
  // used as the manager's own object indices, without kOEOffset.
  if (theManager != nullptr) theManager->ListObjectNames(theObjects);
  for (UIComboBox* theCombo : std::initializer_list<UIComboBox*>{mRelatedObjectComboBox, mSourceObjectComboBox}) {
    theCombo->DeleteAllEntries();
    for (const UWideString& theName : theObjects) theCombo->AppendLine(UIMarkup::Escape(theName.ToUTF8()));
  }
  KDSMObject* o = GetObject();
  if (o != nullptr) {
    mScreen->GetNameBox()->SetText(o->mName.ToUTF8());
    {
      // Showing the stored mode is not the designer's choice: the radios'
      // event (which clears the selection and renames) stays out of it.
      KDSETSDetachedEvent theListEvent(mUnitListRadio, kuitrChanged), theFilterEvent(mFilterRadio, kuitrChanged);
      (o->mExplicit != 0 ? mUnitListRadio : mFilterRadio)->Check();
    }
    // The radios' event was detached above, so ChooseMode has not run and the mode has to be
    // applied by hand.
    SetUnitListMode(o->mExplicit != 0);
    KDUIFScenarioEditor* theForm = mScreen->GetForm();
    theForm->ClearSelection();
    mSelectedUnitIds.clear();
    // The stored units become the form's selection, from which the closing RefreshUnitList builds
    // the list. An ID that no longer finds a unit is skipped and does not reach the list.
    for (const uint32_t theID : o->mUnitIds) {
      if (auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(theID))) theForm->AddToSelection(theUnit);
    }
    mMinimumCountEditBox->SetText(o->mMinimumCount.ToUTF8());
    mMaximumCountEditBox->SetText(o->mMaximumCount.ToUTF8());
    mRecomputeCheckBox->SetChecked(o->mRecompute != 0);
    mPlayerComboBox->SelectValue(o->mOwnerSelector);
    OESelectOrFirst(mCategoryComboBox, LineOfCategoryCode(o->mCategory));
    // The record holds a class ID, the combo a line. A class that BuildUnitTypes did not offer is
    // shown as any type.
    const auto theType = std::find(mUnitTypeIds.begin(), mUnitTypeIds.end(), o->mClassID);
    OESelectOrFirst(mUnitTypeComboBox, theType != mUnitTypeIds.end() ? static_cast<int32_t>(theType - mUnitTypeIds.begin()) : 0);
    mUnitTypeNotCheckBox->SetChecked(o->mInvertClass != 0);
    mPlayerNotCheckBox->SetChecked(o->mInvertOwners != 0);
    mCategoryNotCheckBox->SetChecked(o->mInvertCategory != 0);
    mSourceObjectNotCheckBox->SetChecked(o->mExcludeSource != 0);
    // A three-state box knows 0, 1 and 2; a stored mode outside that range, such as 3 or -1, is
    // shown as 0.
    const auto theState = [](int32_t inMode) { return inMode >= 0 && inMode <= 2 ? static_cast<uint32_t>(inMode) : 0u; };
    mAreaCheckBox->SetCheckState(theState(o->mAreaMode));
    mRelatedObjectCheckBox->SetCheckState(theState(o->mProximityMode));
    mAttributeCheckBox->SetCheckState(theState(o->mAttributeMode));
    mVisibilityCheckBox->SetCheckState(theState(o->mVisibilityMode));
    mActionCheckBox->SetCheckState(theState(o->mActionMode));
    mRelationPlayerCheckBox->SetCheckState(theState(o->mSelectionMode));
    // The areas were listed by Activate and the objects above, so these selections depend on both
    // having run.
    OESelectOrFirst(mAreaComboBox, o->mArea);
    OESelectOrFirst(mRelationComboBox, o->mProximityRelation);
    OESelectOrFirst(mRelatedObjectComboBox, o->mProximityObject);
    OESelectOrFirst(mSourceObjectComboBox, o->mSourceObject);
    OESelectOrFirst(mAttributeComboBox, o->mAttribute);
    mAttributeMinimumEditBox->SetText(std::to_string(o->mAttributeMinimum));
    mAttributeMaximumEditBox->SetText(std::to_string(o->mAttributeMaximum));
    mAttributeOptionCheckBox->SetChecked(o->mAttributeAsPercent != 0);
    mVisibilityPlayerComboBox->SelectValue(o->mVisibilitySelector);
    int32_t theActionLine = 0;
    const auto theActionName = gUnitActionNames.find(o->mActionID);
    if (theActionName != gUnitActionNames.end()) {
      const std::string theShown = UIMarkup::Escape(theActionName->second);
      for (uint32_t i = 0; i < mActionComboBox->GetLineCount(); ++i) {
        if (mActionComboBox->GetLine(i) == theShown) {
          theActionLine = static_cast<int32_t>(i);
          break;
        }
      }
    }
    OESelectOrFirst(mActionComboBox, theActionLine);
    mRelationPlayerComboBox->SelectValue(o->mSelectionSelector);
  }
  // Comes last because it composes the automatic name from the controls set above. It also runs
  // without an object, to bring the unit list up to date.
  RefreshUnitList();
}

void KDSETSObject::ReadControls() {
  KDSMObject* o = GetObject();
  // The selectors below follow one rule: without a selected line, the record mostly keeps its
  // value. The unit type and the area and related-object filters are the exceptions.
  if (o == nullptr) return;
  o->SetName(UWideString(mScreen->GetNameBox()->GetText(0)));
  o->mExplicit = mUnitListRadio->GetChecked() ? 1 : 0;
  // These are the IDs from the last RefreshUnitList, so the form's selection must have been
  // mirrored before this point.
  o->mUnitIds = mSelectedUnitIds;
  // Both counts are stored as the text typed, not as numbers, so nothing is checked or converted
  // here.
  o->mMinimumCount = UWideString(mMinimumCountEditBox->GetText(0));
  o->mMaximumCount = UWideString(mMaximumCountEditBox->GetText(0));
  o->mRecompute = mRecomputeCheckBox->GetChecked() ? 1 : 0;
  if (OESelection(mPlayerComboBox) >= 0) o->mOwnerSelector = mPlayerComboBox->GetValue();
  const int32_t theCategoryLine = OESelection(mCategoryComboBox);
  if (theCategoryLine >= 0) o->mCategory = CategoryCodeOfLine(theCategoryLine);
  o->mInvertClass = mUnitTypeNotCheckBox->GetChecked() ? 1 : 0;
  o->mInvertOwners = mPlayerNotCheckBox->GetChecked() ? 1 : 0;
  o->mInvertCategory = mCategoryNotCheckBox->GetChecked() ? 1 : 0;
  o->mExcludeSource = mSourceObjectNotCheckBox->GetChecked() ? 1 : 0;
  const int32_t theTypeLine = OESelection(mUnitTypeComboBox);
  o->mClassID = theTypeLine > 0 && static_cast<size_t>(theTypeLine) < mUnitTypeIds.size()
                    ? mUnitTypeIds[static_cast<size_t>(theTypeLine)]
                    : 0;
  if (const int32_t theSource = OESelection(mSourceObjectComboBox); theSource >= 0) o->SetSourceObject(theSource);
  o->mAreaMode = static_cast<int32_t>(mAreaCheckBox->GetCheckState());
  o->mProximityMode = static_cast<int32_t>(mRelatedObjectCheckBox->GetCheckState());
  o->mAttributeMode = static_cast<int32_t>(mAttributeCheckBox->GetCheckState());
  o->mVisibilityMode = static_cast<int32_t>(mVisibilityCheckBox->GetCheckState());
  o->mActionMode = static_cast<int32_t>(mActionCheckBox->GetCheckState());
  o->mSelectionMode = static_cast<int32_t>(mRelationPlayerCheckBox->GetCheckState());
  const int32_t theArea = OESelection(mAreaComboBox);
  // A filter without an area to test is switched off, whatever its box says. This has to follow
  // the reading of the modes above, which would otherwise turn it on again.
  if (theArea < 0) {
    o->mAreaMode = KDSMObject::kOff;
  } else {
    o->mArea = theArea;
  }
  if (const int32_t theRelation = OESelection(mRelationComboBox); theRelation >= 0) o->mProximityRelation = theRelation;
  const int32_t theRelated = OESelection(mRelatedObjectComboBox);
  // As for the area: no related object, no proximity filter. The object stored before is left in
  // place.
  if (theRelated < 0) {
    o->mProximityMode = KDSMObject::kOff;
  } else {
    o->SetProximityObject(theRelated);
  }
  if (const int32_t theAttribute = OESelection(mAttributeComboBox); theAttribute >= 0) o->mAttribute = theAttribute;
  const std::string theMinimum = mAttributeMinimumEditBox->GetText(0);
  // The box is corrected when both texts are whole numbers, so the designer sees the range that is
  // stored: minimum 10 and maximum 5 put 10 into the maximum box.
  if (OEIsInteger(theMinimum) && OEIsInteger(mAttributeMaximumEditBox->GetText(0)) &&
      OEReadInteger(mAttributeMaximumEditBox->GetText(0)) < OEReadInteger(theMinimum)) {
    mAttributeMaximumEditBox->SetText(std::to_string(OEReadInteger(theMinimum)));
  }
  o->mAttributeMinimum = OEReadInteger(theMinimum);
  // Covers texts the correction above passes over: minimum 10 and maximum "abc" read as 10 and 0,
  // and 10 is stored for both. The stored maximum is thus at least the minimum.
  o->mAttributeMaximum = std::max(OEReadInteger(mAttributeMaximumEditBox->GetText(0)), o->mAttributeMinimum);
  o->mAttributeAsPercent = mAttributeOptionCheckBox->GetChecked() ? 1 : 0;
  if (OESelection(mVisibilityPlayerComboBox) >= 0) o->mVisibilitySelector = mVisibilityPlayerComboBox->GetValue();
  const int32_t theActionLine = OESelection(mActionComboBox);
  if (theActionLine >= 0) {
    const std::string& theShown = mActionComboBox->GetLine(static_cast<uint32_t>(theActionLine));
    // Finds the action by its shown name, as the lines carry no IDs. If two actions shared a name,
    // the earlier one in the table would be taken.
    for (const int32_t theAction : kOEUnitActions) {
      const auto theName = gUnitActionNames.find(theAction);
      if (theName != gUnitActionNames.end() && UIMarkup::Escape(theName->second) == theShown) {
        o->mActionID = theAction;
        break;
      }
    }
  }
  if (OESelection(mRelationPlayerComboBox) >= 0) o->mSelectionSelector = mRelationPlayerComboBox->GetValue();
}

// ---- Names --------------------------------------------------------------------------------

void KDSETSObject::RefreshUnitList() {
  KDUIFScenarioEditor* theForm = mScreen->GetForm();
  const std::vector<KDUnit*>& theSelected = theForm->GetSelectedUnits();
  // Filter mode leaves the list and the IDs alone, since its units come from the filters and not
  // from the form's selection.
  if (mUnitListRadio->GetChecked()) {
    mUnitList->DeleteAllEntries();
    mSelectedUnitIds.resize(theSelected.size());
    for (size_t i = 0; i < theSelected.size(); ++i) {
      mUnitList->AppendLine(UIMarkup::Escape(OEClassName(*theSelected[i])));
      mSelectedUnitIds[i] = theSelected[i]->mUnitID;
    }
  }
  // Without a current entry the list above is still brought up to date, but there is no object to
  // rename.
  if (mHasSelection == 0) return;
  KDSMObject* o = GetObject();
  if (o == nullptr) return;
  const std::string theName = o->mName.ToUTF8();
  // Only a name beginning with "<" is automatic; one typed by the designer stays, and so does an
  // empty one.
  if (theName.empty() || theName[0] != '<') return;
  std::string t;
  if (mUnitListRadio->GetChecked()) {
    if (theSelected.empty()) {
      // The text of an object with no units is a whole name already.
      const UWideString theNone = KDGetString(kOENoUnits);
      // Stored as it stands, without added brackets. The next refresh treats it as automatic only
      // if the text itself begins with "<".
      o->SetName(theNone);
      mScreen->GetNameBox()->SetText(theNone.ToUTF8());
      return;
    } else {
      // Named after the first unit and the last three digits of its ID, without leading zeros: an
      // Archer with ID 12034 gives "Archer34", and with further units selected the name becomes
      // "<Archer34+>".
      t = OEClassName(*theSelected.front()) + std::to_string(theSelected.front()->mUnitID % 1000);
      if (theSelected.size() > 1) t += "+";
    }
  } else {
    const int32_t theSource = OESelection(mSourceObjectComboBox);
    const int32_t theType = OESelection(mUnitTypeComboBox);
    const int32_t theCategory = OESelection(mCategoryComboBox);
    KDScenarioManager* theManager = KDSETriggerScreen::Manager();
    const KDSMObject* theSourceObject = theSource > 0 && theManager != nullptr ? theManager->GetObject(theSource) : nullptr;
    if (theSourceObject != nullptr) {
      // The source's own name goes in whole, brackets included: a source called "<Archer>" gives
      // "<#:<Archer>>".
      t = "#:" + theSourceObject->mName.ToUTF8();
    } else if (theType > 0 && static_cast<size_t>(theType) < mUnitTypeTexts.size()) {
      t = mUnitTypeTexts[static_cast<size_t>(theType)];
    } else if (theCategory > 0 && static_cast<size_t>(theCategory) < mCategoryTexts.size()) {
      t = mCategoryTexts[static_cast<size_t>(theCategory)];
    } else {
      const int32_t thePlayerLine = OESelection(mPlayerComboBox);
      const std::string thePlayer =
          thePlayerLine >= 0 ? KDSETSUICBPlayer::ValueName(mPlayerComboBox->GetValue()) : std::string();
      t = thePlayer + " " + OEText(kOEPlayersUnits);
    }
    // The star marks a recomputed object, as in "<Archer*>".
    if (mRecomputeCheckBox->GetChecked()) t += "*";
  }
  const UWideString theNewName("<" + t + ">");
  o->SetName(theNewName);
  // The box must follow the record, because ReadControls copies the box back and would otherwise
  // restore the old name.
  mScreen->GetNameBox()->SetText(theNewName.ToUTF8());
}

// ---- The map ------------------------------------------------------------------------------

void KDSETSObject::HandleMapMouse(const GE2DPoint& inMouse) {
  if (gISMouse == nullptr) return;
  if (!mUnitListRadio->GetChecked()) {
    // The mode may have changed in the middle of a drag, which must not go on picking units for a
    // filter object.
    mMapControl->CancelDrag();
    return;
  }
  // Presses over the view start the map control's drag; the control adds
  // (left button) or removes (right button) units, and the actions' Perform
  // refreshes the unit list.
  const bool theInView = KDSETSMouseInView(inMouse);
  bool theLeftReleased = false, theRightReleased = false;
  for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
    // Buttons other than left (0) and right (1) take no part in picking.
    if (theEvent.mButton > 1) continue;
    const bool theRight = theEvent.mButton == 1;
    switch (theEvent.mKind) {
      case ISMouseEvent::kPressed:
        // A drag starts over the view, and not while one is running: pressing the other button
        // during a drag is ignored.
        if (!theInView || mMapControl->GetHasMouseCapture()) break;
        if (theRight) {
          mMapControl->MouseRButtonDown(inMouse);
        } else {
          KDBeginUnitDragAtPoint(*mMapControl, inMouse);
        }
        break;
      case ISMouseEvent::kDoublePressed:
        if (!theInView || theRight) break;
        // The release after the first press may have ended the drag, so the second press starts a
        // new one if none is running. The double press is then passed on at the current point.
        if (!mMapControl->GetHasMouseCapture()) KDBeginUnitDragAtPoint(*mMapControl, inMouse);
        mMapControl->MouseMove(inMouse);
        mMapControl->MouseLButtonDoublePressed();
        break;
      case ISMouseEvent::kReleased:
        // Passed on without testing theInView, so a drag that leaves the view still ends when the
        // button is released.
        mMapControl->FollowMouse(inMouse, !theRight, theRight);
        break;
      default: break;
    }
  }
  // Runs once per call even when there were no button events, so that a running drag follows plain
  // mouse movement.
  mMapControl->FollowMouse(inMouse, false, false);
}
