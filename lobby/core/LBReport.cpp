// The report reader and the rating rule.
#include "lobby/core/LBReport.h"

#include <charconv>
#include <cmath>
#include <set>

namespace {

// Reads a finished game's report, turns its results into new ratings, and takes a rating out of
// stored data. LBParseReport splits the text, sorts the pairs into game and player values against
// two fixed key lists, and converts them once the player count is known. LBReportNumber is the
// strict test behind the parser and LBRatingOf: the whole text must be a decimal int32, a minus
// allowed, a plus or blanks not. LBRateGame expects a map that holds the old rating of each player
// it pairs.
bool LBReportNumber(const std::string& inText, int32_t& outValue) {
  const char* theEnd = inText.data() + inText.size();
  const auto [thePtr, theError] = std::from_chars(inText.data(), theEnd, outValue);
  return !inText.empty() && theError == std::errc() && thePtr == theEnd;
}

// LBParseReport compares its number of game values with this set's size, so a key added here
// becomes mandatory in a report.
const std::set<std::string>& LBGameKeys() {
  static const std::set<std::string> kKeys = {
      "gamevermaj", "gamevermin",  "ratingtype",        "automatch",      "numplayers", "maptype",
      "mapsize",    "gametype",    "gamevariant",       "startingresources", "startingepoch", "totgametime"};
  return kKeys;
}

const std::set<std::string>& LBPlayerKeys() {
  static const std::set<std::string> kKeys = {
      "player",       "unitskilled",  "civ",          "howended",      "speed",         "unitslost",
      "timeingame",   "playertype",   "team",         "foodproduced",  "woodproduced",  "goldproduced",
      "stoneproduced", "steelproduced", "pid",        "auth"};
  return kKeys;
}

// "name_D" or "civpowerNselected_D" → base name and D.
bool LBSplitPlayerKey(const std::string& inKey, std::string& outBase, int32_t& outIndex) {
  const size_t theUnderscore = inKey.rfind('_');
  if (theUnderscore == std::string::npos || theUnderscore == 0) return false;
  const std::string theIndex = inKey.substr(theUnderscore + 1);
  // Two characters at most, so "-1" still converts and is left for the caller's range check.
  if (theIndex.empty() || theIndex.size() > 2 || !LBReportNumber(theIndex, outIndex)) return false;
  outBase = inKey.substr(0, theUnderscore);
  if (LBPlayerKeys().count(outBase) != 0) return true;
  // civpower<id>selected with id 38 to 97
  if (outBase.rfind("civpower", 0) == 0 && outBase.size() > 16 &&
      outBase.compare(outBase.size() - 8, 8, "selected") == 0) {
    int32_t thePower = 0;
    // Both fixed parts have 8 characters: in "civpower38selected" the middle is substr(8, 2),
    // "38".
    return LBReportNumber(outBase.substr(8, outBase.size() - 16), thePower) && thePower >= 38 && thePower <= 97;
  }
  return false;
}

}  // namespace

