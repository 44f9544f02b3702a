// What the loading screen (form 23) lays out for a new game: which player
// goes on which of the eight bars (two columns of four, by team), the band of
// the civilization picture each bar shows, and the placement of a scenario's
// loading text. Pure rules; KDUIESSEOpen draws them. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kadrel/core/KDGameOptions.h"

/// Bars 0..3 are the left column (form controls 36..39), 4..7 the right
/// (40..43). Each entry holds the slot shown on that bar, -1 for none.
inline constexpr uint32_t kkdlsBarsPerColumn = 4;
using KDLoadScreenBars = std::array<int32_t, 2 * kkdlsBarsPerColumn>;

/// Team groups alternate between the columns; players without team (and
/// non-playing humans after them) alternate bar by bar; a full column
/// overflows into the other.
KDLoadScreenBars KDLoadScreenArrangePlayers(const KDGameOptions::PlayerSlots& inSlots);

/// The band of "textures\LoadScreenCiv1" (rows of 30 pixels) that pictures
/// civilization inCivilization; -1 when it has none.
int32_t KDLoadScreenCivilizationBand(int32_t inCivilization);

/// A scenario's loading text with its placement as fractions of the screen.
struct KDLoadingTextPlacement {
  float mLeft = 0.0f;
  float mRight = 1.0f;
  float mTop = 0.0f;
  float mBottom = 1.0f;
  bool mPlaced = false;  ///< the text began with "/tr"
  std::string mText;     ///< what label 52 shows
};

/// Reads "/tr" + left#right#top#bottom# + text, the numbers on a 1600 x 1200
/// reference screen. Fewer than four "#", a number that is not a plain
/// decimal, or one outside the reference screen gives the whole screen.
/// Any other text is shown unchanged over the whole screen.
KDLoadingTextPlacement KDParseLoadingText(const std::string& inText);
