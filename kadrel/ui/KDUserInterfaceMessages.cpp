// The posting functions of the user-interface thread: one per message, each
// posting to the thread's mailbox from any thread. Records posted with a
// message belong to the handler; a refused post frees them here.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/fs/FSFile.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ts/TSThread.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The last percent shown by SetLoadPercent (process-wide, as the loading
/// screen has one bar).
std::atomic<int32_t> sLoadPercent{0};

// Message arguments are uintptr_t, so a bool travels as exactly 1 or 0.
uintptr_t Flag(bool inFlag) { return inFlag ? 1 : 0; }
}  // namespace

// The posting functions below go through here, so its result is what tells them whether the thread
// accepted the message and with it any record, copy or reference the message carries. The fourth
// argument of the thread's Post is fixed at true; inSecond is handed on as the fifth.
ESResult KDUserInterface::Post(uint32_t inID, uintptr_t inA, uintptr_t inB, bool inSecond) {
  return mThread->Post(inID, inA, inB, true, inSecond);
}

// The kind and the value travel in a heap record and inFlag as the second argument, because a
// message holds just two words.
ESResult KDUserInterface::PostGraphicsRequestAndWait(int32_t inKind, bool inValue, uint8_t inFlag) {
  auto* theRequest = new KDScreenCaptureRequest;
  theRequest->mMode = inKind;
  theRequest->mPostGame = inValue;
  const ESResult theResult = Post(kkduiGraphicsRequestAndWait, reinterpret_cast<uintptr_t>(theRequest), inFlag);
  // Once the post is accepted the record may already have been handled and freed on the other
  // thread, so it must not be touched after keseOK. After a refusal no handler will see it, and
  // this is the last place that can free it.
  if (theResult != keseOK) delete theRequest;
  return theResult;
}

// Works in two separate steps: the pre-loading thread is asked for the technology's data when
// there is something to load, and the user-interface thread is told the player and the technology
// in either case. The second post alone decides the result.
ESResult KDUserInterface::PostForwardPreload(int32_t inTechnologyID) {
  const int32_t thePlayer = gWorld.mLocalPlayerIndex;
  // kkduiNoTechnology, a missing pre-loading thread or a negative player index skips the load. The
  // index is tested before the cast below, which would turn -1 into 4294967295.
  if (inTechnologyID != kkduiNoTechnology && gDataPreLoadingThread != nullptr && thePlayer >= 0) {
    gDataPreLoadingThread->PostLoadTechnologyData(static_cast<uint32_t>(thePlayer), inTechnologyID);
  }
  // Both numbers are signed: -1 is sent as a word of one bits, and casting that back to int32_t
  // gives -1 again.
  return Post(kkduiForwardPreload, static_cast<uintptr_t>(static_cast<intptr_t>(thePlayer)),
              static_cast<uintptr_t>(static_cast<intptr_t>(inTechnologyID)));
}

ESResult KDUserInterface::PostShowCivilizationName() { return Post(kkduiShowCivilizationName, 0, 0); }
ESResult KDUserInterface::PostSetCommandGroupPage(uintptr_t inObject, uintptr_t inPage) {
  return Post(kkduiSetCommandGroupPage, inObject, inPage);
}
ESResult KDUserInterface::PostScenarioFinished(int32_t inOutcome, bool inAsk) {
  return Post(kkduiScenarioFinished, static_cast<uintptr_t>(static_cast<intptr_t>(inOutcome)), Flag(inAsk));
}
ESResult KDUserInterface::PostLobbyCountdownTick(uint32_t inSeconds, bool inFlag) {
  return Post(kkduiLobbyCountdownTick, inSeconds, Flag(inFlag));
}

// The message is copied, so the caller's record may go out of scope as soon as this returns.
ESResult KDUserInterface::PostAddChatMessage(const KDDialogMessageRecord& inMessage) {
  auto* theRecord = new KDDialogMessageRecord(inMessage);
  const ESResult theResult = Post(kkduiAddChatMessage, reinterpret_cast<uintptr_t>(theRecord), 0);
  if (theResult != keseOK) delete theRecord;
  return theResult;
}

