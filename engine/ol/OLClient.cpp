// The online service's client over asio: every read and write runs on a
// private io_context for at most the time-out, so a silent service makes a
// call fail, never hang.
#include "engine/ol/OLClient.h"

#include <asio.hpp>

#include <charconv>

#include "engine/ne/NEFrame.h"

// Talks to the service in framed messages, one blocking call at a time: an asynchronous socket
// operation is started and the private context is run until its handler sets a flag or time is up.
// Connect must succeed first and keeps the nonce from the service's hello, which Logon and
// ChangePassword sign over. The other calls build an OLMessage and go through Request, which
// numbers it, sends it and waits for the reply of the same type and number. The first number of a
// reply is its status, so a call's own values start at index 1. Logon leaves behind the email,
// salt and costs that ChangePassword needs.
struct OLClient::Impl {
  asio::io_context mIO;
  // Built on mIO, so it must stay declared after it: members are destroyed in reverse order and
  // the socket has to go first.
  asio::ip::tcp::socket mSocket{mIO};
  // Lives as long as the connection, not one call, because a read may end in the middle of a
  // frame.
  NEFrameReader mReader{kOLMaxFrame};
  std::vector<OLMessage> mReceived;
  bool mConnected = false;

  // Runs the context until inDone or the time-out; closes on time-out.
  bool RunUntil(const bool& inDone, uint32_t inTimeout) {
    // The handlers stop the context, and a stopped context returns from run_for at once; restart
    // makes it usable again.
    mIO.restart();
    mIO.run_for(std::chrono::milliseconds(inTimeout));
    if (!inDone) {
      // Closing cancels the pending operation, but its handler still has to run. It holds
      // references to locals of the calling method, so the second, short run lets it finish before
      // those locals are gone.
      Close();
      mIO.restart();
      mIO.run_for(std::chrono::milliseconds(100));
      return false;
    }
    return true;
  }

  void Close() {
    asio::error_code theError;
    mSocket.close(theError);
    mConnected = false;
  }

  bool Send(const OLMessage& inMessage, uint32_t inTimeout) {
    if (!mConnected) return false;
    std::vector<uint8_t> theBody = OLEncode(inMessage);
    // The same limit that mReader applies to incoming frames; nothing has been written yet, so the
    // connection stays usable.
    if (theBody.size() > kOLMaxFrame) return false;
    std::vector<uint8_t> theFrame;
    NEAppendFrame(theFrame, theBody.data(), static_cast<uint32_t>(theBody.size()));
    bool theDone = false;
    bool theOK = false;
    asio::async_write(mSocket, asio::buffer(theFrame), [&](const asio::error_code& inError, size_t) {
      theDone = true;
      theOK = !inError;
      mIO.stop();
    });
    if (!RunUntil(theDone, inTimeout) || !theOK) {
      // After a failed write part of the frame may already be out, and a further frame would be
      // read as the rest of it. The connection is given up instead.
      Close();
      return false;
    }
    return true;
  }

  // Reads until one message of inType (any id when inRequest is 0) came.
  bool Receive(uint8_t inType, uint32_t inRequest, uint32_t inTimeout, OLMessage& outMessage) {
    // One deadline covers all the reads of this call, so a service that sends a few bytes at a
    // time cannot stretch the wait.
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeout);
    std::array<uint8_t, 8192> theBuffer{};
    while (mConnected) {
      // Messages already decoded are searched before reading, since one read can bring several
      // frames.
      for (size_t i = 0; i < mReceived.size(); ++i) {
        if (mReceived[i].mType == inType && (inRequest == 0 || mReceived[i].mRequest == inRequest)) {
          outMessage = std::move(mReceived[i]);
          mReceived.erase(mReceived.begin() + static_cast<std::ptrdiff_t>(i));
          return true;
        }
      }
      // Stale answers of requests that timed out are never waited for again.
      mReceived.clear();
      const auto theLeft = std::chrono::duration_cast<std::chrono::milliseconds>(theDeadline - std::chrono::steady_clock::now());
      // The time left is cut to whole milliseconds, so 0.9 ms counts as expired.
      if (theLeft.count() <= 0) break;
      bool theDone = false;
      size_t theSize = 0;
      asio::error_code theResult;
      mSocket.async_read_some(asio::buffer(theBuffer), [&](const asio::error_code& inError, size_t inSize) {
        theDone = true;
        theResult = inError;
        theSize = inSize;
        mIO.stop();
      });
      // A close by the other side arrives here as an error too, so it ends the call like a
      // time-out does.
      if (!RunUntil(theDone, static_cast<uint32_t>(theLeft.count())) || theResult) {
        Close();
        return false;
      }
      const bool theFed = mReader.Feed(theBuffer.data(), theSize, [&](const uint8_t* inData, uint32_t inLength) {
        OLMessage theMessage;
        // Only replies are taken: a frame that does not decode, or whose type lacks the reply bit,
        // is refused, and the connection is closed below.
        if (!OLDecode(inData, inLength, theMessage) || (theMessage.mType & kOLReplyBit) == 0) return false;
        mReceived.push_back(std::move(theMessage));
        return true;
      });
      if (!theFed) {
        Close();
        return false;
      }
    }
    return false;
  }
};

