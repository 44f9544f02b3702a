// One formatted line of a computer-player manager's out-of-sync dump.
#include "kadrel/ai/KDCPDumpLine.h"

#include <algorithm>
#include <cstdarg>

void KDCPDumpLine(std::string& ioText, const char* inFormat, ...) {
  char theLine[256];
  va_list theArguments;
  va_start(theArguments, inFormat);
  const int theLength = std::vsnprintf(theLine, sizeof theLine, inFormat, theArguments);
  va_end(theArguments);
  // vsnprintf returns the uncut length, so 300 must be limited to the 255 characters actually
  // stored. An error (negative) or an empty line appends nothing.
  if (theLength > 0) ioText.append(theLine, std::min<size_t>(static_cast<size_t>(theLength), sizeof theLine - 1));
}
