// Makes accounts on a running online service for the window runs, as a
// player's own client would: one line of standard input an account,
// "E-MAIL NICK UNIQUE-NICK PASSWORD". The passwords come on standard input,
// never on the command line, where other users of the machine could read
// them. The keys are derived at the cheapest cost the service accepts, so
// that a loaded machine makes them quickly.
//   orvane-lobby-accounts HOST:PORT < accounts
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/ol/OLClient.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-lobby-accounts HOST:PORT < accounts\n");
    return 2;
  }
  std::string theLine;
  int theMade = 0;
  while (std::getline(std::cin, theLine)) {
    std::istringstream theFields(theLine);
    std::string theEmail, theNick, theUnique, thePassword, theRest;
    if (!(theFields >> theEmail >> theNick >> theUnique >> thePassword) || (theFields >> theRest)) {
      std::fprintf(stderr, "orvane-lobby-accounts: a line is not E-MAIL NICK UNIQUE-NICK PASSWORD\n");
      return 2;
    }
    // A connection an account: a connection logs on once.
    OLClient theClient;
    theClient.SetTimeout(60000);
    if (theClient.Connect(argv[1]) != kolsOK) {
      std::fprintf(stderr, "orvane-lobby-accounts: no service at %s\n", argv[1]);
      return 1;
    }
    uint32_t theProfile = 0;
    const OLStatus theStatus = theClient.CreateAccount(theEmail, theNick, theUnique, thePassword, theProfile, 1, 8192);
    if (theStatus != kolsOK) {
      std::fprintf(stderr, "orvane-lobby-accounts: the account %s was refused (%u)\n", theEmail.c_str(),
                   static_cast<unsigned>(theStatus));
      return 1;
    }
    std::printf("account %s profile %u\n", theEmail.c_str(), theProfile);
    ++theMade;
  }
  return theMade > 0 ? 0 : 2;
}
