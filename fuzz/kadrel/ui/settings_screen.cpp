// Fuzzes the settings screen's fills and OK: arbitrary stored preferences,
// display-mode tables and control choices must fill every control, store
// back and decide the display check without reading outside a list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UISlider.h"
#include "engine/u/URegistry.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIESettingsEvents.h"
#include "kadrel/ui/KDUIESettingsVideo.h"

namespace {
// Loads one form with its controls, then for each accepted input fills the global display-mode
// list and preferences, runs the three tab fills on the form, sets list selections and slider
// positions, and calls the apply, check and change handlers. Bytes are taken in a fixed order
// through one reader, so adding or moving a read shifts the meaning of all that follow it. The
// manager and its form last for the whole process, while the mode list and preferences start
// afresh with each input. No result is compared, so a failure shows only as a crash or a sanitizer
// report.
constexpr const char* kForm = R"(<forms><form id="5">
  <control type="listbox" id="8" rect="0 0 10 10"/><control type="combobox" id="6" rect="0 0 10 10"/>
  <control type="listbox" id="10" rect="0 0 10 10"/><control type="checkbox" id="13" rect="0 0 10 10"/>
  <control type="slider" id="15" rect="0 0 10 10" max="100"/><control type="label" id="67" rect="0 0 10 10"/>
  <control type="label" id="68" rect="0 0 10 10"/><control type="label" id="100" rect="0 0 10 10"/>
  <control type="label" id="74" rect="0 0 10 10"/><control type="combobox" id="75" rect="0 0 10 10"/>
  <control type="combobox" id="86" rect="0 0 10 10"/><control type="checkbox" id="87" rect="0 0 10 10"/>
  <control type="slider" id="115" rect="0 0 10 10" max="100"/><control type="checkbox" id="117" rect="0 0 10 10"/>
  <control type="slider" id="25" rect="0 0 10 10" max="100"/><control type="combobox" id="27" rect="0 0 10 10"/>
  <control type="slider" id="35" rect="0 0 10 10" max="100"/><control type="slider" id="39" rect="0 0 10 10" max="100"/>
  <control type="checkbox" id="66" rect="0 0 10 10"/><control type="combobox" id="111" rect="0 0 10 10"/>
  <control type="slider" id="49" rect="0 0 10 10" max="4000"/><control type="combobox" id="53" rect="0 0 10 10"/>
  <control type="slider" id="56" rect="0 0 10 10" max="200"/><control type="slider" id="62" rect="0 0 10 10" max="100"/>
  <control type="slider" id="91" rect="0 0 10 10" max="20"/><control type="label" id="92" rect="0 0 10 10"/>
  <control type="slider" id="94" rect="0 0 10 10" max="20"/><control type="label" id="95" rect="0 0 10 10"/>
  <control type="combobox" id="97" rect="0 0 10 10"/><control type="combobox" id="99" rect="0 0 10 10"/>
  <control type="checkbox" id="103" rect="0 0 10 10"/><control type="combobox" id="109" rect="0 0 10 10"/>
  <control type="checkbox" id="113" rect="0 0 10 10"/>
</form></forms>)";

// Points the registry's user and machine folders into a new temporary directory, once per process.
// The flag is set before the attempt, so a failed mkdtemp is not retried and leaves the folders as
// they were. mkdtemp writes the final name into the string, which is why the paths are built
// afterwards.
void UseOwnRegistry() {
  static bool sDone = false;
  if (sDone) return;
  sDone = true;
  std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzsettingsXXXXXX").string();
  if (::mkdtemp(theTemplate.data()) != nullptr) URegistry::SetFolders(theTemplate + "/user", theTemplate + "/machine");
}