OLClient::OLClient() : mImpl(std::make_unique<Impl>()) { OLCryptoInitialize(); }

OLClient::~OLClient() { Disconnect(); }

// Splits at the last colon and writes the outputs only on success. "host:6500" gives "host" and
// 6500; ":6500", "host:", "host:65x", "host:0" and "host:65536" are refused.
bool OLClient::ParseAddress(const std::string& inAddress, std::string& outHost, uint16_t& outPort) {
  const size_t theColon = inAddress.rfind(':');
  if (theColon == std::string::npos || theColon == 0 || theColon + 1 >= inAddress.size()) return false;
  unsigned theValue = 0;
  const char* theBegin = inAddress.data() + theColon + 1;
  const char* theEnd = inAddress.data() + inAddress.size();
  // from_chars stops at the first character that is no digit, so the end pointer must be compared
  // as well to refuse trailing text.
  const auto [thePtr, theError] = std::from_chars(theBegin, theEnd, theValue);
  if (theError != std::errc() || thePtr != theEnd || theValue == 0 || theValue > 65535) return false;
  outHost = inAddress.substr(0, theColon);
  outPort = static_cast<uint16_t>(theValue);
  return true;
}

// Drops the current connection first, even if inAddress then turns out to be unusable. The host
// must be a numeric IP address, since make_address looks up no names.
OLStatus OLClient::Connect(const std::string& inAddress) {
  Disconnect();
  std::string theHost;
  uint16_t thePort = 0;
  if (!ParseAddress(inAddress, theHost, thePort)) return kolsNetwork;
  asio::error_code theError;
  const asio::ip::address theIP = asio::ip::make_address(theHost, theError);
  if (theError) return kolsNetwork;
  Impl& theImpl = *mImpl;
  // A new socket and a new reader, so that no half-read frame or queued reply of the previous
  // connection gets into this one.
  theImpl.mSocket = asio::ip::tcp::socket(theImpl.mIO);
  theImpl.mReader = NEFrameReader(kOLMaxFrame);
  theImpl.mReceived.clear();
  bool theDone = false;
  asio::error_code theResult;
  theImpl.mSocket.async_connect(asio::ip::tcp::endpoint(theIP, thePort), [&](const asio::error_code& inError) {
    theDone = true;
    theResult = inError;
    theImpl.mIO.stop();
  });
  if (!theImpl.RunUntil(theDone, mTimeout) || theResult) {
    theImpl.Close();
    return kolsNetwork;
  }
  // Must be set before waiting for the hello: Receive reads only while connected.
  theImpl.mConnected = true;
  OLMessage theHello;
  // The service speaks first. Its hello answers no request, hence the 0 that accepts any number.
  if (!theImpl.Receive(kolmHello | kOLReplyBit, 0, mTimeout, theHello) || theHello.mNumbers[0] != kOLProtocolVersion ||
      theHello.mTexts[0].size() != kOLNonceSize) {
    theImpl.Close();
    return kolsNetwork;
  }
  mServiceNonce = theHello.mTexts[0];
  return kolsOK;
}

