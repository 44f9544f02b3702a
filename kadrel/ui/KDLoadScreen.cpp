// The loading screen's layout rules.
#include "kadrel/ui/KDLoadScreen.h"

#include <map>
#include <vector>

#include "kadrel/ui/KDLobbyRows.h"

namespace {
// These are both the largest coordinates accepted and the divisors that turn them into fractions,
// so a value at the edge becomes exactly 1.0.
constexpr int32_t kLoadScreenReferenceWidth = 1600;
constexpr int32_t kLoadScreenReferenceHeight = 1200;

/// Puts the slot on the next free bar of its column, else of the other.
void LoadScreenPlace(KDLoadScreenBars& ioBars, std::array<uint32_t, 2>& ioUsed, uint32_t inColumn, int32_t inSlot) {
  // A slot that finds both columns full is dropped, so no more than eight are shown.
  for (uint32_t theTry = 0; theTry < 2; ++theTry) {
    const uint32_t theColumn = (inColumn + theTry) % 2;
    if (ioUsed[theColumn] < kkdlsBarsPerColumn) {
      // With two bars used in the right column the slot goes to bar 1 * 4 + 2 = 6, and the
      // column's count becomes 3.
      ioBars[theColumn * kkdlsBarsPerColumn + ioUsed[theColumn]++] = inSlot;
      return;
    }
  }
}

/// A plain decimal within 0..inMaximum; false for anything else.
bool LoadScreenReadCoordinate(const std::string& inText, int32_t inMaximum, int32_t& outValue) {
  // Five digits give at most 99999, so the sum below cannot overflow. Leading zeros are fine:
  // "00800" reads as 800.
  if (inText.empty() || inText.size() > 5) return false;
  int32_t theValue = 0;
  for (const char theChar : inText) {
    if (theChar < '0' || theChar > '9') return false;
    theValue = theValue * 10 + (theChar - '0');
  }
  if (theValue > inMaximum) return false;
  outValue = theValue;
  return true;
}
}  // namespace

KDLoadScreenBars KDLoadScreenArrangePlayers(const KDGameOptions::PlayerSlots& inSlots) {
  KDLoadScreenBars theBars;
  theBars.fill(-1);
  std::map<int32_t, std::vector<int32_t>> theGroups;
  std::vector<int32_t> theNoTeam;
  std::vector<int32_t> theObservers;
  for (uint32_t i = 0; i < inSlots.size(); ++i) {
    const KDPlayerSlotOptions& theSlot = inSlots[i];
    const int32_t theKind = KDLobbySlot::Kind(theSlot);
    const int32_t theTeam = theSlot.mTeam;
    // Computers are grouped by whatever team value they have, while humans need a team from 1 to 4
    // to join a group.
    if (theKind == kkdlkComputer || (theKind == kkdlkHuman && theTeam >= 1 && theTeam <= 4)) {
      theGroups[theTeam].push_back(static_cast<int32_t>(i));
    } else if (theKind == kkdlkHuman) {
      // Inserting at the front reverses the slot order: humans in slots 2 and 5 are placed as 5,
      // then 2.
      theNoTeam.insert(theNoTeam.begin(), static_cast<int32_t>(i));
    } else if (theKind == kkdlkObserver) {
      theObservers.push_back(static_cast<int32_t>(i));
    }
  }
  theNoTeam.insert(theNoTeam.end(), theObservers.begin(), theObservers.end());
  std::array<uint32_t, 2> theUsed{0, 0};
  uint32_t thePosition = 0;
  // The map runs by ascending team number, but the column follows the group's position: with teams
  // 2 and 4 only, team 2 goes left and team 4 right.
  for (const auto& [theTeam, theMembers] : theGroups) {
    for (const int32_t theSlot : theMembers) LoadScreenPlace(theBars, theUsed, thePosition % 2, theSlot);
    ++thePosition;
  }
  for (size_t i = 0; i < theNoTeam.size(); ++i) LoadScreenPlace(theBars, theUsed, static_cast<uint32_t>(i % 2), theNoTeam[i]);
  return theBars;
}

// The bands do not follow the civilization numbers throughout: 6 comes before 5, and 1 and 2 have
// none.
int32_t KDLoadScreenCivilizationBand(int32_t inCivilization) {
  switch (inCivilization) {
    case 0: return 0;
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 5: return 4;
    case 7: return 5;
    case 8: return 6;
    case 9: return 7;
    case 10: return 8;
    case 11: return 9;
    case 12: return 10;
    default: return -1;
  }
}

KDLoadingTextPlacement KDParseLoadingText(const std::string& inText) {
  KDLoadingTextPlacement thePlacement;
  if (inText.rfind("/tr", 0) != 0) {
    thePlacement.mText = inText;
    return thePlacement;
  }
  thePlacement.mPlaced = true;
  std::array<std::string, 4> theNumbers;
  size_t theStart = 3;
  for (std::string& theNumber : theNumbers) {
    const size_t theHash = inText.find('#', theStart);
    // With a "#" missing, everything after "/tr" is shown, including any numbers.
    if (theHash == std::string::npos) {
      thePlacement.mText = inText.substr(3);
      return thePlacement;
    }
    theNumber = inText.substr(theStart, theHash - theStart);
    theStart = theHash + 1;
  }
  // Set before the numbers are checked, so a bad number loses the placement but not the text.
  thePlacement.mText = inText.substr(theStart);
  std::array<int32_t, 4> theValues{};
  static constexpr std::array<int32_t, 4> kMaxima{kLoadScreenReferenceWidth, kLoadScreenReferenceWidth, kLoadScreenReferenceHeight,
                                                  kLoadScreenReferenceHeight};
  for (size_t i = 0; i < theNumbers.size(); ++i) {
    if (!LoadScreenReadCoordinate(theNumbers[i], kMaxima[i], theValues[i])) return thePlacement;
  }
  // "/tr400#1200#300#900#Hello" gives left 0.25, right 0.75, top 0.25 and bottom 0.75.
  thePlacement.mLeft = static_cast<float>(theValues[0]) / kLoadScreenReferenceWidth;
  thePlacement.mRight = static_cast<float>(theValues[1]) / kLoadScreenReferenceWidth;
  thePlacement.mTop = static_cast<float>(theValues[2]) / kLoadScreenReferenceHeight;
  thePlacement.mBottom = static_cast<float>(theValues[3]) / kLoadScreenReferenceHeight;
  return thePlacement;
}
