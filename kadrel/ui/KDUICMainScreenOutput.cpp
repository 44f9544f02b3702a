// The debug output pages.
#include "kadrel/ui/KDUICMainScreenOutput.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"

// Keeps the debug pages' text and shows the current page in a label of the form. Setters store
// values and mark what is stale; Refresh then joins headings and values and fills the label. Two
// flags divide the work: mRebuildPage1 for page 1's text, mUpToDate for the label.
KDUICMainScreenOutput::KDUICMainScreenOutput(UIForm* inForm) : mForm(inForm) {}

void KDUICMainScreenOutput::NextPage() {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  mPage = mPage + 1 >= kPageCount ? 0 : mPage + 1;
  mShown = mPage != 0;
  mUpToDate = false;
}

void KDUICMainScreenOutput::PreviousPage() {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  // With two pages the step back from page 0 lands on the last page, 1; the literal has to follow
  // kPageCount.
  mPage = mPage == 0 ? 1 : 0;
  mShown = mPage != 0;
  mUpToDate = false;
}

void KDUICMainScreenOutput::ResetPages() {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  mItemHeadings = {"ScenarioEditorTriggerTests: ", "MostExpensiveScenarioTriggers:\n "};
  mItemValues = {"none\n", "none\n"};
  mRebuildPage1 = true;
  mUpToDate = false;
}

void KDUICMainScreenOutput::SetItemValue(const std::string& inText, uint32_t inIndex) {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  if (inIndex >= kItemCount) return;
  mItemValues[inIndex] = inText;
  mRebuildPage1 = true;
  // While page 0 is current the label is left alone; turning the page clears mUpToDate, and the
  // kept mRebuildPage1 brings the new value in.
  if (mPage == 1) mUpToDate = false;
}

void KDUICMainScreenOutput::Refresh(bool inForce) {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  if (!inForce && mUpToDate) return;
  auto* theLabel = mForm != nullptr ? mForm->GetControl<UITextLabel>(kOutputLabel) : nullptr;
  // Joined only when page 1 is current, so frequent updates to a hidden page cost no string work.
  if (mPage == 1 && mRebuildPage1) {
    mPageTexts[1].clear();
    for (uint32_t i = 0; i < kItemCount; ++i) mPageTexts[1] += mItemHeadings[i] + mItemValues[i];
    mRebuildPage1 = false;
  }
  // The pages hold the scenario's own names: shown as they are, no markup.
  mShownText = mPageHeaders[mPage] + mPageTexts[mPage];
  if (theLabel != nullptr) {
    theLabel->SetDisplayMode(mShown ? 1 : 0);
    theLabel->SetText(UIMarkup::Escape(mShownText));
  }
  mUpToDate = true;
}

uint32_t KDUICMainScreenOutput::GetPage() const {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  return mPage;
}

bool KDUICMainScreenOutput::GetShown() const {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  return mShown;
}

// Returns a copy made under the lock, so the caller's text cannot change during a later Refresh.
std::string KDUICMainScreenOutput::GetShownText() const {
  TSCriticalSectionGuard theGuard(mPageDataCriticalSection);
  return mShownText;
}