bool LBParseReport(const std::string& inText, LBReport& outReport) {
  if (inText.empty() || inText[0] != '\\') return false;
  std::vector<std::string> theParts;
  // Skips the leading backslash. "\a\1\b\" gives a, 1, b and an empty last part, which makes two
  // pairs.
  size_t theStart = 1;
  while (true) {
    const size_t theSlash = inText.find('\\', theStart);
    theParts.push_back(inText.substr(theStart, theSlash == std::string::npos ? std::string::npos : theSlash - theStart));
    if (theSlash == std::string::npos) break;
    theStart = theSlash + 1;
  }
  if (theParts.size() % 2 != 0) return false;
  std::map<std::string, std::string> theGame;
  // Keyed by the converted index, so "team_3" and "team_03" collide and the report is refused.
  std::map<std::pair<int32_t, std::string>, std::string> thePlayer;
  for (size_t i = 0; i < theParts.size(); i += 2) {
    const std::string& theKey = theParts[i];
    if (LBGameKeys().count(theKey) != 0) {
      if (!theGame.emplace(theKey, theParts[i + 1]).second) return false;
      continue;
    }
    std::string theBase;
    int32_t theIndex = 0;
    if (!LBSplitPlayerKey(theKey, theBase, theIndex)) return false;
    if (!thePlayer.emplace(std::make_pair(theIndex, theBase), theParts[i + 1]).second) return false;
  }
  int32_t theCount = 0;
  int32_t theAutomatch = 0;
  // Only known keys are stored, each once, so equal sizes mean that the full set is present. This
  // is tested first because operator[] would add a missing key.
  if (theGame.size() != LBGameKeys().size() || !LBReportNumber(theGame["numplayers"], theCount) || theCount < 1 ||
      theCount > static_cast<int32_t>(kLBMaxReportPlayers) || !LBReportNumber(theGame["automatch"], theAutomatch)) {
    return false;
  }
  for (const auto& [theKey, theValue] : theGame) {
    int32_t theNumber = 0;
    if (!LBReportNumber(theValue, theNumber)) return false;
  }
  // Filled aside and moved out at the end, so a refused report leaves outReport untouched.
  LBReport theReport;
  theReport.mAutomatch = theAutomatch != 0;
  theReport.mPlayers.resize(static_cast<size_t>(theCount));
  for (const auto& [theKey, theValue] : thePlayer) {
    const auto& [theIndex, theBase] = theKey;
    if (theIndex < 0 || theIndex >= theCount) return false;
    LBReportPlayer& theEntry = theReport.mPlayers[static_cast<size_t>(theIndex)];
    int32_t theNumber = 0;
    if (theBase == "player") {
      theEntry.mName = theValue;
    } else if (theBase == "auth") {
      theEntry.mAuth = theValue;
    } else if (theBase.rfind("civpower", 0) == 0) {
      // These keys count by their presence alone. The test must come before the number test, which
      // would refuse the empty text.
      if (!theValue.empty()) return false;
    } else if (!LBReportNumber(theValue, theNumber)) {
      return false;
    } else if (theBase == "howended") {
      theEntry.mHowEnded = theNumber;
    } else if (theBase == "playertype") {
      theEntry.mPlayerType = theNumber;
    } else if (theBase == "pid") {
      if (theNumber <= 0) return false;
      theEntry.mProfileId = static_cast<uint32_t>(theNumber);
      theEntry.mHasIdentity = true;
    }
  }
  // The loop above cannot notice absent keys, so each index below numplayers is looked up here.
  // With numplayers 3, a report without player 1 is refused.
  for (size_t i = 0; i < theReport.mPlayers.size(); ++i) {
    const int32_t theIndex = static_cast<int32_t>(i);
    for (const char* theKey : {"player", "howended", "playertype", "speed", "timeingame", "team"}) {
      if (thePlayer.count({theIndex, theKey}) == 0) return false;
    }
    const LBReportPlayer& theEntry = theReport.mPlayers[i];
    const bool theAuth = thePlayer.count({theIndex, "auth"}) != 0;
    // pid and auth come together or not at all; a computer player may lack both.
    if (theEntry.mHasIdentity != theAuth) return false;
    if (theEntry.mPlayerType == 0 && !theEntry.mHasIdentity) return false;
  }
  outReport = std::move(theReport);
  return true;
}

// Sums each player's changes first and rounds once at the end, so the order of the pairs does not
// matter. When 1000 beats 1400, the expected score is 1 / (1 + 10) = 0.091 and the change 29.09,
// which gives 1029 and 1371. A player paired with nobody gets no entry. at() throws if inRatings
// lacks a paired player.
std::map<uint32_t, int32_t> LBRateGame(const LBReport& inReport, const std::map<uint32_t, int32_t>& inRatings) {
  // Elo between every winner and every loser among the players with an
  // identity, K = 32, each pair from the ratings before the game.
  constexpr double kK = 32.0;
  std::map<uint32_t, double> theChange;
  for (const LBReportPlayer& theWinner : inReport.mPlayers) {
    if (!theWinner.mHasIdentity || theWinner.mHowEnded != 1) continue;
    for (const LBReportPlayer& theLoser : inReport.mPlayers) {
      if (!theLoser.mHasIdentity || (theLoser.mHowEnded != 2 && theLoser.mHowEnded != 3)) continue;
      const double theWin = inRatings.at(theWinner.mProfileId);
      const double theLoss = inRatings.at(theLoser.mProfileId);
      const double theExpected = 1.0 / (1.0 + std::pow(10.0, (theLoss - theWin) / 400.0));
      theChange[theWinner.mProfileId] += kK * (1.0 - theExpected);
      theChange[theLoser.mProfileId] -= kK * (1.0 - theExpected);
    }
  }
  std::map<uint32_t, int32_t> theResult;
  for (const auto& [theId, theDelta] : theChange) {
    const double theNew = inRatings.at(theId) + theDelta;
    theResult[theId] = static_cast<int32_t>(std::lround(theNew < 0.0 ? 0.0 : theNew));
  }
  return theResult;
}

int32_t LBRatingOf(const std::string& inData) {
  const size_t theSlash = inData.rfind('\\');
  const std::string theText = theSlash == std::string::npos ? inData : inData.substr(theSlash + 1);
  int32_t theValue = 0;
  return LBReportNumber(theText, theValue) ? theValue : kLBStartRating;
}
