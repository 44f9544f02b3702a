// The auto battle generator's judge: after each battle of a series it
// weighs the two armies' remains, logs the result to two text files, the
// debug output and the screen, resizes the armies and fires the trigger
// that goes on or ends the series. Simulation thread, world write lock.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Player 1's scenario values that hold the series' settings and state.
enum AutoBattleSetting : size_t {
  // Indexes into player 1's mScenarioValues. WriteAutoBattleLog changes two of them, the battle
  // number and the first-run flag; the others are settings it reads. The army sizes are not here:
  // they live in the count texts of the two objects.
  kMaximumBattles = 0,
  kBattleNumber = 1,
  kThreshold = 2,
  kObjectA = 3,
  kObjectB = 4,
  kNextTrigger = 5,
  kEndTrigger = 6,
  kFirstRun = 7,
};

/// Shown on the screen for this long, ms.
constexpr uint32_t kScreenTime = 15000;
/// Armies larger than this on both sides are halved for the next battle.
constexpr int32_t kHalvingSize = 39;
constexpr int32_t kNoTechnology = 100000;

/// One log file: its earlier lines kept (unless emptied) and the new ones
/// appended; written through a temporary file that replaces it on Close.
/// A file that did not open takes no lines.
class AutoBattleLogFile {
 public:
  // The old text is read in full before the file is opened for writing, because the new file
  // replaces the old one and would otherwise lose the earlier battles. A file that cannot be
  // opened for reading counts as empty.
  AutoBattleLogFile(const std::string& inPath, bool inEmpty) : mFile(inPath) {
    std::string theOld;
    if (!inEmpty) {
      FSFile theReader(inPath);
      if (theReader.Open(kfsOpenRead) == keseOK) {
        theOld.resize(theReader.GetLength());
        uint32_t theRead = 0;
        if (!theOld.empty() && theReader.Read(theOld.data(), static_cast<uint32_t>(theOld.size()), theRead) != keseOK) {
          theRead = 0;
        }
        // Cuts the buffer to the bytes really read, so a short read appends no zero bytes and a
        // failed one leaves no text.
        theOld.resize(theRead);
        theReader.Close();
      }
    }
    mOpen = mFile.Open(kfsOpenWrite) == keseOK;
    // Must follow the setting of mOpen, since Write drops its text while that is false.
    Write(theOld);
  }
  void Write(const std::string& inText) {
    if (mOpen && !inText.empty()) mFile.Write(inText.data(), static_cast<uint32_t>(inText.size()));
  }
  // Clearing mOpen makes a second Close do nothing and later Write calls drop their text.
  void Close() {
    if (mOpen) mFile.Close();
    mOpen = false;
  }

 private:
  FSFile mFile;
  bool mOpen = false;
};

// The attribute lets the compiler check the arguments against the format, which a plain variadic
// function would not get.
std::string LogLine(const char* inFormat, ...) __attribute__((format(printf, 1, 2)));
std::string LogLine(const char* inFormat, ...) {
  char theLine[1024];
  va_list theArguments;
  va_start(theArguments, inFormat);
  // Cuts the text at 1023 characters, so a line with very long type names loses its end, the line
  // break included.
  std::vsnprintf(theLine, sizeof(theLine), inFormat, theArguments);
  va_end(theArguments);
  return theLine;
}

/// The sum of resources 2..6 of the type's technology for the player; 0
/// without one.
int32_t UnitCost(const KDUnitClass* inClass, const KDPlayer* inPlayer) {
  if (inClass == nullptr || inClass->mTechTreeID == kNoTechnology || inPlayer == nullptr ||
      inPlayer->mTechTree == nullptr) {
    return 0;
  }
  const KDTechTreeNode* const theNode = inPlayer->mTechTree->GetDatabaseRecord(inClass->mTechTreeID);
  if (theNode == nullptr) return 0;
  // Summed in 64 bits and clamped afterwards, so large costs end at the int limit instead of
  // wrapping, and a negative sum gives 0.
  int64_t theSum = 0;
  for (int32_t r = KDPlayer::kFirstResource; r <= KDPlayer::kLastResource; ++r) theSum += theNode->GetCost(r, 0, 1.0f);
  return static_cast<int32_t>(std::clamp<int64_t>(theSum, 0, INT32_MAX));
}

// The player's own copy of the type comes before the base type, so upgraded hit points enter the
// strength ratio. Without a type the result is 0, which RatioOrZero then turns into a ratio of 0.
int32_t TypeHitPoints(const KDUnitClass* inClass, const KDPlayer* inPlayer) {
  if (inClass == nullptr) return 0;
  const KDUnitClassUpgrade* const theCopy = inPlayer != nullptr ? inPlayer->GetClassUpgrade(inClass->mClassID) : nullptr;
  return theCopy != nullptr ? static_cast<int32_t>(theCopy->mHitPoints) : inClass->mBaseHitPoints;
}

