// Fuzzes what the online object makes of a peer's room and player texts:
// a listed game's keys (row, tool tip, order), a channel listing, player
// and buddy rows, and an automatch candidate's numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/communications/KDGameSpyPeople.h"
#include "kadrel/communications/KDGameSpyRooms.h"

// Passes one set of nine texts through the game, channel, member and buddy helpers in turn. Their
// results are never compared with expected values, so a finding shows only as a crash, a hang or a
// sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  // The input is split at NUL bytes into the texts a peer controls.
  std::vector<std::string> theTexts(1);
  // Two NULs in a row give an empty text, and reading stops as soon as a 16th text is opened.
  for (size_t i = 0; i < inSize && theTexts.size() < 16; ++i) {
    if (inData[i] == 0) {
      theTexts.emplace_back();
    } else {
      theTexts.back() += static_cast<char>(inData[i]);
    }
  }
  // Pads with empty texts or drops the extras, so indices 0 to 8 exist below even for empty input.
  theTexts.resize(9);
  const auto theString = [](uint32_t inID) { return std::to_string(inID); };
  // Small inputs make this number negative: 100 bytes give 3700 - 5000 = -1300, and 136 bytes give
  // 32.
  KDGSGameKeys theKeys{theTexts[1], theTexts[2], theTexts[3], theTexts[4], theTexts[5], theTexts[6], theTexts[7],
                       static_cast<int32_t>(inSize * 37u) - 5000};
  std::vector<gsGameStruct> theGames;
  for (uint64_t i = 0; i < 4; ++i) {
    // The index runs 0, 3, 6, 0, so the first and last games share text and keys and differ only
    // in number.
    gsGameStruct theGame = KDGSGameFromKeys(i, theTexts[(i * 3) % 9], theKeys);
    theGame.mRowText = KDGSGameRowText(theGame, theString);
    KDGSRoomToolTip(&theGame, theTexts[6], theString);
    theGames.push_back(theGame);
  }
  // Columns run from -1 to 6; even ones pass true and odd ones false, -1 included, because -1 % 2
  // is -1 in C++.
  for (int32_t theColumn = -1; theColumn < 7; ++theColumn) KDGSSortGameRooms(theGames, theColumn, theColumn % 2 == 0);
  std::vector<gsGroupRoom> theChannels;
  bool theChanged = false, theNew = false;
  KDGSMergeChannels(theChannels, {{theTexts[0], 1, 2, 3, 4}, {theTexts[8], 1, 0, 0, 0}, {theTexts[2], 5, 0, 0, 0}},
                    theChanged, theNew);
  for (const gsGroupRoom& theChannel : theChannels) KDGSChannelRowText(theChannel);
  std::vector<gsRoomMember> theMembers;
  for (size_t i = 0; i < theTexts.size(); ++i) {
    gsRoomMember theMember;
    theMember.mChatNick = theTexts[i];
    theMember.mDisplayNick = KDGSDisplayNickOf(theTexts[i]);
    theMember.mStatus = KDGSStatusFromFlags(static_cast<uint32_t>(i * 3));
    theMember.mRatings.Set(static_cast<int32_t>(i % 3), static_cast<int32_t>(theTexts[i].size()));
    KDGSPlayerRowText(theMember, i % 2 == 0);
    theMembers.push_back(theMember);
  }
  for (int32_t theKind = 0; theKind < 4; ++theKind) KDGSSortPlayers(theMembers, theKind);
  KDGSBuddy theBuddy;
  theBuddy.mNick = theTexts[0];
  theBuddy.mStatus = KDGSBuddyStatusOf(static_cast<int32_t>(inSize % 5));
  KDGSBuddyRowText(theBuddy, true);
  KDGSIgnoreListKeyOf(theTexts[3]);
  KDGSAutomatchFilter(theTexts[4], 1, 4, static_cast<int32_t>(inSize));
  // Four games were added above, so index 0 exists whatever the input.
  KDGSRateCandidate(KDGSAutomatchSettings{}, theGames[0].mGameType, theGames[0].mMaxPlayers, theGames[0].mEpoch,
                    theGames[0].mMap);
  return 0;
}
