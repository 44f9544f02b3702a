// A computer player far behind in a single-player game offers to resign
// when it loses a unit; the offer goes to the interface, once.
#include <gtest/gtest.h>

#include <vector>

#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

struct OfferCase {
  const char* mName;
  std::string mSeats;
  bool mMultiplayer;
  bool mFlagged;
  bool mByConversion;
  int32_t mOwnPopulation;
  std::vector<uint32_t> mTexts;  ///< the offers' texts over two losses
};

class KDResignationOffer : public KDComputerPlayerFixture, public ::testing::WithParamInterface<OfferCase> {
 protected:
  // The installed poster captures a vector local to the test body, which is gone by now, so it is
  // cleared first. The session flag and the local player index live in the global gWorld and would
  // otherwise carry over into later tests.
  void TearDown() override {
    KDSetResignationOfferPoster(nullptr);
    gWorld.mNetworkSession = false;
    gWorld.mLocalPlayerIndex = -1;
    KDComputerPlayerFixture::TearDown();
  }
};

// Two losses are reported in a row. Comparing the whole list of texts checks both that an offer is
// posted and that the second loss adds none. Seat 1 is the local human with a population of 30;
// seat 2 is the computer player, at 5 when far behind and at 95 when not.
TEST_P(KDResignationOffer, IsPostedOnlyInALostSinglePlayerGame) {
  const OfferCase& c = GetParam();
  Seat(c.mSeats);
  gWorld.mLocalPlayerIndex = 1;
  gWorld.mNetworkSession = c.mMultiplayer;
  mScheduler.RebuildComputerPlayerList(gWorld);
  gWorld.GetKDPlayer(1)->mPopulation = 30;
  KDComputerPlayer& p = C(2);
  p.mPopulation = c.mOwnPopulation;
  p.mPopulationLimit = 100;
  p.mResignationPercentEasy = 300.0f;
  p.mResignationCheckEnabled = 1;
  std::vector<KDCPResignationOffer> theOffers;
  KDSetResignationOfferPoster([&](const KDCPResignationOffer& inOffer) { theOffers.push_back(inOffer); });
  for (int32_t theLoss = 0; theLoss < 2; ++theLoss) p.OfferResignation(nullptr, c.mFlagged, c.mByConversion, nullptr);
  std::vector<uint32_t> theTexts;
  for (const KDCPResignationOffer& theOffer : theOffers) {
    theTexts.push_back(theOffer.mTextID);
    EXPECT_EQ(theOffer.mPlayerNumber, 2u);
  }
  EXPECT_EQ(theTexts, c.mTexts);
  // An offer closes the test until the think step opens it again.
  EXPECT_EQ(p.mResignationCheckEnabled, c.mTexts.empty() ? 1 : 0);
}

// With one computer player seated the expected text is 34822, with two it is 34821. The
// Multiplayer, Flagged and Conversion rows keep the population at 5, so each shows that its one
// condition is enough to hold the offer back.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDResignationOffer,
    ::testing::Values(OfferCase{"OneOpponentOnceOnly", "phc", false, false, false, 5, {34822}},
                      OfferCase{"SeveralOpponents", "phcc", false, false, false, 5, {34821}},
                      OfferCase{"Multiplayer", "phc", true, false, false, 5, {}},
                      OfferCase{"Flagged", "phc", false, true, false, 5, {}},
                      OfferCase{"Conversion", "phc", false, false, true, 5, {}},
                      OfferCase{"NotBehind", "phc", false, false, false, 95, {}}),
    [](const ::testing::TestParamInfo<OfferCase>& inInfo) { return inInfo.param.mName; });

// No poster is installed here, yet the check must still close as if the offer had gone out. The
// plain fixture is used, so the local player index is put back by hand at the end.
TEST_F(KDComputerPlayerFixture, AnOfferWithoutAnInterfaceIsOnlyLogged) {
  Seat("phc");
  gWorld.mLocalPlayerIndex = 1;
  gWorld.GetKDPlayer(1)->mPopulation = 30;
  C(2).mPopulationLimit = 100;
  C(2).mResignationPercentEasy = 300.0f;
  C(2).mResignationCheckEnabled = 1;
  C(2).OfferResignation(nullptr, false, false, nullptr);
  EXPECT_EQ(C(2).mResignationCheckEnabled, 0);
  gWorld.mLocalPlayerIndex = -1;
}

}  // namespace
