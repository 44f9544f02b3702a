// Fuzzes the player's saved record with the records of its units, and a
// complex unit's record alone. Input: a mode byte (even: a player record,
// odd: one unit record), the file's minor version (its value modulo one
// more than the current minor, so that every 2.x a saved game may hold is
// read), then the record. Two unit classes exist, as the database would
// give them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

void RegisterFuzzClass(int32_t inClassID, int32_t inKind) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                       "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 100\n",
                   theTable, theError) != keseOK) {
    return;
  }
  if (KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0))) {
    KDRegisterUnitClass(theClass);
    theClass->Dereference();
  }
}

/// Gives back every link a unit holds, then the units.
void ReleaseUnits(KDPlayer& ioPlayer) {
  ioPlayer.ClearPendingUnits();
  std::vector<RTSUnit*> theUnits;
  for (RTSUnit* u = ioPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) theUnits.push_back(u);
  for (RTSUnit* u : theUnits) {
    if (KDComplexUnit* theComplex = static_cast<KDUnit*>(u)->mComplexUnit) theComplex->ResetComplex(1, false);
    ioPlayer.ScheduleUnitRemoval(u, true);
  }
  ioPlayer.RemoveScheduledUnits();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sClasses = [] {
    RegisterFuzzClass(301, 3);
    RegisterFuzzClass(302, 2);
    return true;
  }();
  (void)sClasses;
  if (inSize < 2 || inSize > (1u << 20)) return 0;
  const uint32_t theMinor = inData[1] % (kkdsgMinorVersion + 1u);
  FSMemoryFile theFile(inData + 2, static_cast<uint32_t>(inSize - 2));
  auto* const thePlayer = new KDPlayer(1);
  if ((inData[0] & 1u) == 0) {
    (void)thePlayer->Restore(2, theMinor, theFile);
  } else {
    KDComplexUnit* const theUnit =
        KDComplexUnit::CreateComplexUnit(KDGetUnitClass(301), UMMatrix{}, thePlayer, false);
    (void)theUnit->Load(2, theMinor, theFile);
    theUnit->Invalidate();
    theUnit->Cleanup();
    theUnit->Reset();
    theUnit->Dereference();
  }
  ReleaseUnits(*thePlayer);
  delete thePlayer;
  return 0;
}
