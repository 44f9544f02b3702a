// The online service's answers to each request.
#include "lobby/core/LBService.h"

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "engine/ol/OLClient.h"
#include "lobby/core/LBReport.h"

namespace {

// Turns one decoded request at a time into one answer, working on the sessions, tokens and
// channels held in memory and on the store kept in the service's folder. Open comes first, since
// it loads the store, the channels and the key that Logon signs with. Connect gives a session its
// nonce, Logon ties the session to an account through a signature over that nonce, and Handle then
// lets it reach the requests that need an account. Handlers return a status, and Handle gives
// refusals their final shape. There is no locking, so calls must come from one thread.
constexpr uint32_t kLBMaxTokensPerProfile = 16;
constexpr uint32_t kLBPatchChunk = 32768;
constexpr size_t kLBMaxPage = 60000;
// 268435456 bytes, which fits a uint32_t, so the patch sizes that Version and PatchChunk cast lose
// nothing.
constexpr size_t kLBMaxPatch = 256u << 20;

// Dotted decimal versions, compared field by field; a field that is not a
// number counts 0.
bool LBIsNewer(const std::string& inOffered, const std::string& inHave) {
  auto theFields = [](const std::string& inText) {
    std::vector<uint32_t> theResult;
    std::stringstream theStream(inText);
    std::string theField;
    while (std::getline(theStream, theField, '.')) {
      uint32_t theValue = 0;
      for (char theChar : theField) {
        // The limit is tested before the multiplication: the largest value let through is
        // 100000000, and 100000000 * 10 + 9 still fits 32 bits. A longer field counts 0 like one
        // with letters.
        if (theChar < '0' || theChar > '9' || theValue > 100000000) {
          theValue = 0;
          break;
        }
        theValue = theValue * 10 + static_cast<uint32_t>(theChar - '0');
      }
      theResult.push_back(theValue);
    }
    return theResult;
  };
  std::vector<uint32_t> theOffered = theFields(inOffered);
  std::vector<uint32_t> theHave = theFields(inHave);
  const size_t theSize = std::max(theOffered.size(), theHave.size());
  // The shorter version is padded with zeros, so "1.2" equals "1.2.0" and is not newer. Fields
  // compare as numbers, first difference first: "1.10" beats "1.9" because 10 > 9.
  theOffered.resize(theSize);
  theHave.resize(theSize);
  return theOffered > theHave;
}

// Accepts a single path component only: a slash is not among the allowed characters, and a leading
// dot is refused, which rules out ".." as well. ReadPage depends on this to stay inside the pages
// folder.
bool LBIsPlainName(const std::string& inName) {
  if (inName.empty() || inName.size() > 64 || inName[0] == '.') return false;
  for (char theChar : inName) {
    const bool theOK = (theChar >= 'a' && theChar <= 'z') || (theChar >= 'A' && theChar <= 'Z') ||
                       (theChar >= '0' && theChar <= '9') || theChar == '.' || theChar == '-' || theChar == '_';
    if (!theOK) return false;
  }
  return true;
}

// "key=value" lines of the version answer page.
std::map<std::string, std::string> LBReadSettings(const std::string& inText) {
  std::map<std::string, std::string> theResult;
  std::stringstream theStream(inText);
  std::string theLine;
  while (std::getline(theStream, theLine)) {
    if (!theLine.empty() && theLine.back() == '\r') theLine.pop_back();
    // The split is at the first '=', so a value may contain more of them. Lines without one are
    // skipped, spaces are kept as they are, and a key given twice keeps its last value.
    const size_t theEqual = theLine.find('=');
    if (theEqual == std::string::npos) continue;
    theResult[theLine.substr(0, theEqual)] = theLine.substr(theEqual + 1);
  }
  return theResult;
}

}  // namespace

LBVersionPage LBReadVersionPage(const std::string& inText, uint32_t inProduct, const std::string& inHave) {
  std::map<std::string, std::string> theSettings = LBReadSettings(inText);
  LBVersionPage thePage;
  // A missing key reads as an empty string, which no product number equals, so an incomplete page
  // offers nothing new. The other fields are filled whether or not the version is newer;
  // PatchChunk needs mPatch without asking about versions.
  thePage.mNewer = theSettings["product"] == std::to_string(inProduct) && LBIsNewer(theSettings["version"], inHave);
  thePage.mPatch = theSettings["patch"];
  thePage.mName = theSettings["name"];
  thePage.mSignatureHex = theSettings["signature"];
  return thePage;
}

LBService::LBService(std::string inFolder) : mFolder(std::move(inFolder)) {}

