// The Players tab's technology lists: sorting, moves and the highlight.
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/editor/KDSEPlayerRow.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"

namespace {
constexpr UIColour kTechSelectionBar{0.0f, 0.38f, 0.0f, 1.0f};
constexpr UIColour kTechHighlight{0.0f, 0.0f, 1.0f, 1.0f};
// MoveTechs uses this value for "no node", so it must lie outside the ids that the lists can hold.
// It is a node id, not a line number; a missing line is -1.
constexpr int32_t kNoTechSelected = 100000;

// The cast yields null for a null form and for a form of another class, so callers need to test
// just the returned tab.
KDSEPlayerScreen* TechListTab(UIForm* inForm) {
  auto* theForm = dynamic_cast<KDUIFScenarioEditor*>(inForm);
  return theForm != nullptr ? theForm->GetPlayersTab() : nullptr;
}

// A missing form or control reads as unchecked. Rebuild then falls back to unit class names
// without epoch grouping.
bool ControlChecked(UIForm* inForm, uint32_t inID) {
  const auto* theBox = inForm != nullptr ? inForm->GetControl<UICheckBox>(inID) : nullptr;
  return theBox != nullptr && theBox->GetChecked();
}

}  // namespace

// The base class takes a finished record, so a lambda called on the spot builds it before the base
// is constructed. The id given here also decides the list's role, because IsAllowedList compares
// it with 340.
KDSEUITechListBox::KDSEUITechListBox(UIForm* inForm, uint32_t inID, const UIRectangle& inRectangle)
    : UIListBox(inForm,
                [inID] {
                  UIControlRecord theRecord;
                  theRecord.mID = inID;
                  theRecord.mType = kuictListBox;
                  return theRecord;
                }(),
                inRectangle) {}

// Ids and lines go together, since line i and mTechIDs[i] must describe the same node. AddTech
// then appends ids alone, and the lines come back with the next Rebuild.
void KDSEUITechListBox::Clear() {
  mTechIDs.clear();
  DeleteAllEntries();
  mFirstVisible = 0;
}

// Names come from the global gTechTree, not from a player's tree, so they do not change with the
// current player. A node without a record or data gives an empty string, which sorts before the
// named ones.
std::string KDSEUITechListBox::SortName(int32_t inID, bool inTechNames) {
  const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(inID);
  if (theNode == nullptr || theNode->mData == nullptr) return std::string();
  // Technology names live in the database strings, beside the records.
  if (inTechNames) return KDGetDBText(theNode->mData->mNameStringID);
  // A negative class id means that the node has no unit class, so the look-up is skipped and the
  // name stays empty.
  const KDUnitClass* theClass = theNode->mData->mUnitClass >= 0 ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
  return theClass != nullptr ? theClass->GetFullNameString().ToUTF8() : std::string();
}

// Epochs count from 0 but are shown from 1: a node of epoch 2 with civilization 5 reads "3: ", its
// name, then that civilization's name in brackets. A civilization outside 1 to 11, or a missing
// record (taken as 0), gets no suffix.
std::string KDSEUITechListBox::LineText(int32_t inID, bool inByEpoch, bool inTechNames, bool inNoCivilizationSuffix) {
  std::string theText;
  if (inByEpoch) theText = std::to_string(KDTechEpochOfID(inID) + 1) + ": ";
  theText += SortName(inID, inTechNames);
  const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(inID);
  const int32_t theCiv = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->mCivilization : 0;
  if (!inNoCivilizationSuffix && theCiv >= 1 && theCiv <= 11) theText += " (" + KDSECivilizationName(theCiv) + ")";
  return theText;
}

// Sorts the ids with their names, then writes them back to mTechIDs while appending one line for
// each, which restores the match between line number and id.
void KDSEUITechListBox::Rebuild(bool inNoCivilizationSuffix) {
  const bool theByEpoch = ControlChecked(mForm, kSEGroupByEpochBox);
  const bool theTechNames = ControlChecked(mForm, kSETechNamesRadio);
  // Names are looked up once; they compare byte by byte (UTF-8), the
  // smaller first, and only within one epoch when grouping by epoch.
  std::vector<std::pair<int32_t, std::string>> theKeys;
  theKeys.reserve(mTechIDs.size());
  for (int32_t theID : mTechIDs) theKeys.emplace_back(theID, SortName(theID, theTechNames));
  // Two nodes that tie on the compared values may come out in either order, because std::sort is
  // not stable.
  std::sort(theKeys.begin(), theKeys.end(), [theByEpoch](const auto& inA, const auto& inB) {
    if (theByEpoch) {
      const int32_t theA = KDTechEpochOfID(inA.first), theB = KDTechEpochOfID(inB.first);
      if (theA != theB) return theA < theB;
    }
    return inA.second < inB.second;
  });
  // The selection is read before the entries are deleted and is kept as a line number, not as a
  // node. A caller that wants to follow a node must remember its id and use FindLine afterwards,
  // as MoveTechs does.
  int32_t theSelection = -1;
  GetCurrentSelection(theSelection);
  DeleteAllEntries();
  for (size_t i = 0; i < theKeys.size(); ++i) {
    mTechIDs[i] = theKeys[i].first;
    AppendLine(LineText(mTechIDs[i], theByEpoch, theTechNames, inNoCivilizationSuffix));
  }
  if (!mLines.empty() && theSelection >= 0) SelectLine(std::min<int32_t>(theSelection, static_cast<int32_t>(mLines.size()) - 1));
  Invalidate();
}