ESResult KDUserInterface::PostEditorEnableGroup(uint32_t inGroup, uint32_t inTab) {
  return Post(kkduiEditorEnableGroup, inGroup, inTab);
}

ESResult KDUserInterface::PostEndCinematic(const KDViewRectangle& inRectangle, bool inApply) {
  // The pointer doubles as the inApply flag: with inApply false the handler gets null, and nothing
  // else tells the two cases apart, as the second argument is 0 either way.
  KDViewRectangle* theCopy = inApply ? new KDViewRectangle(inRectangle) : nullptr;
  const ESResult theResult = Post(kkduiEndCinematic, reinterpret_cast<uintptr_t>(theCopy), 0);
  if (theResult != keseOK) delete theCopy;
  return theResult;
}

ESResult KDUserInterface::PostBeginCinematic() { return Post(kkduiBeginCinematic, 0, 0); }
ESResult KDUserInterface::PostTestScenarioFromCopy() { return Post(kkduiTestScenarioFromCopy, 0, 0); }
// The form is posted as a bare pointer without taking a reference, unlike the event in PostEvent,
// so this post does not keep it alive. The flag is the first argument and the form the second, the
// reverse of PostPopForm.
ESResult KDUserInterface::PostPopFormSynchronized(bool inFlag, UIForm* inForm) {
  return Post(kkduiPopFormSynchronized, Flag(inFlag), reinterpret_cast<uintptr_t>(inForm));
}
ESResult KDUserInterface::PostEndSessionToForm(uint32_t inFormID) { return Post(kkduiEndSessionToForm, inFormID, 0); }
// The flag is the second argument here and the first is 0, while PostRestartOrReturnToEditor sends
// its flag first; each handler has to read the matching one.
ESResult KDUserInterface::PostCancelJoin(bool inFlag) { return Post(kkduiCancelJoin, 0, Flag(inFlag)); }
ESResult KDUserInterface::PostLeaveEditor() { return Post(kkduiLeaveEditor, 0, 0); }
ESResult KDUserInterface::PostRestartOrReturnToEditor(bool inFlag) {
  return Post(kkduiRestartOrReturnToEditor, Flag(inFlag), 0);
}
ESResult KDUserInterface::PostQuit() { return Post(kkduiQuit, 0, 0); }
ESResult KDUserInterface::PostPauseGameScreenMedia(bool inPause) {
  return Post(kkduiPauseGameScreenMedia, Flag(inPause), 0);
}
ESResult KDUserInterface::PostCloseOnlineService(UIForm* inForm) {
  return Post(kkduiCloseOnlineService, reinterpret_cast<uintptr_t>(inForm), 0);
}
ESResult KDUserInterface::PostShowLoadedMainScreen() { return Post(kkduiShowLoadedMainScreen, 0, 0); }
ESResult KDUserInterface::PostGameFormTick() { return Post(kkduiGameFormCurrentTick, 0, 0); }
ESResult KDUserInterface::PostOnlineServiceError(UIForm* inForm, uint32_t inStringID) {
  return Post(kkduiOnlineServiceError, reinterpret_cast<uintptr_t>(inForm), inStringID);
}

ESResult KDUserInterface::PostOpenLoadingScreen() {
  // The scenario editor's own world, loaded while no game is in progress,
  // opens its loading screen in the game.
  const auto* const theManager = dynamic_cast<const KDUIManager*>(gUIManager);
  // The cast gives null when the manager is missing or of another type, and then
  // gWorld.mEditorGame alone marks the editor. A game in progress rules the editor case out
  // whichever of the two is set.
  const bool theEditor =
      ((theManager != nullptr && theManager->GetScenarioEditorActive()) || gWorld.mEditorGame) && !gWorld.mGameInProgress;
  return Post(theEditor ? kkduiOpenLoadingScreenInGame : kkduiOpenLoadingScreen, 0, 0, true);
}

