/*
 * Checks the engine's own square root, arc, cosine, sine and power functions against the C
 * library's double results, then pins their exact bits. The accuracy tests for the arcs, cosine,
 * sine and power go through UMExpectNear, which allows one float step, or a small absolute error
 * near zero; the square root has a looser relative bound of its own. Edge cases such as zero,
 * infinity and NaN are tested by value. The last test hashes one sweep over five of the functions,
 * so it also notices changes too small for the tolerances to catch.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/um/UMFastMath.h"

namespace {
// Distance in units of the last place between two finite floats of one sign.
int64_t UMUlps(float inA, float inB) {
  // Neighbouring floats of one sign have neighbouring bit patterns, so subtracting the patterns
  // counts the steps between them: 1.0f is 0x3F800000 and the next float 0x3F800001, a distance of
  // 1. The 64-bit subtraction cannot overflow.
  return std::llabs(static_cast<int64_t>(std::bit_cast<int32_t>(inA)) - std::bit_cast<int32_t>(inB));
}

// The float nearest to a double reference of the C library: our functions
// must be within one float step of it (the reference is good to ~1e-16).
void UMExpectNear(float inOurs, double inReference, const char* inWhat, double inArgument) {
  const float theReference = static_cast<float>(inReference);
  // Near zero float steps become tiny and the two values may even differ in sign, which UMUlps
  // cannot measure. An absolute bound is used there instead, as for a cosine close to a quarter
  // turn.
  if (std::fabs(inReference) < 1e-6) {
    EXPECT_NEAR(inOurs, inReference, 1e-7) << inWhat << "(" << inArgument << ")";
  } else {
    EXPECT_LE(UMUlps(inOurs, theReference), 1) << inWhat << "(" << inArgument << ") = " << inOurs << ", want "
                                               << theReference;
  }
}

// FNV-1a over the bits of a sweep of results.
struct UMBitHash {
  uint64_t mHash = 1469598103934665603ull;
  void Add(float inValue) {
    // A whole 32-bit word is mixed in at a time, not single bytes. The multiplication after each
    // XOR makes the order of the values count, and its unsigned overflow wraps by definition. Bits
    // are hashed, so 0.0f and -0.0f differ here although they compare equal.
    mHash ^= std::bit_cast<uint32_t>(inValue);
    mHash *= 1099511628211ull;
  }
};
}  // namespace

TEST(UMFastMath, SqrtWithinTolerance) {
  // The table has to be filled before FastSqrt is measured.
  UMFastMath::BuildSqrtTable();
  // The last two inputs are the largest floats below 2 and below 4, where the mantissa is full and
  // the exponent is about to change.
  const float theInputs[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.25f, 1e-30f, 1e30f, 12345.678f, 0.7071f, 1.9999999f, 3.9999998f};
  for (float theInput : theInputs) {
    const double theExact = std::sqrt(static_cast<double>(theInput));
    EXPECT_LE(std::fabs(UMFastMath::FastSqrt(theInput) - theExact) / theExact, 1.3e-4) << theInput;
  }
  // Walks the bit patterns from the smallest normal float up to just below infinity, about 28,000
  // samples spread evenly over the exponents. ASSERT stops at the first miss instead of reporting
  // thousands.
  for (uint32_t theBits = 0x00800000u; theBits < 0x7F800000u; theBits += 0x00012345u) {
    const float theInput = std::bit_cast<float>(theBits);
    const double theExact = std::sqrt(static_cast<double>(theInput));
    ASSERT_LE(std::fabs(UMFastMath::FastSqrt(theInput) - theExact) / theExact, 1.3e-4) << theInput;
  }
}

TEST(UMFastMath, SqrtEdges) {
  EXPECT_EQ(UMFastMath::FastSqrt(0.0f), 0.0f);
  // Negative input gives 0 here, where std::sqrt would give NaN.
  EXPECT_EQ(UMFastMath::FastSqrt(-4.0f), 0.0f);
  EXPECT_EQ(UMFastMath::FastSqrt(1e-40f), 0.0f);  // below the normal range
  EXPECT_EQ(UMFastMath::FastSqrt(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(UMFastMath::FastSqrt(std::numeric_limits<float>::quiet_NaN())));
}

TEST(UMFastMath, ArcTan2AgreesWithReference) {
  for (int theI = -40; theI <= 40; ++theI) {
    for (int theJ = -40; theJ <= 40; ++theJ) {
      const float theY = theI * 0.37f;
      const float theX = theJ * 0.53f;
      // The grid crosses all four quadrants and both axes. The origin has no direction and is left
      // to the axes test, which expects 0.
      if (theX == 0.0f && theY == 0.0f) continue;
      // The last argument only labels a failure, packing y and x into one number.
      UMExpectNear(UMArcTan2(theY, theX), std::atan2(static_cast<double>(theY), static_cast<double>(theX)), "atan2",
                   theY * 1000 + theX);
    }
  }
}

struct UMArcTan2Case {
  float mY, mX, mExpected;
};

TEST(UMFastMath, ArcTan2Axes) {
  // The negative x axis belongs to +pi, not -pi. 1e-30 / 1e30 is too small for a float and has to
  // come out as 0.
  const UMArcTan2Case theCases[] = {
      {0, 0, 0}, {0, 1, 0}, {1, 0, kumHalfPi}, {0, -1, kumPi}, {-1, 0, -kumHalfPi}, {1, 1, kumPi / 4},
      {-1, -1, -3 * kumPi / 4}, {1e-30f, 1e30f, 0.0f}, {std::numeric_limits<float>::infinity(), 5, kumHalfPi}};
  for (const UMArcTan2Case& theCase : theCases)
    EXPECT_FLOAT_EQ(UMArcTan2(theCase.mY, theCase.mX), theCase.mExpected) << theCase.mY << ", " << theCase.mX;
  EXPECT_TRUE(std::isnan(UMArcTan2(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
}

TEST(UMFastMath, ArcCosAgreesWithReferenceAndClamps) {
  for (int theI = -1000; theI <= 1000; ++theI) {
    const float theX = theI / 1000.0f;
    UMExpectNear(UMArcCos(theX), std::acos(static_cast<double>(theX)), "acos", theX);
  }
  EXPECT_EQ(UMArcCos(1.0f), 0.0f);
  // This is the next float above 1, the kind of overshoot rounding can produce. It is clamped to 1
  // and gives 0, where std::acos would give NaN; NaN itself must still pass through the clamp.
  EXPECT_EQ(UMArcCos(1.0000001f), 0.0f);
  EXPECT_FLOAT_EQ(UMArcCos(-1.5f), kumPi);
  EXPECT_TRUE(std::isnan(UMArcCos(std::numeric_limits<float>::quiet_NaN())));
}

TEST(UMFastMath, CosAndSinAgreeWithReference) {
  // Covers angles up to 68.5 radians, almost 11 turns each way.
  for (int theI = -5000; theI <= 5000; ++theI) {
    const float theAngle = theI * 0.0137f;
    UMExpectNear(UMFastCosFullFunction(theAngle), std::cos(static_cast<double>(theAngle)), "cos", theAngle);
    UMExpectNear(UMFastSinFullFunction(theAngle), std::sin(static_cast<double>(theAngle)), "sin", theAngle);
  }
  // 99999 radians is over 15,900 turns, and floats of that size are about 0.008 apart. Staying
  // within one step of the reference takes a reduction to one turn that is finer than float
  // arithmetic.
  const float theLarge[] = {1000.5f, -31415.9f, 99999.0f};
  for (float theAngle : theLarge) {
    UMExpectNear(UMFastCosFullFunction(theAngle), std::cos(static_cast<double>(theAngle)), "cos", theAngle);
    UMExpectNear(UMFastSinFullFunction(theAngle), std::sin(static_cast<double>(theAngle)), "sin", theAngle);
  }
  EXPECT_EQ(UMFastCosFullFunction(0.0f), 1.0f);  // callers rely on an exact 1
  EXPECT_EQ(UMFastSinFullFunction(0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(UMFastCosFullFunction(std::numeric_limits<float>::infinity())));
}

TEST(UMFastMath, PowAgreesWithReferenceAndHandlesItsEdges) {
  for (int theI = 1; theI <= 2000; ++theI) {
    const float theBase = static_cast<float>(theI) * 0.0005f;  // (0, 1], as the camera's zoom curve uses it
    for (float theExponent : {0.3f, 2.0f, -1.5f}) {
      // Squares of bases below about 0.001 fall under 1e-6, so they get the absolute bound: 0.0005
      // squared is 2.5e-7.
      UMExpectNear(UMPow(theBase, theExponent), std::pow(static_cast<double>(theBase), static_cast<double>(theExponent)),
                   "pow", theBase);
    }
  }
  for (float theBase : {3.0f, 1000.0f, 123456.0f}) {
    UMExpectNear(UMPow(theBase, 0.5f), std::sqrt(static_cast<double>(theBase)), "pow", theBase);
  }
  struct Edge {
    float mBase;
    float mExponent;
    float mWant;  ///< NaN: want NaN
  };
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // An infinite exponent gives NaN here, unlike std::pow, which returns infinity for 2. A base of
  // 1 must give exactly 1.
  for (const Edge& e : {Edge{5.0f, 0.0f, 1.0f}, Edge{0.0f, 0.3f, 0.0f}, Edge{0.0f, -1.0f, INFINITY},
                        Edge{-2.0f, 0.5f, kNaN}, Edge{kNaN, 2.0f, kNaN}, Edge{2.0f, INFINITY, kNaN},
                        Edge{1.0f, 0.3f, 1.0f}}) {
    const float theResult = UMPow(e.mBase, e.mExponent);
    // NaN is unequal even to itself, so EXPECT_EQ could not check these rows.
    if (std::isnan(e.mWant)) {
      EXPECT_TRUE(std::isnan(theResult)) << e.mBase << "^" << e.mExponent;
    } else {
      EXPECT_EQ(theResult, e.mWant) << e.mBase << "^" << e.mExponent;
    }
  }
}

// The bits of a fixed sweep, recorded once: a change here means peers built
// from different code (or compilers that disagree) would fall out of step.
TEST(UMFastMath, ResultsAreBitIdenticalToTheRecordedSweep) {
  UMBitHash theHash;
  for (int theI = -2000; theI <= 2000; ++theI) {
    const float theValue = theI * 0.00731f;
    theHash.Add(UMFastMath::FastSqrt(theValue * theValue * 1000.0f));
    theHash.Add(UMArcTan2(theValue, 1.0f - theValue));
    // The values reach ±14.62, so dividing by 14.7 keeps the argument just inside -1 to 1 and the
    // clamp is not involved.
    theHash.Add(UMArcCos(theValue / 14.7f));
    theHash.Add(UMFastCosFullFunction(theValue * 7.0f));
    theHash.Add(UMFastSinFullFunction(theValue * 7.0f));
  }
  // One number stands for 4001 × 5 results, so a mismatch does not tell which function changed. If
  // the tests above still pass, the results moved only within their tolerances.
  EXPECT_EQ(theHash.mHash, 8495099188654118183ull);
}