bool LBService::Open() {
  // The crypto library has to be ready before any key or nonce is made, and a store that does not
  // load stops the start before a key file is written.
  if (!OLCryptoInitialize() || !mStore.Load(mFolder + "/store.txt")) return false;
  LoadChannels();
  const std::string theKeyPath = mFolder + "/service.key";
  std::ifstream theFile(theKeyPath);
  if (theFile) {
    std::string theHex;
    std::getline(theFile, theHex);
    std::string theSecret;
    // A key file that is present but unreadable as a key fails the start instead of being
    // replaced, since a new key would change the identity that signs the welcome in Logon.
    if (!OLFromHex(theHex, theSecret) || theSecret.size() != kOLSecretKeySize) return false;
    mKey.mSecret = theSecret;
    // An Ed25519 secret key holds its public key in its last 32 bytes.
    mKey.mPublic = theSecret.substr(kOLSecretKeySize - kOLPublicKeySize);
    return true;
  }
  // Reached only when the key file could not be opened, normally on the first start in this
  // folder.
  if (!OLMakeKeyPair(mKey)) return false;
  // The key goes to a temporary name first and is renamed once it is fully written, so service.key
  // never holds half a key after a crash or a full disk.
  const std::string theTemporary = theKeyPath + ".tmp";
  {
    // With this mask a newly created file is readable and writable by its owner only. The mask
    // belongs to the whole process, so the old one is put back as soon as the file has been
    // created.
    const mode_t theOld = umask(077);
    std::ofstream theOut(theTemporary, std::ios::trunc);
    umask(theOld);
    theOut << OLToHex(mKey.mSecret) << "\n";
    // Buffered output can fail late, so the flush is checked before the rename. The block ends
    // here so that the stream is closed by then.
    if (!theOut.flush()) return false;
  }
  return std::rename(theTemporary.c_str(), theKeyPath.c_str()) == 0;
}

bool LBService::Save() { return mStore.Save(mFolder + "/store.txt"); }

// Handlers call this after altering the store, also when they wrote straight through an LBProfile
// or LBAccount pointer, so that the change reaches store.txt and not just memory.
void LBService::Changed() { Save(); }

LBSession& LBService::Connect(OLMessage& outHello) {
  const uint32_t theId = mNextSession++;
  LBSession& theSession = mSessions[theId];
  theSession.mId = theId;
  // Logon and ChangePassword check signatures over this nonce, so a proof recorded on another
  // connection does not fit this one. The hello answers no request and therefore carries request
  // number 0.
  theSession.mNonce = OLRandomBytes(kOLNonceSize);
  outHello = OLMessage{static_cast<uint8_t>(kolmHello | kOLReplyBit), 0, {kOLProtocolVersion}, {theSession.mNonce}};
  return theSession;
}

void LBService::Disconnect(uint32_t inSession) {
  const auto theFound = mSessions.find(inSession);
  if (theFound == mSessions.end()) return;
  // The session leaves its channel and room while it still exists, because ChangeChannel works on
  // the session itself. Erasing it comes last. An unknown id was already ignored above.
  ChangeChannel(theFound->second, 0);
  mRooms.Leave(inSession);
  mSessions.erase(theFound);
}

void LBService::LoadChannels() {
  constexpr size_t kMaxChannels = 15;  // one listing answer holds them all
  mChannels.clear();
  std::ifstream theFile(mFolder + "/channels.txt");
  std::string theLine;
  // The count is tested before reading, so lines beyond the fifteenth accepted channel are left
  // alone. A missing file simply yields no channels.
  while (mChannels.size() < kMaxChannels && std::getline(theFile, theLine)) {
    if (!theLine.empty() && theLine.back() == '\r') theLine.pop_back();
    const size_t theSpace = theLine.find(' ');
    // At most nine digits are allowed before the space: 999999999 fits 32 bits, and std::stoul
    // cannot overflow.
    if (theSpace == std::string::npos || theSpace == 0 || theSpace > 9) continue;
    // The first character that is not a digit must be the first space. "7 Old Mill" gives id 7 and
    // the name "Old Mill"; in "7a Mill" the 'a' at 1 comes before the space at 2, and the line is
    // skipped.
    if (theLine.find_first_not_of("0123456789") != theSpace) continue;
    const uint32_t theId = static_cast<uint32_t>(std::stoul(theLine.substr(0, theSpace)));
    std::string theName = theLine.substr(theSpace + 1);
    // Id 0 is refused because a session's mChannel of 0 means it is in no channel.
    if (theId == 0 || theName.empty() || theName.size() > 128 || !OLIsUTF8(theName)) continue;
    bool theKnown = false;
    // Of two lines with the same id the first one wins.
    for (const Channel& theChannel : mChannels) theKnown |= theChannel.mGroupId == theId;
    if (!theKnown) mChannels.push_back(Channel{theId, std::move(theName)});
  }
}

