// The music mixer's scripts: loads counted by name, a playing script kept.
#include "engine/se/SEConductor.h"

#include <gtest/gtest.h>

namespace {

// Two loads of one name need two unloads. The refused unload must leave the count at 2; after
// StopScript it goes 2, 1, 0, and then the name is as unknown as one that was never loaded.
TEST(SEConductorTest, ScriptLoadsAreCountedAndAPlayingScriptIsKept) {
  SEConductor theConductor;
  EXPECT_EQ(theConductor.LoadScript("", false), keseInvalidName);
  EXPECT_EQ(theConductor.UnloadScript("theme"), keseNotFound);
  ASSERT_EQ(theConductor.LoadScript("theme", false), keseOK);
  ASSERT_EQ(theConductor.LoadScript("theme", false), keseOK);
  EXPECT_EQ(theConductor.GetScriptLoadCount("theme"), 2u);
  EXPECT_EQ(theConductor.PlayScript("other"), keseNotFound);
  ASSERT_EQ(theConductor.PlayScript("theme"), keseOK);
  EXPECT_EQ(theConductor.UnloadScript("theme"), keseInUse);
  EXPECT_EQ(theConductor.GetScriptLoadCount("theme"), 2u);
  theConductor.StopScript();
  EXPECT_EQ(theConductor.UnloadScript("theme"), keseOK);
  EXPECT_EQ(theConductor.UnloadScript("theme"), keseOK);
  EXPECT_EQ(theConductor.GetScriptLoadCount("theme"), 0u);
  EXPECT_EQ(theConductor.UnloadScript("theme"), keseNotFound);
}

// Loading with true stands in for a PlayScript call: the script is current at once, and its single
// load cannot be undone while it plays.
TEST(SEConductorTest, LoadingToPlayAtOnceMakesItThePlayingScript) {
  SEConductor theConductor;
  ASSERT_EQ(theConductor.LoadScript("march", true), keseOK);
  EXPECT_EQ(theConductor.GetPlayingScript(), "march");
  EXPECT_EQ(theConductor.UnloadScript("march"), keseInUse);
}

}  // namespace