std::string OLClient::GetLocalAddress() const {
  if (!mImpl->mConnected) return {};
  asio::error_code theError;
  const asio::ip::tcp::endpoint theLocal = mImpl->mSocket.local_endpoint(theError);
  return theError ? std::string() : theLocal.address().to_string();
}

bool OLClient::IsConnected() const { return mImpl->mConnected; }

// Clearing the email also ends the logon as far as ChangePassword is concerned. The nonce belongs
// to the lost connection, and the next Connect brings another.
void OLClient::Disconnect() {
  mImpl->Close();
  mServiceNonce.clear();
  mEmail.clear();
}

// Takes the message by value because it writes the request number into it; the 0 the callers put
// there is only a placeholder. A kolsNetwork result may mean that the service got the request but
// its reply did not arrive in time.
OLStatus OLClient::Request(OLMessage inRequest, OLMessage& outReply) {
  if (!mImpl->mConnected) return kolsNetwork;
  inRequest.mRequest = mNextRequest++;
  // 0 is skipped when the counter wraps, because Receive would take it as any number and could
  // return the wrong reply.
  if (mNextRequest == 0) mNextRequest = 1;
  if (!mImpl->Send(inRequest, mTimeout)) return kolsNetwork;
  if (!mImpl->Receive(static_cast<uint8_t>(inRequest.mType | kOLReplyBit), inRequest.mRequest, mTimeout, outReply)) {
    return kolsNetwork;
  }
  return static_cast<OLStatus>(outReply.mNumbers[0]);
}

// The password itself is not sent: a key pair is derived from it with a fresh salt, and the
// service receives the salt, the two costs and the public key. Costs that OLDeriveKeyPair refuses
// are reported as a bad password too.
OLStatus OLClient::CreateAccount(const std::string& inEmail, const std::string& inNick, const std::string& inUniqueNick,
                                 const std::string& inPassword, uint32_t& outProfileId, uint32_t inOpsLimit,
                                 uint32_t inMemLimit) {
  OLKeyPair thePair;
  const std::string theSalt = OLRandomBytes(kOLSaltSize);
  if (!OLDeriveKeyPair(inPassword, theSalt, inOpsLimit, inMemLimit, thePair)) return kolsNewUserBadPassword;
  OLMessage theRequest{kolmCreateAccount, 0, {inOpsLimit, inMemLimit},
                       {inEmail, inNick, inUniqueNick, theSalt, thePair.mPublic}};
  OLMessage theReply;
  const OLStatus theStatus = Request(std::move(theRequest), theReply);
  if (theStatus == kolsOK) outProfileId = theReply.mNumbers[1];
  return theStatus;
}