void LBService::ListChannels(OLMessage& outReply) const {
  outReply.mNumbers.push_back(kolsOK);
  for (const Channel& theChannel : mChannels) {
    // A channel's players in a game room count as playing; the games are
    // the rooms its players host.
    uint32_t theWaiting = 0, thePlaying = 0, theGames = 0;
    // Counts are taken afresh from the sessions for every listing, so there are no totals to keep
    // in step. Three players in a channel, two of them sharing a room that one hosts, give 1
    // waiting, 2 playing and 1 game.
    for (const auto& [theId, theSession] : mSessions) {
      if (theSession.mChannel != theChannel.mGroupId) continue;
      (mRooms.IsInRoom(theId) ? thePlaying : theWaiting) += 1;
      theGames += mRooms.IsHost(theId) ? 1 : 0;
    }
    // Each channel adds four numbers and one text after the single leading status, so text i
    // belongs to the numbers from 1 + 4 * i on.
    outReply.mNumbers.insert(outReply.mNumbers.end(), {theChannel.mGroupId, theWaiting, thePlaying, theGames});
    outReply.mTexts.push_back(theChannel.mName);
  }
}

// Allows 1 to 30 characters from a fixed ASCII set, with no digit or '-' in front. Account nicks,
// unique nicks and chat nicks all pass through here, so a looser rule would affect all three.
bool LBService::IsValidNick(const std::string& inNick) {
  if (inNick.empty() || inNick.size() > 30) return false;
  if ((inNick[0] >= '0' && inNick[0] <= '9') || inNick[0] == '-') return false;
  for (char theChar : inNick) {
    const bool theOK = (theChar >= 'a' && theChar <= 'z') || (theChar >= 'A' && theChar <= 'Z') ||
                       (theChar >= '0' && theChar <= '9') || std::string("_-[]{}^`|").find(theChar) != std::string::npos;
    if (!theOK) return false;
  }
  return true;
}

