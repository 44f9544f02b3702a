// The statistics report of a finished game, the two ratings, the version
// check and the patch download.
#include "kadrel/communications/KDGameSpy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "engine/es/ESDebugOut.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpyEvents.h"

namespace {

// The release key's public half, built in; its secret half is the
// release manager's and lives in no tree. KDGameSpy::SetReleaseKey replaces it.
constexpr const char* kKDGSBuiltInReleaseKey = "56ea8daa95f6b4b64192603afd1fa0b1ee583bbbcf1e67a9b420192f89bbc1a6";

// Builds and sends the report of a finished game, reads ratings, and takes a patch from the
// version check to a file on disk. Player identities gather in mIdentities during the game;
// SendGameReport merges them into the report text and leaves it in mPendingReport, which
// SendPendingReport empties when it sends. For patches, CheckVersion keeps the service's answer in
// mVersion, StartPatchDownload sets the request, and CompletePatchDownload tests the received
// bytes against that same answer. The release key, folder and registered path live in one settings
// object shared by the whole process.
std::string KDGSBytesOf(const char* inHex) {
  std::string theBytes;
  OLFromHex(inHex, theBytes);
  return theBytes;
}

struct KDGSPatchSettings {
  std::string mReleaseKey = KDGSBytesOf(kKDGSBuiltInReleaseKey);  ///< bytes
  std::string mFolder = ".";
  std::string mRegistered;
};

KDGSPatchSettings& KDGSPatch() {
  // Built on first use, so the settings exist whichever method asks first; later calls return the
  // same object.
  static KDGSPatchSettings sSettings;
  return sSettings;
}

// The service's own limit on a report's text.
constexpr size_t kKDGSMaxReport = 60000;
// Player types of computer players: base + difficulty × 12 + behaviour
// record, as the service's rating rule reads them (lobby/README.md).
constexpr int64_t kKDGSPlayerTypeBase = 29658068;

// A value put between backslashes must hold none.
std::string KDGSReportValue(const std::string& inText) {
  std::string theText = inText;
  for (char& theChar : theText) {
    // The backslash separates keys from values in the report, so one inside a name would shift
    // every field after it. "A\B" becomes "A/B".
    if (theChar == '\\') theChar = '/';
  }
  return theText;
}

}  // namespace

void KDGameSpy::SetReleaseKey(const std::string& inKeyHex) {
  std::string theKey;
  // A text that does not decode, or decodes to the wrong length, does not leave the earlier key in
  // force: the stored key becomes empty.
  KDGSPatch().mReleaseKey = OLFromHex(inKeyHex, theKey) && theKey.size() == kOLPublicKeySize ? theKey : std::string();
}

void KDGameSpy::SetPatchFolder(const std::string& inFolder) { KDGSPatch().mFolder = inFolder; }

std::string KDGameSpy::GetRegisteredPatch() { return KDGSPatch().mRegistered; }

void KDGameSpy::SetStatisticsCredentials(const std::string& inProfileId, const std::string& inPassword) {
  mStatisticsProfile = inProfileId;
  mStatisticsPassword = inPassword;
}

void KDGameSpy::AddStatisticsIdentity(const std::string& inProfileId, uint8_t inPlayer) {
  // The response starts as a placeholder until SetStatisticsResponse fills it. Adding the same
  // player again replaces the profile and also resets the response.
  mIdentities[inPlayer] = {inProfileId, "<none>"};
}

void KDGameSpy::SetStatisticsResponse(uint8_t inPlayer, const std::string& inResponse) {
  const auto theFound = mIdentities.find(inPlayer);
  // A response for a player without an identity is dropped, so AddStatisticsIdentity must come
  // first.
  if (theFound != mIdentities.end()) theFound->second.second = inResponse;
}

