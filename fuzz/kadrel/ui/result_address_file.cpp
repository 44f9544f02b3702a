// Fuzzes the result report's address file: the input is the file, read as
// the host's summary reads it before sending; an accepted file must give a
// bounded address and a port in 1..65535.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kadrel/ui/KDPGSResultReport.h"

namespace {
std::string sPath;

void RemoveFile() { ::unlink(sPath.c_str()); }

bool MakeFile() {
  char theTemplate[] = "/tmp/orvane-fuzz-address-XXXXXX";
  const int theFile = mkstemp(theTemplate);
  if (theFile < 0) return false;
  ::close(theFile);
  sPath = theTemplate;
  std::atexit(RemoveFile);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = MakeFile();
  if (!sReady || inSize > (1u << 16)) return 0;
  std::ofstream(sPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(inData), static_cast<std::streamsize>(inSize));
  std::string theAddress;
  uint16_t thePort = 0;
  if (KDPGSReadAddressFile(sPath, theAddress, thePort) && (thePort == 0 || theAddress.empty() || theAddress.size() > 255)) {
    std::abort();
  }
  return 0;
}
