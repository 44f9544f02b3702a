// The chat form and the chat log on the sample forms 18 and 29: which type
// a line goes out with, the private-message commands, a player who left,
// the log's lines and its saved section.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDChatLog.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIEChatEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Reads the whole of data/ui/forms.xml into one string through the stream buffer, so line breaks
// and spacing stay as they are. A file that can't be opened raises no error here and gives an
// empty string.
std::string ChatSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

// The switch needs only the active service, while a reply also needs a partner. Either letter case
// works, but the form is exact: "/i " with a trailing space, "/r" alone and "/rhello" without the
// space are all plain chat. A command that doesn't qualify is never swallowed, it falls back to
// kChat.
TEST(KDClassifyChatLine, PrivateCommandsNeedTheServiceAndExactForms) {
  struct Case {
    const char* mLine;
    bool mActive, mPartner;
    KDChatLineKind mKind;
  };
  for (const Case& theCase : {Case{"/i", true, false, KDChatLineKind::kPrivateSwitch},
                              Case{"/I", true, true, KDChatLineKind::kPrivateSwitch},
                              Case{"/i ", true, true, KDChatLineKind::kChat},
                              Case{"/i", false, true, KDChatLineKind::kChat},
                              Case{"/r hello", true, true, KDChatLineKind::kReply},
                              Case{"/R hello", true, true, KDChatLineKind::kReply},
                              Case{"/rhello", true, true, KDChatLineKind::kChat},
                              Case{"/r", true, true, KDChatLineKind::kChat},
                              Case{"/r hello", true, false, KDChatLineKind::kChat},
                              Case{"/r hello", false, true, KDChatLineKind::kChat}}) {
    EXPECT_EQ(KDClassifyChatLine(theCase.mLine, theCase.mActive, theCase.mPartner), theCase.mKind)
        << "\"" << theCase.mLine << "\" active " << theCase.mActive << " partner " << theCase.mPartner;
  }
}

// Puts one human player, "Ann", in slot 1 of the global world as the local player and catches all
// that the communications link would send. The world's former values are kept in the mSaved
// members and put back in TearDown().
class KDUIEChatTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return ChatSampleForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedCount = gWorld.mNumberOfPlayers;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    mSavedPlayer = gWorld.mPlayers[1];
    mSavedCheats = gWorld.mCheatsAllowed;
    mLocal = std::make_unique<KDHumanPlayer>(UWideString("Ann"), 1);
    mLocal->mCommID = 11;
    gWorld.mPlayers[1] = mLocal.get();
    // Slot 0 counts as well, so a single player in slot 1 makes the number 2.
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mCheatsAllowed = false;
    mStrings.SetString(kkdceEmptyLogString, UWideString("nothing said"));
    gResource = &mStrings;
    // Messages end up in mSent instead of going out. The fixture takes over a reference with each
    // one, so each must be dereferenced once, either by the test before it clears the list or by
    // TearDown().
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.emplace_back(inMessage); };
  }
  void TearDown() override {
    // gResource points at a member of this fixture, so it has to be reset before the fixture is
    // destroyed.
    gResource = nullptr;
    // The reply test installs callbacks that capture its local variables by reference. Replacing
    // the whole record drops them before another test could call into a stack frame that is gone.
    KDGetPrivateChat() = KDPrivateChat{};
    // The slot goes back to its old player before mLocal is reset below, otherwise the world would
    // be left with a pointer to a destroyed player.
    gWorld.mPlayers[1] = mSavedPlayer;
    gWorld.mNumberOfPlayers = mSavedCount;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gWorld.mCheatsAllowed = mSavedCheats;
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDUIManagerFixture::TearDown();
    mLocal.reset();
  }
  UIForm& Chat() { return *Form(kkdceChatForm); }
  UICheckBox& Radio(uint32_t inType) { return *Chat().GetControl<UICheckBox>(KDChatTypeButton(inType)); }
  // Runs the open event straight on the form without pushing the form, so the manager's stack
  // plays no part. The Dereference() gives up the reference that came with new.
  void OpenChat(uint32_t inMode) {
    auto* const theOpen = new KDUIECEOpenChat(inMode);
    theOpen->ProcessEvent(&Chat(), 0);
    theOpen->Dereference();
  }
  // inMode belongs to the send event and is independent of the mode given to OpenChat(), so a test
  // can pair a mode with any state of the type buttons.
  void Send(const std::string& inLine, uint32_t inMode) {
    Chat().GetControl<UIEditBox>(kkdceEditBox)->SetText(inLine);
    auto* const theSend = new KDUIECESendMessage(&Chat(), inMode);
    theSend->ProcessEvent(&Chat(), 0);
    theSend->Dereference();
  }
  // Picks the messages of one type, in sending order. The pointers are borrowed from mSent and are
  // no longer usable once those messages have been dereferenced.
  template <typename T>
  std::vector<T*> SentOf() {
    std::vector<T*> theFound;
    for (KDMessage* theMessage : mSent) {
      if (auto* const theTyped = dynamic_cast<T*>(theMessage)) theFound.push_back(theTyped);
    }
    return theFound;
  }

  std::unique_ptr<KDPlayer> mLocal;
  RTSPlayer* mSavedPlayer = nullptr;
  uint32_t mSavedCount = 0;
  int32_t mSavedLocal = -1;
  bool mSavedCheats = false;
  UResourceFile mStrings;
  std::vector<KDMessage*> mSent;
};

