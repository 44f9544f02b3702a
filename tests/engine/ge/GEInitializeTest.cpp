// Choosing the drawing back-end: with no display to show a window on, the
// headless one serves, even where SDL could draw off screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"

namespace {

/// Unsets an environment variable for a scope and puts it back after.
class ScopedUnset {
 public:
  explicit ScopedUnset(const char* inName) : mName(inName) {
    if (const char* theValue = std::getenv(inName)) mSaved = theValue;
    unsetenv(inName);
  }
  ~ScopedUnset() {
    if (mSaved) setenv(mName, mSaved->c_str(), 1);
  }

 private:
  const char* mName;
  std::optional<std::string> mSaved;
};

TEST(GEInitialize, WithoutADisplayTheHeadlessBackEndServes) {
  GEShutdown();
  ScopedUnset theHeadless("ORVANE_HEADLESS");
  ScopedUnset theDisplay("DISPLAY");
  ScopedUnset theWayland("WAYLAND_DISPLAY");
  ASSERT_EQ(GEInitialize("", nullptr), keseOK);
  EXPECT_TRUE(GEGetIsHeadless());
  ASSERT_EQ(GEGetRasterizerCount(), 1u);
  EXPECT_EQ(GEGetRasterizer(0)->GetName(), "Headless");
  GEShutdown();
}

}  // namespace
