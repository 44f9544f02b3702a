// Fuzzes the online object's readers of what the service sends: the message
// of the day page (with a locale taken from the input), the rating text of a
// persistent value, the report built from names and identities, and the
// check of a downloaded patch against a version answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ol/OLCrypto.h"
#include "kadrel/communications/KDGameSpy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 2) return 0;
  const size_t theLocale = inData[0] % 16;
  if (inSize - 1 < theLocale) return 0;
  const std::string theLocaleText(reinterpret_cast<const char*>(inData + 1), theLocale);
  const std::string theText(reinterpret_cast<const char*>(inData + 1 + theLocale), inSize - 1 - theLocale);
  KDGameSpy::ScanMessageOfTheDay(theText, theLocaleText);
  KDGameSpy::ParseRating(theText);
  KDGameSpyReportGame theGame;
  KDGameSpyReportPlayer thePlayer;
  thePlayer.mName = theText;
  thePlayer.mHasIdentity = true;
  thePlayer.mProfileId = theLocaleText;
  thePlayer.mAuth = theText;
  thePlayer.mPowers = theText.size() * 0x9E3779B97F4A7C15ull;
  thePlayer.mTimeInGame = static_cast<uint32_t>(theText.size());
  theGame.mPlayers.assign(1 + theLocale % 4, thePlayer);
  KDGameSpy::BuildGameReport(theGame);
  // A version answer naming the input as the patch, its digest and its
  // signature: no key has signed it.
  OLVersionAnswer theAnswer;
  theAnswer.mNewer = true;
  theAnswer.mName = theLocaleText;
  theAnswer.mSize = static_cast<uint32_t>(theText.size());
  theAnswer.mSha256 = OLSha256(theText);
  theAnswer.mSignature = theText.substr(0, kOLSignatureSize);
  if (KDGameSpy::IsGenuinePatch(theAnswer, theText, std::string(kOLPublicKeySize, '\x5a'))) std::abort();
  return 0;
}
