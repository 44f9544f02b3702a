/*
 * Checks that a failed ESVerify returns false, is counted and keeps its expression's text while
 * the caller runs on, and that the result codes have names.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/es/ESResult.h"
#include "engine/es/ESVerify.h"

TEST(ESVerify, FailureIsCountedWithItsExpressionAndExecutionContinues) {
  ESResetVerifyFailureCount();
  const int theResult = 3;
  const bool theHeld = ESVerify(theResult == keseOK);
  EXPECT_FALSE(theHeld);
  EXPECT_EQ(ESGetVerifyFailureCount(), 1u);
  EXPECT_STREQ(ESGetLastVerifyExpression(), "theResult == keseOK");
  EXPECT_TRUE(ESVerify(theResult == 3));
  EXPECT_EQ(ESGetVerifyFailureCount(), 1u);
}

TEST(ESResult, EveryCodeHasAName) {
  // Walks the numeric range, so a code added before keseLastResult is covered without a change
  // here.
  for (int theCode = keseOK; theCode <= keseLastResult; ++theCode)
    EXPECT_STRNE(ESResultName(static_cast<ESResult>(theCode)), "unknown result") << theCode;
}
