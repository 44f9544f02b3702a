// A loopback port that no one holds at the moment of asking, for a test's
// server or program to listen on, so that a fixed port held by anything
// else on the machine cannot fail the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

/// The port the system hands out for loopback; 0 when it hands out none.
inline uint16_t TestFreeLoopbackPort() {
  const int theSocket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (theSocket < 0) return 0;
  sockaddr_in theAddress{};
  theAddress.sin_family = AF_INET;
  theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t theLength = sizeof theAddress;
  uint16_t thePort = 0;
  if (::bind(theSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress) == 0 &&
      ::getsockname(theSocket, reinterpret_cast<sockaddr*>(&theAddress), &theLength) == 0) {
    thePort = ntohs(theAddress.sin_port);
  }
  ::close(theSocket);
  return thePort;
}