// Takes two requests: the first fetches the account's salt and costs, from which the key pair is
// derived again; the second sends a signature over both nonces and the email.
OLStatus OLClient::Logon(const std::string& inEmail, const std::string& inPassword, uint32_t& outProfileId) {
  OLMessage theParams;
  OLStatus theStatus = Request(OLMessage{kolmAccountParams, 0, {}, {inEmail}}, theParams);
  if (theStatus != kolsOK) return theStatus;
  const std::string theSalt = theParams.mTexts[0];
  const uint32_t theOps = theParams.mNumbers[1];
  const uint32_t theMem = theParams.mNumbers[2];
  OLKeyPair thePair;
  // The cost comes from the service: OLDeriveKeyPair refuses one beyond our bounds.
  if (!OLDeriveKeyPair(inPassword, theSalt, theOps, theMem, thePair)) return kolsLoginServerAuthFailed;
  // Drawn anew for each logon and covered by the service's welcome proof, which ties that proof to
  // this very logon.
  const std::string theClientNonce = OLRandomBytes(kOLNonceSize);
  const std::string theSignature = OLSign(OLLogonProof(mServiceNonce, theClientNonce, inEmail), thePair.mSecret);
  OLMessage theReply;
  theStatus = Request(OLMessage{kolmLogon, 0, {}, {inEmail, theClientNonce, theSignature}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  const uint32_t theProfile = theReply.mNumbers[1];
  // With no service key set, the welcome is not checked.
  if (!mServiceKey.empty() &&
      !OLVerify(OLWelcomeProof(mServiceNonce, theClientNonce, theProfile), theReply.mTexts[0], mServiceKey)) {
    // By now the service has accepted the logon, so the connection is dropped rather than left
    // logged on to a service that failed its proof.
    Disconnect();
    return kolsLoginServerAuthFailed;
  }
  // Kept only once all checks have passed; a non-empty email is what ChangePassword takes as
  // logged on.
  mEmail = inEmail;
  mSalt = theSalt;
  mOpsLimit = theOps;
  mMemLimit = theMem;
  outProfileId = theProfile;
  return kolsOK;
}

// The old password is not compared here: a wrong one derives another key and so yields another
// signature. The new key gets a fresh salt but keeps the costs of the logon.
OLStatus OLClient::ChangePassword(const std::string& inOldPassword, const std::string& inNewPassword) {
  if (mEmail.empty()) return kolsNotLoggedIn;
  OLKeyPair theOld;
  OLKeyPair theNew;
  const std::string theSalt = OLRandomBytes(kOLSaltSize);
  if (!OLDeriveKeyPair(inOldPassword, mSalt, mOpsLimit, mMemLimit, theOld) ||
      !OLDeriveKeyPair(inNewPassword, theSalt, mOpsLimit, mMemLimit, theNew)) {
    return kolsGeneral;
  }
  // The old secret key signs the new salt, costs and public key together, so none of them can
  // differ from what was signed.
  const std::string theSignature =
      OLSign(OLRekeyProof(mServiceNonce, theSalt, mOpsLimit, mMemLimit, theNew.mPublic), theOld.mSecret);
  OLMessage theReply;
  const OLStatus theStatus =
      Request(OLMessage{kolmChangePassword, 0, {mOpsLimit, mMemLimit}, {theSalt, theNew.mPublic, theSignature}}, theReply);
  // Replaced only on success; after a refusal the old salt still belongs to the account's key, and
  // a second try needs it.
  if (theStatus == kolsOK) mSalt = theSalt;
  return theStatus;
}

namespace {
// Rows of ids with nick and unique nick pairs, as profiles and searches answer.
void OLReadProfiles(const OLMessage& inReply, std::vector<OLProfile>& outProfiles) {
  outProfiles.clear();
  // Starts at 1 to pass over the status. The id at index 1 goes with texts 0 and 1, the id at
  // index 3 with texts 4 and 5.
  for (size_t i = 1; i < inReply.mNumbers.size(); ++i) {
    OLProfile theProfile;
    theProfile.mId = inReply.mNumbers[i];
    const size_t theText = (i - 1) * 2;
    // An id without its pair of texts is still listed, with the names left unset.
    if (theText + 1 < inReply.mTexts.size()) {
      theProfile.mNick = inReply.mTexts[theText];
      theProfile.mUniqueNick = inReply.mTexts[theText + 1];
    }
    outProfiles.push_back(std::move(theProfile));
  }
}
}  // namespace

// On failure outProfiles keeps its former content, since it is cleared only when a good reply is
// read.
OLStatus OLClient::GetProfiles(std::vector<OLProfile>& outProfiles) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmProfiles, 0, {}, {}}, theReply);
  if (theStatus == kolsOK) OLReadProfiles(theReply, outProfiles);
  return theStatus;
}

OLStatus OLClient::NewProfile(const std::string& inNick, uint32_t& outProfileId) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmNewProfile, 0, {}, {inNick}}, theReply);
  if (theStatus == kolsOK) outProfileId = theReply.mNumbers[1];
  return theStatus;
}

OLStatus OLClient::RegisterUniqueNick(const std::string& inUniqueNick, uint32_t inNamespace) {
  OLMessage theReply;
  return Request(OLMessage{kolmRegisterUniqueNick, 0, {inNamespace}, {inUniqueNick}}, theReply);
}

OLStatus OLClient::SearchProfiles(const std::string& inNick, const std::string& inEmail,
                                  std::vector<OLProfile>& outMatches) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmProfileSearch, 0, {}, {inNick, inEmail}}, theReply);
  if (theStatus == kolsOK) OLReadProfiles(theReply, outMatches);
  return theStatus;
}

