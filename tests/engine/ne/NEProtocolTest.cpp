// Protocol 0's single datagrams, received by a loopback socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ne/NEProtocol.h"
#include "support/TestDatagramListener.h"

// Checks the lookup of protocols by number and then SendSingle: what is sent has to arrive at a
// loopback listener as one datagram per call, and a port of 0, an empty payload or an empty host
// has to give something other than keseOK.
TEST(NEProtocol, OnlyProtocolZeroExists) {
  EXPECT_NE(NEProtocol::GetProtocol(0), nullptr);
  EXPECT_EQ(NEProtocol::GetProtocol(1), nullptr);
}

TEST(NEProtocol, EachSendIsOneDatagram) {
  TestDatagramListener theReceiver;
  NEProtocol* const theProtocol = NEProtocol::GetProtocol(0);
  ASSERT_EQ(theProtocol->SendSingle("127.0.0.1", theReceiver.mPort, "first", 5), keseOK);
  // The length is passed as 8 because the payload holds a zero byte: six letters, the zero and the
  // x.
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