// Writes the report as a flat run of key and value pairs, beginning "\gamevermaj\2\gamevermin\25".
// Game fields come first, then each player's fields with the player's index as suffix, such as
// "civ_0". An empty result means that no report can be made.
std::string KDGameSpy::BuildGameReport(const KDGameSpyReportGame& inGame) {
  std::string theReport;
  auto theAdd = [&theReport](const std::string& inKey, const std::string& inValue) {
    theReport += "\\" + inKey + "\\" + inValue;
  };
  auto theNumber = [&theAdd](const std::string& inKey, int64_t inValue) { theAdd(inKey, std::to_string(inValue)); };
  theNumber("gamevermaj", 2);
  theNumber("gamevermin", 25);
  theNumber("ratingtype", inGame.mAutomatch ? 1 : 0);
  theNumber("automatch", inGame.mAutomatch ? 1 : 0);
  theNumber("numplayers", static_cast<int64_t>(inGame.mPlayers.size()));
  theNumber("maptype", inGame.mMapType);
  theNumber("mapsize", inGame.mMapSize);
  theNumber("gametype", inGame.mGameType);
  theNumber("gamevariant", inGame.mGameVariant);
  theNumber("startingresources", inGame.mStartingResources);
  theNumber("startingepoch", inGame.mStartingEpoch);
  // Times are held in milliseconds and reported in whole seconds, rounded down: 59999 gives 59.
  theNumber("totgametime", inGame.mGameTime / 1000);
  for (size_t theIndex = 0; theIndex < inGame.mPlayers.size(); ++theIndex) {
    const KDGameSpyReportPlayer& thePlayer = inGame.mPlayers[theIndex];
    const std::string D = "_" + std::to_string(theIndex);
    // Speed: actions per second of game time; no time in game gives 0.
    int64_t theSpeed = 0;
    if (thePlayer.mTimeInGame > 0) {
      // The weighted count 3A + B is scaled by 1000 and divided by seconds. With A 10, B 30 and
      // 60000 ms that is 60 × 1000 / 60 = 1000.
      const double theRate = std::fabs((3.0 * thePlayer.mSpeedA + thePlayer.mSpeedB) * 1000.0 /
                                       (thePlayer.mTimeInGame * 0.001));
      // The half added before the floor rounds to nearest. The cap at the largest 32-bit value is
      // applied while still in floating point, before the conversion to an integer.
      theSpeed = static_cast<int64_t>(std::floor(std::min(theRate + 0.5, 2147483647.0)));
    }
    int64_t theType = 0;
    if (!thePlayer.mHuman) {
      // Clamping keeps the row within 0 to 10 and the column within 0 to 11, so a column can't run
      // into the next row. Difficulty 2 with behaviour 3 gives 29658068 + 24 + 3 = 29658095; a
      // human stays at 0.
      const int64_t theRow = std::clamp<int64_t>(thePlayer.mDifficulty, 0, 10);
      const int64_t theColumn = std::clamp<int64_t>(thePlayer.mBehaviour, 0, 11);
      theType = kKDGSPlayerTypeBase + theRow * 12 + theColumn;
    }
    theAdd("player" + D, KDGSReportValue(thePlayer.mName));
    theNumber("unitskilled" + D, thePlayer.mUnitsKilled);
    theNumber("civ" + D, thePlayer.mCivilization);
    // A dropped player is reported as 3 whatever outcome the game recorded.
    theNumber("howended" + D, thePlayer.mDropped ? 3 : thePlayer.mOutcome);
    theNumber("speed" + D, theSpeed);
    theNumber("unitslost" + D, thePlayer.mUnitsLost);
    theNumber("timeingame" + D, thePlayer.mTimeInGame / 1000);
    theNumber("playertype" + D, theType);
    theNumber("team" + D, inGame.mTeams ? thePlayer.mTeam : 0);
    static const char* const kProduced[5] = {"foodproduced", "woodproduced", "goldproduced", "stoneproduced",
                                             "steelproduced"};
    for (int k = 0; k < 5; ++k) theNumber(kProduced[k] + D, thePlayer.mProduced[k]);
    if (thePlayer.mHuman) {
      // One human without an identity voids the whole report, and the text built so far is thrown
      // away. SendGameReport takes the empty text as its sign not to send.
      if (!thePlayer.mHasIdentity) return {};
      theAdd("pid" + D, KDGSReportValue(thePlayer.mProfileId));
      theAdd("auth" + D, KDGSReportValue(thePlayer.mAuth));
    }
    for (int thePower = 38; thePower <= 97; ++thePower) {
      // Bit 0 stands for power 38 and bit 59 for power 97. A selected power is a key with an empty
      // value, and an unselected one is left out altogether.
      if ((thePlayer.mPowers >> (thePower - 38)) & 1u) {
        theReport += "\\civpower" + std::to_string(thePower) + "selected" + D + "\\";
      }
    }
  }
  return theReport;
}

