// Reporting of failed expectations.
#include "engine/es/ESVerify.h"

#include <atomic>
#include <mutex>
#include <string>

#include "engine/es/ESDebugOut.h"

namespace {
std::atomic<uint32_t> sFailureCount{0};
std::mutex sLastExpressionLock;
std::string sLastExpression;
}  // namespace

bool ESVerifyFailed(const char* inFile, int inLine, const char* inExpression) {
  ++sFailureCount;
  {
    std::lock_guard<std::mutex> theGuard(sLastExpressionLock);
    sLastExpression = inExpression ? inExpression : "";
  }
  ESDebugOut("ESVerify failed: %s(%d): %s\n", inFile ? inFile : "?", inLine,
             inExpression ? inExpression : "?");
  return false;
}

uint32_t ESGetVerifyFailureCount() { return sFailureCount.load(); }

void ESResetVerifyFailureCount() {
  sFailureCount = 0;
  std::lock_guard<std::mutex> theGuard(sLastExpressionLock);
  sLastExpression.clear();
}

const char* ESGetLastVerifyExpression() {
  // The returned pointer stays valid until the next failure; tests read it
  // from the thread that caused the failure.
  std::lock_guard<std::mutex> theGuard(sLastExpressionLock);
  return sLastExpression.c_str();
}
