// The online service's network side: accepts TCP connections (loopback
// unless told otherwise), reads capped frames, hands decoded requests to
// LBService and writes the answers. Everything runs on the thread that
// calls Run; Stop may be called from any thread. A malformed frame closes
// its connection only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class LBService;

class LBServer {
 public:
  explicit LBServer(LBService& inService);
  ~LBServer();
  /// Binds inAddress ("host:port", port 0 for a free one); false when the
  /// address does not parse or cannot be bound.
  bool Listen(const std::string& inAddress);
  uint16_t GetPort() const;
  /// Serves until Stop.
  void Run();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
