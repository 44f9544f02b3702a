// Fuzzes the service's readers of outside text: the store file, a finished
// game's report (with the rating rule over what it accepts) and the rating
// text of a persistent value. The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lobby/core/LBReport.h"
#include "lobby/core/LBStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0) return 0;
  const std::string theText(reinterpret_cast<const char*>(inData + 1), inSize - 1);
  switch (inData[0] % 3) {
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
    default: LBRatingOf(theText); break;
  }
  return 0;
}
