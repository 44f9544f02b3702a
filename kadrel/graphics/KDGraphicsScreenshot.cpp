// Screenshots: the first free numbered file, drawn and saved, or reserved.
#include <cstdio>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSEvent.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"

namespace {

/// Enough numbers for years of pictures; the search ends there rather than
/// looping for ever on a folder that answers "exists" to every name.
constexpr uint32_t kMaxScreenshotNumber = 1000000;

std::string ScreenshotName(bool inPostGame, const TMTimeOfDay& inDate, uint32_t inNumber, const char* inSuffix) {
  char theName[96];
  if (inPostGame) {
    std::snprintf(theName, sizeof theName, "KDPostGame-%u-%u-%u-%.3u.%s", static_cast<unsigned>(inDate.mMonth + 1),
                  static_cast<unsigned>(inDate.mDay), static_cast<unsigned>(inDate.mYear), inNumber, inSuffix);
  } else {
    std::snprintf(theName, sizeof theName, "KD%.3u.%s", inNumber, inSuffix);
  }
  return theName;
}

}  // namespace

void KDGraphics::TakeScreenshot(KDScreenCaptureRequest* inRequest) {
  if (inRequest == nullptr) return;
  const KDGraphicsSettings theSettings = GetSettings();
  if (theSettings.mAllowScreenshots) {
    TMTimeOfDay theDate;
    TMGetTimeOfDay(theDate);
    const bool theJPEG = theSettings.mTakeJPGScreenshots || inRequest->mPostGame;
    const char* theSuffix = theJPEG ? "jpg" : "bmp";
    FSFileSpec theFile;
    ESResult theCreated = keseFailed;
    for (uint32_t theNumber = 0; theNumber < kMaxScreenshotNumber; ++theNumber) {
      theFile = FSFileSpec("", mScreenshotDirectory, ScreenshotName(inRequest->mPostGame, theDate, theNumber, theSuffix));
      theCreated = theFile.Create();
      if (theCreated != keseAlreadyExists) break;
    }
    if (theCreated != keseOK) {
      // No file could be made: nothing is saved, and the log says why.
      ESDebugOut("KDGraphics: no screenshot file could be made in \"%s\" (result %d)\n", mScreenshotDirectory.c_str(),
                 static_cast<int>(theCreated));
    } else if (inRequest->mMode == kkdCaptureDrawAndSave && mRasterizer != nullptr) {
      mRasterizer->ClearDepthStencil(1.0f, 0, mScreen);
      mTakingScreenshot = true;
      RenderFrame(false, false);
      const ESResult theSaved = mRasterizer->SaveScreen(mScreen, theFile, theJPEG ? kgeScreenJPEG : kgeScreenBMP);
      if (theSaved != keseOK) {
        ESDebugOut("KDGraphics: the screenshot %s was not saved (result %d)\n", theFile.GetFileName().c_str(),
                   static_cast<int>(theSaved));
      }
      mTakingScreenshot = false;
    }
  }
  if (inRequest->mCaptureComplete != nullptr) inRequest->mCaptureComplete->Set();
}
