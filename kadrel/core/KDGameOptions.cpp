// Validating copy, new-game reset, epoch and map setters, team balancing and
// the stream form of a game's options.
#include "kadrel/core/KDGameOptions.h"

#include <tuple>
#include <utility>
#include <type_traits>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "engine/u/UEncryption.h"
#include "engine/u/URandom.h"
#include "kadrel/core/KDGameOptionsTables.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {

using Tables = KDGameOptionsTables;

// mFlagH joined the stream with 2.24.
constexpr int32_t kkdsvFlagHMajor = 2;
// Save writes mFlagH without a condition, while Restore reads it from 2.24 on. In a 2.23 stream
// mFlagG is followed directly by mMapType.
constexpr int32_t kkdsvFlagHMinor = 24;

constexpr int32_t kkdgoMaxGameKind = 5;
constexpr int32_t kkdgoMaxMapSize = 4;
constexpr int32_t kkdgoDefaultMapSize = 1;
constexpr int32_t kkdgoMaxDifficultyLevel = 2;
// Copy and ResetToDefaults store 0 for a slider value outside 1 to 10, so 0 is a possible stored
// value although it lies below this minimum.
constexpr int32_t kkdgoMinDifficultySlider = 1;
constexpr int32_t kkdgoMaxDifficultySlider = 10;
constexpr int32_t kkdgoMaxGameSpeed = 3;
constexpr int32_t kkdgoDefaultGameSpeed = 1;
// Teams are numbered from 1; the balancing code uses 0 for no team found.
constexpr int32_t kkdgoNumberOfTeams = 4;

// Range checks compare unsigned, so a negative value is out of range too.
bool IsAtMost(int32_t inValue, int32_t inMax) {
  // As unsigned, -1 becomes 4294967295 and fails against any maximum that is not negative.
  return static_cast<uint32_t>(inValue) <= static_cast<uint32_t>(inMax);
}
// inCount is a number of records, so the highest accepted value is one less, and an empty table
// refuses even 0.
bool IsBelow(int32_t inValue, uint32_t inCount) {
  return static_cast<uint32_t>(inValue) < inCount;
}
int32_t KeepAtMost(int32_t inValue, int32_t inMax, int32_t inOtherwise) {
  return IsAtMost(inValue, inMax) ? inValue : inOtherwise;
}

// The count is tested first, so HasGameVariant is asked just about indexes below it.
bool IsValidGameVariant(int32_t inVariant) {
  return IsBelow(inVariant, Tables::Get().GetNumberOfGameVariants()) &&
         Tables::Get().HasGameVariant(static_cast<uint32_t>(inVariant));
}

int32_t ToInt(uint32_t inValue) { return static_cast<int32_t>(inValue); }

