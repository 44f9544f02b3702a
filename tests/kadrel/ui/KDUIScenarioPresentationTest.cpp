// The music's share in a cinematic: the level a cinematic asks for, as a
// share of the player's music volume, reaches the conductor.
#include <gtest/gtest.h>

#include "engine/se/SEConductor.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIScenarioPresentation.h"

namespace {

class KDVolumeConductor : public SEConductor {
 public:
  using SEConductor::SetVolume;
  void SetVolume(float inVolume, uint32_t inFade) override {
    SEConductor::SetVolume(inVolume, inFade);
    mFade = inFade;
  }
  uint32_t mFade = 0xFFFFFFFFu;
};

struct KDMusicFadeCase {
  float mPlayerVolume;
  int32_t mLevel;
  float mVolume;
};

class KDUIScenarioMusicTest : public testing::TestWithParam<KDMusicFadeCase> {};

TEST_P(KDUIScenarioMusicTest, TheLevelIsAShareOfThePlayersVolume) {
  KDVolumeConductor theConductor;
  SEConductor* const theSaved = gConductor;
  const float theSavedVolume = gPreferences.GetData().mMusicVolume;
  gConductor = &theConductor;
  gPreferences.GetData().mMusicVolume = GetParam().mPlayerVolume;
  KDFadeScenarioMusic(GetParam().mLevel);
  gConductor = theSaved;
  gPreferences.GetData().mMusicVolume = theSavedVolume;
  EXPECT_FLOAT_EQ(theConductor.GetVolume(), GetParam().mVolume);
  EXPECT_EQ(theConductor.mFade, kScenarioMusicFade);
}

INSTANTIATE_TEST_SUITE_P(Levels, KDUIScenarioMusicTest,
                         testing::Values(KDMusicFadeCase{0.2f, 300, 0.6f},   // the start lifts it
                                         KDMusicFadeCase{0.75f, 300, 1.0f},  // never past full volume
                                         KDMusicFadeCase{0.75f, 100, 0.75f},  // the end gives it back
                                         KDMusicFadeCase{0.0f, 300, 0.0f},   // muted stays muted
                                         KDMusicFadeCase{0.5f, -20, 0.0f}));

}  // namespace
