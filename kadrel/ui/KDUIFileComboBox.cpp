// The file combo box.
#include "kadrel/ui/KDUIFileComboBox.h"

#include <set>

#include "engine/fs/FSPath.h"
#include "kadrel/core/KDGlobals.h"

namespace {
// Turns a folder's file names into lines and the selection back into a name. The constructor and
// the folder setters all end in Refresh, which rebuilds the list from a sorted set, so a file
// matched by two patterns appears once. A separate shown text overrides the selected line until
// Refresh, SelectFile or a changed mouse selection clears it.
constexpr uint32_t kFirstLineString = 20009;
constexpr float kBoxHeight = 20.0f;

UIControlRecord FileBoxRecord(uint32_t inID) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = kuictComboBox;
  return theRecord;
}
}  // namespace

KDUIFileComboBox::KDUIFileComboBox(UIForm* inForm, FSPath* inFolder, const std::string& inPattern, uint32_t inID,
                                   float inX, float inY, float inWidth)
    : UIComboBox(inForm, FileBoxRecord(inID), UIRectangle{inX, inY, inWidth, kBoxHeight}),
      mFolder(inFolder),
      mPattern(inPattern) {
  if (mFolder != nullptr) mFolder->AddReference();
  Refresh(false);
}

KDUIFileComboBox::~KDUIFileComboBox() {
  if (mFolder != nullptr) mFolder->Dereference();
}

void KDUIFileComboBox::Refresh(bool inKeepSelection) {
  mShownText.clear();
  int32_t theKept = -1;
  // The index is read before the entries are deleted, as it could not be recovered afterwards.
  if (!inKeepSelection || GetCurrentSelection(theKept) != 0) theKept = -1;
  DeleteAllEntries();
  AppendLine(KDGetString(kFirstLineString).ToUTF8());
  if (mFolder != nullptr) {
    // The pattern may list several, separated by commas ("*.wav,*.mp3").
    std::set<std::string> theNames;
    size_t theStart = 0;
    // A start equal to the size is allowed: an empty pattern or a trailing comma yields one empty
    // piece, which is dropped below.
    while (theStart <= mPattern.size()) {
      size_t theEnd = mPattern.find(',', theStart);
      if (theEnd == std::string::npos) theEnd = mPattern.size();
      std::string theOne = mPattern.substr(theStart, theEnd - theStart);
      // For a piece of spaces only the search gives npos, so the whole piece is erased.
      theOne.erase(0, theOne.find_first_not_of(' '));
      theOne.erase(theOne.find_last_not_of(' ') + 1);
      if (!theOne.empty()) mFolder->ListFiles(theOne, theNames);
      theStart = theEnd + 1;
    }
    for (const std::string& theName : theNames) {
      // A name of four characters or fewer is all extension: it is left out.
      if (theName.size() > 4) AppendLine(theName.substr(0, theName.size() - 4));
    }
  }
  SetCurrentSelection(theKept >= 0 && theKept < static_cast<int32_t>(GetLineCount()) ? theKept : 0);
}

void KDUIFileComboBox::SetFolder(FSPath* inFolder, const std::string& inPattern) {
  // The new reference is taken before the old one is dropped, so setting the same folder again
  // cannot destroy it in between.
  if (inFolder != nullptr) inFolder->AddReference();
  if (mFolder != nullptr) mFolder->Dereference();
  mFolder = inFolder;
  mPattern = inPattern;
  Refresh(false);
}

void KDUIFileComboBox::ListDataFiles(const std::string& inPattern) {
  if (gDataPath != nullptr) {
    SetFolder(gDataPath, inPattern);
    return;
  }
  FSPath* thePath = new FSPath("", gStartupDirectory + kkdDataFolder);
  SetFolder(thePath, inPattern);
  // SetFolder took the box's own reference, so the creator's is given up here.
  thePath->Dereference();
}

int32_t KDUIFileComboBox::SelectFile(const std::string& inName) {
  mShownText.clear();
  // Line 0 stands for no file, whatever its text.
  for (uint32_t i = 1; i < GetLineCount(); ++i) {
    if (GetLine(i) == inName) {
      SetCurrentSelection(static_cast<int32_t>(i));
      return 0;
    }
  }
  SetCurrentSelection(0);
  return 3;
}

std::string KDUIFileComboBox::GetShownText() const {
  if (!mShownText.empty()) return mShownText;
  int32_t theIndex = 0;
  if (GetCurrentSelection(theIndex) != 0 || theIndex <= 0) return std::string();
  return GetLine(static_cast<uint32_t>(theIndex));
}

void KDUIFileComboBox::SetShownText(const std::string& inText) {
  mShownText = inText;
  Invalidate();
}

bool KDUIFileComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  int32_t theBefore = -1;
  GetCurrentSelection(theBefore);
  const bool theUsed = UIComboBox::MouseUp(inPoint, inButton, inInside);
  int32_t theAfter = -1;
  // Picking the line that was already selected leaves the shown text in place.
  if (GetCurrentSelection(theAfter) == 0 && theAfter != theBefore) mShownText.clear();
  return theUsed;
}