// A mode from 0 to 3 is sent as the type only if its own button is checked, and otherwise the line
// goes out as type 4. Mode 1 with button 1 checked gives 1, and with it unchecked gives 4. Mode 4
// gives 4 in any case.
TEST_F(KDUIEChatTest, TypeIsTheModeOnlyWhileItsButtonIsChecked) {
  struct Case {
    uint32_t mMode;
    bool mChecked;
    uint32_t mType;
  };
  for (const Case& theCase : {Case{1, false, 4}, Case{1, true, 1}, Case{0, true, 0}, Case{3, true, 3},
                              Case{2, false, 4}, Case{4, true, 4}}) {
    OpenChat(0);
    // Mode 4 has no type button, so there is nothing to check for it.
    if (theCase.mMode < 4) Radio(theCase.mMode).SetChecked(theCase.mChecked);
    mSent.clear();
    Send("hello", theCase.mMode);
    const auto theChats = SentOf<KDMInGameChat>();
    ASSERT_EQ(theChats.size(), 1u) << theCase.mMode;
    EXPECT_EQ(theChats[0]->mChatType, theCase.mType) << theCase.mMode << " checked " << theCase.mChecked;
    EXPECT_EQ(theChats[0]->mText, UWideString("hello"));
    EXPECT_EQ(theChats[0]->mTargetPlayerID, -1);
    // Released here because the list is emptied next, and TearDown() only releases what is still
    // in it.
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    mSent.clear();
  }
  EXPECT_EQ(KDGetLastSentChatLine(), "hello");
}

TEST_F(KDUIEChatTest, TheGameScreensEnterKeysOpenTheFormInTheirMode) {
  struct Case {
    uint32_t mModifiers;
    uint32_t mChecked;  ///< the type button the open checks
    uint32_t mSentType;
  };
  // A type that neither Shift+Enter nor Ctrl+Enter selects, so a checked button 3 can only come
  // from the player's own setting.
  mLocal->mChatType = 3;
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  Manager().Push(theGame, true);
  theGame->BindGameHotKeys();
  // Enter keeps the player's own type; Shift+Enter is everyone, Ctrl+Enter allies.
  for (const Case& theCase : {Case{0, 3, 4}, Case{kisModifierShift, 0, 0}, Case{kisModifierControl, 2, 2}}) {
    // With no modifier the form opens with the player's button 3 checked, yet the line goes out as
    // type 4, just as mode 4 does in the test above. With Shift or Ctrl the checked button and the
    // sent type agree.
    EXPECT_TRUE(theGame->KeyPressed(kgeKeyEnter, theCase.mModifiers)) << theCase.mModifiers;
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), &Chat()) << theCase.mModifiers;
    for (uint32_t theType = 0; theType < 4; ++theType) {
      EXPECT_EQ(Radio(theType).GetChecked(), theType == theCase.mChecked) << theCase.mModifiers << " type " << theType;
    }
    // Enter on the chat form sends the line and goes back to the game.
    Chat().GetControl<UIEditBox>(kkdceEditBox)->SetText("hi");
    EXPECT_TRUE(Chat().KeyPressed(kgeKeyEnter, 0));
    Settle();
    EXPECT_EQ(gUIManager->GetCurrentForm(), theGame) << theCase.mModifiers;
    const auto theChats = SentOf<KDMInGameChat>();
    ASSERT_EQ(theChats.size(), 1u) << theCase.mModifiers;
    EXPECT_EQ(theChats[0]->mChatType, theCase.mSentType) << theCase.mModifiers;
    // Emptied for each round, so that the count of one chat message covers this key press alone.
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    mSent.clear();
  }
}

