// The loading screen's layout: players on the two columns of bars, the
// civilization bands and the placement of a scenario's loading text.
#include <gtest/gtest.h>

#include "kadrel/ui/KDLoadScreen.h"
#include "kadrel/ui/KDLobbyRows.h"

namespace {
// Fills slots from 0 upwards with pairs of kind and team. The index is not checked, so pass no
// more pairs than there are slots.
KDGameOptions::PlayerSlots LoadSlots(std::initializer_list<std::pair<int32_t, int32_t>> inKindTeams) {
  KDGameOptions::PlayerSlots theSlots;
  // Slots beyond the listed pairs stay open, and the arrangement must pass over them.
  for (KDPlayerSlotOptions& theSlot : theSlots) theSlot.mState = kkdlkOpen;
  size_t i = 0;
  for (const auto& [theKind, theTeam] : inKindTeams) {
    theSlots[i].mState = theKind;
    theSlots[i++].mTeam = theTeam;
  }
  return theSlots;
}

using LoadBars = KDLoadScreenBars;

// Each expected table holds slot numbers, with -1 for an empty bar: entries 0 to 3 are the left
// column, 4 to 7 the right. A team that overfills the left column runs on into the right one, as
// the fifth player of team 3 does. Team 5 is treated like no team.
TEST(KDLoadScreen, ArrangesPlayersInColumns) {
  struct Case {
    const char* mName;
    KDGameOptions::PlayerSlots mSlots;
    LoadBars mBars;
  };
  const int32_t N = -1;
  for (const Case& theCase : {
           // Slot 1 is on team 1 and takes the first left bar, entry 0; slot 0 is on team 2 and
           // takes the first right bar, entry 4.
           Case{"two teams", LoadSlots({{kkdlkHuman, 2}, {kkdlkComputer, 1}}), LoadBars{1, N, N, N, 0, N, N, N}},
           Case{"five on one team", LoadSlots({{kkdlkHuman, 3}, {kkdlkComputer, 3}, {kkdlkComputer, 3},
                                           {kkdlkComputer, 3}, {kkdlkComputer, 3}}),
                LoadBars{0, 1, 2, 3, 4, N, N, N}},
           // Humans without team come in reverse slot order and alternate.
           Case{"no team", LoadSlots({{kkdlkHuman, 0}, {kkdlkHuman, 5}, {kkdlkHuman, 0}}), LoadBars{2, 0, N, N, 1, N, N, N}},
           // Watchers follow the players without team; open slots are skipped.
           Case{"watcher", LoadSlots({{kkdlkHuman, 1}, {kkdlkOpen, 0}, {kkdlkObserver, 1}, {kkdlkHuman, 0}}),
                LoadBars{0, 3, N, N, 2, N, N, N}},
       }) {
    EXPECT_EQ(KDLoadScreenArrangePlayers(theCase.mSlots), theCase.mBars) << theCase.mName;
  }
}

TEST(KDLoadScreen, CivilizationBands) {
  // From 7 to 12 the band is the civilization less 2, but 5 and 6 are crossed: 6 gives band 3 and
  // 5 gives band 4. Civilizations without a band, negative ones included, give -1.
  const std::vector<std::pair<int32_t, int32_t>> theTable{{0, 0}, {3, 1}, {4, 2},  {6, 3},  {5, 4},   {7, 5},
                                                          {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 10}, {1, -1},
                                                          {2, -1}, {13, -1}, {-4, -1}};
  for (const auto& [theCivilization, theBand] : theTable) {
    EXPECT_EQ(KDLoadScreenCivilizationBand(theCivilization), theBand) << theCivilization;
  }
}

// The four numbers after a leading /tr are left, right, top and bottom on a 1600 x 1200 grid,
// turned into fractions. A number that is malformed, negative, too large or beyond the grid gives
// the full screen, yet the text after the fourth mark is still shown. With fewer than four marks
// only /tr is dropped. In each of these cases mPlaced stays true; it is false only when the text
// does not begin with /tr.
TEST(KDLoadScreen, LoadingTextPlacement) {
  struct Case {
    const char* mText;
    float mLeft, mRight, mTop, mBottom;
    bool mPlaced;
    const char* mShown;
  };
  for (const Case& theCase : {
           // 800 / 1600 and 600 / 1200 both give 0.5, the upper left quarter.
           Case{"/tr0#800#0#600#Word", 0.0f, 0.5f, 0.0f, 0.5f, true, "Word"},
           Case{"/tr400#1600#300#1200#Lower right", 0.25f, 1.0f, 0.25f, 1.0f, true, "Lower right"},
           Case{"/tr0#800#Few", 0.0f, 1.0f, 0.0f, 1.0f, true, "0#800#Few"},
           Case{"/tr99999999999999999999#800#0#600#Big", 0.0f, 1.0f, 0.0f, 1.0f, true, "Big"},
           Case{"/tr-1#800#0#600#Negative", 0.0f, 1.0f, 0.0f, 1.0f, true, "Negative"},
           Case{"/tr0#1601#0#600#Wide", 0.0f, 1.0f, 0.0f, 1.0f, true, "Wide"},
           Case{"/tr0#800#0#1201#Tall", 0.0f, 1.0f, 0.0f, 1.0f, true, "Tall"},
           Case{"/tr0#8x0#0#600#Junk", 0.0f, 1.0f, 0.0f, 1.0f, true, "Junk"},
           Case{"Plain /tr text", 0.0f, 1.0f, 0.0f, 1.0f, false, "Plain /tr text"},
       }) {
    const KDLoadingTextPlacement thePlacement = KDParseLoadingText(theCase.mText);
    EXPECT_FLOAT_EQ(thePlacement.mLeft, theCase.mLeft) << theCase.mText;
    EXPECT_FLOAT_EQ(thePlacement.mRight, theCase.mRight) << theCase.mText;
    EXPECT_FLOAT_EQ(thePlacement.mTop, theCase.mTop) << theCase.mText;
    EXPECT_FLOAT_EQ(thePlacement.mBottom, theCase.mBottom) << theCase.mText;
    EXPECT_EQ(thePlacement.mPlaced, theCase.mPlaced) << theCase.mText;
    EXPECT_EQ(thePlacement.mText, theCase.mShown) << theCase.mText;
  }
}
}  // namespace
