// The formation buttons' messages and the brightness slider.
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIESmallEvents.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
/// Keeps the formation messages handed on as local input.
class KDRecordingFormationLink : public KDCommunications {
 public:
  // The fields are copied out and the pointer is not kept, so the checks after the event do not
  // depend on how long the message lives. Messages of other types pass unrecorded.
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    if (auto* theChange = dynamic_cast<KDMChangeFormation*>(inMessage)) {
      mTypes.push_back(theChange->mFormationType);
      mFlags.push_back(theChange->mFormationFlag);
      mDestinations.push_back(inDestination);
    }
  }
  std::vector<uint32_t> mTypes;
  std::vector<bool> mFlags;
  std::vector<uint8_t> mDestinations;
};

class KDUIESmallEventsTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mOld = gCommunications;
    // The link is a member of the fixture, so the global must be put back in TearDown before the
    // fixture goes away, or it would point at a dead object.
    gCommunications = &mLink;
  }
  void TearDown() override {
    gCommunications = mOld;
    KDUIManagerFixture::TearDown();
  }
  KDRecordingFormationLink mLink;
  KDCommunications* mOld = nullptr;
};

TEST_F(KDUIESmallEventsTest, TheFormationButtonsSendTypesZeroToSixToEveryone) {
  // The type follows from the control id as id - 241: 241 gives type 0 and 247 gives type 6. Id
  // 248 would be type 7 and must create no event.
  for (uint32_t theID = 241; theID <= 248; ++theID) {
    UIEvent* theEvent = Manager().CreateControlEvent(Form(11), theID);
    if (theID == 248) {
      EXPECT_EQ(theEvent, nullptr) << "no button sends type 7";
      continue;
    }
    ASSERT_NE(theEvent, nullptr) << theID;
    EXPECT_EQ(theEvent->ProcessEvent(Form(11), 0), kuieDone);
    theEvent->Dereference();
  }
  EXPECT_EQ(mLink.mTypes, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mLink.mFlags, std::vector<bool>(7, true));
  EXPECT_EQ(mLink.mDestinations, std::vector<uint8_t>(7, kNEAddressAll));
}

TEST_F(KDUIESmallEventsTest, TheBrightnessSliderChangesOnlyAnotherValue) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  const int32_t theKept = thePreferences.mBrightness;
  thePreferences.SetBrightness(75);
  // The 9.0 serves as a tell-tale: 150 of 200 is 75 percent, the value already stored, so the
  // factor must stay 9.0. The later move to 81 stores 40 and derives the factor again, which
  // overwrites it.
  thePreferences.mBrightnessFactor1 = 9.0f;  // a stored value is not derived again
  auto* theSlider = new KDBrightnessSliderEvent(200);
  theSlider->ProcessEvent(nullptr, 150);
  EXPECT_EQ(thePreferences.mBrightness, 75);
  EXPECT_EQ(thePreferences.mBrightnessFactor1, 9.0f);
  theSlider->ProcessEvent(nullptr, 81);
  EXPECT_EQ(thePreferences.mBrightness, 40) << "81 of 200 is 40.5 percent, truncated";
  EXPECT_NE(thePreferences.mBrightnessFactor1, 9.0f);
  theSlider->Dereference();
  // Restored through the setter, so that the derived factors match the old brightness again for
  // later tests.
  thePreferences.SetBrightness(theKept);
}
int sRemovedServices = 0;
class KDCountingService : public KDOnlineService {
 public:
  ~KDCountingService() override { ++sRemovedServices; }
};

TEST_F(KDUIESmallEventsTest, TheEditorsMenuRemovesAnOnlineObjectAndLeavesTheEditorMode) {
  sRemovedServices = 0;
  gOnlineService = new KDCountingService();
  Manager().SetScenarioEditorActive(true);
  // The second pass runs with gOnlineService already null. It must neither fail nor count another
  // removal, which is why the count is still 1 after two events.
  for (int i = 0; i < 2; ++i) {
    UIEvent* theOpen = Manager().CreateControlEvent(Form(12), 186);
    ASSERT_NE(theOpen, nullptr);
    theOpen->ProcessEvent(Form(12), 0);
    theOpen->Dereference();
  }
  EXPECT_EQ(sRemovedServices, 1);
  EXPECT_EQ(gOnlineService, nullptr);
  EXPECT_FALSE(Manager().GetScenarioEditorActive());
}
}  // namespace