TEST_F(KDUIEChatTest, EmptyLineSendsNothing) {
  OpenChat(0);
  Send("", 0);
  // Looks at the whole list, so neither opening the form in mode 0 nor the empty line may send a
  // message of any type.
  EXPECT_TRUE(mSent.empty());
}

TEST_F(KDUIEChatTest, PrivateSwitchAndReplyGoToTheServiceNotTheChat) {
  bool theAccept = false;
  std::vector<std::string> theReplies;
  KDPrivateChat& thePrivate = KDGetPrivateChat();
  thePrivate.mActive = [] { return true; };
  thePrivate.mPartner = [] { return UWideString("Bob"); };
  thePrivate.mSend = [&](const UWideString& inTo, const UWideString& inText) {
    theReplies.push_back(inTo.ToUTF8() + ":" + inText.ToUTF8());
  };
  // Each call flips the flag, so ending on true after the one "/i" also shows that the command
  // didn't run twice.
  thePrivate.mToggleAccept = [&] { return theAccept = !theAccept; };
  OpenChat(0);
  Send("/i", 0);
  Send("/r see you", 0);
  EXPECT_TRUE(theAccept);
  // The reply is addressed to the current partner and loses its "/r " prefix: "/r see you" arrives
  // as "see you" for Bob.
  EXPECT_EQ(theReplies, (std::vector<std::string>{"Bob:see you"}));
  EXPECT_TRUE(SentOf<KDMInGameChat>().empty());
  // Near misses of both commands, which go out as two ordinary chat lines even though the service
  // is active and has a partner.
  Send("/i ", 0);
  Send("/rx", 0);
  EXPECT_EQ(SentOf<KDMInGameChat>().size(), 2u);
}

// The player's stored type is 1 and the form opens in mode 4, but having left overrides both: all
// four buttons are hidden, button 0 is the checked one, and the line goes out as type 0.
TEST_F(KDUIEChatTest, PlayerWhoLeftKeepsOnlyEveryone) {
  mLocal->mHasLeft = 1;
  mLocal->mChatType = 1;
  OpenChat(4);
  for (uint32_t theType = 0; theType < 4; ++theType) EXPECT_FALSE(Radio(theType).IsShown()) << theType;
  EXPECT_TRUE(Radio(0).GetChecked());
  EXPECT_FALSE(Radio(1).GetChecked());
  Send("still here", 0);
  ASSERT_EQ(SentOf<KDMInGameChat>().size(), 1u);
  EXPECT_EQ(SentOf<KDMInGameChat>()[0]->mChatType, 0u);
}

// Going forward from 0 the order is 2, 3, 1 and back to 0, not the numeric order. Each step sends
// its own selection message, and back() reads the newest.
TEST_F(KDUIEChatTest, TabCyclesTheTypesAndSendsEachChoice) {
  OpenChat(0);
  ASSERT_TRUE(Radio(0).GetChecked());
  auto* const theForward = new KDUIECEChangeUserChatType(true);
  std::vector<uint32_t> theTypes;
  for (int i = 0; i < 4; ++i) {
    theForward->ProcessEvent(&Chat(), 0);
    theTypes.push_back(SentOf<KDMSelectPlayerChatType>().back()->mChatType);
  }
  theForward->Dereference();
  EXPECT_EQ(theTypes, (std::vector<uint32_t>{2, 3, 1, 0}));
  EXPECT_TRUE(Radio(0).GetChecked());
  EXPECT_FALSE(Radio(1).GetChecked());
}

