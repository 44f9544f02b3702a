// Fuzzes the interface's texts from players and data: a help string with
// any tags through the technology and special-power parsers, with any
// custom unit name, and a peer's chat message (name and text) through the
// chat column. Input: the help string, a 0 byte, the custom name, a 0 byte,
// the chat name, a 0 byte, the chat message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIChatColumn.h"
#include "kadrel/ui/KDUITOPSpellGETextParser.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"

namespace {
/// Four chat lines of 110 pixels, one of 3 (narrower than a character).
KDUIChatColumn& Column() {
  static std::unique_ptr<UIForm> sForm = std::make_unique<UIForm>(nullptr, UIFormRecord{});
  static KDUIChatColumn sColumn = [] {
    std::vector<KDUICChatLine*> theLines;
    for (uint32_t i = 0; i < 5; ++i) {
      UIControlRecord theRecord;
      theRecord.mID = 10 + i;
      theRecord.mPixelHeight = 10;
      auto* theLine = new KDUICChatLine(sForm.get(), theRecord, {0.0f, 14.0f * static_cast<float>(i), i == 0 ? 3.0f : 110.0f, 14.0f});
      sForm->AddControl(theLine);
      theLines.push_back(theLine);
    }
    KDUIChatColumn theColumn;
    theColumn.SetLines(theLines);
    return theColumn;
  }();
  return sColumn;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theInput(reinterpret_cast<const char*>(inData), inSize);
  std::vector<std::string> theParts(4);
  size_t thePart = 0;
  for (const char theChar : theInput) {
    if (theChar == '\0' && thePart + 1 < theParts.size()) {
      ++thePart;
    } else {
      theParts[thePart] += theChar;
    }
  }
  KDUITOPTechGETextParser theParser(nullptr);
  theParser.mCustomName = theParts[1];
  const std::string theText = theParser.Parse(theParts[0]);
  // A custom name shows exactly as typed: never more tags than the string had.
  if (theText.size() > 64 * (theParts[0].size() + theParts[1].size()) + 4096) __builtin_trap();
  // The special-power parser expands nothing: at most one escape a character.
  KDUITOPSpellGETextParser theSpell(0, 0);
  if (theSpell.Parse(theParts[0]).size() > 2 * theParts[0].size()) __builtin_trap();
  KDUIChatColumn& theColumn = Column();
  const uint32_t theLines = theColumn.AddMessage({1, 0, 0, 1}, theParts[2], "", theParts[3], 1000, false);
  // Each line takes at least one character or ends the message.
  if (theLines > theParts[3].size() + 2) __builtin_trap();
  UIDrawList theItems;
  for (const KDUICChatLine* theLine : theColumn.GetLines()) theLine->CopyData(theItems);
  return 0;
}
