// The multiplayer screen's events and its join address check.
#include "kadrel/ui/KDUIEMultiplayerScreen.h"

#include <array>
#include <cctype>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// Reads one part at ioAt; false when there are no digits or it overflows.
bool MPReadPart(const std::string& inText, size_t& ioAt, uint64_t& outValue) {
  uint32_t theBase = 10;
  if (ioAt < inText.size() && inText[ioAt] == '0') {
    theBase = 8;
    if (ioAt + 1 < inText.size() && (inText[ioAt + 1] == 'x' || inText[ioAt + 1] == 'X')) {
      theBase = 16;
      ioAt += 2;
    }
  }
  const size_t theStart = ioAt;
  outValue = 0;
  for (; ioAt < inText.size(); ++ioAt) {
    const auto theCharacter = static_cast<unsigned char>(inText[ioAt]);
    uint32_t theDigit = 0;
    if (std::isdigit(theCharacter) != 0) {
      theDigit = theCharacter - '0';
    } else if (theBase == 16 && std::isxdigit(theCharacter) != 0) {
      theDigit = static_cast<uint32_t>(std::tolower(theCharacter) - 'a' + 10);
    } else {
      break;
    }
    if (theDigit >= theBase) return false;
    outValue = outValue * theBase + theDigit;
    if (outValue > 0xFFFFFFFFull) return false;
  }
  // "0" alone is a part; "0x" with nothing after it is one too, as 0.
  return ioAt > theStart || theBase != 10;
}
}  // namespace

bool KDIsJoinAddress(const std::string& inText) {
  std::array<uint64_t, 4> theParts{};
  size_t theCount = 0;
  size_t theAt = 0;
  while (true) {
    if (theCount == theParts.size()) return false;
    if (theAt >= inText.size() || std::isdigit(static_cast<unsigned char>(inText[theAt])) == 0) return false;
    if (!MPReadPart(inText, theAt, theParts[theCount])) return false;
    ++theCount;
    if (theAt < inText.size() && inText[theAt] == '.') {
      ++theAt;
      continue;
    }
    break;
  }
  for (; theAt < inText.size(); ++theAt) {
    if (std::isspace(static_cast<unsigned char>(inText[theAt])) == 0) return false;
  }
  // The last part fills what the others leave; the others are one byte.
  static constexpr std::array<uint64_t, 4> kLastLimit{0xFFFFFFFFull, 0xFFFFFFull, 0xFFFFull, 0xFFull};
  uint64_t theAddress = 0;
  for (size_t i = 0; i + 1 < theCount; ++i) {
    if (theParts[i] > 0xFF) return false;
    theAddress |= theParts[i] << (24 - 8 * i);
  }
  if (theParts[theCount - 1] > kLastLimit[theCount - 1]) return false;
  theAddress |= theParts[theCount - 1];
  return theAddress != 0xFFFFFFFFull;
}

namespace {
constexpr uint32_t kMPOnlineButton = 2, kMPBackButton = 11, kMPEscapeKey = 1;

void MPOpen(UIForm* inForm) {
  if (inForm == nullptr) return;
  using Kind = KDUIEMultiplayerScreenEvent::Kind;
  auto* const theActivate = new KDUIEMultiplayerScreenEvent(Kind::kActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  inForm->RemoveAllHotKeys();
  auto* const theBack = new KDUIEMultiplayerScreenEvent(Kind::kMainMenu);
  inForm->AddHotKey(kMPEscapeKey, kuiNoKey, kuiNoKey, kuiNoKey, theBack, nullptr, nullptr, nullptr, 0);
  SetControlTriggerEvent(inForm->GetControlByID(kMPBackButton), kuitrReleased, theBack);
  UIControl* const theOnline = inForm->GetControlByID(kMPOnlineButton);
  if (theOnline != nullptr) theOnline->SetDisplayMode(1);
  SetControlTriggerEvent(theOnline, kuitrReleased, new KDUIEMultiplayerScreenEvent(Kind::kGameSpy));
}
}  // namespace

const char* KDUIEMultiplayerScreenEvent::GetClassName() const {
  switch (mKind) {
    case kOpen: return "KDUIEMSOpenMultiplayerScreen";
    case kActivate: return "KDUIEMSActivate";
    case kGameSpy: return "KDUIEMSGameSpy";
    default: return "KDUIEMSMainMenu";
  }
}

int32_t KDUIEMultiplayerScreenEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  switch (mKind) {
    case kOpen: MPOpen(inForm); break;
    case kActivate:
      if (auto* const theButton = inForm != nullptr ? inForm->GetControl<UIButton>(kMPOnlineButton) : nullptr) {
        theButton->SetEnabled(true);
      }
      break;
    case kGameSpy: {
      UIForm* const theLogin = gUIManager != nullptr ? gUIManager->GetFormByID(kkdgsLoginForm) : nullptr;
      if (theLogin == nullptr) return kuieFailed;
      auto* const theOpen = new KDUIEGSAccountEvent(KDUIEGSAccountEvent::kLSEOpen);
      theLogin->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->Push(theLogin, true);
      break;
    }
    case kMainMenu:
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
      break;
  }
  return kuieDone;
}
