// A list box whose lines are the files of a few folders with chosen
// extensions, shown without the extension; it can delete the chosen file.
// Interface thread.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/UIControl.h"

/// The form database's control type of a file list.
inline constexpr uint32_t kuictFileListBox = 9;

class UIFileListBox : public UIListBox {
 public:
  using UIListBox::UIListBox;
  /// Adds an extension (".kds"); files with any added extension are listed,
  /// compared without regard to case. Adding one twice keeps one.
  void AddExtension(const std::string& inExtension);
  /// The folders searched, in order (each a directory path, with or
  /// without a trailing separator).
  void SetSearchPaths(std::vector<std::string> inPaths) { mPaths = std::move(inPaths); }
  /// Fills the lines afresh: every regular file of the folders with an added
  /// extension, without it, sorted without regard to case; a name found in
  /// two folders shows once (the first folder's). inClear 0 keeps the lines
  /// already there. The selection is cleared.
  void CreateEntries(bool inClear);
  /// True with the line's index when a line equals inText exactly.
  bool FindString(const std::string& inText, int32_t& outIndex) const;
  /// Selects line inIndex; with inNotify the list's changed event runs.
  void ChangeSelectionIndex(int32_t inIndex, bool inNotify);
  /// The path of the file behind line inIndex, or empty.
  std::string GetFilePath(int32_t inIndex) const;
  /// Removes the selected line's file from its folder and the line; false
  /// when nothing is selected or the file could not be removed.
  bool DeleteSelectedFile();

 private:
  std::vector<std::string> mExtensions;  ///< lower case
  std::vector<std::string> mPaths;
  std::vector<std::string> mFiles;  ///< the file behind each line, by line
};