ESResult KDUserInterface::PostLoadGameFile(const FSFileSpec& inFile) {
  // A heap copy, since the caller's file spec may be gone by the time the message is handled.
  auto* theCopy = new FSFileSpec(inFile);
  const ESResult theResult = Post(kkduiLoadGameFile, reinterpret_cast<uintptr_t>(theCopy), 0, true);
  if (theResult != keseOK) delete theCopy;
  return theResult;
}

// Sends a counted event across threads: the message holds one reference of its own, and the caller
// keeps whatever reference it had. A null event is answered with keseOutOfRange and nothing is
// posted.
ESResult KDUserInterface::PostEvent(UIEvent* inEvent, uintptr_t inArgument) {
  if (inEvent == nullptr) return keseOutOfRange;
  // Taken before the post, because the handler may run and drop the message's reference before
  // Post returns; taking it afterwards could touch an event that is already gone.
  inEvent->Reference();
  const ESResult theResult = Post(kkduiProcessEvent, reinterpret_cast<uintptr_t>(inEvent), inArgument);
  if (theResult != keseOK) inEvent->Dereference();
  return theResult;
}

ESResult KDUserInterface::PostStopGameScreenText() { return Post(kkduiStopGameScreenText, 0, 0); }
ESResult KDUserInterface::PostPopForm(UIForm* inForm, bool inFlag) {
  return Post(kkduiPopForm, reinterpret_cast<uintptr_t>(inForm), Flag(inFlag));
}
ESResult KDUserInterface::PostPushForm(UIForm* inForm, bool inFlag) {
  return Post(kkduiPushForm, reinterpret_cast<uintptr_t>(inForm), Flag(inFlag));
}

// Works like PostEvent for an action: a reference is counted for the message before posting and
// given back on refusal, and null is turned away with keseOutOfRange.
ESResult KDUserInterface::PostQueueLoadedAction(KDAction* inAction) {
  if (inAction == nullptr) return keseOutOfRange;
  inAction->Reference();
  const ESResult theResult = Post(kkduiQueueLoadedAction, reinterpret_cast<uintptr_t>(inAction), 0);
  if (theResult != keseOK) inAction->Dereference();
  return theResult;
}

// Posts the closed form with a record of the function to call and its data. inData is stored as a
// plain pointer, so what it points to must last until the function has run.
ESResult KDUserInterface::PostDestroyClosedForm(UIForm* inForm, void (*inFunction)(void*), void* inData) {
  auto* theRecord = new KDFormDestroyRecord{inFunction, inData};
  const ESResult theResult =
      Post(kkduiDestroyClosedForm, reinterpret_cast<uintptr_t>(inForm), reinterpret_cast<uintptr_t>(theRecord));
  // Frees just the record. After a refusal inFunction has not been called and inData is untouched,
  // so the caller still has to deal with both.
  if (theResult != keseOK) delete theRecord;
  return theResult;
}

ESResult KDUserInterface::PostHostNewSession() { return Post(kkduiHostNewSession, 0, 0); }
ESResult KDUserInterface::PostTestScenarioInPlace() { return Post(kkduiTestScenarioInPlace, 0, 0); }
ESResult KDUserInterface::PostSwapForm(UIForm* inForm, bool inFlag) {
  return Post(kkduiSwapForm, reinterpret_cast<uintptr_t>(inForm), Flag(inFlag));
}
ESResult KDUserInterface::PostChangeRasterizer(uint32_t inRasterizer, uint32_t inScreen) {
  return Post(kkduiChangeRasterizer, inRasterizer, inScreen);
}

ESResult KDUserInterface::PostGameMessage(float inRed, float inGreen, float inBlue, const UWideString& inText,
                                          const UWideString& inExtraText, uint32_t inDisplayTime,
                                          int32_t inDisplayMode, uint32_t inRepeatInterval) {
  return PostGameMessageWithSender(inRed, inGreen, inBlue, inText, UWideString(), inExtraText, inDisplayTime,
                                   inDisplayMode, inRepeatInterval);
}

