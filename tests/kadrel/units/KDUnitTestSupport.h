// Helpers of the unit-type tests: the sample tables loaded through the table
// dispatcher, and a fixture that builds the class table from them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/fs/FSPath.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitSetManager.h"

inline void KDTestLoadTableText(uint32_t inType, const std::string& inText) {
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
  ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
}

inline void KDTestLoadSampleTable(uint32_t inType, const std::string& inFile) {
  KDTestLoadTableText(inType, KDTestReadSample(inFile));
}

/// The class table built from the sample data set, with the scripts read
/// from data/Unit AI Scripts.
class KDSampleUnitClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mDataPath.AddDirectory(std::string(ORVANE_SOURCE_DIR) + "/data"), keseOK);
    KDSetUnitDataPath(&mDataPath);
    KDTestLoadSampleTable(kkdttUnitSet, "dbunitset.txt");
    KDTestLoadSampleTable(kkdttUpgrade, "dbupgrade.txt");
    KDTestLoadSampleTable(kkdttUnitBehavior, "dbUnitBehavior.txt");
    KDTestLoadSampleTable(kkdttCivSpecificUnitDefines, "dbcivspecificunitdefines.txt");
    LoadObjects(KDTestReadSample("dbobjects.txt"));
  }
  void TearDown() override {
    KDReleaseUnitScripts();
    KDReleaseAllUnitClasses();
    KDReleaseDatabaseTables();
    KDSetUnitDataPath(nullptr);
  }
  /// Builds the classes from object records given as text.
  static void LoadObjects(const std::string& inText) {
    KDTestLoadTableText(kkdttUnits, inText);
    KDBuildUnitClassesFromDatabase();
  }

  FSPath mDataPath;
};
