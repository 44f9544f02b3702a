// The network service's datagram protocols: protocol 0 sends single UDP
// datagrams to an address and port, with no connection and no answer (a
// game's results, say). Any thread; each send opens and closes its socket.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class NEProtocol {
 public:
  /// Protocol inIndex: 0 is the UDP sender; any other index is null.
  static NEProtocol* GetProtocol(uint32_t inIndex);

  /// Sends inSize bytes as one datagram to inAddress (a dotted or colon
  /// address, or a host name) and inPort. Fails on an empty datagram, a
  /// port 0, an address that does not resolve or a send that does not go.
  ESResult SendSingle(const std::string& inAddress, uint16_t inPort, const void* inData, uint32_t inSize);
  /// The dotted IPv4 address of the machine's network adapter inAdapter,
  /// counting the adapters that are up and not loopback from 0 in the
  /// system's order; the loopback address when there is no such adapter.
  std::string GetLocalAddressText(int32_t inAdapter) const;

 private:
  NEProtocol() = default;
};