// Copies the strings into a record for the handler. A result of keseOK does not prove that the
// message will be seen: outside a game it is dropped and still reported as keseOK, so callers need
// not test for a running game first.
ESResult KDUserInterface::PostGameMessageWithSender(float inRed, float inGreen, float inBlue,
                                                    const UWideString& inText, const UWideString& inSender,
                                                    const UWideString& inExtraText, uint32_t inDisplayTime,
                                                    int32_t inDisplayMode, uint32_t inRepeatInterval) {
  // Outside a game (and outside the editor's own game) nobody shows it.
  if (!gWorld.mGameInProgress && (gUIManager == nullptr || !gWorld.mEditorGame)) return keseOK;
  // The braces follow the field order of KDGameMessageRecord, where the display mode comes before
  // the display time; the parameters have them the other way round.
  auto* theRecord = new KDGameMessageRecord{inRed,    inGreen,       inBlue,        inText,
                                            inSender, inExtraText,   inDisplayMode, inDisplayTime,
                                            inRepeatInterval};
  const ESResult theResult = Post(kkduiAddGameMessage, reinterpret_cast<uintptr_t>(theRecord), 0);
  if (theResult != keseOK) delete theRecord;
  return theResult;
}

// A rule value of 2000 gives a display time of 6000 ms. A negative rule is raised to 0 before the
// cast, which would otherwise make it a huge unsigned time.
ESResult KDUserInterface::PostWhiteGameMessage(const UWideString& inText, uint32_t inRepeatInterval) {
  // Three times rule 25's integer value, in milliseconds (its float value is
  // another quantity).
  const auto theTime = static_cast<uint32_t>(std::max(0, KDWorldTable::GetIntValue(25))) * 3;
  // The text goes in as the extra text and the main text stays empty; the display mode keeps the
  // message out of the chat history.
  return PostGameMessage(1.0f, 1.0f, 1.0f, UWideString(), inText, theTime, kkduiDisplayNotLogged, inRepeatInterval);
}

ESResult KDUserInterface::PostCloseCommandPage() { return Post(kkduiCloseCommandPage, 0, 0); }
ESResult KDUserInterface::PostToggleCommandPage() { return Post(kkduiToggleCommandPage, 0, 0); }
ESResult KDUserInterface::PostRefreshObjectives() { return Post(kkduiRefreshObjectives, 0, 0); }
ESResult KDUserInterface::PostBlinkBriefingButtons() { return Post(kkduiBlinkBriefingButtons, 0, 0); }
ESResult KDUserInterface::PostRefreshGameStatus() { return Post(kkduiRefreshGameStatus, 0, 0); }
ESResult KDUserInterface::PostUpdateHelpString() { return Post(kkduiUpdateHelpString, 0, 0); }
ESResult KDUserInterface::PostUpdatePlayerEventButton(uint32_t inEvent) {
  return Post(kkduiUpdatePlayerEventButton, inEvent, 0);
}
ESResult KDUserInterface::PostRefreshPlayerEventButtons() { return Post(kkduiRefreshPlayerEventButtons, 0, 0); }
ESResult KDUserInterface::PostRefreshDiplomacy() { return Post(kkduiRefreshDiplomacy, 0, 0, true); }
ESResult KDUserInterface::PostSetForm42Progress(int32_t inValue) {
  return Post(kkduiSetForm42Progress, static_cast<uintptr_t>(static_cast<intptr_t>(inValue)), 0);
}
ESResult KDUserInterface::PostLobbyRefreshSlot(uint32_t inSlot, uintptr_t inValue) {
  return Post(kkduiLobbyRefreshSlot, inSlot, inValue);
}
ESResult KDUserInterface::PostLobbyRefreshOptions() { return Post(kkduiLobbyRefreshOptions, 0, 0); }
ESResult KDUserInterface::PostLagStatus(uint16_t inLagState, bool inNotify) {
  return Post(kkduiLagStatus, inLagState, Flag(inNotify));
}
ESResult KDUserInterface::PostSetPlayerLoadProgress(uint32_t inSlot, int32_t inValue) {
  return Post(kkduiSetPlayerLoadProgress, inSlot, static_cast<uintptr_t>(static_cast<intptr_t>(inValue)));
}
ESResult KDUserInterface::PostLobbySlotState(uint8_t inSlot, uint8_t inState) {
  return Post(kkduiLobbySlotState, inSlot, inState);
}
ESResult KDUserInterface::PostLobbyRefreshAll() { return Post(kkduiLobbyRefreshAll, 0, 0); }
ESResult KDUserInterface::PostRefreshScores() { return Post(kkduiRefreshScores, 0, 0, true); }
ESResult KDUserInterface::PostSetLoadText(uint32_t inStringID) { return Post(kkduiSetLoadText, inStringID, 0); }
ESResult KDUserInterface::PostRefreshGameStatusLocked() { return Post(kkduiRefreshGameStatusLocked, 0, 0, true); }
ESResult KDUserInterface::PostSetInputEnabled(bool inEnabled) { return Post(kkduiSetInputEnabled, Flag(inEnabled), 0); }