// The index found is also the line number, but only once Rebuild has put the ids in line order.
int32_t KDSEUITechListBox::FindLine(int32_t inID) const {
  const auto theFound = std::find(mTechIDs.begin(), mTechIDs.end(), inID);
  return theFound == mTechIDs.end() ? -1 : static_cast<int32_t>(theFound - mTechIDs.begin());
}

// Counts whole lines only: a height of 100 with lines of 18 gives 5. The minimum of 1 keeps
// scrolling and drawing working in a box lower than one line.
uint32_t KDSEUITechListBox::GetVisibleLineCount() const {
  const auto theCount = static_cast<uint32_t>(mRectangle.mHeight / LineHeight());
  return std::max<uint32_t>(theCount, 1);
}

// The limit keeps the last page full: 20 lines with 8 visible allow a first line of at most 12.
// With fewer lines than fit, the limit is 0.
void KDSEUITechListBox::SetFirstVisibleLine(int32_t inLine) {
  const auto theLast = std::max<int32_t>(0, static_cast<int32_t>(mLines.size()) - static_cast<int32_t>(GetVisibleLineCount()));
  mFirstVisible = std::clamp(inLine, 0, theLast);
  Invalidate();
}

void KDSEUITechListBox::SelectLine(int32_t inLine) {
  SetCurrentSelection(inLine);
  if (inLine < 0 || inLine >= static_cast<int32_t>(mLines.size())) return;
  const auto theVisible = static_cast<int32_t>(GetVisibleLineCount());
  if (inLine < mFirstVisible) {
    SetFirstVisibleLine(inLine);
  } else if (inLine >= mFirstVisible + theVisible) {
    SetFirstVisibleLine(inLine - theVisible + 1);
  }
}

bool KDSEUITechListBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  const auto theLine = mFirstVisible + static_cast<int32_t>((inPoint.mY - mRectangle.mTop) / LineHeight());
  SetCurrentSelection(theLine);
  FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
  Invalidate();
  return true;
}

// The order matters: remember the other list's node, change the tree, pick the next selection
// while mTechIDs still has the old lines, and only then refill both lists and look the remembered
// ids up again.
void KDSEUITechListBox::MoveTechs(int32_t inFirst, int32_t inLast) {
  KDSEPlayerScreen* theTab = TechListTab(mForm);
  KDTechTree* theTree = theTab != nullptr && theTab->GetCurrentPlayer() != nullptr
                            ? theTab->GetCurrentPlayer()->mTechTree.get()
                            : nullptr;
  if (theTree == nullptr || mTechIDs.empty()) return;
  const bool theFromAllowed = IsAllowedList();
  auto* theOther = mForm->GetControl<KDSEUITechListBox>(theFromAllowed ? kSEDisabledTechList : kSEAllowedTechList);
  int32_t theOtherSelected = kNoTechSelected;
  int32_t theLine = -1;
  if (theOther != nullptr && theOther->GetCurrentSelection(theLine) == 0 && theLine >= 0 &&
      theLine < static_cast<int32_t>(theOther->mTechIDs.size())) {
    theOtherSelected = theOther->mTechIDs[static_cast<size_t>(theLine)];
  }
  const int32_t theCount = static_cast<int32_t>(mTechIDs.size());
  // The range is clipped to the list. If nothing remains of it, no node changes, but the selection
  // and refill steps below still run.
  inFirst = std::max(inFirst, 0);
  inLast = std::min(inLast, theCount - 1);
  const int32_t thePlayer = theTab->GetCurrentPlayerIndex();
  for (int32_t i = inFirst; i <= inLast; ++i) {
    // A scenario saved with another tree may list an id this tree lacks.
    KDTechTreeNode* theNode = theTree->GetDatabaseRecord(mTechIDs[static_cast<size_t>(i)]);
    if (theNode == nullptr) continue;
    // The change can spread beyond the range through the tree's cascade, which is why the next
    // selection is chosen by asking the tree and not by assuming that lines outside the range
    // stayed.
    theNode->SetDisabled(theFromAllowed ? 1 : 0, true);
    // A node of an epoch later than the tree's current one changes state without marking the
    // player.
    if (theNode->mEpoch <= theTree->mCurrentEpoch) theTab->MarkPlayerForReset(thePlayer, 0);
  }
  // The next selection: the first node from the last line on that stayed in
  // this list, else the nearest one before the first line.
  const auto StillHere = [&](int32_t inLine) {
    const KDTechTreeNode* theNode = theTree->GetDatabaseRecord(mTechIDs[static_cast<size_t>(inLine)]);
    return theNode != nullptr && (theNode->mIsDisabled != 0) == !theFromAllowed;
  };
  int32_t theNext = kNoTechSelected;
  for (int32_t i = std::max(inLast, 0); i < theCount && theNext == kNoTechSelected; ++i) {
    if (StillHere(i)) theNext = mTechIDs[static_cast<size_t>(i)];
  }
  for (int32_t i = inFirst; i >= 0 && theNext == kNoTechSelected; --i) {
    if (i < theCount && StillHere(i)) theNext = mTechIDs[static_cast<size_t>(i)];
  }
  theTab->FillTechLists();
  const int32_t theNextLine = theNext != kNoTechSelected ? FindLine(theNext) : -1;
  SelectLine(theNextLine >= 0 ? theNextLine : 0);
  if (theOther != nullptr) {
    const int32_t theOtherLine = theOtherSelected != kNoTechSelected ? theOther->FindLine(theOtherSelected) : -1;
    theOther->SelectLine(theOtherLine >= 0 ? theOtherLine : 0);
  }
}

