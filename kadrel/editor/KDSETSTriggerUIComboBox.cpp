// The trigger screen's choosers.
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"

#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSBaseObject.h"
#include "kadrel/editor/KDSETSTrigger.h"
#include "kadrel/editor/KDSETriggerScreen.h"

namespace {
// Values 0 to 6 take the strings 29050 to 29056, one each. From value 7 on, a single template,
// string 29057, serves all numbered players.
constexpr uint32_t kCBSpecialSelectors = 29050, kCBPlayerSelector = 29057;
constexpr int32_t kCBFirstPlayerValue = 7;

/// The string table's text with its first "%d" (or "%i") replaced by
/// inNumber; other conversions stay text, so that data never acts as a format.
std::string CBFormatNumber(const std::string& inTemplate, int32_t inNumber) {
  for (size_t i = 0; i + 1 < inTemplate.size(); ++i) {
    if (inTemplate[i] != '%') continue;
    if (inTemplate[i + 1] == '%') {
      // Steps over both percent signs, so that in "%%d" the second one isn't taken for the start
      // of a conversion. The pair stays in the result as it is.
      ++i;
      continue;
    }
    if (inTemplate[i + 1] == 'd' || inTemplate[i + 1] == 'i') {
      return inTemplate.substr(0, i) + std::to_string(inNumber) + inTemplate.substr(i + 2);
    }
  }
  // A text without a conversion still shows the number: "Player" and 3 give "Player 3".
  return inTemplate + " " + std::to_string(inNumber);
}
}  // namespace

// ---- Names --------------------------------------------------------------------

void KDSETSNameComboBox::SetNames(const std::vector<UWideString>& inNames) {
  // The old lines and names go first, because a line number serves as the index into mNames and
  // both lists must stay in step.
  ClearNames();
  for (const UWideString& theName : inNames) {
    mNames.push_back(theName.ToUTF8());
    // The line gets the escaped text, while mNames keeps the plain one for GetName.
    AppendLine(UIMarkup::Escape(mNames.back()));
  }
}

void KDSETSNameComboBox::ClearNames() {
  mNames.clear();
  DeleteAllEntries();
}

std::string KDSETSNameComboBox::GetName(int32_t inLine) const {
  return inLine >= 0 && static_cast<size_t>(inLine) < mNames.size() ? mNames[static_cast<size_t>(inLine)] : std::string();
}

int32_t KDSETSNameComboBox::GetSelectedLine() const {
  int32_t theLine = -1;
  // GetCurrentSelection reports success as 0; any other result becomes -1, which callers test as
  // "no line".
  return GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

std::string KDSETSNameComboBox::GetShownText() const {
  const int32_t theLine = GetSelectedLine();
  // mShownText counts only while no line is selected; a selected line hides it.
  return theLine >= 0 ? GetName(theLine) : mShownText;
}

void KDSETSNameComboBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  // Names are stored plain, so they are escaped here again before drawing.
  AppendText(outItems, UIMarkup::Escape(GetShownText()), mRectangle);
}

// ---- The trigger editor's choosers ------------------------------------------------

bool KDSETSTriggerUIComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 1) return KDSETSNameComboBox::MouseUp(inPoint, inButton, inInside);
  if (!inInside) return false;
  const int32_t theLine = GetSelectedLine();
  // A release inside counts as used even when there is nothing to jump to.
  if (theLine < 0 || mScreen == nullptr) return true;
  if (mListKind == 1) {
    KDSETSTrigger::JumpToCondition(*mScreen, theLine);
  } else {
    KDSETSTrigger::JumpToEffect(*mScreen, theLine);
  }
  return true;
}

// ---- Scenario entries in the editors' control sets ---------------------------------

bool KDSETSEScenarioComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 1) {
    if (!inInside) return false;
    JumpTo(GetSelectedLine());
    return true;
  }
  const bool theUsed = KDSETSNameComboBox::MouseUp(inPoint, inButton, inInside);
  if (theUsed && mScreen != nullptr) {
    // Runs after the base class has handled the click, so the owner composes its name from the
    // state the click left.
    KDSETSBaseObject* theOwner = mScreen->GetEditor(mOwnerTab);
    if (theOwner != nullptr && theOwner->mHasSelection != 0) theOwner->ComposeName();
  }
  return theUsed;
}

void KDSETSEScenarioComboBox::JumpTo(int32_t inEntry) const {
  if (inEntry < 0 || mScreen == nullptr) return;
  switch (mListKind) {
    case kSETSTriggers: mScreen->JumpToComponent(kSETSTriggers, inEntry); break;
    case kSETSConditions: KDSETSTrigger::JumpToCondition(*mScreen, inEntry); break;
    case kSETSEffects:
      if (inEntry >= 1) mScreen->JumpToComponent(kSETSEffects, inEntry - 1);
      break;
    case kSETSObjects:
      if (inEntry >= 1) mScreen->JumpToComponent(kSETSObjects, inEntry - 1);
      break;
    case kSETSAreas:
      if (inEntry >= 2) mScreen->JumpToComponent(kSETSAreas, inEntry - 2);
      break;
    // Camera paths are listed from entry 0: the line is the entry.
    case kSETSCameras: mScreen->JumpToComponent(kSETSCameras, inEntry); break;
    default: break;
  }
}

// ---- Player selectors ---------------------------------------------------------------

std::string KDSETSUICBPlayer::ValueName(int32_t inValue) {
  if (inValue >= 0 && inValue < kCBFirstPlayerValue) {
    return KDGetString(kCBSpecialSelectors + static_cast<uint32_t>(inValue)).ToUTF8();
  }
  // Numbering starts at 1: value 7 gives 7 - 6 = 1, value 8 gives 2.
  return CBFormatNumber(KDGetString(kCBPlayerSelector).ToUTF8(), inValue - (kCBFirstPlayerValue - 1));
}

void KDSETSUICBPlayer::Fill() {
  DeleteAllEntries();
  for (int32_t k = 0; k < kCBFirstPlayerValue; ++k) {
    if ((mEntryMask & (1u << k)) != 0) AppendLine(UIMarkup::Escape(ValueName(k)));
  }
  // Bit 7 of the mask admits the numbered players as a group. The loop stops below mPlayerCount,
  // so a count of 9 adds players 1 to 8, values 7 to 14.
  if ((mEntryMask & 0x80u) != 0) {
    for (int32_t i = 1; i < mPlayerCount; ++i) AppendLine(UIMarkup::Escape(ValueName(kCBFirstPlayerValue - 1 + i)));
  }
}

int32_t KDSETSUICBPlayer::GetValue() const {
  int32_t theLine = -1;
  if (GetCurrentSelection(theLine) != 0) return 0;
  for (int32_t k = 0; k < kCBFirstPlayerValue; ++k) {
    if ((mEntryMask & (1u << k)) == 0) continue;
    if (theLine == 0) return k;
    --theLine;
  }
  return kCBFirstPlayerValue + theLine;
}

void KDSETSUICBPlayer::SelectValue(int32_t inValue) {
  int32_t theLine = 0;
  for (int32_t k = 0; k < kCBFirstPlayerValue && k < inValue; ++k) {
    if ((mEntryMask & (1u << k)) != 0) ++theLine;
  }
  if (inValue >= kCBFirstPlayerValue) theLine += inValue - kCBFirstPlayerValue;
  SetCurrentSelection(theLine);
}

bool KDSETSUICBPlayer::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  const bool theUsed = UIComboBox::MouseUp(inPoint, inButton, inInside);
  if (theUsed && mScreen != nullptr) mScreen->ComposeSelectedName();
  return theUsed;
}
