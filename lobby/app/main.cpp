// orvane-lobby: the online service. Serves until SIGTERM or SIGINT, then
// saves its store atomically and exits 0.
//   orvane-lobby --data DIR [--listen HOST:PORT] [--refuse-direct] [--fail-rendezvous]
//   orvane-lobby --sign-patch KEYFILE PATCH NAME   (prints the signature)
#include <csignal>
#include <cstdio>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "engine/ol/OLCrypto.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orvane-lobby --data DIR [--listen HOST:PORT] [--refuse-direct] [--fail-rendezvous]\n"
                       "       orvane-lobby --sign-patch KEYFILE PATCH NAME\n");
  return 2;
}

bool ReadWhole(const std::string& inPath, std::string& outBytes) {
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return false;
  outBytes.assign(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>());
  return true;
}

// The release key file holds the secret key in hexadecimal; the signature
// goes into the version answer page.
int SignPatch(const std::string& inKeyFile, const std::string& inPatch, const std::string& inName) {
  std::string theHex;
  std::string theSecret;
  std::string thePatch;
  if (!ReadWhole(inKeyFile, theHex) || !ReadWhole(inPatch, thePatch)) return 1;
  while (!theHex.empty() && (theHex.back() == '\n' || theHex.back() == '\r')) theHex.pop_back();
  if (!OLFromHex(theHex, theSecret) || theSecret.size() != kOLSecretKeySize) return 1;
  const std::string theSignature =
      OLSign(OLPatchProof(inName, static_cast<uint32_t>(thePatch.size()), OLSha256(thePatch)), theSecret);
  std::printf("%s\n", OLToHex(theSignature).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string theData;
  std::string theListen = "127.0.0.1:0";
  // Switches that send every join through the rendezvous, or fail it.
  bool theRefuseDirect = false, theFailRendezvous = false;
  for (int i = 1; i < argc; ++i) {
    const std::string theArgument = argv[i];
    if (theArgument == "--sign-patch" && i + 3 < argc) return SignPatch(argv[i + 1], argv[i + 2], argv[i + 3]);
    if (theArgument == "--data" && i + 1 < argc) {
      theData = argv[++i];
    } else if (theArgument == "--listen" && i + 1 < argc) {
      theListen = argv[++i];
    } else if (theArgument == "--refuse-direct") {
      theRefuseDirect = true;
    } else if (theArgument == "--fail-rendezvous") {
      theFailRendezvous = true;
    } else {
      return Usage();
    }
  }
  if (theData.empty()) return Usage();
  mkdir(theData.c_str(), 0700);
  // The signals wait in sigwait below, on this thread alone.
  sigset_t theSignals;
  sigemptyset(&theSignals);
  sigaddset(&theSignals, SIGTERM);
  sigaddset(&theSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &theSignals, nullptr);

  LBService theService(theData);
  if (!theService.Open()) {
    std::fprintf(stderr, "orvane-lobby: cannot open the store in %s\n", theData.c_str());
    return 1;
  }
  theService.GetRooms().SetRefuseDirect(theRefuseDirect);
  theService.GetRooms().SetFailRendezvous(theFailRendezvous);
  LBServer theServer(theService);
  if (!theServer.Listen(theListen)) {
    std::fprintf(stderr, "orvane-lobby: cannot listen on %s\n", theListen.c_str());
    return 1;
  }
  std::printf("port %u\nkey %s\n", theServer.GetPort(), OLToHex(theService.GetPublicKey()).c_str());
  std::fflush(stdout);
  std::thread theThread([&theServer] { theServer.Run(); });
  int theSignal = 0;
  sigwait(&theSignals, &theSignal);
  theServer.Stop();
  theThread.join();
  if (!theService.Save()) {
    std::fprintf(stderr, "orvane-lobby: the store could not be saved\n");
    return 1;
  }
  return 0;
}