bool KDGameSpy::SendGameReport(KDGameSpyReportGame inGame) {
  // The identities came with each player's KDMGameSpyPid, by world player
  // index: the report's player D is the world's player D + 1.
  for (size_t theIndex = 0; theIndex < inGame.mPlayers.size(); ++theIndex) {
    KDGameSpyReportPlayer& thePlayer = inGame.mPlayers[theIndex];
    const auto theFound = mIdentities.find(static_cast<uint8_t>(theIndex + 1));
    // An identity already set by the caller is kept. The report's player 0 looks up world player
    // 1, and a human found in neither place makes BuildGameReport return nothing.
    if (thePlayer.mHuman && !thePlayer.mHasIdentity && theFound != mIdentities.end()) {
      thePlayer.mHasIdentity = true;
      thePlayer.mProfileId = theFound->second.first;
      thePlayer.mAuth = theFound->second.second;
    }
  }
  const std::string theReport = BuildGameReport(inGame);
  if (theReport.empty()) {
    ESDebugOut("Online: no game report: a person without a service identity played\n");
    return false;
  }
  if (theReport.size() > kKDGSMaxReport) {
    ESDebugOut("Online: the game report of %zu bytes is above the service's limit; not sent\n", theReport.size());
    return false;
  }
  // Sent by the service thread: the caller holds the world lock, which no
  // network wait may hold.
  mPendingReport = theReport;
  StartServiceThread();
  return true;
}

void KDGameSpy::SendPendingReport() {
  if (mPendingReport.empty()) return;
  // The waiting text is taken out before the send, so a failed attempt is not repeated by the next
  // call.
  const std::string theReport = std::move(mPendingReport);
  mPendingReport.clear();
  // Without a connection nothing is sent and the attempt is recorded as a network failure, so
  // mReportStatus is set in either case.
  const OLStatus theStatus = EnsureConnected() ? mClient->SendReport(theReport) : kolsNetwork;
  mReportStatus = theStatus;
  ESDebugOut("Online: game report %s (%u)\n", theStatus == kolsOK ? "accepted" : "refused", theStatus);
}

// Takes the text after the last backslash, or the whole text when there is none, and accepts it
// only if all of it is one 32-bit number. "\rating\1234" gives 1234; "12x", an empty value or an
// overflowing number gives the default 1000.
int32_t KDGameSpy::ParseRating(const std::string& inData) {
  const size_t theSlash = inData.rfind('\\');
  const std::string theText = theSlash == std::string::npos ? inData : inData.substr(theSlash + 1);
  int32_t theValue = 0;
  const char* theEnd = theText.data() + theText.size();
  const auto [thePtr, theError] = std::from_chars(theText.data(), theEnd, theValue);
  return !theText.empty() && theError == std::errc() && thePtr == theEnd ? theValue : 1000;
}

void KDGameSpy::FetchOwnRatings() {
  // The order matters: the position in this array is also the index asked of the service, 0 for
  // automatch and 1 for casual.
  int32_t* const theRatings[2] = {&mAutomatchRating, &mCasualRating};
  for (uint32_t theIndex = 0; theIndex < 2; ++theIndex) {
    std::string theData;
    // A failed read counts as empty data.
    if (mClient->GetValue(mProfileId, theIndex, theData) != kolsOK) theData.clear();
    *theRatings[theIndex] = ParseRating(theData);
  }
}

std::string KDGameSpy::IssueGameToken() {
  std::string theToken;
  if (mClient->IssueToken(theToken) != kolsOK) theToken.clear();
  return theToken;
}

void KDGameSpy::TakeGameToken() {
  // Only a player logged on through the screens: a game started for the
  // service from the command line came with its token.
  if (!mLoggedIn || mProfileId == 0) return;
  const std::string theToken = IssueGameToken();
  if (theToken.empty()) ESDebugOut("Online: the service issued no game token; this game's report will be refused\n");
  // Done even with an empty token, which replaces the token of an earlier game instead of letting
  // it be used again.
  SetStatisticsCredentials(std::to_string(mProfileId), theToken);
  // The token stays out of the log: it is the proof the report carries.
  ESDebugOut("Online: profile %u holds a token for this game's report\n", mProfileId);
}

void KDGameSpy::KeepOwnStatisticsIdentity(uint8_t inPlayer) {
  if (mStatisticsProfile.empty()) return;
  // Adding comes first, since the response is stored only for a known player and adding would
  // reset it to the placeholder.
  AddStatisticsIdentity(mStatisticsProfile, inPlayer);
  SetStatisticsResponse(inPlayer, mStatisticsPassword);
}