// Returns true when outReply is to be sent, and false for an unknown session, a type that already
// has the reply bit, or a type no handler knows once logged on. The handlers index mNumbers and
// mTexts directly, so the request must already have the counts its type calls for.
bool LBService::Handle(uint32_t inSession, const OLMessage& inRequest, OLMessage& outReply) {
  const auto theFound = mSessions.find(inSession);
  if (theFound == mSessions.end() || (inRequest.mType & kOLReplyBit) != 0) return false;
  LBSession& theSession = theFound->second;
  outReply = OLMessage{static_cast<uint8_t>(inRequest.mType | kOLReplyBit), inRequest.mRequest, {}, {}};
  uint32_t theStatus = kolsOK;
  // A filled mEmail is the mark of a logged-on session; Logon sets it only after the signature has
  // been verified.
  const bool theLoggedOn = !theSession.mEmail.empty();
  // Null both before logon and when the account has no profile to act as, so the cases below that
  // use it test it first.
  LBProfile* theProfile = theLoggedOn ? mStore.FindProfile(theSession.mProfile) : nullptr;
  switch (inRequest.mType) {
    case kolmAccountParams: theStatus = AccountParams(inRequest, outReply); break;
    case kolmCreateAccount: theStatus = CreateAccount(inRequest, outReply); break;
    case kolmLogon: theStatus = Logon(theSession, inRequest, outReply); break;
    case kolmGetPage: theStatus = Page(inRequest, outReply); break;
    case kolmVersionCheck: theStatus = Version(inRequest, outReply); break;
    case kolmPatchChunk: theStatus = PatchChunk(inRequest, outReply); break;
    // The players' one-time tokens are the report's proof: the host of a
    // game started with "pid" and "pass" holds no password.
    case kolmReport: theStatus = Report(theSession, inRequest); break;
    // Everything from here on needs an account, except room requests, which get their own refusal.
    default:
      if (!theLoggedOn) {
        // The rooms shape their own refusals (a connection out of chat).
        if (LBRooms::IsRoomRequest(inRequest.mType)) {
          mRooms.Handle(theSession, inRequest, outReply);
          return true;
        }
        theStatus = kolsNotLoggedIn;
        break;
      }
      switch (inRequest.mType) {
        case kolmChangePassword: theStatus = ChangePassword(theSession, inRequest); break;
        case kolmProfiles: theStatus = Profiles(theSession, inRequest, outReply); break;
        case kolmNewProfile: {
          const std::string& theNick = inRequest.mTexts[0];
          bool theUsed = false;
          // A nick has to be unique only among the account's own profiles; other accounts may use
          // the same one. Unique nicks are the ones checked against the whole store.
          for (const LBProfile* theOwn : mStore.ProfilesOf(theSession.mEmail)) theUsed |= theOwn->mNick == theNick;
          if (!IsValidNick(theNick)) {
            theStatus = kolsNewProfileBadNick;
          } else if (theUsed) {
            theStatus = kolsNewProfileBadOldNick;
          } else if (const uint32_t theId = mStore.AddProfile(theSession.mEmail, theNick, ""); theId == 0) {
            theStatus = kolsNewProfile;
          } else {
            // The session switches to the new profile at once, so later requests on this
            // connection act for it.
            theSession.mProfile = theId;
            outReply.mNumbers.push_back(0);
            outReply.mNumbers.push_back(theId);
            Changed();
            return true;
          }
          break;
        }
        case kolmRegisterUniqueNick: {
          const std::string& theNick = inRequest.mTexts[0];
          if (theProfile == nullptr || inRequest.mNumbers[0] != 1 || !IsValidNick(theNick) ||
              !theProfile->mUniqueNick.empty()) {
            theStatus = kolsRegisterNick;
          } else if (mStore.FindUniqueNick(theNick) != nullptr) {
            theStatus = kolsRegisterNickTaken;
          } else {
            theProfile->mUniqueNick = theNick;
            Changed();
          }
          break;
        }
        case kolmChannels:
          ListChannels(outReply);
          return true;
        case kolmJoinChannel: {
          const uint32_t theGroup = inRequest.mNumbers[0];
          bool theKnown = false;
          for (const Channel& theChannel : mChannels) theKnown |= theChannel.mGroupId == theGroup;
          // Joining needs a chat nick first, as the channel's player list shows it. Group 0 is
          // never a known channel, so this request cannot be used to leave one.
          if (theSession.mChatNick.empty() || !theKnown) {
            theStatus = kolsGeneral;
          } else {
            ChangeChannel(theSession, theGroup);
          }
          break;
        }
        case kolmChannelPlayers: {
          if (theSession.mChatNick.empty()) {
            theStatus = kolsGeneral;
            break;
          }
          constexpr uint32_t kPage = 31;
          uint32_t theTotal = 0;
          outReply.mNumbers = {kolsOK, 0};
          for (const auto& [theId, theOther] : mSessions) {
            if (theOther.mChannel == 0 || theOther.mChannel != inRequest.mNumbers[0]) continue;
            // The counter goes up for every player of the channel, listed or not, so it ends as
            // the full total. With 40 players and a start of 31, the first 31 are passed over, 9
            // are listed and the total says 40.
            if (theTotal++ < inRequest.mNumbers[1] || outReply.mTexts.size() >= kPage) continue;
            // Flag 1 marks a player in a game room.
            outReply.mNumbers.insert(outReply.mNumbers.end(), {theOther.mProfile, mRooms.IsInRoom(theId) ? 1u : 0u});
            outReply.mTexts.push_back(theOther.mChatNick);
          }
          // The total is known only after the loop, so it replaces the 0 put in its place above.
          outReply.mNumbers[1] = theTotal;
          return true;
        }
        case kolmRoomMessage: theStatus = RoomMessage(theSession, inRequest); break;
        case kolmBuddyRequest: theStatus = BuddyRequest(theSession, inRequest); break;
        case kolmBuddyAnswer: theStatus = BuddyAnswer(theSession, inRequest); break;
        case kolmBuddyDelete: theStatus = BuddyDelete(theSession, inRequest); break;
        case kolmBuddyMessage: theStatus = BuddyMessage(theSession, inRequest); break;
        case kolmBuddyList:
          BuddyList(theSession, inRequest, outReply);
          return true;
        case kolmPrivateMessage: theStatus = PrivateMessage(theSession, inRequest); break;
        case kolmChatEvents:
          ChatEvents(theSession, outReply);
          return true;
        case kolmProfileSearch: {
          outReply.mNumbers.push_back(kolsOK);
          for (const auto& [theId, theEntry] : mStore.Profiles()) {
            // The status takes the first place, so the search stops after 32 profiles, with 33
            // numbers and 64 texts.
            if (outReply.mNumbers.size() > 32) break;
            // A nick finds a profile by its nick or its unique nick; an
            // empty one leaves the e-mail alone to decide.
            const std::string& theNick = inRequest.mTexts[0];
            if (theNick.empty() && inRequest.mTexts[1].empty()) break;
            if (!theNick.empty() && theEntry.mNick != theNick &&
                (theEntry.mUniqueNick.empty() || LBFoldEmail(theEntry.mUniqueNick) != LBFoldEmail(theNick))) {
              continue;
            }
            if (!inRequest.mTexts[1].empty() && LBFoldEmail(theEntry.mEmail) != LBFoldEmail(inRequest.mTexts[1])) continue;
            outReply.mNumbers.push_back(theId);
            outReply.mTexts.push_back(theEntry.mNick);
            outReply.mTexts.push_back(theEntry.mUniqueNick);
          }
          return true;
        }
        case kolmGetInfo: {
          LBProfile* theOther = mStore.FindProfile(inRequest.mNumbers[0]);
          if (theOther == nullptr) {
            theStatus = kolsGetProfileBadProfile;
            break;
          }
          // Names and birthday are the owner's alone; others see the nicks only.
          const bool theOwn = theOther->mEmail == theSession.mEmail;
          outReply.mNumbers = {kolsOK, theOwn ? theOther->mSex : 0, theOwn ? theOther->mDay : 0,
                               theOwn ? theOther->mMonth : 0, theOwn ? theOther->mYear : 0};
          outReply.mTexts = {theOwn ? theOther->mFirstName : "", theOwn ? theOther->mLastName : "",
                             theOwn ? theOther->mZipCode : "", theOther->mUniqueNick};
          return true;
        }
        case kolmSetInfo:
          if (theProfile == nullptr) {
            theStatus = kolsUpdateProfile;
            break;
          }
          theProfile->mSex = inRequest.mNumbers[0];
          theProfile->mDay = inRequest.mNumbers[1];
          theProfile->mMonth = inRequest.mNumbers[2];
          theProfile->mYear = inRequest.mNumbers[3];
          theProfile->mFirstName = inRequest.mTexts[0];
          theProfile->mLastName = inRequest.mTexts[1];
          theProfile->mZipCode = inRequest.mTexts[2];
          Changed();
          break;
        case kolmSetStatus:
          // Status, text and location live in the session only; nothing is saved, and they vanish
          // on disconnect.
          theSession.mStatus = inRequest.mNumbers[0];
          theSession.mStatusText = inRequest.mTexts[0];
          theSession.mLocation = inRequest.mTexts[1];
          break;
        case kolmChatConnect: theStatus = ChatConnect(theSession, inRequest, outReply); break;
        case kolmGetValue:
          if (inRequest.mNumbers[1] >= kLBValueCount || mStore.FindProfile(inRequest.mNumbers[0]) == nullptr) {
            theStatus = kolsGetProfileBadProfile;
            break;
          }
          outReply.mNumbers.push_back(kolsOK);
          outReply.mTexts.push_back(mStore.GetValue(inRequest.mNumbers[0], inRequest.mNumbers[1]));
          return true;
        case kolmSetValue:
          // Values 0 and 1 are the ratings: only accepted reports move them.
          if (theProfile == nullptr || inRequest.mNumbers[0] < 2 || inRequest.mNumbers[0] >= kLBValueCount) {
            theStatus = kolsUpdateProfile;
            break;
          }
          // The value is written to the session's own profile; the request has no field to name
          // another.
          mStore.SetValue(theProfile->mId, inRequest.mNumbers[0], inRequest.mTexts[0]);
          Changed();
          break;
        case kolmIssueToken: {
          if (theProfile == nullptr) {
            theStatus = kolsNotLoggedIn;
            break;
          }
          uint32_t theHeld = 0;
          for (auto theToken = mTokens.begin(); theToken != mTokens.end();) {
            // The first 15 tokens met are kept and the rest erased, which leaves room for the new
            // one within the limit of 16. Those dropped are the last in iteration order, not the
            // oldest.
            if (theToken->second == theProfile->mId && ++theHeld >= kLBMaxTokensPerProfile) {
              theToken = mTokens.erase(theToken);
            } else {
              ++theToken;
            }
          }
          const std::string theToken = OLToHex(OLRandomBytes(24));
          mTokens[theToken] = theProfile->mId;
          outReply.mNumbers.push_back(kolsOK);
          outReply.mTexts.push_back(theToken);
          return true;
        }
        default:
          if (!LBRooms::IsRoomRequest(inRequest.mType)) return false;
          mRooms.Handle(theSession, inRequest, outReply);
          return true;
      }
  }
  // Handlers that fill the answer put kolsOK first themselves; for those that only return a status
  // it is added here.
  if (outReply.mNumbers.empty()) outReply.mNumbers.push_back(theStatus);
  // A refusal carries the status and zeros in the places its schema needs.
  if (theStatus != kolsOK) {
    // The nick problem is picked out before the numbers are overwritten. ChatConnect leaves two
    // numbers when it has a kind to give; its bad-profile refusal leaves none, so only the status
    // stands here and the kind becomes kolnNone.
    const uint32_t theKind =
        inRequest.mType == kolmChatConnect && outReply.mNumbers.size() == 2 ? outReply.mNumbers[1] : kolnNone;
    outReply.mNumbers.assign(1, theStatus);
    outReply.mTexts.clear();
    switch (inRequest.mType) {
      // A refused kolmAccountParams, for example, becomes the status, two zeros and one empty
      // text, the same shape as a success.
      case kolmAccountParams: outReply.mNumbers.resize(3); outReply.mTexts.assign(1, ""); break;
      case kolmCreateAccount: case kolmNewProfile: outReply.mNumbers.resize(2); break;
      case kolmLogon: outReply.mNumbers.resize(2); outReply.mTexts.assign(1, ""); break;
      case kolmChatConnect: outReply.mNumbers.push_back(theKind); break;
      case kolmGetInfo: outReply.mNumbers.resize(5); outReply.mTexts.assign(3, ""); break;
      case kolmGetValue: case kolmIssueToken: case kolmGetPage: outReply.mTexts.assign(1, ""); break;
      case kolmVersionCheck: outReply.mNumbers.resize(3); outReply.mTexts.assign(3, ""); break;
      case kolmPatchChunk: outReply.mNumbers.resize(2); outReply.mTexts.assign(1, ""); break;
      default: break;
    }
  }
  return true;
}

