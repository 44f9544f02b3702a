// The Units tab's class list: ordered insertion and the line texts.
#include "kadrel/editor/KDUIFSELBUnitList.h"
#include "kadrel/editor/KDSEPlayerRow.h"

#include <algorithm>
#include <cstring>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// An id without a class gives an empty name, which sorts before every non-empty one.
std::string ClassName(int32_t inClassID) {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  return theClass != nullptr ? theClass->GetFullNameString().ToUTF8() : std::string();
}

/// Byte by byte, as the names' multibyte text compares.
bool NameBefore(int32_t inA, int32_t inB) { return std::strcmp(ClassName(inA).c_str(), ClassName(inB).c_str()) < 0; }

}  // namespace

// Changes only how later insertions compare and read; lines already present keep their order and
// text. The binary search in AddClass needs the whole list ordered by mCompare, so a filled list
// has to be cleared and filled again after the mode changes.
void KDUIFSELBUnitList::SetSortMode(int32_t inMode) {
  mSortMode = inMode;
  switch (inMode) {
    case kSEUnitSortEpoch: mCompare = &CompareByEpoch; break;
    case kSEUnitSortCategory: mCompare = &CompareByCategory; break;
    default: mCompare = &CompareByName; break;
  }
}

bool KDUIFSELBUnitList::CompareByName(int32_t inA, int32_t inB) { return NameBefore(inA, inB); }

bool KDUIFSELBUnitList::CompareByEpoch(int32_t inA, int32_t inB) {
  const KDUnitClass* a = KDGetUnitClass(inA);
  const KDUnitClass* b = KDGetUnitClass(inB);
  if (a == nullptr || b == nullptr) return NameBefore(inA, inB);
  if (a->mEpoch != b->mEpoch) return a->mEpoch < b->mEpoch;
  return NameBefore(inA, inB);
}

bool KDUIFSELBUnitList::CompareByCategory(int32_t inA, int32_t inB) {
  const KDUnitClass* a = KDGetUnitClass(inA);
  const KDUnitClass* b = KDGetUnitClass(inB);
  if (a == nullptr || b == nullptr) return NameBefore(inA, inB);
  // Compared unsigned: a category of -1 would become 4294967295 and sort last.
  const auto theA = static_cast<uint32_t>(a->mPlayerValues.mCategory);
  const auto theB = static_cast<uint32_t>(b->mPlayerValues.mCategory);
  if (theA != theB) return theA < theB;
  return NameBefore(inA, inB);
}

std::string KDUIFSELBUnitList::LineText(const KDUnitClass& inClass, int32_t inMode) {
  const std::string theName = inClass.GetFullNameString().ToUTF8();
  switch (inMode) {
    // The epoch counts from 0 but is shown from 1, so mEpoch 0 reads "1: " and the name. The
    // category is shown as stored.
    case kSEUnitSortEpoch: return std::to_string(inClass.mEpoch + 1) + ": " + theName;
    case kSEUnitSortCategory: return std::to_string(inClass.mPlayerValues.mCategory) + ": " + theName;
    default: return theName;
  }
}

void KDUIFSELBUnitList::AddClass(int32_t inClassID, bool inFiltered) {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr) return;
  // Before the first line the new class sorts ahead of: the lines stay in
  // order, so a binary search finds it (equal lines keep their order).
  const auto theAt = std::upper_bound(mClassIDs.begin(), mClassIDs.end(), inClassID, mCompare);
  // Kept as an index because it serves both vectors. With names A and C in the list, adding B
  // stops at C and gives 1.
  const auto thePosition = static_cast<size_t>(theAt - mClassIDs.begin());
  std::string theText = LineText(*theClass, mSortMode);
  if (!inFiltered) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theClass->mTechTreeID);
    const int32_t theCivilization = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->mCivilization : 0;
    // A missing node or missing data counts as 0 and adds nothing. The addition has no effect on
    // the order, which uses the class name alone.
    if (theCivilization >= 1 && theCivilization <= 11) theText += " (" + KDSECivilizationName(theCivilization) + ")";
  }
  mClassIDs.insert(mClassIDs.begin() + static_cast<std::ptrdiff_t>(thePosition), inClassID);
  mLines.insert(mLines.begin() + static_cast<std::ptrdiff_t>(thePosition), std::move(theText));
}

void KDUIFSELBUnitList::Clear() {
  mClassIDs.clear();
  mLines.clear();
  // A line number kept from before would point at some other class once the list is refilled.
  mSelected = -1;
}

// Walks all lines, since they are ordered by the chosen comparison and not by id. A class added
// twice is found at its first line.
int32_t KDUIFSELBUnitList::FindClass(int32_t inClassID) const {
  for (size_t theLine = 0; theLine < mClassIDs.size(); ++theLine) {
    if (mClassIDs[theLine] == inClassID) return static_cast<int32_t>(theLine);
  }
  return -1;
}