OLStatus OLClient::GetInfo(uint32_t inProfileId, OLProfileInfo& outInfo) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmGetInfo, 0, {inProfileId}, {}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  outInfo.mSex = theReply.mNumbers[1];
  outInfo.mDay = theReply.mNumbers[2];
  outInfo.mMonth = theReply.mNumbers[3];
  outInfo.mYear = theReply.mNumbers[4];
  outInfo.mFirstName = theReply.mTexts[0];
  outInfo.mLastName = theReply.mTexts[1];
  outInfo.mZipCode = theReply.mTexts[2];
  // The fourth text is optional; without it the field is emptied, so no value from an earlier call
  // remains.
  outInfo.mUniqueNick = theReply.mTexts.size() > 3 ? theReply.mTexts[3] : std::string();
  return kolsOK;
}

// The unique nick in inInfo is not sent; RegisterUniqueNick is the call that carries one.
OLStatus OLClient::SetInfo(const OLProfileInfo& inInfo) {
  OLMessage theReply;
  return Request(OLMessage{kolmSetInfo, 0, {inInfo.mSex, inInfo.mDay, inInfo.mMonth, inInfo.mYear},
                           {inInfo.mFirstName, inInfo.mLastName, inInfo.mZipCode}},
                 theReply);
}

OLStatus OLClient::SetStatus(uint32_t inStatus, const std::string& inText, const std::string& inLocation) {
  OLMessage theReply;
  return Request(OLMessage{kolmSetStatus, 0, {inStatus}, {inText, inLocation}}, theReply);
}

// outError says something only with kolsOK or kolsLoginBadNick. After any other failure it stays
// kolnNone, so look at the status first.
OLStatus OLClient::ChatConnect(const std::string& inNick, OLNickError& outError) {
  OLMessage theReply;
  outError = kolnNone;
  const OLStatus theStatus = Request(OLMessage{kolmChatConnect, 0, {}, {inNick}}, theReply);
  if (theStatus == kolsOK || theStatus == kolsLoginBadNick) outError = static_cast<OLNickError>(theReply.mNumbers[1]);
  return theStatus;
}

OLStatus OLClient::ListChannels(std::vector<OLChannel>& outChannels) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmChannels, 0, {}, {}}, theReply);
  // Cleared before the status is looked at, so a failed call leaves an empty list and not an old
  // one.
  outChannels.clear();
  if (theStatus != kolsOK) return theStatus;
  // Four numbers and one name a channel; a reply that does not pair up is refused.
  if ((theReply.mNumbers.size() - 1) != theReply.mTexts.size() * 4) return kolsParse;
  for (size_t i = 0; i < theReply.mTexts.size(); ++i) {
    // Two channels come as 9 numbers, the status and twice four; the second channel starts at
    // index 5.
    const uint32_t* theNumbers = &theReply.mNumbers[1 + i * 4];
    outChannels.push_back(OLChannel{theNumbers[0], theNumbers[1], theNumbers[2], theNumbers[3], theReply.mTexts[i]});
  }
  return kolsOK;
}

// Asks for page after page, giving the number of players held so far as the offset. With a limit
// of 40 and 50 players in full pages, it asks at 0 and at 31 and takes 9 of the second page. If a
// later page fails, the players already read stay in outPlayers. A limit of 0 sends nothing and
// returns kolsOK.
OLStatus OLClient::ListChannelPlayers(uint32_t inGroupId, uint32_t inLimit, std::vector<OLChannelPlayer>& outPlayers) {
  outPlayers.clear();
  // Pages of at most 31 players; the total is the service's, the limit ours.
  while (outPlayers.size() < inLimit) {
    OLMessage theReply;
    const OLStatus theStatus =
        Request(OLMessage{kolmChannelPlayers, 0, {inGroupId, static_cast<uint32_t>(outPlayers.size())}, {}}, theReply);
    if (theStatus != kolsOK) return theStatus;
    // Status and total come first, then two numbers a player: 31 players make 64 numbers and 31
    // texts.
    if (theReply.mNumbers.size() < 2 || (theReply.mNumbers.size() - 2) != theReply.mTexts.size() * 2) return kolsParse;
    for (size_t i = 0; i < theReply.mTexts.size() && outPlayers.size() < inLimit; ++i) {
      outPlayers.push_back(OLChannelPlayer{theReply.mNumbers[2 + i * 2], theReply.mNumbers[3 + i * 2], theReply.mTexts[i]});
    }
    // An empty page has to end the loop: the offset would not move, and a total higher than the
    // players sent would repeat the same request forever.
    if (theReply.mTexts.empty() || outPlayers.size() >= theReply.mNumbers[1]) break;
  }
  return kolsOK;
}