uint32_t LBService::AccountParams(const OLMessage& inRequest, OLMessage& outReply) {
  const LBAccount* theAccount = mStore.FindAccount(inRequest.mTexts[0]);
  if (theAccount == nullptr) return kolsLoginBadEmail;
  outReply.mNumbers = {kolsOK, theAccount->mOpsLimit, theAccount->mMemLimit};
  outReply.mTexts = {theAccount->mSalt};
  return kolsOK;
}

uint32_t LBService::CreateAccount(const OLMessage& inRequest, OLMessage& outReply) {
  const std::string& theEmail = inRequest.mTexts[0];
  const std::string& theNick = inRequest.mTexts[1];
  const std::string& theUnique = inRequest.mTexts[2];
  const uint32_t theOps = inRequest.mNumbers[0];
  const uint32_t theMem = inRequest.mNumbers[1];
  // Every check comes before the first write to the store, so a refused request leaves neither an
  // account nor a profile behind.
  if (theEmail.find('@') == std::string::npos || theEmail.size() < 3) return kolsLoginBadEmail;
  if (!IsValidNick(theNick)) return kolsNewUserBadNick;
  if (!theUnique.empty() && !IsValidNick(theUnique)) return kolsRegisterNick;
  // The client sends a salt, cost limits and a public key, never the password, so the server can
  // check only sizes and ranges.
  if (inRequest.mTexts[3].size() != kOLSaltSize || inRequest.mTexts[4].size() != kOLPublicKeySize ||
      theOps < 1 || theOps > kOLMaxOpsLimit || theMem < 8192 || theMem > kOLMaxMemLimit) {
    return kolsNewUserBadPassword;
  }
  if (mStore.FindAccount(theEmail) != nullptr) return kolsNewUser;
  if (!theUnique.empty() && mStore.FindUniqueNick(theUnique) != nullptr) return kolsRegisterNickTaken;
  LBAccount theAccount{theEmail, inRequest.mTexts[3], theOps, theMem, inRequest.mTexts[4]};
  mStore.AddAccount(theAccount);
  const uint32_t theId = mStore.AddProfile(theEmail, theNick, theUnique);
  Changed();
  outReply.mNumbers = {kolsOK, theId};
  return kolsOK;
}

