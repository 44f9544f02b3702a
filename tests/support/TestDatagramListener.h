// A UDP socket on a free loopback port, for tests that check the datagrams
// a program or an engine call sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

class TestDatagramListener {
 public:
  TestDatagramListener() {
    mSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in theAddress{};
    theAddress.sin_family = AF_INET;
    theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t theSize = sizeof theAddress;
    if (mSocket >= 0 && ::bind(mSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress) == 0 &&
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&theAddress), &theSize) == 0) {
      mPort = ntohs(theAddress.sin_port);
    }
    timeval theWait{1, 0};
    ::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &theWait, sizeof theWait);
  }
  ~TestDatagramListener() {
    if (mSocket >= 0) ::close(mSocket);
  }
  TestDatagramListener(const TestDatagramListener&) = delete;
  TestDatagramListener& operator=(const TestDatagramListener&) = delete;

  /// The next datagram, or empty after a second without one.
  std::string Receive() {
    char theBytes[2048];
    const ssize_t theSize = ::recv(mSocket, theBytes, sizeof theBytes, 0);
    return theSize > 0 ? std::string(theBytes, static_cast<size_t>(theSize)) : std::string();
  }
  std::vector<uint8_t> ReceiveBytes() {
    const std::string theDatagram = Receive();
    return std::vector<uint8_t>(theDatagram.begin(), theDatagram.end());
  }
  /// Every datagram until a second passes without one, in the order they came.
  std::vector<std::string> ReceiveAll() {
    std::vector<std::string> theDatagrams;
    for (std::string theDatagram = Receive(); !theDatagram.empty(); theDatagram = Receive()) {
      theDatagrams.push_back(theDatagram);
    }
    return theDatagrams;
  }

  uint16_t mPort = 0;

 private:
  int mSocket = -1;
};
