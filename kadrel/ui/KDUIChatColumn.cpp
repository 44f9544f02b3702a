// The chat column: scrolling and continuation lines.
#include "kadrel/ui/KDUIChatColumn.h"

#include "engine/ui/UIMarkup.h"
#include "kadrel/ui/KDUICChatLine.h"

void KDUIChatColumn::Scroll() {
  for (size_t i = 0; i + 1 < mLines.size(); ++i) {
    if (mLines[i + 1]->GetVisible()) {
      mLines[i]->CopyFrom(*mLines[i + 1]);
    } else {
      mLines[i]->Hide();
    }
  }
}

uint32_t KDUIChatColumn::AddMessage(const UIColour& inNameColour, const std::string& inName, const std::string& inPrefix,
                                    const std::string& inMessage, uint32_t inDuration, bool inFlag) {
  if (mLines.empty()) return 0;
  std::u32string theRest = UIMarkup::DecodeUTF8(inMessage);
  std::string theName = inName;
  std::string thePrefix = inPrefix;
  uint32_t theLines = 0;
  while (true) {
    Scroll();
    const uint32_t theFit = mLines.back()->SetMessage(inNameColour, theName, thePrefix, theRest, inDuration, inFlag);
    ++theLines;
    if (theFit >= theRest.size()) break;
    const bool theContinuation = theName.empty() && thePrefix.empty();
    // A continuation line that takes nothing (not even a line break) would
    // take nothing again on every further line: what cannot be placed is
    // dropped.
    if (theFit == 0 && theContinuation && theRest.front() != U'\n') break;
    theRest.erase(0, theFit);
    if (!theRest.empty() && theRest.front() == U'\n') theRest.erase(0, 1);
    if (theRest.empty()) break;
    theName.clear();
    thePrefix.clear();
  }
  return theLines;
}

void KDUIChatColumn::Update() {
  for (KDUICChatLine* theLine : mLines) theLine->Update();
}

void KDUIChatColumn::SetHeld(bool inHeld) {
  for (KDUICChatLine* theLine : mLines) inHeld ? theLine->Hold() : theLine->Release();
}
