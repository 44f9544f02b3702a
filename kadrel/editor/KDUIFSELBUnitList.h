// The Units tab's list of placeable unit classes: one line per class with
// the class id beside it, kept in the order of the chosen comparison (name,
// epoch or category number; equal keys keep their insertion order).
// Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KDUnitClass;

/// Sort modes of the list.
enum KDSEUnitSort : int32_t { kSEUnitSortName = 0, kSEUnitSortEpoch = 1, kSEUnitSortCategory = 2 };

class KDUIFSELBUnitList {
 public:
  /// Chooses the comparison (0 name, 1 epoch, 2 category; others name).
  void SetSortMode(int32_t inMode);
  int32_t GetSortMode() const { return mSortMode; }
  /// Inserts the class's line before the first line it sorts before. Not
  /// filtered: a class of one civilization names it after its name.
  void AddClass(int32_t inClassID, bool inFiltered);
  void Clear();

  static bool CompareByName(int32_t inA, int32_t inB);
  static bool CompareByEpoch(int32_t inA, int32_t inB);
  static bool CompareByCategory(int32_t inA, int32_t inB);
  /// The class's line text in inMode.
  static std::string LineText(const KDUnitClass& inClass, int32_t inMode);

  uint32_t GetLineCount() const { return static_cast<uint32_t>(mClassIDs.size()); }
  const std::string& GetLine(uint32_t inLine) const { return mLines[inLine]; }
  int32_t GetClassID(uint32_t inLine) const { return inLine < mClassIDs.size() ? mClassIDs[inLine] : -1; }
  /// The line of the class id, or -1.
  int32_t FindClass(int32_t inClassID) const;
  /// -1: no line selected.
  int32_t GetSelectedLine() const { return mSelected; }
  void SelectLine(int32_t inLine) { mSelected = inLine >= 0 && inLine < static_cast<int32_t>(GetLineCount()) ? inLine : -1; }
  /// The selected line's class id, or -1.
  int32_t GetSelectedClassID() const { return mSelected < 0 ? -1 : GetClassID(static_cast<uint32_t>(mSelected)); }

 private:
  using Compare = bool (*)(int32_t, int32_t);
  int32_t mSortMode = kSEUnitSortName;
  Compare mCompare = &CompareByName;
  std::vector<int32_t> mClassIDs;  ///< one per line, same order
  std::vector<std::string> mLines;
  int32_t mSelected = -1;
};
