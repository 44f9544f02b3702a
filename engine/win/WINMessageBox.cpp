// Message boxes shown as text when no window can show them.
#include "engine/win/WINMessageBox.h"

#include <atomic>
#include <cstdio>

#include "engine/es/ESDebugOut.h"

namespace {
std::atomic<WINMessageBoxHandler> sHandler{nullptr};
}  // namespace

int WINMessageBox(const char* inText, const char* inCaption, uint32_t inType) {
  const char* theText = inText != nullptr ? inText : "";
  const char* theCaption = inCaption != nullptr ? inCaption : "";
  const WINMessageBoxHandler theHandler = sHandler.load();
  if (theHandler != nullptr) return theHandler(theText, theCaption, inType);
  // Standard error always: the user must see it even when the debug
  // output is quiet. The log keeps a copy for reports.
  if (theCaption[0] != '\0') {
    std::fprintf(stderr, "%s: %s\n", theCaption, theText);
  } else {
    std::fprintf(stderr, "%s\n", theText);
  }
  std::fflush(stderr);
  ESDebugOut("WINMessageBox: [%s] %s\n", theCaption, theText);
  return kwinIDOK;
}

void WINSetMessageBoxHandler(WINMessageBoxHandler inHandler) { sHandler.store(inHandler); }