OLStatus OLClient::JoinChannel(uint32_t inGroupId) {
  OLMessage theReply;
  return Request(OLMessage{kolmJoinChannel, 0, {inGroupId}, {}}, theReply);
}

OLStatus OLClient::GetValue(uint32_t inProfileId, uint32_t inIndex, std::string& outData) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmGetValue, 0, {inProfileId, inIndex}, {}}, theReply);
  if (theStatus == kolsOK) outData = theReply.mTexts[0];
  return theStatus;
}

// Carries no profile id, unlike GetValue, which can name any profile.
OLStatus OLClient::SetValue(uint32_t inIndex, const std::string& inData) {
  OLMessage theReply;
  return Request(OLMessage{kolmSetValue, 0, {inIndex}, {inData}}, theReply);
}

OLStatus OLClient::IssueToken(std::string& outToken) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmIssueToken, 0, {}, {}}, theReply);
  if (theStatus == kolsOK) outToken = theReply.mTexts[0];
  return theStatus;
}

OLStatus OLClient::SendReport(const std::string& inReport) {
  OLMessage theReply;
  return Request(OLMessage{kolmReport, 0, {}, {inReport}}, theReply);
}

OLStatus OLClient::GetPage(const std::string& inName, std::string& outPage) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmGetPage, 0, {}, {inName}}, theReply);
  if (theStatus == kolsOK) outPage = theReply.mTexts[0];
  return theStatus;
}

// Only reports what the service answers. The digest and the signature are handed on unchecked, and
// DownloadPatch does not compare its bytes with them.
OLStatus OLClient::CheckVersion(uint32_t inProduct, const std::string& inVersion, OLVersionAnswer& outAnswer) {
  OLMessage theReply;
  const OLStatus theStatus = Request(OLMessage{kolmVersionCheck, 0, {inProduct}, {inVersion}}, theReply);
  if (theStatus != kolsOK) return theStatus;
  outAnswer.mNewer = theReply.mNumbers[1] != 0;
  outAnswer.mSize = theReply.mNumbers[2];
  outAnswer.mName = theReply.mTexts[0];
  outAnswer.mSha256 = theReply.mTexts[1];
  outAnswer.mSignature = theReply.mTexts[2];
  return kolsOK;
}

// Each request gives the bytes held so far as the offset of the next chunk. outBytes is written
// only when the whole patch is there, so a failure leaves it alone, but inProgress may have been
// called by then.
OLStatus OLClient::DownloadPatch(std::string& outBytes, const std::function<void(uint32_t, uint32_t)>& inProgress) {
  std::string theBytes;
  uint32_t theTotal = 0;
  // The service's total bounds the loop; a chunk past it or an empty one ends it.
  constexpr uint32_t kMaxPatch = 256u << 20;
  do {
    OLMessage theReply;
    const OLStatus theStatus =
        Request(OLMessage{kolmPatchChunk, 0, {static_cast<uint32_t>(theBytes.size())}, {}}, theReply);
    if (theStatus != kolsOK) return theStatus;
    theTotal = theReply.mNumbers[1];
    const std::string& theChunk = theReply.mTexts[0];
    // With 90 bytes held and a total of 100, a chunk of 20 is refused and one of 10 completes the
    // patch. The total is read anew from each reply, so one that shrinks below the bytes held is
    // refused here too, as is a total of 0.
    if (theTotal > kMaxPatch || theChunk.empty() || theBytes.size() + theChunk.size() > theTotal) return kolsGeneral;
    theBytes += theChunk;
    if (inProgress) inProgress(static_cast<uint32_t>(theBytes.size()), theTotal);
  } while (theBytes.size() < theTotal);
  outBytes = std::move(theBytes);
  return kolsOK;
}
