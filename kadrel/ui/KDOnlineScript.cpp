// The online script's reader and steps: each step calls what its screen's
// event calls, under the interface lock and then the object's lock.
#include "kadrel/ui/KDOnlineScript.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/es/ESDebugOut.h"
#include "engine/is/ISInputScript.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDUIEGSWelcomeEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

namespace {

// The password step needs this form to be the current one, not merely visible, because it pops the
// top form before it joins.
constexpr uint32_t kKDOSRoomPasswordForm = 60;

/// Each verb and its least count of words; with a rest the last word is
/// the rest of the line.
struct KDOSVerb {
  const char* mName;
  // Parse accepts a step only with exactly this many words, and TryStep indexes them without
  // checking, so a count changed here must be matched there.
  size_t mWords;
  bool mRest;
};
// With the rest flag, "host 4 - My Game" gives the words "4", "-" and "My Game". A verb added here
// also needs a branch in TryStep; without one its step is never done and the script stays on it.
constexpr KDOSVerb kKDOSVerbs[] = {
    {"logon", 2, false},   {"channel", 1, true}, {"host", 3, true},      {"join", 1, true},
    {"password", 1, false}, {"form", 1, false},  {"seated", 1, true},    {"whisper", 2, true},
    {"whispered", 1, true}, {"ignore", 1, true}, {"ignoring", 1, true},  {"automatch", 0, false},
    {"wait", 1, true},      {"mark", 1, true},   {"quit", 0, false}};

/// Room passwords are typed in lower case on forms 50 and 60.
std::string KDOSLower(std::string inText) {
  // Only the bytes A to Z change, so multibyte UTF-8 characters pass through intact.
  for (char& theCharacter : inText) {
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  return inText;
}

bool KDOSReadNumber(const std::string& inText, int32_t& outValue) {
  // Six digits at most (999999) keep the sum below within int32_t. A sign or a space fails the
  // digit test, and outValue is written only on success.
  if (inText.empty() || inText.size() > 6) return false;
  int32_t theValue = 0;
  for (char theCharacter : inText) {
    if (theCharacter < '0' || theCharacter > '9') return false;
    theValue = theValue * 10 + (theCharacter - '0');
  }
  outValue = theValue;
  return true;
}

bool KDOSFormVisible(uint32_t inForm) { return KDGameSpy::GetScreens().IsFormVisible(inForm); }

/// Whether a human named inName holds a set-up slot.
bool KDOSSeated(const std::string& inName) {
  KDGameOptions* const theOptions = gWorld.mSetupOptions;
  if (theOptions == nullptr) return false;
  TSReadWriteLock* const theLock = theOptions->GetLock();
  if (theLock != nullptr) theLock->ReadLock();
  bool theFound = false;
  for (const KDPlayerSlotOptions& theSlot : theOptions->mPlayerSlots) {
    // The scan has no early return, so the read lock taken above is released on the single way
    // out.
    theFound = theFound || (KDLobbySlot::Kind(theSlot) == 1 && theSlot.mName.ToUTF8() == inName);
  }
  if (theLock != nullptr) theLock->ReadUnlock();
  return theFound;
}

}  // namespace

// All or nothing: the steps gather in a local list and reach outSteps only when the whole text
// parses. On failure outSteps is untouched and outErrorLine holds the line's number counted from
// 1; on success it is 0.
ESResult KDOnlineScript::Parse(const std::string& inText, std::vector<KDOnlineScriptStep>& outSteps,
                               uint32_t& outErrorLine) {
  std::vector<KDOnlineScriptStep> theSteps;
  std::istringstream theLines(inText);
  std::string theLine;
  uint32_t theNumber = 0;
  outErrorLine = 0;
  while (std::getline(theLines, theLine)) {
    ++theNumber;
    // Load reads in binary mode, so a CRLF file leaves the carriage return here, where it would
    // become part of the last word.
    if (!theLine.empty() && theLine.back() == '\r') theLine.pop_back();
    const size_t theStart = theLine.find_first_not_of(' ');
    // Blank lines and # lines are skipped before the limits are tested, yet they count in
    // theNumber, so a reported line matches the file. Only spaces are skipped; a leading tab
    // becomes part of the verb and fails.
    if (theStart == std::string::npos || theLine[theStart] == '#') continue;
    if (theLine.size() > kkdMaxOnlineScriptLine || theSteps.size() >= kkdMaxOnlineScriptSteps) {
      outErrorLine = theNumber;
      return keseCorruptData;
    }
    KDOnlineScriptStep theStep;
    size_t theAt = theLine.find(' ', theStart);
    // For a verb standing alone theAt is npos; the count is then still huge and substr stops at
    // the end of the line.
    theStep.mVerb = theLine.substr(theStart, theAt - theStart);
    const KDOSVerb* theVerb = nullptr;
    for (const KDOSVerb& theKnown : kKDOSVerbs) {
      if (theStep.mVerb == theKnown.mName) theVerb = &theKnown;
    }
    if (theVerb == nullptr) {
      outErrorLine = theNumber;
      return keseCorruptData;
    }
    for (size_t w = 0; w < theVerb->mWords && theAt != std::string::npos; ++w) {
      const size_t theWord = theLine.find_first_not_of(' ', theAt);
      if (theWord == std::string::npos) break;
      // For "whisper Ann see you" the first pass takes "Ann" and stops at the next space; the
      // second is the last word of a rest verb, so it takes "see you" and sets theAt to npos,
      // which leaves nothing trailing.
      theAt = theVerb->mRest && w + 1 == theVerb->mWords ? std::string::npos : theLine.find(' ', theWord);
      theStep.mWords.push_back(theLine.substr(theWord, theAt - theWord));
    }
    // Anything after the last word is a mistake, not a word to drop.
    const bool theTrailing = theAt != std::string::npos && theLine.find_first_not_of(' ', theAt) != std::string::npos;
    int32_t theNumberWord = 0;
    // The value is dropped here and read again in TryStep; this test is why the host step there
    // can ignore KDOSReadNumber's result.
    const bool theBadNumber = (theStep.mVerb == "form" || theStep.mVerb == "host") && !theStep.mWords.empty() &&
                              !KDOSReadNumber(theStep.mWords[0], theNumberWord);
    // Too few words show in the count, too many in theTrailing: "logon a b c" stops at the space
    // before "c". Trailing spaces alone are accepted.
    if (theStep.mWords.size() != theVerb->mWords || theTrailing || theBadNumber) {
      outErrorLine = theNumber;
      return keseCorruptData;
    }
    theSteps.push_back(std::move(theStep));
  }
  outSteps = std::move(theSteps);
  return keseOK;
}

ESResult KDOnlineScript::Load(const std::string& inPath) {
  // The input scripts' switch: only test builds drive the game from a file.
  if (!ISInputScript::GetAllowed()) return keseUnsupported;
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return keseFileNotFound;
  std::ostringstream theText;
  theText << theFile.rdbuf();
  std::vector<KDOnlineScriptStep> theSteps;
  uint32_t theLine = 0;
  const ESResult theResult = Parse(theText.str(), theSteps, theLine);
  if (theResult != keseOK) {
    ESDebugOut("KDOnlineScript: line %u is not a step\n", theLine);
    return theResult;
  }
  // Reached only after a clean parse, so a failed load keeps the earlier steps and the position in
  // them.
  mSteps = std::move(theSteps);
  mNext = 0;
  return keseOK;
}

// Performs at most one step a call. A step that is not done leaves mNext alone and is tried again
// on the next pass, with no limit on the tries.
void KDOnlineScript::RunPass() {
  if (GetFinished()) return;
  const KDOnlineScriptStep& theStep = mSteps[mNext];
  std::string theNote;
  bool theDone = false;
  {
    KDUILockGuard theGuard(gUIManager);
    theDone = TryStep(theStep, theNote);
  }
  if (!theDone) return;
  // The log names the step, never its words: a log-on's carry a password.
  ESDebugOut("KDOnlineScript: step %zu %s done%s\n", mNext + 1, theStep.mVerb.c_str(), theNote.c_str());
  ++mNext;
  // Called outside the guard's scope, so the callback does not run under the interface lock taken
  // above, and with mNext already past the quit step.
  if (theStep.mVerb == "quit" && mQuit) mQuit();
}

// False means "not yet", not failure: RunPass repeats the step. The branches are ordered by need:
// first the verbs that work without gGameSpy, then logon, which creates it, then those that need a
// logged-in player.
bool KDOnlineScript::TryStep(const KDOnlineScriptStep& inStep, std::string& outNote) {
  const std::string& theVerb = inStep.mVerb;
  const std::vector<std::string>& theWords = inStep.mWords;
  if (theVerb == "wait") return std::filesystem::exists(theWords[0]);
  if (theVerb == "mark") {
    std::ofstream(theWords[0]) << "\n";
    return true;
  }
  if (theVerb == "quit") return true;
  if (theVerb == "form") {
    int32_t theForm = 0;
    return KDOSReadNumber(theWords[0], theForm) && KDOSFormVisible(static_cast<uint32_t>(theForm));
  }
  if (theVerb == "seated") {
    if (!KDOSSeated(theWords[0])) return false;
    if (dynamic_cast<KDServer*>(gCommunications) != nullptr) outNote = " as host";
    return true;
  }
  if (theVerb == "logon") {
    if (gGameSpy == nullptr) gGameSpy = new KDGameSpy();
    KDGameSpyLockGuard theGuard;
    gGameSpy->Login(theWords[0], theWords[1]);
    // Done as soon as the log-on is requested; the later online verbs wait for IsLoggedIn
    // themselves.
    return true;
  }
  if (gGameSpy == nullptr) return false;
  if (theVerb == "automatch") {
    {
      KDGameSpyLockGuard theGuard;
      if (!gGameSpy->IsLoggedIn() || !KDOSFormVisible(kkdgsWelcomeForm) || gUIManager == nullptr) return false;
    }
    // The waiting form opens first, as the welcome form's button opens it;
    // the automatch takes the object's lock itself.
    if (UIForm* const theWaiting = gUIManager->GetFormByID(kkdgsAutomatchForm)) {
      auto* const theOpen = new KDUIEGSWelcomeEvent(KDUIEGSWelcomeEvent::kGALEOpen);
      theWaiting->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->Push(theWaiting, true);
    }
    KDGSStartStoredAutomatch();
    KDGameSpyLockGuard theGuard;
    // A refusal also completes the step, so it is not retried; only the log's note tells the two
    // apart.
    outNote = gGameSpy->IsAutomatchRunning() ? " waiting" : " refused";
    return true;
  }
  // Held to the end of the function, so the verbs below look up an index and use it under one
  // lock.
  KDGameSpyLockGuard theGuard;
  if (!gGameSpy->IsLoggedIn()) return false;
  if (theVerb == "channel") {
    if (!KDOSFormVisible(kkdgsWelcomeForm)) return false;
    for (int32_t i = 0; i < gGameSpy->GetChannelCount(); ++i) {
      const gsGroupRoom& theChannel = *gGameSpy->GetChannel(i);
      if (theChannel.mName != theWords[0]) continue;
      // A failed join is accepted when the channel is already the current one, so the lobby form
      // still opens; otherwise the step is retried.
      if (!gGameSpy->JoinChannel(i) && static_cast<uint32_t>(theChannel.mGroupId) != gGameSpy->GetCurrentChannel()) {
        return false;
      }
      auto* const theOpen = new KDUIEGSCLSEOpen();
      KDGameSpy::GetScreens().PushForm(kkdgsChatLobbyForm, theOpen);
      theOpen->Dereference();
      return true;
    }
    return false;
  }
  if (theVerb == "host") {
    if (!KDOSFormVisible(kkdgsChatLobbyForm) || gGameSpy->IsJoining()) return false;
    int32_t theMax = 0;
    KDOSReadNumber(theWords[0], theMax);
    // A lone "-" stands for no password, since the words are split at spaces and an empty one
    // cannot be written.
    gGameSpy->HostGameRoom(theWords[2], theMax, theWords[1] == "-" ? std::string() : KDOSLower(theWords[1]));
    outNote = gGameSpy->IsHosting() ? " hosting" : " refused";
    return true;
  }
  if (theVerb == "join") {
    if (!KDOSFormVisible(kkdgsChatLobbyForm) || gGameSpy->IsJoining()) return false;
    for (int32_t i = 0; i < gGameSpy->GetGameRoomCount(); ++i) {
      if (gGameSpy->GetGameRoom(i)->mName != theWords[0]) continue;
      gGameSpy->SelectGameRoom(i);
      // The first room of that name decides; when its join returns false, the next pass searches
      // the list afresh.
      return gGameSpy->JoinGameRoom(i);
    }
    return false;
  }
  if (theVerb == "password") {
    UIForm* const theCurrent = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    if (theCurrent == nullptr || theCurrent->GetID() != kKDOSRoomPasswordForm) return false;
    gUIManager->Pop(true);
    gGameSpy->JoinGameRoomWithPassword(KDOSLower(theWords[0]));
    return true;
  }
  if (theVerb == "whisper") return gGameSpy->SendPrivateMessageByName(theWords[0], theWords[1]);
  // Compares the latest sender only, so a whisper followed by another player's before this pass no
  // longer matches.
  if (theVerb == "whispered") return gGameSpy->GetLastWhisperSender() == theWords[0];
  if (theVerb == "ignore") {
    for (const gsRoomMember& theMember : gGameSpy->GetRoomMembers()) {
      // The script names the player by display nick, but the ignore call takes the chat nick.
      if (theMember.mDisplayNick == theWords[0]) return gGameSpy->IgnorePlayer(theMember.mChatNick);
    }
    return false;
  }
  if (theVerb == "ignoring") {
    for (int32_t i = 0; i < gGameSpy->GetIgnoreListCount(); ++i) {
      if (gGameSpy->GetIgnoree(i)->mName == theWords[0]) return true;
    }
    return false;
  }
  return false;
}