uint32_t LBService::Logon(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  const std::string& theEmail = inRequest.mTexts[0];
  const std::string& theClientNonce = inRequest.mTexts[1];
  const LBAccount* theAccount = mStore.FindAccount(theEmail);
  if (theAccount == nullptr) return kolsLoginBadEmail;
  // A session that is already logged on is refused too, so a connection cannot change accounts.
  // The proof covers both nonces and the e-mail exactly as the client sent it.
  if (!ioSession.mEmail.empty() || theClientNonce.size() != kOLNonceSize ||
      !OLVerify(OLLogonProof(ioSession.mNonce, theClientNonce, theEmail), inRequest.mTexts[2], theAccount->mPublicKey)) {
    return kolsLoginBadPassword;
  }
  // The stored spelling is taken, not the client's, since kolmGetInfo compares it with a profile's
  // e-mail by plain equality.
  ioSession.mEmail = theAccount->mEmail;
  // The session acts as the account's game profile when it has one.
  const std::vector<LBProfile*> theProfiles = mStore.ProfilesOf(theAccount->mEmail);
  // The first profile is the fallback and 0 stands for none. An account with "Ann" as 4 and
  // "Orvane" as 9 gets 9, whatever their order.
  ioSession.mProfile = theProfiles.empty() ? 0 : theProfiles.front()->mId;
  for (const LBProfile* theProfile : theProfiles) {
    if (theProfile->mNick == "Orvane") {
      ioSession.mProfile = theProfile->mId;
      break;
    }
  }
  outReply.mNumbers = {kolsOK, ioSession.mProfile};
  // Signed with the service key over both nonces and the chosen profile, so a client that knows
  // the public key can tell that this service answered this very logon.
  outReply.mTexts = {OLSign(OLWelcomeProof(ioSession.mNonce, theClientNonce, ioSession.mProfile), mKey.mSecret)};
  return kolsOK;
}