TEST_F(KDUIEChatTest, ChatLogShowsSendersAndTheEmptyText) {
  auto* const theOpen = new KDUIECLEOpenChatLog();
  theOpen->ProcessEvent(Form(kkdceChatLogForm), 0);
  auto* const theLabel = Form(kkdceChatLogForm)->GetControl<UITextLabel>(kkdceChatLogLabel);
  // The first open relies on an empty log, which shows the resource text and a line break with
  // alignment 2. Once there are entries the alignment is 1.
  EXPECT_EQ(theLabel->GetText(), "nothing said\n");
  EXPECT_EQ(theLabel->GetAlignment(), 2u);
  const std::pair<const char*, const char*> kLines[] = {{"Ann", "mine"}, {"Bob", "his"}, {"", "notice"}};
  for (const auto& [theSender, theText] : kLines) {
    KDGameMessageRecord theEntry;
    theEntry.mSender = UWideString(theSender);
    theEntry.mExtraText = UWideString(theText);
    KDChatLog::Get().AddEntry(theEntry);
  }
  // Opening again rebuilds the label from the log. The local player's name goes in angle brackets,
  // another sender's in square brackets, and a line without a sender gets a dash.
  theOpen->ProcessEvent(Form(kkdceChatLogForm), 0);
  theOpen->Dereference();
  EXPECT_EQ(theLabel->GetText(), "  <Ann> mine\n  [Bob] his\n  - notice\n");
  EXPECT_EQ(theLabel->GetAlignment(), 1u);
  // Three lines are shown, so display starts at index 2, the newest.
  EXPECT_EQ(theLabel->GetStartingDisplayLine(), 2u);
}

// Uses no fixture, so it clears the shared log itself before filling it.
TEST(KDChatLog, SavedSectionRoundTripsFortyEntriesAndTheWorldClearsIt) {
  KDChatLog& theLog = KDChatLog::Get();
  theLog.Clear();
  for (int i = 0; i < 41; ++i) {
    KDGameMessageRecord theEntry;
    theEntry.mSender = UWideString("p" + std::to_string(i % 3));
    theEntry.mExtraText = UWideString("line " + std::to_string(i));
    theEntry.mText = UWideString("second");
    theEntry.mRed = 0.5f;
    theEntry.mDisplayMode = 1;
    theEntry.mDisplayTime = 12000;
    theLog.AddEntry(theEntry);
  }
  ASSERT_EQ(theLog.GetCount(), 40u);
  EXPECT_EQ(theLog.GetEntries().front().mExtraText, UWideString("line 1"));
  // Through the world section's writer and reader, as a save and load do.
  std::unique_ptr<KDPWorldHelper> theSaved(KDPWorldHelper::FromWorld(gWorld));
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved->Persist(2, 25, theFile), keseOK);
  // Emptied after saving, so the entries checked below can only have come through the file. The
  // rewind is needed because writing left the position behind the data.
  theLog.Clear();
  theFile.Rewind();
  KDPWorldHelper theLoaded;
  ASSERT_EQ(theLoaded.Restore(2, 25, theFile), keseOK);
  ASSERT_NE(gKDApplyChatLog, nullptr);
  // Restore() only fills the helper's values. The log itself changes when this hook is given the
  // loaded section.
  gKDApplyChatLog(theLoaded.GetValues().mChatLog);
  const auto theEntries = theLog.GetEntries();
  ASSERT_EQ(theEntries.size(), 40u);
  EXPECT_EQ(theEntries.front().mExtraText, UWideString("line 1"));
  EXPECT_EQ(theEntries.back().mExtraText, UWideString("line 40"));
  // The last entry has i = 40, and 40 % 3 = 1.
  EXPECT_EQ(theEntries.back().mSender, UWideString("p1"));
  EXPECT_EQ(theEntries.back().mRed, 0.5f);
  EXPECT_EQ(theEntries.back().mDisplayMode, 1);
  EXPECT_EQ(theEntries.back().mDisplayTime, 12000u);
  EXPECT_TRUE(theEntries.back().mText.IsEmpty());  // the second text is not saved
  ASSERT_NE(gKDWorldClearedHook, nullptr);
  gKDWorldClearedHook();
  EXPECT_EQ(theLog.GetCount(), 0u);
}
}  // namespace