// The rows are cleared first, so an early return leaves no marks from the previous frame. Only
// visible lines are tested, which keeps the dependency checks per frame few in a long list.
void KDSEUITechListBox::UpdateHighlight(const KDTechTree* inTree) {
  mHighlightRows.clear();
  int32_t theSelected = -1;
  if (GetCurrentSelection(theSelected) != 0 || theSelected < 0 || theSelected >= static_cast<int32_t>(mTechIDs.size())) {
    return;
  }
  const KDTechTree* theTree = inTree;
  if (theTree == nullptr) return;
  const int32_t theSelectedID = mTechIDs[static_cast<size_t>(theSelected)];
  const KDTechTreeNode* theSelectedNode = theTree->GetDatabaseRecord(theSelectedID);
  const int32_t theEnd = std::min<int32_t>(static_cast<int32_t>(mTechIDs.size()),
                                           mFirstVisible + static_cast<int32_t>(GetVisibleLineCount()));
  for (int32_t j = mFirstVisible; j < theEnd; ++j) {
    if (j == theSelected) continue;
    const int32_t theID = mTechIDs[static_cast<size_t>(j)];
    bool theMoves = false;
    if (IsAllowedList()) {
      // Disabling the selected node disables everything that needs it.
      const KDTechTreeNode* theNode = theTree->GetDatabaseRecord(theID);
      theMoves = theNode != nullptr && theNode->DependsOn(theSelectedID);
    } else {
      // Enabling the selected node enables everything it needs.
      theMoves = theSelectedNode != nullptr && theSelectedNode->DependsOn(theID);
    }
    if (theMoves) mHighlightRows.push_back(j - mFirstVisible);
  }
}

void KDSEUITechListBox::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  const float theHeight = LineHeight();
  const auto theVisible = static_cast<int32_t>(GetVisibleLineCount());
  for (int32_t theRow = 0; theRow < theVisible; ++theRow) {
    const int32_t theLine = mFirstVisible + theRow;
    if (theLine >= static_cast<int32_t>(mLines.size())) break;
    const UIRectangle theRectangle{mRectangle.mLeft, mRectangle.mTop + static_cast<float>(theRow) * theHeight,
                                   mRectangle.mWidth, theHeight};
    // The bar goes into the draw list before its line's text so that the text lies on top of it.
    if (theLine == mSelection) {
      UIDrawItem theBar;
      theBar.mRectangle = theRectangle;
      theBar.mColour = kTechSelectionBar;
      outItems.push_back(theBar);
    }
    AppendText(outItems, mLines[static_cast<size_t>(theLine)], theRectangle);
  }
  // The nodes that would move with the selected one, over the text column.
  for (int32_t theRow : mHighlightRows) {
    UIDrawItem theMark;
    theMark.mRectangle = UIRectangle{mRectangle.mLeft, mRectangle.mTop + static_cast<float>(theRow) * theHeight,
                                     mRectangle.mWidth, theHeight};
    theMark.mColour = kTechHighlight;
    // The marks are added after the text, so they need a low alpha for the text to stay readable
    // through them.
    theMark.mColour.mAlpha = 0.35f;
    outItems.push_back(theMark);
  }
}
