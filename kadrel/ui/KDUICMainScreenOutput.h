// The game form's debug output pages: text that the simulation thread's
// scenario manager updates (SetItemValue) while the interface thread shows
// it in the form's output label (Refresh). Page 0 is hidden, page 1 shows
// the scenario triggers' information. Every access takes the page lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ts/TSCriticalSection.h"

class UIForm;

class KDUICMainScreenOutput {
 public:
  /// The label of the form that shows the pages.
  static constexpr uint32_t kOutputLabel = 470;
  static constexpr uint32_t kPageCount = 2;
  static constexpr uint32_t kItemCount = 2;

  explicit KDUICMainScreenOutput(UIForm* inForm);
  void NextPage();
  void PreviousPage();
  /// The headings of the trigger items, their values "none".
  void ResetPages();
  /// Any thread: item inIndex's value (ignored past the last item).
  void SetItemValue(const std::string& inText, uint32_t inIndex);
  /// Rebuilds the label's text when forced or out of date.
  void Refresh(bool inForce);
  uint32_t GetPage() const;
  bool GetShown() const;
  /// The text the label was last given.
  std::string GetShownText() const;

 private:
  UIForm* mForm;
  mutable TSCriticalSection mPageDataCriticalSection;
  // Guarded by mPageDataCriticalSection.
  std::array<std::string, kPageCount> mPageTexts;
  std::array<std::string, kPageCount> mPageHeaders;
  std::array<std::string, kItemCount> mItemHeadings;
  std::array<std::string, kItemCount> mItemValues;
  std::string mShownText;
  uint32_t mPage = 0;
  bool mShown = false;
  bool mUpToDate = true;
  bool mRebuildPage1 = true;
};
