// The credits form's events.
#include "kadrel/ui/KDUIECredits.h"

#include <cerrno>
#include <cstdlib>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"

namespace {
constexpr uint32_t kCRKeyEscape = 1, kCRKeySpace = 57;
}  // namespace

uint32_t KDCreditsScrollTime(const std::string& inText) {
  // A translation that is no positive number would stop or never end the
  // roll: the default takes its place.
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long long theValue = std::strtoll(theStart, &theEnd, 10);
  while (theEnd != nullptr && (*theEnd == ' ' || *theEnd == '\t')) ++theEnd;
  // "5000 " gives 5000, while "12s", "0", "-3" and an empty text give the default. A text of
  // blanks alone moves theEnd past theStart in the loop above and is caught by the value 0.
  if (theEnd == theStart || theEnd == nullptr || *theEnd != '\0' || errno != 0 || theValue <= 0 ||
      theValue > static_cast<long long>(UINT32_MAX)) {
    return kkdcrDefaultTime;
  }
  return static_cast<uint32_t>(theValue);
}

int32_t KDUIEOpenInGameCredits::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  mScrollTime = KDCreditsScrollTime(KDGetString(kkdcrTimeString).ToUTF8());
  if (auto* const theLabel = inForm->GetControl<UITextLabel>(kkdcrLabel)) {
    theLabel->DeleteArray();
    theLabel->SetAlignment(2);
    for (uint32_t theID = kkdcrFirstLine; theID <= kkdcrLastLine; ++theID) {
      // The flag is false for the first line alone, which has no text before it.
      theLabel->AppendText(UIMarkup::Escape(KDGetString(theID).ToUTF8()), theID != kkdcrFirstLine);
    }
    theLabel->SetStartingDisplayLine(0);
    // The roll's end leaves the credits as the keys do.
    auto* const theEnd = new KDUIEExitInGameCredits();
    // Set before ScrollText starts the roll, so the trigger is in place whenever the roll ends.
    theLabel->SetTriggerEvent(kuitrScrollFinished, theEnd);
    theEnd->Dereference();
    theLabel->ScrollText(mScrollTime, 0);
  }
  // Done outside the label's block, so Escape and Space leave the form even when the label is
  // missing.
  inForm->RemoveAllHotKeys();
  for (const uint32_t theKey : {kCRKeyEscape, kCRKeySpace}) {
    auto* const theExit = new KDUIEExitInGameCredits();
    inForm->AddHotKey(theKey, kuiNoKey, kuiNoKey, kuiNoKey, theExit, nullptr, nullptr, nullptr, 0);
    theExit->Dereference();
  }
  return kuieDone;
}

int32_t KDUIEExitInGameCredits::ProcessEvent(UIForm*, uintptr_t) {
  KDPopTopForm();
  return kuieDone;
}
