// Fuzzes the service's game rooms: the first byte chooses between the
// listing filter (parsed, then matched against fixed keys) and a run of
// requests from four chat sessions (each a session byte, a length byte and
// a frame through the one decoder). Every answer must read back under its
// reply schema, so that no refusal leaves the client a frame it drops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"
#include "lobby/core/LBFilter.h"
#include "lobby/core/LBRooms.h"
#include "lobby/core/LBService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0) return 0;
  if (inData[0] % 2 == 0) {
    LBFilter theFilter;
    theFilter.Parse(std::string(reinterpret_cast<const char*>(inData + 1), inSize - 1));
    theFilter.Matches({{"gamever", "2.25"}, {"kdserverrate", "1000"}, {"maxplayers", "2"}, {"hostname", "a"}});
    return 0;
  }
  static const bool sReady = OLCryptoInitialize();
  if (!sReady) return 0;
  LBRooms theRooms;
  theRooms.SetRefuseDirect((inData[0] & 2) != 0);
  LBSession theSessions[4];
  for (uint32_t i = 0; i < 4; ++i) {
    theSessions[i].mId = i + 1;
    theSessions[i].mProfile = i + 10;
    theSessions[i].mChatNick = i == 3 ? std::string() : "p" + std::to_string(i);
    theSessions[i].mAddress = "127.0.0.1";
  }
  size_t theAt = 1;
  while (theAt + 2 <= inSize) {
    LBSession& theSession = theSessions[inData[theAt] % 4];
    const size_t theLength = inData[theAt + 1];
    theAt += 2;
    if (theAt + theLength > inSize) break;
    OLMessage theRequest;
    if (OLDecode(inData + theAt, theLength, theRequest) && LBRooms::IsRoomRequest(theRequest.mType)) {
      OLMessage theReply;
      theRooms.Handle(theSession, theRequest, theReply);
      const std::vector<uint8_t> theBytes = OLEncode(theReply);
      OLMessage theRead;
      if (!OLDecode(theBytes.data(), theBytes.size(), theRead)) std::abort();
    }
    theAt += theLength;
    if (inData[theAt - 1] == 0xFF) theRooms.Leave(theSession.mId);
  }
  return 0;
}