// Every value but the lock, for comparison and for whole-object transfers
// that must not validate (restoring through a scratch object).
template <class Options>
auto ValuesOf(Options& inObject) {
  // The tuple holds references, so one list serves for comparing and for assigning, and it must
  // not outlive the object. A new member has to be added here, or HasSameValues ignores it and
  // Restore loses what it read. The lock stays out because each object destroys its own; assigning
  // it would leave two objects with the same one.
  return std::tie(inObject.mPlayerSlots, inObject.mText1, inObject.mText2, inObject.mText3,
                  inObject.mMapType, inObject.mText4, inObject.mProtectedText, inObject.mGameSpeed,
                  inObject.mGameKind, inObject.mMapSize, inObject.mStartingEpoch,
                  inObject.mEndingEpoch, inObject.mExtraSetting, inObject.mGameVariant,
                  inObject.mStartingResources, inObject.mGameUnitLimit,
                  inObject.mWondersForVictory, inObject.mDifficultyLevel,
                  inObject.mDifficultySlider, inObject.mText1Valid,
                  inObject.mRandomMapTypeIndex, inObject.mVictoryChangeAllowed,
                  inObject.mLockTeams, inObject.mLockSpeed, inObject.mRevealMap,
                  inObject.mCheatCodes, inObject.mRecordGame, inObject.mAllowCustomCivs,
                  inObject.mFlagA, inObject.mFlagB, inObject.mFlagC, inObject.mFlagD,
                  inObject.mFlagE, inObject.mFlagF, inObject.mFlagG, inObject.mFlagH);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

KDGameOptions::KDGameOptions() {
  // The slots are built with the values of gDefaultPlayerSlotOptions (which
  // never changes) rather than copied from it: options objects are static
  // objects too, and the default record of another file may not be built
  // yet when they are.
  CreateLock();
}

// The copy goes through the checks in Copy, so it can differ from its source: values out of range
// are replaced, mFlagE is cleared and mFlagA is not taken over.
KDGameOptions::KDGameOptions(const KDGameOptions& inOther) {
  CreateLock();
  Copy(inOther);
}

// Each object owns the lock its constructor made. The methods here do not acquire it themselves.
KDGameOptions::~KDGameOptions() {
  if (mLock != nullptr) TSScheduler::DestroyReadWriteLock(mLock);
}

void KDGameOptions::CreateLock() {
  ESVerify(TSScheduler::CreateReadWriteLock(this->mLock) == keseOK);
}

// Compares the values as they stand, without range checks, and includes the player slots.
bool KDGameOptions::HasSameValues(const KDGameOptions& inOther) const {
  return ValuesOf(*this) == ValuesOf(inOther);
}

// ---------------------------------------------------------------------------
// Copy and reset

void KDGameOptions::Copy(const KDGameOptions& inOther) {
  // Values with a limited range or a table behind them are checked and replaced when they do not
  // fit; texts and most flags are taken as they are. Copying an object onto itself does nothing,
  // so it cannot be used to check an object in place.
  if (this == &inOther) return;
  // The slots come first because SetStartingEpoch below rewrites their civilizations; copied
  // later, they would undo that.
  mPlayerSlots = inOther.mPlayerSlots;

  mGameKind = KeepAtMost(inOther.mGameKind, kkdgoMaxGameKind, 0);
  mStartingResources = IsBelow(inOther.mStartingResources,
                               Tables::Get().GetNumberOfStartingResources())
                           ? inOther.mStartingResources
                           : 0;
  mGameVariant = IsBelow(inOther.mGameVariant, Tables::Get().GetNumberOfGameVariants())
                     ? inOther.mGameVariant
                     : 0;

  // A start past the last one becomes the first epoch here, whereas SetStartingEpoch alone would
  // turn it into the last, which clears the civilizations. The start has to be set before the end,
  // because SetEndingEpoch compares with mStartingEpoch.
  SetStartingEpoch(inOther.mStartingEpoch > kkdgoLastStartingEpoch ? kkdgoFirstEpoch
                                                                   : inOther.mStartingEpoch,
                   true);
  SetEndingEpoch(inOther.mEndingEpoch);

  // This tests the checked kind, so a kind out of range, which has become 0, also goes through the
  // lookup of random map types. Other kinds keep their map name unchecked.
  if (mGameKind != 0) {
    mMapType = inOther.mMapType;
    mRandomMapTypeIndex = 0;
  } else {
    uint32_t theIndex = 0;
    // FindType returns 0 on success and puts the position in theIndex. An unknown name is replaced
    // by the first type, or by an empty name when there are no types, so name and index stay a
    // pair.
    if (KDRandomMap::FindType(inOther.mMapType, theIndex) == 0) {
      mMapType = inOther.mMapType;
      mRandomMapTypeIndex = ToInt(theIndex);
    } else {
      mMapType = KDRandomMap::GetNumberOfTypes() > 0 ? KDRandomMap::GetTypeName(0)
                                                     : UWideString();
      mRandomMapTypeIndex = 0;
    }
  }

  mMapSize = KeepAtMost(inOther.mMapSize, kkdgoMaxMapSize, kkdgoDefaultMapSize);
  mDifficultyLevel = KeepAtMost(inOther.mDifficultyLevel, kkdgoMaxDifficultyLevel, 0);
  mDifficultySlider = inOther.mDifficultySlider >= kkdgoMinDifficultySlider &&
                              inOther.mDifficultySlider <= kkdgoMaxDifficultySlider
                          ? inOther.mDifficultySlider
                          : 0;
  mGameSpeed = KeepAtMost(inOther.mGameSpeed, kkdgoMaxGameSpeed, kkdgoDefaultGameSpeed);

  // As unsigned, a negative count becomes a very large one and is replaced by 0 like any other
  // count above the table's limit.
  const uint32_t theWonders = static_cast<uint32_t>(inOther.mWondersForVictory);
  mWondersForVictory = theWonders > Tables::Get().GetWorldTableWord(Tables::kkdwtWondersEntry,
                                                                    Tables::kkdwtSixthWord)
                           ? 0
                           : inOther.mWondersForVictory;
  // The unlimited value is accepted before the comparison with the table, which it need not pass.
  // The seventh word is the highest limit accepted; anything above it is replaced by the sixth
  // word, not cut down to the seventh.
  const uint32_t theUnitLimit = static_cast<uint32_t>(inOther.mGameUnitLimit);
  mGameUnitLimit =
      theUnitLimit == kkdgoUnlimitedUnits ||
              theUnitLimit <= Tables::Get().GetWorldTableWord(Tables::kkdwtUnitLimitEntry,
                                                              Tables::kkdwtSeventhWord)
          ? inOther.mGameUnitLimit
          : ToInt(Tables::Get().GetWorldTableWord(Tables::kkdwtUnitLimitEntry,
                                                  Tables::kkdwtSixthWord));

  mText1 = inOther.mText1;
  mText2 = inOther.mText2;
  mText3 = inOther.mText3;
  mText4 = inOther.mText4;
  mProtectedText = inOther.mProtectedText;
  mText1Valid = inOther.mText1Valid;
  mVictoryChangeAllowed = inOther.mVictoryChangeAllowed;
  mLockTeams = inOther.mLockTeams;
  mLockSpeed = inOther.mLockSpeed;
  mRevealMap = inOther.mRevealMap;
  mCheatCodes = inOther.mCheatCodes;
  mRecordGame = inOther.mRecordGame;
  mAllowCustomCivs = inOther.mAllowCustomCivs;
  mFlagB = inOther.mFlagB;
  mFlagC = inOther.mFlagC;
  mFlagD = inOther.mFlagD;
  mFlagF = inOther.mFlagF;
  mFlagG = inOther.mFlagG;
  mFlagH = inOther.mFlagH;
  mExtraSetting = inOther.mExtraSetting;
  // Not copied: the target has this flag cleared whatever the source held.
  mFlagE = 0;
}

// Starts from the options in the preferences and then overwrites most of them. What is not set
// below, such as mProtectedText and mText1Valid, keeps the value from the preferences.
void KDGameOptions::ResetToDefaults() {
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  Copy(thePreferences.mGameOptions);

  mGameKind = 0;
  // The last starting-resources record; 0 when the table is empty, so that
  // the index never falls below the table.
  const uint32_t theResourceRecords = Tables::Get().GetNumberOfStartingResources();
  mStartingResources = theResourceRecords > 0 ? ToInt(theResourceRecords) - 1 : 0;
  mGameVariant = 0;

  // The end of 13 lies below the start of 14. SetEndingEpoch lets an end below the start stand
  // just when the start is kkdgoLastStartingEpoch; otherwise it raises the end to the start.
  SetStartingEpoch(14, true);
  SetEndingEpoch(13);

  mMapType = KDRandomMap::GetNumberOfTypes() > 0 ? KDRandomMap::GetTypeName(0) : UWideString();
  mText1.Clear();
  mText2.Clear();
  mText4.Clear();
  mText3.Clear();

  mMapSize = kkdgoDefaultMapSize;
  mExtraSetting = 4;
  mGameUnitLimit = ToInt(Tables::Get().GetWorldTableWord(Tables::kkdwtNewGameUnitLimitEntry,
                                                   Tables::kkdwtSixthWord));
  mWondersForVictory = 1;
  mGameSpeed = kkdgoDefaultGameSpeed;

  mVictoryChangeAllowed = 0;
  mLockTeams = 0;
  mLockSpeed = 0;
  mRevealMap = 0;
  mCheatCodes = 1;
  mRecordGame = 0;
  mAllowCustomCivs = 0;
  mFlagB = 0;
  mFlagA = 1;
  mFlagC = mFlagD = mFlagE = mFlagF = mFlagG = mFlagH = 0;

  // The difficulty comes from the last one kept in the preferences, not from the options copied
  // above, and passes the same range checks as in Copy.
  mDifficultyLevel = KeepAtMost(thePreferences.mLastDifficultyLevel, kkdgoMaxDifficultyLevel, 0);
  mDifficultySlider = thePreferences.mLastDifficultySlider >= kkdgoMinDifficultySlider &&
                              thePreferences.mLastDifficultySlider <= kkdgoMaxDifficultySlider
                          ? thePreferences.mLastDifficultySlider
                          : 0;

  // Done last, because Copy and SetStartingEpoch write to the slots too; the default record
  // replaces whatever they left.
  mPlayerSlots.fill(gDefaultPlayerSlotOptions);
}

// ---------------------------------------------------------------------------
// Setters

void KDGameOptions::SetStartingEpoch(int32_t inEpoch, bool inRepickCivilizations) {
  // Values outside the range are moved to the nearer end. mEndingEpoch is not adjusted, so a
  // caller that raises the start must call SetEndingEpoch afterwards, as Copy and ResetToDefaults
  // do.
  if (inEpoch > kkdgoLastStartingEpoch) {
    mStartingEpoch = kkdgoLastStartingEpoch;
  } else if (inEpoch < kkdgoFirstEpoch) {
    mStartingEpoch = kkdgoFirstEpoch;
  } else {
    mStartingEpoch = inEpoch;
  }
  // The last starting epoch clears the civilization of each slot, even when inRepickCivilizations
  // is false.
  if (mStartingEpoch == kkdgoLastStartingEpoch) {
    for (KDPlayerSlotOptions& theSlot : mPlayerSlots) theSlot.mCivilization = 0;
  } else if (inRepickCivilizations) {
    for (KDPlayerSlotOptions& theSlot : mPlayerSlots) {
      // The choice is made for the stored epoch, after the range check, not for inEpoch.
      theSlot.mCivilization =
          Tables::Get().ChooseCivilizationForEpoch(theSlot.mCivilization, mStartingEpoch);
    }
  }
}

void KDGameOptions::SetEndingEpoch(int32_t inEpoch) {
  // The start is tested first: with a start of 5, an end of 3 becomes 5. With the last starting
  // epoch this rule is off, and just the range from kkdgoFirstEpoch to kkdgoLastEndingEpoch
  // applies.
  if (inEpoch < mStartingEpoch && mStartingEpoch != kkdgoLastStartingEpoch) {
    mEndingEpoch = mStartingEpoch;
  } else if (inEpoch > kkdgoLastEndingEpoch) {
    mEndingEpoch = kkdgoLastEndingEpoch;
  } else if (inEpoch < kkdgoFirstEpoch) {
    mEndingEpoch = kkdgoFirstEpoch;
  } else {
    mEndingEpoch = inEpoch;
  }
}

void KDGameOptions::SetMapType(const UWideString& inName) {
  // The name is stored even when no random map type has it; mRandomMapTypeIndex then keeps its
  // previous value.
  mMapType = inName;
  uint32_t theIndex = 0;
  if (KDRandomMap::GetNumberOfTypes() > 0 && KDRandomMap::FindType(inName, theIndex) == 0) {
    mRandomMapTypeIndex = ToInt(theIndex);
  }
}

void KDGameOptions::GetMapDimensions(int32_t& outWidth, int32_t& outHeight) const {
  // Indexed by mMapSize, so it needs kkdgoMaxMapSize + 1 entries. Size 2 gives 76 x 76; a size out
  // of range gives 0 x 0 instead of reading past the table.
  static constexpr int32_t kSides[] = {48, 58, 76, 106, 160};
  const int32_t theSide = IsAtMost(mMapSize, kkdgoMaxMapSize) ? kSides[mMapSize] : 0;
  outWidth = theSide;
  outHeight = theSide;
}

bool KDGameOptions::GetText1(UWideString& outText) const {
  // The text counts just while mText1Valid is set as well; otherwise outText is emptied, so a
  // caller is not left with an old value.
  if (!mText1.IsEmpty() && mText1Valid != 0) {
    outText = mText1;
    return true;
  }
  outText.Clear();
  return false;
}

// ---------------------------------------------------------------------------
// Team balancing

namespace {

// Element 0 of mMembers is unused, so that a team number is its own index. mTeamsInUse counts the
// teams with at least one member, and mTeamMembers is the sum over all teams.
struct TeamCounts {
  uint32_t mMembers[kkdgoNumberOfTeams + 1] = {};  ///< by team 1..4
  uint32_t mTeamsInUse = 0;
  uint32_t mTeamMembers = 0;  ///< taking-part slots on a team 1..4

  // inTeam must be 1 to 4, since it is not checked here. The first member of a team also raises
  // mTeamsInUse.
  void Add(int32_t inTeam) {
    if (mMembers[inTeam]++ == 0) ++mTeamsInUse;
    ++mTeamMembers;
  }
  bool InUse(int32_t inTeam) const { return mMembers[inTeam] > 0; }
};

bool IsTakingPart(const KDPlayerSlotOptions& inSlot) {
  return inSlot.mState == KDPlayerSlotOptions::kkdpsTakingPart0 ||
         inSlot.mState == KDPlayerSlotOptions::kkdpsTakingPart1;
}

// The lowest team number without members, or 0 when all four have some.
int32_t FirstEmptyTeam(const TeamCounts& inCounts) {
  for (int32_t theTeam = 1; theTeam <= kkdgoNumberOfTeams; ++theTeam) {
    if (!inCounts.InUse(theTeam)) return theTeam;
  }
  return 0;
}

}  // namespace

// Gives a team to each slot that takes part and asked for a random one; slots with a fixed team
// count towards the balance but keep it. With five random slots and no fixed ones, the first two
// open teams 1 and 2, and the target is 2 / 2 = 1. The third is drawn between them, the fourth
// goes to the other team, because that is the one still below two, and the fifth is drawn again.
void KDGameOptions::BalanceTeams(PlayerSlots& ioSlots, URandomIntegers& ioRandom) {
  TeamCounts theCounts;
  // Copies of the random-team slots with the index they were found at, for
  // a slot whose stored position is out of range.
  std::array<uint32_t, kkdgoNumberOfSlots> theRandomIndexes{};
  uint32_t theRandomCount = 0;
  for (uint32_t i = 0; i < kkdgoNumberOfSlots; ++i) {
    const KDPlayerSlotOptions& theSlot = ioSlots[i];
    if (!IsTakingPart(theSlot)) continue;
    if (theSlot.mTeam >= 1 && theSlot.mTeam <= kkdgoNumberOfTeams) {
      theCounts.Add(theSlot.mTeam);
    } else if (theSlot.mTeam == KDPlayerSlotOptions::kkdpsRandomTeam) {
      theRandomIndexes[theRandomCount++] = i;
    }
  }
  if (theRandomCount == 0) return;

  const auto theAssign = [&](uint32_t inRandom, int32_t inTeam) {
    const uint32_t theFound = theRandomIndexes[inRandom];
    const int32_t thePosition = ioSlots[theFound].mPosition;
    // The stored position names the slot to write back; a position outside
    // the sixteen slots (damaged set-up data) falls back to where the slot
    // was found.
    const uint32_t theTarget =
        IsBelow(thePosition, kkdgoNumberOfSlots) ? static_cast<uint32_t>(thePosition) : theFound;
    ioSlots[theTarget].mTeam = inTeam;
    theCounts.Add(inTeam);
  };

  // Shared by both loops, so that a slot served in the first is not served again in the second.
  uint32_t theNext = 0;
  // With no team or one team in use there would be no opponents, so up to two random slots each
  // open an empty team. If team 1 already has three members, the first two go to teams 2 and 3.
  if (theCounts.mTeamsInUse <= 1) {
    for (int theFirstTwo = 0; theFirstTwo < 2 && theNext < theRandomCount; ++theFirstTwo) {
      const int32_t theTeam = FirstEmptyTeam(theCounts);
      if (theTeam == 0) break;
      theAssign(theNext++, theTeam);
    }
  }

  // The divisor is at least 1: if no team was in use, the loop above has just given one to the
  // first random slot. The division drops the remainder, so five members in three teams give 1.
  // The target is not worked out again while the remaining slots are filled.
  const uint32_t theTarget = theCounts.mTeamMembers / theCounts.mTeamsInUse;
  for (; theNext < theRandomCount; ++theNext) {
    int32_t theTeam = 0;
    for (int32_t t = 1; t <= kkdgoNumberOfTeams && theTeam == 0; ++t) {
      // Teams below the target are filled first, lowest number first, without a draw. Teams not in
      // use are passed over, so no further team is opened from here on.
      if (theCounts.InUse(t) && theCounts.mMembers[t] < theTarget) theTeam = t;
    }
    if (theTeam == 0) {
      // Draw among the teams in use that are not above the target; once
      // every team is, the least filled ones take that place, so the draw
      // always ends.
      uint32_t theLimit = theTarget + 1;
      uint32_t theFewest = UINT32_MAX;
      for (int32_t t = 1; t <= kkdgoNumberOfTeams; ++t) {
        if (theCounts.InUse(t) && theCounts.mMembers[t] < theFewest) {
          theFewest = theCounts.mMembers[t];
        }
      }
      if (theFewest >= theLimit) theLimit = theFewest + 1;
      // Draws that name an unused or full team are repeated, so how many numbers are taken from
      // ioRandom varies. The limit lies above the least filled team, so at least one team can be
      // accepted.
      do {
        theTeam = ioRandom.Generate(1, kkdgoNumberOfTeams);
      } while (!(theTeam >= 1 && theTeam <= kkdgoNumberOfTeams && theCounts.InUse(theTeam) &&
                 theCounts.mMembers[theTeam] < theLimit));
    }
    theAssign(theNext, theTeam);
  }
}

// ---------------------------------------------------------------------------
// Stream

namespace {

// Item 32: the protected text travels enciphered; an empty text stays empty.
struct ProtectedText {
  // Gives the protected text a type of its own, so that the visitors can tell it from the plain
  // texts and apply the cipher. It refers to the options' text and holds no copy.
  UWideString& mText;
};
// The form for saving, where the options are const.
struct ConstProtectedText {
  const UWideString& mText;
};

// One walk over items 2 to 32 in stream order, for both directions. The
// slots (item 1) are walked by the caller.
template <class Options, class Visit>
ESResult WalkOptions(Options& ioOptions, bool inWithFlagH, Visit&& inVisit) {
  // After the first failure the remaining steps do nothing, and that result is returned. The order
  // of the steps is the layout of the stream, so moving one breaks existing streams, and a new one
  // needs a version condition like that of mFlagH. Some members, such as mText3, mExtraSetting and
  // mFlagA, are not part of the stream.
  ESResult theResult = keseOK;
  const auto theStep = [&](auto&& ioField) {
    if (theResult == keseOK) theResult = inVisit(ioField);
  };
  theStep(ioOptions.mGameSpeed);
  theStep(ioOptions.mGameKind);
  theStep(ioOptions.mGameVariant);
  theStep(ioOptions.mMapSize);
  theStep(ioOptions.mStartingEpoch);
  theStep(ioOptions.mEndingEpoch);
  theStep(ioOptions.mStartingResources);
  theStep(ioOptions.mGameUnitLimit);
  theStep(ioOptions.mWondersForVictory);
  theStep(ioOptions.mDifficultyLevel);
  theStep(ioOptions.mVictoryChangeAllowed);
  theStep(ioOptions.mLockTeams);
  theStep(ioOptions.mLockSpeed);
  theStep(ioOptions.mRevealMap);
  theStep(ioOptions.mCheatCodes);
  theStep(ioOptions.mRecordGame);
  theStep(ioOptions.mAllowCustomCivs);
  theStep(ioOptions.mFlagB);
  theStep(ioOptions.mText1);
  theStep(ioOptions.mText2);
  theStep(ioOptions.mText1Valid);
  theStep(ioOptions.mFlagC);
  theStep(ioOptions.mText4);
  theStep(ioOptions.mDifficultySlider);
  theStep(ioOptions.mFlagD);
  theStep(ioOptions.mFlagE);
  theStep(ioOptions.mFlagF);
  theStep(ioOptions.mFlagG);
  // Reading this from a stream without it would take bytes that belong to mMapType and shift
  // everything after it.
  if (inWithFlagH) theStep(ioOptions.mFlagH);
  theStep(ioOptions.mMapType);
  if constexpr (std::is_const_v<Options>) {
    theStep(ConstProtectedText{ioOptions.mProtectedText});
  } else {
    theStep(ProtectedText{ioOptions.mProtectedText});
  }
  return theResult;
}

}  // namespace

ESResult KDGameOptions::Save(FSBasicFile& inFile) const {
  // The slots come first, as in Restore. A failure ends the save at once, and what was written up
  // to then stays in the file.
  for (const KDPlayerSlotOptions& theSlot : mPlayerSlots) {
    const ESResult theResult = theSlot.Save(inFile);
    if (theResult != keseOK) return theResult;
  }
  // mFlagH is included each time, so the version later passed to Restore for this stream must be
  // at least 2.24. No version is written here.
  return WalkOptions(*this, true, [&inFile](const auto& inField) -> ESResult {
    using Field = std::decay_t<decltype(inField)>;
    // The decayed type picks the form: texts save themselves, the protected text is enciphered
    // first, and the remaining values are written directly.
    if constexpr (std::is_same_v<Field, UWideString>) {
      return inField.Save(inFile);
    } else if constexpr (std::is_same_v<Field, ConstProtectedText>) {
      if (inField.mText.IsEmpty()) return UWideString().Save(inFile);
      return UEEncryptUWideString(inField.mText).Save(inFile);
    } else {
      return inFile.Write(inField);
    }
  });
}

ESResult KDGameOptions::Restore(int32_t inMajor, int32_t inMinor, FSBasicFile& inFile) {
  // Read into a scratch copy so that a damaged stream changes nothing.
  KDGameOptions theRead;
  // Assigned through ValuesOf rather than Copy, which would replace values and clear mFlagE.
  // Members the stream does not carry, such as mText3, or mFlagH before 2.24, thereby keep their
  // present values.
  ValuesOf(theRead) = ValuesOf(std::as_const(*this));
  for (KDPlayerSlotOptions& theSlot : theRead.mPlayerSlots) {
    const ESResult theResult = theSlot.Restore(inMajor, inMinor, inFile);
    if (theResult != keseOK) return theResult;
  }
  const bool theWithFlagH = KDIsVersionAtLeast(inMajor, inMinor, kkdsvFlagHMajor, kkdsvFlagHMinor);
  const ESResult theResult =
      WalkOptions(theRead, theWithFlagH, [&inFile](auto&& ioField) -> ESResult {
        using Field = std::decay_t<decltype(ioField)>;
        if constexpr (std::is_same_v<Field, UWideString>) {
          return ioField.Load(inFile);
        } else if constexpr (std::is_same_v<Field, ProtectedText>) {
          UWideString theEnciphered;
          const ESResult theLoad = theEnciphered.Load(inFile);
          // A failed load or decryption ends the walk, and this object stays as it was.
          if (theLoad != keseOK) return theLoad;
          // A damaged text fails the read like any other damaged item.
          if (theEnciphered.IsEmpty()) return keseOK;
          return UEDecryptUWideString(theEnciphered, ioField.mText);
        } else {
          return inFile.Read(ioField);
        }
      });
  if (theResult != keseOK) return theResult;

  // The tables may be smaller than those the stream was saved with: with five records, an index of
  // 5 or more becomes 0.
  if (!IsBelow(theRead.mStartingResources, Tables::Get().GetNumberOfStartingResources())) {
    theRead.mStartingResources = 0;
  }
  if (!IsValidGameVariant(theRead.mGameVariant)) theRead.mGameVariant = 0;
  // Reached after each read has succeeded, so the object changes as a whole or not at all. The
  // lock is not part of the transfer; the scratch object destroys its own on return.
  ValuesOf(*this) = ValuesOf(std::as_const(theRead));
  return keseOK;
}
