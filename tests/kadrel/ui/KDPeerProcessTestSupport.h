// Machines of a multi-machine test as processes of their own: the test
// program runs itself again with one test selected and a role in its
// environment, and the starting test waits for each machine a minute at most.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kadrel/network/KDNetworkTestSupport.h"

extern char** environ;

/// Starts this test program again running only inFilter, with inEnvironment
/// added to this process's environment; -1 when it cannot start.
inline pid_t KDSpawnTestPeer(const std::string& inFilter, const std::vector<std::string>& inEnvironment) {
  std::vector<std::string> theEnvironment(inEnvironment);
  for (char** e = environ; *e != nullptr; ++e) theEnvironment.emplace_back(*e);
  std::vector<char*> theEnv;
  for (std::string& theEntry : theEnvironment) theEnv.push_back(theEntry.data());
  theEnv.push_back(nullptr);
  std::string theProgram = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string theFilter = "--gtest_filter=" + inFilter;
  char* theArguments[] = {theProgram.data(), theFilter.data(), nullptr};
  pid_t thePid = 0;
  if (posix_spawn(&thePid, theProgram.c_str(), nullptr, nullptr, theArguments, theEnv.data()) != 0) return -1;
  return thePid;
}

/// A machine's exit status; a machine still running after a minute is
/// stopped and counts as failed (-1).
inline int KDReapTestPeer(pid_t inPid) {
  int theStatus = 0;
  if (!KDWaitFor([&] { return waitpid(inPid, &theStatus, WNOHANG) == inPid; })) {
    kill(inPid, SIGKILL);
    waitpid(inPid, &theStatus, 0);
    return -1;
  }
  return WIFEXITED(theStatus) ? WEXITSTATUS(theStatus) : -1;
}
