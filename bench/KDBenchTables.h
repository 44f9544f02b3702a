// What the unit benchmarks set up alike: database tables from their text
// form, two hostile players and a soldier class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

/// Parses the text, writes the table and loads it as table inType; a text
/// that does not parse loads nothing.
inline void KDBenchLoadTable(uint32_t inType, const std::string& inText) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable(inText, theTable, theError) != keseOK || theTable.mLayout == nullptr) return;
  FSMemoryFile theBytes;
  KDWriteTable(theBytes, *theTable.mLayout, theTable.mRecords);
  const std::vector<uint8_t> theData = theBytes.GetBytes();
  FSMemoryFile theFile(theData.data(), static_cast<uint32_t>(theData.size()));
  KDLoadDatabaseTable(inType, theFile);
}

/// Players 1 and 2, hostile to each other, seated in the world.
inline void KDBenchSeatHostilePlayers(std::vector<KDPlayer*>& outPlayers) {
  for (uint32_t p = 1; p <= 2; ++p) {
    auto* thePlayer = new KDPlayer(p);
    thePlayer->mStance[3 - p] = 1;
    gWorld.mPlayers[p] = thePlayer;
    outPlayers.push_back(thePlayer);
  }
}

/// A land soldier class (id 20, family 1) of the attack type; one reference.
inline KDUnitClass* KDBenchMakeSoldierClass(int32_t inAttackType) {
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 20\nIsEnabled = 1\nKind = 5\n"
               "BaseHitPoints = 10\nFamily = 1\nAttackType = " + std::to_string(inAttackType) + "\n",
               theTable, theError);
  return KDMakeUnitClass(5, theTable.mRecords.at(0));
}
