// The file list: folders read with std::filesystem, lines sorted by name.
#include "engine/ui/UIFileListBox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {
std::string Lower(std::string inText) {
  std::transform(inText.begin(), inText.end(), inText.begin(),
                 [](unsigned char inCharacter) { return static_cast<char>(std::tolower(inCharacter)); });
  return inText;
}
}  // namespace

// Needs the leading dot, as in ".txt", because CreateEntries compares with what extension()
// returns.
void UIFileListBox::AddExtension(const std::string& inExtension) {
  const std::string theExtension = Lower(inExtension);
  if (std::find(mExtensions.begin(), mExtensions.end(), theExtension) == mExtensions.end()) {
    mExtensions.push_back(theExtension);
  }
}

// Gathers old and found entries as pairs, sorts them, then refills mLines and mFiles together, so
// that one index names both a line and its file.
void UIFileListBox::CreateEntries(bool inClear) {
  std::vector<std::pair<std::string, std::string>> theEntries;  // line, file
  if (!inClear) {
    // Lines added without a file get an empty path, which keeps the pairs aligned.
    for (size_t i = 0; i < mLines.size(); ++i) theEntries.emplace_back(mLines[i], i < mFiles.size() ? mFiles[i] : "");
  }
  for (const std::string& thePath : mPaths) {
    // The error code replaces exceptions: a folder that cannot be read ends its own loop and the
    // next one is still tried.
    std::error_code theError;
    for (std::filesystem::directory_iterator theAt(thePath, theError), theEnd; !theError && theAt != theEnd;
         theAt.increment(theError)) {
      std::error_code theTypeError;
      if (!theAt->is_regular_file(theTypeError)) continue;
      const std::filesystem::path& theFile = theAt->path();
      const std::string theExtension = Lower(theFile.extension().string());
      if (std::find(mExtensions.begin(), mExtensions.end(), theExtension) == mExtensions.end()) continue;
      const std::string theLine = theFile.stem().string();
      // The first entry of a name wins, so kept lines come before found files and earlier folders
      // before later ones. The comparison is case-sensitive, and a.txt and a.dat share the line
      // "a".
      const bool theKnown = std::any_of(theEntries.begin(), theEntries.end(),
                                        [&](const auto& inEntry) { return inEntry.first == theLine; });
      if (!theKnown) theEntries.emplace_back(theLine, theFile.string());
    }
  }
  std::stable_sort(theEntries.begin(), theEntries.end(), [](const auto& inA, const auto& inB) {
    const std::string theA = Lower(inA.first), theB = Lower(inB.first);
    // Names equal but for case fall back to byte order, "A" before "a", whatever order the folder
    // was read in.
    return theA != theB ? theA < theB : inA.first < inB.first;
  });
  DeleteAllEntries();
  mFiles.clear();
  for (auto& [theLine, theFile] : theEntries) {
    AppendLine(theLine);
    mFiles.push_back(std::move(theFile));
  }
  SetCurrentSelection(-1);
}

// Matches the whole line, case included; outIndex is left untouched when nothing matches.
bool UIFileListBox::FindString(const std::string& inText, int32_t& outIndex) const {
  const auto theAt = std::find(mLines.begin(), mLines.end(), inText);
  if (theAt == mLines.end()) return false;
  outIndex = static_cast<int32_t>(theAt - mLines.begin());
  return true;
}

void UIFileListBox::ChangeSelectionIndex(int32_t inIndex, bool inNotify) {
  SetCurrentSelection(inIndex);
  // Passes the selection as stored, not inIndex; with none selected, -1 arrives as the largest
  // uintptr_t.
  if (inNotify) FireTrigger(kuitrChanged, static_cast<uintptr_t>(mSelection));
}

std::string UIFileListBox::GetFilePath(int32_t inIndex) const {
  return inIndex >= 0 && static_cast<size_t>(inIndex) < mFiles.size() ? mFiles[static_cast<size_t>(inIndex)] : "";
}

bool UIFileListBox::DeleteSelectedFile() {
  int32_t theIndex = -1;
  if (GetCurrentSelection(theIndex) != 0) return false;
  std::error_code theError;
  // remove answers false for a file already gone, so the line then stays in the list, as it does
  // for one with an empty path.
  if (!std::filesystem::remove(GetFilePath(theIndex), theError) || theError) return false;
  // Both vectors lose the same index, or later lines would name the wrong files.
  mLines.erase(mLines.begin() + theIndex);
  mFiles.erase(mFiles.begin() + theIndex);
  SetCurrentSelection(-1);
  return true;
}
