// Fuzzes the service's readers of outside text: the store file, a finished
// game's report (with the rating rule over what it accepts), the rating
// text of a persistent value and the version answer page. The first byte
// chooses the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lobby/core/LBReport.h"
#include "lobby/core/LBService.h"
#include "lobby/core/LBStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0) return 0;
  const std::string theText(reinterpret_cast<const char*>(inData + 1), inSize - 1);
  switch (inData[0] % 4) {
    case 0: {
      LBStore theStore;
      if (theStore.Parse(theText)) {
        // What was read writes back to a text that reads to the same.
        LBStore theAgain;
        if (!theAgain.Parse(theStore.Write()) || theAgain.Write() != theStore.Write()) std::abort();
      }
      break;
    }
    case 1: {
      LBReport theReport;
      if (LBParseReport(theText, theReport)) {
        std::map<uint32_t, int32_t> theRatings;
        for (const LBReportPlayer& thePlayer : theReport.mPlayers) {
          if (thePlayer.mHasIdentity) theRatings[thePlayer.mProfileId] = kLBStartRating;
        }
        LBRateGame(theReport, theRatings);
      }
      break;
    }
    case 2: LBRatingOf(theText); break;
    default: {
      // The client's version is the page's own: never newer than itself.
      const LBVersionPage thePage = LBReadVersionPage(theText, 7, "2.25");
      const size_t theStart = theText.find("version=");
      if (theStart != std::string::npos) {
        const std::string theVersion = theText.substr(theStart + 8, theText.find_first_of("\r\n", theStart) - theStart - 8);
        if (LBReadVersionPage("product=7\nversion=" + theVersion + "\n", 7, theVersion).mNewer) std::abort();
      }
      (void)thePage;
      break;
    }
  }
  return 0;
}