uint32_t LBService::ChangePassword(LBSession& ioSession, const OLMessage& inRequest) {
  LBAccount* theAccount = mStore.FindAccount(ioSession.mEmail);
  const uint32_t theOps = inRequest.mNumbers[0];
  const uint32_t theMem = inRequest.mNumbers[1];
  const std::string& theSalt = inRequest.mTexts[0];
  const std::string& thePublic = inRequest.mTexts[1];
  if (theAccount == nullptr || theSalt.size() != kOLSaltSize || thePublic.size() != kOLPublicKeySize ||
      theOps < 1 || theOps > kOLMaxOpsLimit || theMem < 8192 || theMem > kOLMaxMemLimit ||
      !OLVerify(OLRekeyProof(ioSession.mNonce, theSalt, theOps, theMem, thePublic), inRequest.mTexts[2],
                theAccount->mPublicKey)) {
    return kolsLoginBadPassword;
  }
  theAccount->mSalt = theSalt;
  theAccount->mOpsLimit = theOps;
  theAccount->mMemLimit = theMem;
  theAccount->mPublicKey = thePublic;
  // A proof of this connection cannot be replayed on it after the change.
  ioSession.mNonce = OLRandomBytes(kOLNonceSize);
  Changed();
  return kolsOK;
}

uint32_t LBService::Profiles(LBSession& ioSession, const OLMessage&, OLMessage& outReply) {
  outReply.mNumbers.push_back(kolsOK);
  for (const LBProfile* theProfile : mStore.ProfilesOf(ioSession.mEmail)) {
    outReply.mNumbers.push_back(theProfile->mId);
    outReply.mTexts.push_back(theProfile->mNick);
    outReply.mTexts.push_back(theProfile->mUniqueNick);
  }
  return kolsOK;
}

uint32_t LBService::ChatConnect(LBSession& ioSession, const OLMessage& inRequest, OLMessage& outReply) {
  const LBProfile* theProfile = mStore.FindProfile(ioSession.mProfile);
  if (theProfile == nullptr) return kolsLoginBadProfile;
  std::string theNick = inRequest.mTexts[0];
  // The profile's own nick stands for its unique nick.
  if (theNick == theProfile->mNick) {
    if (theProfile->mUniqueNick.empty()) {
      outReply.mNumbers = {kolsLoginBadNick, kolnNoUnique};
      return kolsLoginBadNick;
    }
    theNick = theProfile->mUniqueNick;
  }
  if (!IsValidNick(theNick)) {
    outReply.mNumbers = {kolsLoginBadNick, kolnInvalid};
    return kolsLoginBadNick;
  }
  for (const auto& [theId, theOther] : mSessions) {
    // The session's own entry is skipped so that it can connect again under the same nick.
    // Sessions outside chat have an empty nick, which cannot match, since an empty one was refused
    // above.
    if (theId != ioSession.mId && LBFoldEmail(theOther.mChatNick) == LBFoldEmail(theNick)) {
      outReply.mNumbers = {kolsLoginBadNick, kolnInUse};
      return kolsLoginBadNick;
    }
  }
  // Another profile's unique nick is not free for the taking.
  const LBProfile* theOwner = mStore.FindUniqueNick(theNick);
  // This also protects a unique nick whose owner is offline, which the search through the sessions
  // cannot see.
  if (theOwner != nullptr && theOwner->mId != theProfile->mId) {
    outReply.mNumbers = {kolsLoginBadNick, kolnInUse};
    return kolsLoginBadNick;
  }
  ioSession.mChatNick = theNick;
  outReply.mNumbers = {kolsOK, kolnNone};
  return kolsOK;
}