// Rounds and stores the local progress, tells the other machines when it reaches a new step of 20,
// and posts the percent to the local bar on every call. A load that climbs steadily from 0 to 100
// thus sends at most five network messages.
ESResult KDUserInterface::SetLoadPercent(float inFraction) {
  // NaN needs its own test: it compares false with both limits, so clamp would let it through to
  // lround, whose result for it is unspecified.
  const float theFraction = std::isnan(inFraction) ? 0.0f : std::clamp(inFraction, 0.0f, 1.0f);
  const auto thePercent = static_cast<int32_t>(std::lround(theFraction * 100.0f));
  // Storing the new percent and fetching the old one is a single atomic step, so two threads
  // reporting together do not both compare with the same earlier report.
  const int32_t thePrevious = sLoadPercent.exchange(thePercent);
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  // Without the callback the count is 1, which the test below treats as having nobody to tell.
  const uint32_t thePlayers = theLink.mGetPlayerCount ? theLink.mGetPlayerCount() : 1;
  // Every machine lays out the same set-up alike, so the local player's bar
  // index names the same bar everywhere; with no bar there is nothing to show.
  const int32_t theOwnBar = GetOwnBarIndex();
  // Integer division cuts the bar into steps: 39 to 41 goes from 1 to 2 and is sent, 41 to 59
  // stays at 2 and is not. A jump from 10 to 90 sends a single message with 90, and falling back
  // to 0 for the next load sends none.
  if (thePrevious / 20 < thePercent / 20 && thePlayers > 1 && theOwnBar >= 0) {
    KDSendToAllPlayers(new KDMLoadPercent(theOwnBar, thePercent));
  }
  return Post(kkduiSetLoadPercent, static_cast<uintptr_t>(thePercent), 0);
}

// Chooses the capture kind from the current form and the modifier keys held, then posts the
// request. The post's result is ignored, as PostGraphicsRequestAndWait has already freed the
// request on refusal.
void KDUserInterface::RequestScreenshot() {
  if (gPreferences.GetData().mAllowScreenshots == 0) return;
  const uint32_t theModifiers = gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0;
  const UIForm* theForm = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
  // In the editor's game any current form counts as the game form; with no current form the result
  // is false.
  const bool theGameForm = theForm != nullptr && (theForm->GetID() == kkduiGameForm || gWorld.mEditorGame);
  // The state is compared as a whole, so one modifier must be held alone: 4 and 2 together make 6,
  // which matches none and falls to the plain shot.
  if (theGameForm && (theModifiers == 4 || theModifiers == 2 || theModifiers == 1)) {
    const int32_t theKind = theModifiers == 4   ? kkduiCaptureWithoutInterface4
                            : theModifiers == 2 ? kkduiCaptureWithoutInterface2
                                                : kkduiCaptureShot;
    // Modifier 1 asks for the same kind as the plain shot below; the two requests differ just in
    // the last argument, 0 here and 1 there.
    PostGraphicsRequestAndWait(theKind, false, 0);
    return;
  }
  PostGraphicsRequestAndWait(kkduiCaptureShot, false, 1);
}
