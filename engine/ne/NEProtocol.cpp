// Protocol 0: one UDP datagram per send, through asio.
#include "engine/ne/NEProtocol.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <asio.hpp>

#include "engine/es/ESDebugOut.h"

// Looks up the one datagram sender, sends single datagrams and finds the machine's own address.
// The sender is a function-local static, built at the first call and shared by all callers, who
// must not delete it. It has no fields, so calls on it share no state.
NEProtocol* NEProtocol::GetProtocol(uint32_t inIndex) {
  static NEProtocol sDatagrams;
  return inIndex == 0 ? &sDatagrams : nullptr;
}

ESResult NEProtocol::SendSingle(const std::string& inAddress, uint16_t inPort, const void* inData, uint32_t inSize) {
  if (inData == nullptr || inSize == 0 || inPort == 0 || inAddress.empty()) return keseOutOfRange;
  asio::io_context theContext;
  asio::error_code theError;
  asio::ip::udp::resolver theResolver(theContext);
  const auto theEnds = theResolver.resolve(inAddress, std::to_string(inPort), theError);
  if (theError || theEnds.empty()) {
    ESDebugOut("NEProtocol: %s does not resolve\n", inAddress.c_str());
    return keseFailed;
  }
  // Only the first resolved address is tried, and the socket is opened for its family, IPv4 or
  // IPv6.
  const asio::ip::udp::endpoint theEnd = *theEnds.begin();
  asio::ip::udp::socket theSocket(theContext);
  theSocket.open(theEnd.protocol(), theError);
  if (theError) return keseFailed;
  const size_t theSent = theSocket.send_to(asio::buffer(inData, inSize), theEnd, 0, theError);
  if (theError || theSent != inSize) return keseFailed;
  return keseOK;
}

std::string NEProtocol::GetLocalAddressText(int32_t inAdapter) const {
  std::string theText = "127.0.0.1";
  ifaddrs* theList = nullptr;
  if (getifaddrs(&theList) != 0) return theText;
  int32_t theIndex = 0;
  for (const ifaddrs* theEntry = theList; theEntry != nullptr; theEntry = theEntry->ifa_next) {
    // The system may list an adapter without an address, so null is tested before the family is
    // read.
    if (theEntry->ifa_addr == nullptr || theEntry->ifa_addr->sa_family != AF_INET) continue;
    if ((theEntry->ifa_flags & IFF_UP) == 0 || (theEntry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    // Only entries that passed both tests are counted: for inAdapter 1 the first raises theIndex
    // to 1 and is skipped, the second matches. A negative index matches none and leaves the
    // loopback text.
    if (theIndex++ != inAdapter) continue;
    char theBuffer[INET_ADDRSTRLEN] = {};
    const auto* const theAddress = reinterpret_cast<const sockaddr_in*>(theEntry->ifa_addr);
    if (inet_ntop(AF_INET, &theAddress->sin_addr, theBuffer, sizeof theBuffer) != nullptr) theText = theBuffer;
    break;
  }
  freeifaddrs(theList);
  return theText;
}
