// The web-page opener: address check, then fork and exec without a shell.
#include "engine/win/WINOpenWebPage.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/es/ESDebugOut.h"

namespace {

bool StartsWithNoCase(std::string_view inText, std::string_view inStart) {
  if (inText.size() < inStart.size()) return false;
  for (size_t i = 0; i < inStart.size(); ++i) {
    char theCharacter = inText[i];
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
    if (theCharacter != inStart[i]) return false;
  }
  return true;
}

bool IsHostCharacter(char inCharacter) {
  return (inCharacter >= 'a' && inCharacter <= 'z') || (inCharacter >= 'A' && inCharacter <= 'Z') ||
         (inCharacter >= '0' && inCharacter <= '9') || inCharacter == '-' || inCharacter == '.' ||
         inCharacter == ':' || inCharacter == '[' || inCharacter == ']';
}

bool IsAddressCharacter(char inCharacter) {
  if ((inCharacter >= 'a' && inCharacter <= 'z') || (inCharacter >= 'A' && inCharacter <= 'Z') ||
      (inCharacter >= '0' && inCharacter <= '9')) {
    return true;
  }
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(inCharacter) != std::string_view::npos;
}

}  // namespace

bool WINIsOpenableWebAddress(std::string_view inAddress) {
  if (inAddress.size() > kwinMaxWebAddressBytes) return false;
  // Only the characters an address may hold unencoded: no spaces, quotes,
  // controls or non-ASCII bytes reach the opener (itself often a script).
  for (const char theCharacter : inAddress) {
    if (!IsAddressCharacter(theCharacter)) return false;
  }
  std::string_view theRest;
  if (StartsWithNoCase(inAddress, "http://")) {
    theRest = inAddress.substr(7);
  } else if (StartsWithNoCase(inAddress, "https://")) {
    theRest = inAddress.substr(8);
  } else {
    return false;
  }
  const std::string_view theHost = theRest.substr(0, theRest.find_first_of("/?#"));
  if (theHost.empty()) return false;
  for (const char theCharacter : theHost) {
    if (!IsHostCharacter(theCharacter)) return false;
  }
  return true;
}

ESResult WINOpenWebPage(const char* inAddress, const char* inOpener) {
  const std::string_view theAddress = inAddress != nullptr ? inAddress : "";
  if (!WINIsOpenableWebAddress(theAddress)) {
    ESDebugOut("WINOpenWebPage: refused to open \"%.200s\": only http and https addresses are opened\n",
               std::string(theAddress).c_str());
    return keseInvalidName;
  }
  if (inOpener == nullptr || inOpener[0] == '\0') return keseOpenFailed;
  // Everything the children need is made before fork: after it, only
  // async-signal-safe calls.
  char* const theArguments[] = {const_cast<char*>(inOpener), const_cast<char*>(inAddress), nullptr};
  int theReport[2];  // the grandchild writes errno here when exec fails
  if (::pipe2(theReport, O_CLOEXEC) != 0) return keseOpenFailed;
  const pid_t theChild = ::fork();
  if (theChild < 0) {
    ::close(theReport[0]);
    ::close(theReport[1]);
    return keseOpenFailed;
  }
  if (theChild == 0) {
    // Start the opener in a grandchild and leave at once, so that it is
    // nobody's zombie and lives on when this program has exited.
    ::close(theReport[0]);
    ::setsid();
    const pid_t theGrandchild = ::fork();
    if (theGrandchild == 0) {
      const int theNull = ::open("/dev/null", O_RDONLY);
      if (theNull >= 0) {
        ::dup2(theNull, STDIN_FILENO);
        if (theNull != STDIN_FILENO) ::close(theNull);
      }
      ::execvp(inOpener, theArguments);
      const int theError = errno;
      [[maybe_unused]] const ssize_t theWritten = ::write(theReport[1], &theError, sizeof(theError));
      ::_exit(127);
    }
    ::_exit(theGrandchild < 0 ? 1 : 0);
  }
  ::close(theReport[1]);
  int theStatus = 0;
  while (::waitpid(theChild, &theStatus, 0) < 0 && errno == EINTR) {
  }
  // End of file (the pipe closed by a successful exec) means started.
  int theError = 0;
  ssize_t theRead;
  do {
    theRead = ::read(theReport[0], &theError, sizeof(theError));
  } while (theRead < 0 && errno == EINTR);
  ::close(theReport[0]);
  if (!WIFEXITED(theStatus) || WEXITSTATUS(theStatus) != 0 || theRead > 0) {
    ESDebugOut("WINOpenWebPage: cannot start %s: %s\n", inOpener,
               theRead > 0 ? std::strerror(theError) : "fork failed");
    return keseOpenFailed;
  }
  return keseOK;
}