uint32_t LBService::Report(LBSession&, const OLMessage& inRequest) {
  LBReport theReport;
  if (!LBParseReport(inRequest.mTexts[0], theReport)) return kolsParse;
  std::set<uint32_t> theIds;
  for (const LBReportPlayer& thePlayer : theReport.mPlayers) {
    if (!thePlayer.mHasIdentity) continue;
    const auto theToken = mTokens.find(thePlayer.mAuth);
    // Each identified player needs a token issued to that very profile, and no profile may appear
    // twice. Nothing is erased in this pass, so one bad entry refuses the report and leaves all
    // tokens usable.
    if (!theIds.insert(thePlayer.mProfileId).second || theToken == mTokens.end() ||
        theToken->second != thePlayer.mProfileId) {
      return kolsBadSession;
    }
  }
  // A report in which no player has an identity proves nothing and is refused.
  if (theIds.empty()) return kolsBadSession;
  for (const LBReportPlayer& thePlayer : theReport.mPlayers) {
    // Spending the tokens makes a report count once: sending it again finds none of them and gets
    // kolsBadSession.
    if (thePlayer.mHasIdentity) mTokens.erase(thePlayer.mAuth);
  }
  const uint32_t theIndex = theReport.mAutomatch ? 0 : 1;
  std::map<uint32_t, int32_t> theBefore;
  // All old ratings are collected before any new one is stored, so each player is rated against
  // the others' values from before the game.
  for (uint32_t theId : theIds) theBefore[theId] = LBRatingOf(mStore.GetValue(theId, theIndex));
  for (const auto& [theId, theRating] : LBRateGame(theReport, theBefore)) {
    mStore.SetValue(theId, theIndex, "\\rating\\" + std::to_string(theRating));
  }
  mStore.CountReport();
  Changed();
  return kolsOK;
}

bool LBService::ReadPage(const std::string& inName, std::string& outText, size_t inLimit) const {
  if (!LBIsPlainName(inName)) return false;
  std::ifstream theFile(mFolder + "/pages/" + inName, std::ios::binary);
  if (!theFile) return false;
  std::string theText;
  char theBuffer[65536];
  // The last read usually fails for want of a full buffer but still delivers bytes, hence the test
  // of gcount. A file of 70000 bytes arrives as 65536 and then 4464.
  while (theFile.read(theBuffer, sizeof theBuffer) || theFile.gcount() > 0) {
    theText.append(theBuffer, static_cast<size_t>(theFile.gcount()));
    // Checked after each block, so an oversized file is given up at most one buffer past the
    // limit. outText is set only on success.
    if (theText.size() > inLimit) return false;
  }
  outText = std::move(theText);
  return true;
}

uint32_t LBService::Page(const OLMessage& inRequest, OLMessage& outReply) {
  // Only the message of the day is a page anyone may read.
  std::string theText;
  if (inRequest.mTexts[0] != "motd" || !ReadPage("motd.txt", theText, kLBMaxPage) || !OLIsUTF8(theText)) {
    return kolsGeneral;
  }
  outReply.mNumbers = {kolsOK};
  outReply.mTexts = {theText};
  return kolsOK;
}

uint32_t LBService::Version(const OLMessage& inRequest, OLMessage& outReply) {
  std::string theText;
  if (!ReadPage("version.txt", theText, kLBMaxPage)) return kolsGeneral;
  const LBVersionPage thePage = LBReadVersionPage(theText, inRequest.mNumbers[0], inRequest.mTexts[0]);
  std::string thePatch;
  std::string theSignature;
  // Having nothing newer is a success with zeros and empty texts, and the patch file is not even
  // opened.
  if (!thePage.mNewer) {
    outReply.mNumbers = {kolsOK, 0, 0};
    outReply.mTexts = {"", "", ""};
    return kolsOK;
  }
  if (!ReadPage(thePage.mPatch, thePatch, kLBMaxPatch) || !OLFromHex(thePage.mSignatureHex, theSignature) ||
      thePage.mName.size() > 128 || !OLIsUTF8(thePage.mName) || theSignature.size() > 128) {
    return kolsGeneral;
  }
  // The patch is read whole here for its size and hash, which let a client check what it puts
  // together from the PatchChunk answers.
  outReply.mNumbers = {kolsOK, 1, static_cast<uint32_t>(thePatch.size())};
  outReply.mTexts = {thePage.mName, OLSha256(thePatch), theSignature};
  return kolsOK;
}

uint32_t LBService::PatchChunk(const OLMessage& inRequest, OLMessage& outReply) {
  std::string theText;
  std::string thePatch;
  if (!ReadPage("version.txt", theText, kLBMaxPage) ||
      !ReadPage(LBReadVersionPage(theText, 0, "").mPatch, thePatch, kLBMaxPatch)) {
    return kolsGeneral;
  }
  const uint32_t theOffset = inRequest.mNumbers[0];
  // An offset at or past the end is refused, which also covers an empty patch and keeps substr
  // from throwing.
  if (theOffset >= thePatch.size()) return kolsGeneral;
  outReply.mNumbers = {kolsOK, static_cast<uint32_t>(thePatch.size())};
  // The last chunk is simply shorter: a patch of 70000 bytes comes as 32768, 32768 and 4464 bytes
  // from the offsets 0, 32768 and 65536.
  outReply.mTexts = {thePatch.substr(theOffset, kLBPatchChunk)};
  return kolsOK;
}
