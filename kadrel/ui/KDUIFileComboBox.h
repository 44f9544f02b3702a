// A combo box listing, after a fixed first line, the files of one folder
// that match one pattern, without their four-character extensions. The
// scenario editor's panels choose files with it. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"

class FSPath;

class KDUIFileComboBox : public UIComboBox {
 public:
  /// The box at (inX, inY), inWidth wide and 20 pixels high; the folder (may
  /// be null) gets one reference.
  KDUIFileComboBox(UIForm* inForm, FSPath* inFolder, const std::string& inPattern, uint32_t inID, float inX, float inY,
                   float inWidth);
  ~KDUIFileComboBox() override;

  /// Lists again: string 20009 first, then the folder's matching files in
  /// the listing's order; keeps the selected line when asked and still there.
  virtual void Refresh(bool inKeepSelection);
  virtual void SetFolder(FSPath* inFolder, const std::string& inPattern);
  /// Lists the files matching inPattern, a folder part included
  /// ("effects\*.edf"), where the game looks its data files up: the data
  /// search path with its archives, or the start-up folder's "data\" alone
  /// before there is one.
  void ListDataFiles(const std::string& inPattern);
  FSPath* GetFolder() const { return mFolder; }
  const std::string& GetPattern() const { return mPattern; }
  /// Selects the first line equal to inName: 0, or line 0 and 3 when none is.
  virtual int32_t SelectFile(const std::string& inName);
  /// What the box shows: a name given with SetShownText (a file missing
  /// from the folder, kept as named), else the selected file; empty for
  /// line 0 (no file).
  std::string GetShownText() const;
  /// Shows a name without selecting a line; cleared by any selection.
  void SetShownText(const std::string& inText);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  FSPath* mFolder = nullptr;  ///< one reference held
  std::string mPattern;
  std::string mShownText;  ///< presentation; empty: the selected line
};
