// Fuzzes the game screen's message lines and status templates: any bytes
// (markup, broken multi-byte sequences) as a peer's name and text must be
// placed on at most seven lines, whatever the lines' width, without a
// picture reaching the drawing from the peer's text; and any bytes as a
// string template must be filled by position without reading past the
// arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIChatColumn.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 2 || inSize > 8192) return 0;
  // The table outlives the process's static destructors.
  static UResourceFile* const sStrings = new UResourceFile;
  gResource = sStrings;
  const float theWidth = static_cast<float>(inData[0]) * 4.0f;  // 0 to 1020 pixels
  const std::string theBytes(reinterpret_cast<const char*>(inData + 1), inSize - 1);
  const size_t theSplit = theBytes.find('\n');
  const std::string theName = theSplit == std::string::npos ? std::string() : theBytes.substr(0, theSplit);
  const std::string theText = theSplit == std::string::npos ? theBytes : theBytes.substr(theSplit + 1);

  UIForm theForm(nullptr, UIFormRecord{});
  std::vector<KDUICChatLine*> theLines;
  for (uint32_t i = 0; i < 7; ++i) {
    UIControlRecord theRecord;
    theRecord.mID = 383 + i;
    auto* theLine = new KDUICChatLine(&theForm, theRecord, {10.0f, 30.0f + 14.0f * static_cast<float>(i), theWidth, 14.0f});
    theForm.AddControl(theLine);
    theLines.push_back(theLine);
  }
  KDUIChatColumn theColumn;
  theColumn.SetLines(theLines);
  theColumn.AddMessage({1.0f, 1.0f, 1.0f, 1.0f}, theName, "", theText, 1000, false);
  UIDrawList theItems;
  theForm.CopyData(theItems);
  for (const UIDrawItem& theItem : theItems) {
    if (!theItem.mPicture.empty()) std::abort();
  }

  sStrings->SetString(kkduiTimerMinutesString, UWideString(theText));
  KDUIScenarioTimer theTimer;
  theTimer.mName = theName;
  theTimer.mCurrentTime = static_cast<uint32_t>(inData[0]) * 1000u;
  (void)KDFormatScenarioTimer(theTimer);
  (void)KDFormatStatusString(kkduiTimerMinutesString, {theName});
  return 0;
}