bool KDGameSpy::CheckVersion() {
  OLVersionAnswer theAnswer;
  // A failed check and an up-to-date game both return false and leave mVersion as it was.
  if (mClient->CheckVersion(kkdgsVersionProduct, "2.25", theAnswer) != kolsOK || !theAnswer.mNewer) return false;
  // Kept before the form opens, because StartPatchDownload and CompletePatchDownload read it
  // later.
  mVersion = theAnswer;
  KDGameSpyScreens& theScreens = GetScreens();
  std::string theText = theScreens.GetString(34355);
  // The patch's name comes from the service: shown literally.
  const std::string theName = UIMarkup::Escape(theAnswer.mName);
  // The name is put in by text replacement and not through a format call, so a percent sign inside
  // it has no effect. Only the first "%s" is filled; a string without one gets the name at its
  // end.
  const size_t theField = theText.find("%s");
  if (theField != std::string::npos) {
    theText.replace(theField, 2, theName);
  } else {
    theText += " " + theName;
  }
  auto* theEvent = new KDUIEGSDPSEOpen(theText);
  theScreens.PushForm(kkdgsDownloadForm, theEvent);
  // Gives up the reference held since creation; the form has taken its own.
  theEvent->Dereference();
  return true;
}

void KDGameSpy::StartPatchDownload() {
  if (mVersion.mNewer) mPatchRequested = true;
  StartServiceThread();
}

void KDGameSpy::CancelPatchDownload() {
  mPatchRequested = false;
  // The answer goes along with the request, so bytes that arrive later are not compared with the
  // cancelled patch.
  mVersion = OLVersionAnswer();
}

void KDGameSpy::OnPatchProgress(uint32_t inReceived, uint32_t inTotal) {
  KDGameSpyScreens& theScreens = GetScreens();
  // Progress is dropped when another form is on top, when the total is the largest 32-bit value,
  // or when it is 0, which would divide by zero.
  if (theScreens.GetCurrentForm() != kkdgsDownloadForm || inTotal == UINT32_MAX || inTotal == 0) return;
  // The product is formed in floating point, so large byte counts don't overflow: 512 of 2048
  // gives 25, and 1 of 3 gives 33.
  theScreens.SetProgress(kkdgsDownloadForm, 0,
                         static_cast<uint32_t>(std::lround(100.0 * inReceived / static_cast<double>(inTotal))));
}

bool KDGameSpy::IsGenuinePatch(const OLVersionAnswer& inAnswer, const std::string& inBytes,
                               const std::string& inReleaseKey) {
  // Size and hash tie the bytes to the service's answer; the signature over name, size and hash
  // ties that answer to the release key. A matching hash alone is not enough, since it comes with
  // the same answer. The tests stop at the first failure, leaving the signature for last.
  return inAnswer.mNewer && inBytes.size() == inAnswer.mSize && OLSha256(inBytes) == inAnswer.mSha256 &&
         OLVerify(OLPatchProof(inAnswer.mName, inAnswer.mSize, inAnswer.mSha256), inAnswer.mSignature, inReleaseKey);
}

bool KDGameSpy::CompletePatchDownload(const std::string& inBytes) {
  KDGameSpyScreens& theScreens = GetScreens();
  const KDGSPatchSettings& theSettings = KDGSPatch();
  const std::string thePath = theSettings.mFolder + "/PatchLathmoor.exe";
  // Written under a temporary name first, so a write that breaks off leaves no partial file under
  // the final name.
  const std::string theTemporary = thePath + ".tmp";
  bool theKept = IsGenuinePatch(mVersion, inBytes, theSettings.mReleaseKey);
  if (theKept) {
    std::ofstream theFile(theTemporary, std::ios::binary | std::ios::trunc);
    theFile.write(inBytes.data(), static_cast<std::streamsize>(inBytes.size()));
    // Flushed before the stream is tested, so that a failure to write buffered bytes shows in
    // theKept.
    theFile.flush();
    theKept = static_cast<bool>(theFile);
    theFile.close();
    // The file is made executable for its owner alone before the rename gives it its final name; a
    // failure of either step counts as a failed download.
    theKept = theKept && chmod(theTemporary.c_str(), 0700) == 0 && std::rename(theTemporary.c_str(), thePath.c_str()) == 0;
    if (!theKept) std::remove(theTemporary.c_str());
  }
  if (!theKept) {
    KDGameSpyShowNoticeForm(theScreens.GetString(34558));
    return false;
  }
  // Registered only once the file stands under its final name, and before the quit is posted.
  KDGSPatch().mRegistered = thePath;
  theScreens.PostQuit();
  return true;
}