/// Reads the input a piece at a time; past its end every piece is 0.
class Reader {
 public:
  Reader(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  template <class T>
  T Take() {
    T theValue{};
    // memcpy is used because the piece may start at an address not aligned for T.
    if (mAt + sizeof(T) <= mSize) std::memcpy(&theValue, mData + mAt, sizeof(T));
    // Moves on even when the piece did not fit, so a smaller one cannot pick up the leftovers:
    // with 2 bytes left, an int32_t gives 0 and so does a uint8_t after it.
    mAt += sizeof(T);
    return theValue;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 4096) return 0;
  UseOwnRegistry();
  // Built on the first accepted input and never freed; control state can therefore carry over from
  // one input to the next.
  static UIManager* sManager = [] {
    auto* theManager = new UIManager(nullptr, nullptr, 800, 600, nullptr, 0);
    theManager->LoadDatabaseText(kForm);
    return theManager;
  }();
  UIForm* const theForm = sManager->GetFormByID(5);
  if (theForm == nullptr) return 0;
  Reader theInput(inData, inSize);

  gDisplayModeList.clear();
  // Gives 0 to 2 systems, so an empty list is covered too; a byte of 7 gives one system.
  const uint32_t theSystems = theInput.Take<uint8_t>() % 3;
  for (uint32_t s = 0; s < theSystems; ++s) {
    KDRasterizerModeList theSystem{s == 0 ? "DX8 Direct3D" : "Other", {}};
    const uint32_t theCards = theInput.Take<uint8_t>() % 3;
    for (uint32_t c = 0; c < theCards; ++c) {
      KDScreenModeList theCard{"Card", {}};
      const uint32_t theModes = theInput.Take<uint8_t>() % 8;
      // Each mode takes 6 bytes, unchecked, so zero sizes and duplicate modes can occur.
      for (uint32_t m = 0; m < theModes; ++m) {
        GEDisplayMode theMode;
        theMode.mWidth = theInput.Take<uint16_t>();
        theMode.mHeight = theInput.Take<uint16_t>();
        theMode.mBitsPerPixel = theInput.Take<uint8_t>();
        theMode.mRefreshRate = theInput.Take<uint8_t>();
        theCard.mModes.push_back(KDDisplayModeEntry{"", theMode});
      }
      theSystem.mScreens.push_back(std::move(theCard));
    }
    gDisplayModeList.push_back(std::move(theSystem));
  }

  KDPreferenceData& thePreferences = gPreferences.GetData();
  // Restores the defaults first, so that fields not drawn from the input below do not keep values
  // from the previous run.
  thePreferences = KDPreferenceData();
  // The full int32_t range is stored, negative values included, so a stored index may lie far
  // outside its list.
  for (int32_t* theField : {&thePreferences.mScreenID, &thePreferences.mGameWindowWidth,
                            &thePreferences.mGameWindowHeight, &thePreferences.mGameBitDepth,
                            &thePreferences.mShadowQuality, &thePreferences.mModelDetail,
                            &thePreferences.mGraphicsQuality, &thePreferences.mBrightness,
                            &thePreferences.mNetworkAdapter, &thePreferences.mAutoSaveInterval,
                            &thePreferences.mNumberOfAutoSaves, &thePreferences.mCameraView,
                            &thePreferences.mUnitDefaultBehavior}) {
    *theField = theInput.Take<int32_t>();
  }
  // Going through an integer keeps each value finite, never NaN: 250 becomes about 2.5 and -100
  // about -1.
  for (float* theField : {&thePreferences.mMusicVolume, &thePreferences.mSoundVolume,
                          &thePreferences.mMaxNumberOfSounds, &thePreferences.mSideScrollSpeed,
                          &thePreferences.mGrabScrollSpeed, &thePreferences.mRasterizerScale}) {
    // Stored as integer percent, as the registry keeps them.
    *theField = static_cast<float>(theInput.Take<int32_t>()) * 0.01f;
  }
  thePreferences.mMusicEnabled = theInput.Take<uint8_t>();
  thePreferences.mReverbEnabled = theInput.Take<uint8_t>();
  thePreferences.mRightHandMouse = theInput.Take<uint8_t>();
  const bool theInGame = (theInput.Take<uint8_t>() & 1) != 0;

  // thePreferences refers to the global data, so the tabs are filled from a separate copy that
  // later changes to the global cannot reach.
  const KDPreferenceData theCopy(thePreferences);
  KDFillSettingsAudioTab(*theForm, theCopy, theInGame);
  KDFillSettingsInterfaceTab(*theForm, theCopy);
  KDFillSettingsVideoTab(*theForm, theCopy, theInGame);
  // The player's choices: any line (or none) of the lists, any position.
  for (uint32_t theID : {8u, 6u, 10u, 86u, 75u, 27u, 111u, 53u, 97u, 99u, 109u}) {
    // The signed byte gives -128 to 127, so 0xFF becomes -1; once the input has run out, the index
    // is 0.
    if (auto* theList = theForm->GetControl<UIListBoxBase>(theID)) theList->SetCurrentSelection(theInput.Take<int8_t>());
  }
  for (uint32_t theID : {15u, 115u, 39u, 56u, 91u}) {
    // Positions run up to 65535, well past the largest maximum of 200 among these sliders.
    if (auto* theSlider = theForm->GetControl<UISlider>(theID)) theSlider->SetPosition(theInput.Take<uint16_t>());
  }
  KDApplySettings(*theForm);
  KDCheckSettingsDisplayChange(*theForm);
  KDSettingsCardChanged(*theForm);
  KDSettingsRasterizerChanged(*theForm);
  // Leaves no modes from this input in the global list once the run ends.
  gDisplayModeList.clear();
  return 0;
}
