// Protocol 0's single datagrams, received by a loopback socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/ne/NEProtocol.h"

namespace {
class Receiver {
 public:
  Receiver() {
    mSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in theAddress{};
    theAddress.sin_family = AF_INET;
    theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress);
    socklen_t theSize = sizeof theAddress;
    ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&theAddress), &theSize);
    mPort = ntohs(theAddress.sin_port);
    timeval theWait{1, 0};
    ::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &theWait, sizeof theWait);
  }
  ~Receiver() { ::close(mSocket); }
  std::string Receive() {
    char theBytes[512];
    const ssize_t theSize = ::recv(mSocket, theBytes, sizeof theBytes, 0);
    return theSize > 0 ? std::string(theBytes, static_cast<size_t>(theSize)) : std::string();
  }
  uint16_t mPort = 0;

 private:
  int mSocket = -1;
};
}  // namespace

TEST(NEProtocol, OnlyProtocolZeroExists) {
  EXPECT_NE(NEProtocol::GetProtocol(0), nullptr);
  EXPECT_EQ(NEProtocol::GetProtocol(1), nullptr);
}

TEST(NEProtocol, EachSendIsOneDatagram) {
  Receiver theReceiver;
  NEProtocol* const theProtocol = NEProtocol::GetProtocol(0);
  ASSERT_EQ(theProtocol->SendSingle("127.0.0.1", theReceiver.mPort, "first", 5), keseOK);
  ASSERT_EQ(theProtocol->SendSingle("localhost", theReceiver.mPort, "second\0x", 8), keseOK);
  EXPECT_EQ(theReceiver.Receive(), "first");
  EXPECT_EQ(theReceiver.Receive(), std::string("second\0x", 8));
}

TEST(NEProtocol, RefusesWhatCannotBeSent) {
  NEProtocol* const theProtocol = NEProtocol::GetProtocol(0);
  EXPECT_NE(theProtocol->SendSingle("127.0.0.1", 0, "x", 1), keseOK);
  EXPECT_NE(theProtocol->SendSingle("127.0.0.1", 5000, "x", 0), keseOK);
  EXPECT_NE(theProtocol->SendSingle("", 5000, "x", 1), keseOK);
}
