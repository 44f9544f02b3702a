// Fuzzes the service's buddy handling: four logged-on chat sessions send a
// run of requests (each a session byte, a length byte and a frame through
// the one decoder) limited to buddy requests, answers, deletions, lists,
// lines, profile information and the chat events that carry them. Every
// answer must read back under its reply schema, and the client's reader of
// a buddy list must take or refuse it whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"
#include "lobby/core/LBService.h"

namespace {
constexpr uint32_t kSessions = 4;

// The accounts' keys, derived once: deriving is the slow part of a log-on.
struct Accounts {
  Accounts() {
    if (!OLCryptoInitialize()) return;
    std::string theTemplate = (std::filesystem::temp_directory_path() / "orvane-fuzz-buddies-XXXXXX").string();
    if (mkdtemp(theTemplate.data()) == nullptr) return;
    mFolder = theTemplate;
    std::ofstream(mFolder + "/channels.txt") << "1 Main\n";
    mSalt = std::string(kOLSaltSize, 's');
    mReady = OLDeriveKeyPair("pw", mSalt, 1, 8192, mPair);
  }
  ~Accounts() {
    std::error_code theError;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, theError);
  }
  std::string mFolder;
  std::string mSalt;
  OLKeyPair mPair;
  bool mReady = false;
};

const Accounts& TheAccounts() {
  static const Accounts sAccounts;
  return sAccounts;
}

bool IsBuddyRequest(uint8_t inType) {
  return (inType >= kolmBuddyRequest && inType <= kolmBuddyMessage) || inType == kolmChatEvents || inType == kolmGetInfo;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const Accounts& theAccounts = TheAccounts();
  if (!theAccounts.mReady) return 0;
  // Each run starts from an empty store (a missing file), so that runs do
  // not depend on the ones before.
  std::error_code theError;
  std::filesystem::remove(theAccounts.mFolder + "/store.txt", theError);
  LBService theService(theAccounts.mFolder);
  if (!theService.Open()) return 0;
  uint32_t theSessions[kSessions] = {};
  for (uint32_t i = 0; i < kSessions; ++i) {
    const std::string theEmail = "p" + std::to_string(i) + "@example.org";
    theService.GetStore().AddAccount(LBAccount{theEmail, theAccounts.mSalt, 1, 8192, theAccounts.mPair.mPublic});
    theService.GetStore().AddProfile(theEmail, "Orvane", "p" + std::to_string(i));
    OLMessage theHello;
    LBSession& theSession = theService.Connect(theHello);
    theSessions[i] = theSession.mId;
    const std::string theClientNonce(kOLNonceSize, static_cast<char>('a' + i));
    const OLMessage theLogon{kolmLogon, 0, {}, {theEmail, theClientNonce,
                             OLSign(OLLogonProof(theSession.mNonce, theClientNonce, theEmail), theAccounts.mPair.mSecret)}};
    OLMessage theReply;
    theService.Handle(theSessions[i], theLogon, theReply);
    theService.Handle(theSessions[i], OLMessage{kolmChatConnect, 0, {}, {"p" + std::to_string(i)}}, theReply);
  }
  size_t theAt = 0;
  while (theAt + 2 <= inSize) {
    const uint32_t theSession = theSessions[inData[theAt] % kSessions];
    const size_t theLength = inData[theAt + 1];
    theAt += 2;
    if (theAt + theLength > inSize) break;
    OLMessage theRequest;
    if (OLDecode(inData + theAt, theLength, theRequest) && IsBuddyRequest(theRequest.mType)) {
      OLMessage theReply;
      theService.Handle(theSession, theRequest, theReply);
      const std::vector<uint8_t> theBytes = OLEncode(theReply);
      OLMessage theRead;
      if (!OLDecode(theBytes.data(), theBytes.size(), theRead)) std::abort();
      if (theRequest.mType == kolmBuddyList) {
        std::vector<OLBuddy> theBuddies;
        if (OLReadBuddyList(theRead, theBuddies) != kolsOK && theRead.mNumbers[0] == kolsOK) std::abort();
        if (theBuddies.size() > kLBMaxBuddies) std::abort();
      }
    }
    theAt += theLength;
  }
  // The client reads any frame as a buddy list without over-reading.
  OLMessage theAny;
  if (OLDecode(inData, inSize, theAny)) {
    std::vector<OLBuddy> theBuddies;
    OLReadBuddyList(theAny, theBuddies);
  }
  return 0;
}
