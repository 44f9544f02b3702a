// Fuzzes the game screen's messages as the form receives them: any bytes
// (markup, broken multi-byte sequences) as a peer's name and text of a game
// message, and as a player's name and timed and history texts, must reach
// the seven message lines and the labels 401 and 402 without a picture
// from them reaching the drawing; a repeated text within its suppression
// time changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "fuzz/FuzzGameForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The game's own texts the peer's parts are shown with; the game's keep
/// their markup (a colour), so a picture may come only from the peer.
constexpr const char* kFZGameTexts[] = {"", "Your town is under attack", "/r255/g0/b0#Low angle (F6)", "Chat: "};

/// The strings and the world of two players, made once.
struct FZSetting {
  FZSetting() {
    gResource = &mStrings;
    mStrings.SetString(7498, UWideString("/r%d/g%d/b%d#%s: %s/fd"));
    gWorld.SetNumberOfPlayers(2);
    gWorld.SetPlayer(1, new KDHumanPlayer(UWideString("H"), 1));
    gWorld.mLocalPlayerIndex = 1;
  }
  UResourceFile mStrings;
};

/// The form's whole drawing; aborts on a picture.
UIDrawList FZDrawing(const UIForm& inForm) {
  UIDrawList theItems;
  for (uint32_t i = 0; i < inForm.GetControlCount(); ++i) inForm.GetControlAt(i)->CopyData(theItems);
  for (const UIDrawItem& theItem : theItems) {
    if (!theItem.mPicture.empty()) std::abort();
  }
  return theItems;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 4 || inSize > 8192) return 0;
  static const FZSetting* const sSetting = new FZSetting;
  (void)sSetting;
  // Width of the lines, the game's text, the suppression time, then the
  // peer's parts split at line breaks: name, text, player name, timed text.
  const float theWidth = static_cast<float>(inData[0]) * 4.0f;
  const std::string theGameText = kFZGameTexts[inData[1] % std::size(kFZGameTexts)];
  const uint32_t theSuppression = inData[2] % 2 == 0 ? 0u : (1u + inData[2]) * 1000u;
  std::string theParts[4];
  {
    const std::string theBytes(reinterpret_cast<const char*>(inData + 3), inSize - 3);
    size_t theAt = 0;
    for (size_t k = 0; k < 4 && theAt <= theBytes.size(); ++k) {
      const size_t theEnd = k == 3 ? std::string::npos : theBytes.find('\n', theAt);
      theParts[k] = theBytes.substr(theAt, theEnd == std::string::npos ? std::string::npos : theEnd - theAt);
      if (theEnd == std::string::npos) break;
      theAt = theEnd + 1;
    }
  }

  KDUIFMainGame theForm(&fuzz::GameFormManager(), fuzz::GameFormRecord());
  for (uint32_t i = 0; i < 7; ++i) {
    UIControlRecord theRecord;
    theRecord.mID = 383 + i;
    theRecord.mType = KDUICChatLine::kControlType;
    theForm.AddControl(new KDUICChatLine(&theForm, theRecord, {6.0f, 30.0f + 14.0f * static_cast<float>(i), theWidth, 14.0f}));
  }
  for (const uint32_t theID : {401u, 402u}) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theForm.AddControl(new UITextLabel(&theForm, theRecord, {6.0f, 130.0f + 70.0f * (theID - 401u), 400.0f, 60.0f}));
  }

  KDGameMessageRecord theMessage;
  theMessage.mText = UWideString(theGameText);
  theMessage.mSender = UWideString(theParts[0]);
  theMessage.mExtraText = UWideString(theParts[1]);
  theMessage.mDisplayTime = 10000;
  theMessage.mRepeatInterval = theSuppression;
  theForm.AddGameMessage(theMessage);
  uint32_t theShown = 0;
  for (uint32_t theID = 383; theID <= 389; ++theID) theShown += theForm.GetControlByID(theID)->IsShown() ? 1 : 0;
  if (theShown == 0 || theShown > 7) std::abort();
  const UIDrawList theOnce = FZDrawing(theForm);
  theForm.AddGameMessage(theMessage);
  const UIDrawList theTwice = FZDrawing(theForm);
  if (theSuppression != 0 && theTwice.size() != theOnce.size()) std::abort();

  KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  thePlayer->mName = UWideString(theParts[2]);
  thePlayer->mTimedMessages = {{UWideString(theParts[3]), 1, 12000.0f}, {UWideString(theParts[1]), 0, 0.0f}};
  thePlayer->mMessageHistory = {{UWideString(theParts[3]), 1, 0.0f}, {UWideString(theParts[0]), 7, 0.0f}};
  theForm.RefreshMessageLabels();
  (void)FZDrawing(theForm);
  return 0;
}