/// Hit points of the player's living units of the type.
int64_t SurvivorStrength(const KDPlayer* inPlayer, int32_t inClassID) {
  int64_t theSum = 0;
  if (inPlayer == nullptr) return 0;
  for (RTSUnit* u = inPlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = static_cast<const KDUnit*>(u);
    // Compares by class id, so each living unit of that type the player owns counts, whether or
    // not the scenario object made it.
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID && theUnit->mHitPoints > 0) {
      theSum += theUnit->mHitPoints;
    }
  }
  return theSum;
}

/// A quotient whose divisor of 0 gives 0.
float RatioOrZero(double inDividend, double inDivisor) {
  return inDivisor == 0.0 ? 0.0f : static_cast<float>(inDividend / inDivisor);
}

// The objects keep their counts as text. With inMinimumToo both bounds become the same number,
// which fixes the army's size; otherwise the minimum keeps its text.
void SetCountTexts(KDSMObject& ioObject, int32_t inSize, bool inMinimumToo) {
  const UWideString theText = UWideString::Format("%d", inSize);
  if (inMinimumToo) ioObject.mMinimumCount = theText;
  ioObject.mMaximumCount = theText;
}

}  // namespace

void KDSMEffect::WriteAutoBattleLog(KDScenarioManager& ioManager) const {
  KDPlayer* const theFirstPlayer = gWorld.GetKDPlayer(1);
  if (theFirstPlayer == nullptr) return;
  // A reference, so the battle number and the flag written below stay in the player and carry the
  // series from one call to the next.
  auto& theSettings = theFirstPlayer->mScenarioValues;
  const bool theFirstRun = theSettings[kFirstRun] != 0;
  const std::string theFolder = gAutoBattleLogFolder;
  AutoBattleLogFile theDetailed(theFolder + "AutoBattleGeneratorDetailed.txt", theFirstRun);
  AutoBattleLogFile theSimple(theFolder + "AutoBattleGeneratorSimple.txt", theFirstRun);
  if (theFirstRun) {
    theDetailed.Write(LogLine("Auto Battle Generator Detailed Results - Build # %s\n", kKDBuildVersionString));
    theSimple.Write(LogLine("Auto Battle Generator Simple Results - Build # %s\n", kKDBuildVersionString));
  }
  // The line goes through "%s" so that a percent sign in it, as in the remainder line, is not read
  // as a format again.
  const auto theReport = [](AutoBattleLogFile& ioFile, const std::string& inLine) {
    ioFile.Write(inLine);
    ESDebugOut("%s", inLine.c_str());
    if (gScenarioEffectPosts != nullptr) gScenarioEffectPosts->PostGameMessage(UWideString(inLine.c_str()), kScreenTime);
  };

  KDSMObject* const theObjectA = ioManager.GetObject(theSettings[kObjectA]);
  KDSMObject* const theObjectB = ioManager.GetObject(theSettings[kObjectB]);
  bool theOver = true;
  // With an object missing no battle is judged: theOver stays true, the battle number is reset and
  // the end trigger is not fired.
  bool theFire = theObjectA != nullptr && theObjectB != nullptr;
  if (theFire) {
    // May be null. The helpers accept that and give a cost and a strength of 0, so B then has no
    // survivors.
    const KDPlayer* const theSecondPlayer = gWorld.GetKDPlayer(2);
    int32_t theSizeA = theObjectA->GetMaximumCount();
    int32_t theSizeB = theObjectB->GetMaximumCount();
    const KDUnitClass* const theClassA = KDGetUnitClass(theObjectA->mClassID);
    const KDUnitClass* const theClassB = KDGetUnitClass(theObjectB->mClassID);
    const std::string theNameA = theClassA != nullptr ? theClassA->GetFullNameString().ToUTF8() : std::string();
    const std::string theNameB = theClassB != nullptr ? theClassB->GetFullNameString().ToUTF8() : std::string();
    const bool theSameType = theObjectA->mClassID == theObjectB->mClassID;
    const KDSMCounter* const theCounter = ioManager.mCounter.get();
    const int32_t theSeconds = theCounter != nullptr ? static_cast<int32_t>(theCounter->mElapsed / 1000) : 0;
    theOver = false;
    // Running out of time is a draw. Neither army grows, so the next battle repeats the sizes
    // unless both are large enough to be halved; a type fighting itself ends the series here.
    if (theCounter != nullptr && theCounter->HasExpired()) {
      theReport(theDetailed, LogLine("%d %s versus %d %s ran over %d seconds - draw\n", theSizeA, theNameA.c_str(),
                                    theSizeB, theNameB.c_str(), theSeconds));
      theOver = theSameType;
    } else {
      const int32_t theCostA = UnitCost(theClassA, theFirstPlayer);
      const int32_t theCostB = UnitCost(theClassB, theSecondPlayer);
      // Hit points left over those of the full army: 10 units of 50 with 150 left give 150 / 500 =
      // 0.3. The product is taken in double so that large armies cannot overflow.
      const float theRatioA =
          RatioOrZero(static_cast<double>(SurvivorStrength(theFirstPlayer, theObjectA->mClassID)),
                static_cast<double>(theSizeA) * TypeHitPoints(theClassA, theFirstPlayer));
      const float theRatioB =
          RatioOrZero(static_cast<double>(SurvivorStrength(theSecondPlayer, theObjectB->mClassID)),
                static_cast<double>(theSizeB) * TypeHitPoints(theClassB, theSecondPlayer));
      // A wins if anything of its type lives. With no survivors on either side B is taken as the
      // winner with a ratio of 0, which meets a threshold of 0 or more.
      const bool theAWon = theRatioA > 0.0f;
      const float theRatio = theAWon ? theRatioA : theRatioB;
      theReport(theDetailed, LogLine("%d \"%s\" versus %d \"%s\" took %d seconds with %f %% \"%s\" remainder\n",
                                    theSizeA, theNameA.c_str(), theSizeB, theNameB.c_str(), theSeconds,
                                    static_cast<double>(100.0f * theRatio), (theAWon ? theNameA : theNameB).c_str()));
      // The threshold is in percent: with 10, a remainder of 0.08 gives 8 and the armies count as
      // balanced, which ends the series.
      if (100.0f * theRatio <= static_cast<float>(theSettings[kThreshold]) || theSameType) {
        theOver = true;
        const double theTotalA = static_cast<double>(theSizeA) * theCostA;
        const double theTotalB = static_cast<double>(theSizeB) * theCostB;
        // The sign tells whose army cost more. For A at 1000 and B at 1600 the result is 1.6, with
        // the sums swapped -1.6; equal sums give 1, and a cheaper side of 0 gives 0.
        const float theQ = theTotalB >= theTotalA ? RatioOrZero(theTotalB, theTotalA) : -RatioOrZero(theTotalA, theTotalB);
        theReport(theSimple, LogLine("\"%s\" vs \"%s\": %f (%d sec)\n", theNameA.c_str(), theNameB.c_str(),
                                    static_cast<double>(theQ), theSeconds));
      } else {
        // The loser grows by half the winner's surplus in cost; a cost of 0
        // gives no ratio, and the loser still grows by one.
        const int32_t theWinnerSize = theAWon ? theSizeA : theSizeB;
        const float theCostRatio = theAWon ? RatioOrZero(theCostA, theCostB) : RatioOrZero(theCostB, theCostA);
        // Example: 20 winners costing 100 each against a type costing 50, with 0.25 left, give 20
        // * 2 * 0.25 * 0.5 = 5 more units for the loser.
        const float theGrowth = static_cast<float>(theWinnerSize) * theCostRatio * theRatio * 0.5f;
        // The clamp comes before the cast, as converting a float beyond the int range is
        // undefined.
        const int32_t theAdded =
            std::max<int32_t>(static_cast<int32_t>(std::clamp(theGrowth, 0.0f, 1.0e9f)), 1);
        // A reference to the local size, so the halving test below sees the grown army.
        int32_t& theLoserSize = theAWon ? theSizeB : theSizeA;
        theLoserSize = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(theLoserSize) + theAdded, INT32_MAX));
        SetCountTexts(theAWon ? *theObjectB : *theObjectA, theLoserSize, true);
      }
    }
    // Tested after the growth and also after a draw. Sizes of 50 and 45 become maxima of 25 and
    // 22.
    if (theSizeA > kHalvingSize && theSizeB > kHalvingSize) {
      SetCountTexts(*theObjectA, theSizeA / 2, false);
      SetCountTexts(*theObjectB, theSizeB / 2, false);
    }
    const int32_t theBattle = theSettings[kBattleNumber] < INT32_MAX ? theSettings[kBattleNumber] + 1 : INT32_MAX;
    theSettings[kBattleNumber] = theBattle;
    // Checked even when the series is already over, so the detailed log can hold both the result
    // and this line.
    if (theBattle >= theSettings[kMaximumBattles]) {
      theReport(theDetailed, LogLine("Max Battles for this match exceeded (%d)\n", theBattle));
      theOver = true;
    }
  }
  if (theOver) {
    // An end trigger of 0 means none, so the trigger at index 0 cannot end a series; the next
    // trigger has no such exception.
    if (KDSMTrigger* const theEnd = theSettings[kEndTrigger] != 0 ? ioManager.GetTrigger(theSettings[kEndTrigger]) : nullptr;
        theFire && theEnd != nullptr) {
      theEnd->mActive = 1;
    }
    // The next series counts its battles from 0 again.
    theSettings[kBattleNumber] = 0;
  } else if (KDSMTrigger* const theNext = ioManager.GetTrigger(theSettings[kNextTrigger]); theNext != nullptr) {
    theNext->mActive = 1;
  } else {
    // A next trigger outside the list cannot go on: the series ends.
    theSettings[kBattleNumber] = 0;
  }
  // Comes after the elapsed time and the expiry have been read above.
  ioManager.StopCounter();
  theDetailed.Close();
  theSimple.Close();
  // Cleared last, so the next call keeps the lines written so far and writes no heading.
  theSettings[kFirstRun] = 0;
}
