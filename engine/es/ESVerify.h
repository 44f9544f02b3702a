// Verification of programmer expectations: a failed expectation is reported
// with the source file, the line and the text of the expression, and the
// program carries on.
#pragma once

#include <cstdint>

/// Reports a failed expectation through the debug output. Always returns false.
bool ESVerifyFailed(const char* inFile, int inLine, const char* inExpression);

/// How many expectations have failed since start (or the last reset); tests
/// use it to see that a failure was reported.
uint32_t ESGetVerifyFailureCount();
void ESResetVerifyFailureCount();

/// The text of the last failed expression ("" when none), for tests.
const char* ESGetLastVerifyExpression();

#define ESVerify(inExpression) \
  (static_cast<bool>(inExpression) ? true : ESVerifyFailed(__FILE__, __LINE__, #inExpression))
