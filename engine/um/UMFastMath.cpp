// Table square root and series trigonometry in plain IEEE arithmetic. Only
// +, -, *, / and the correctly rounded square root are used, each in a fixed
// order, so the results do not depend on the machine or the C library.
#include "engine/um/UMFastMath.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace {
constexpr double kumPiDouble = 3.14159265358979323846;
constexpr double kumHalfPiDouble = 1.57079632679489661923;
constexpr double kumQuarterPiDouble = 0.78539816339744830962;
constexpr double kumTanEighthPi = 0.41421356237309504880;  // tan(pi/8)
// pi/2 split so that k * kumHalfPiHigh is exact for the k that matter
// (its low 20 bits are zero).
constexpr double kumHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kumHalfPiLow = 6.07710050650619224932e-11;

constexpr int kumSqrtTableHalf = 1 << UMFastMath::kSqrtMantissaBits;
using UMSqrtTable = std::array<uint32_t, 2 * kumSqrtTableHalf>;

// Entry (parity, i) holds the 23 mantissa bits of sqrt(2^parity * m) where m
// is the middle of the mantissa interval i, so the error is at most half an
// interval each way.
UMSqrtTable UMMakeSqrtTable() {
  UMSqrtTable theTable{};
  for (int theParity = 0; theParity < 2; ++theParity) {
    for (int theIndex = 0; theIndex < kumSqrtTableHalf; ++theIndex) {
      const double theMantissa = 1.0 + (theIndex + 0.5) / kumSqrtTableHalf;
      const float theRoot = static_cast<float>(std::sqrt(theMantissa * (theParity + 1)));
      theTable[theParity * kumSqrtTableHalf + theIndex] = std::bit_cast<uint32_t>(theRoot) & 0x007FFFFFu;
    }
  }
  return theTable;
}

// Built once (thread-safe) and never changed after.
const UMSqrtTable& UMGetSqrtTable() {
  static const UMSqrtTable sTable = UMMakeSqrtTable();
  return sTable;
}

// atan on [0, 1]: reduced to |t| <= tan(pi/8) and summed as a series
// (t^2 <= 0.1716, so 20 terms leave an error far below a double rounding).
double UMArcTanUnit(double inValue) {
  double theOffset = 0.0;
  double theT = inValue;
  if (theT > kumTanEighthPi) {
    theOffset = kumQuarterPiDouble;
    theT = (theT - 1.0) / (theT + 1.0);
  }
  const double theT2 = theT * theT;
  double theSum = 0.0;
  for (int theTerm = 19; theTerm >= 0; --theTerm) {
    const double theCoefficient = ((theTerm & 1) ? -1.0 : 1.0) / (2 * theTerm + 1);
    theSum = theSum * theT2 + theCoefficient;
  }
  return theOffset + theT * theSum;
}

// Series on |r| <= pi/4 (r^2 < 0.62; the 12th term is below 1e-19).
double UMSinReduced(double inR) {
  const double theR2 = inR * inR;
  double theSum = 1.0;
  for (int theN = 12; theN >= 1; --theN) theSum = 1.0 - theSum * theR2 / ((2.0 * theN) * (2.0 * theN + 1.0));
  return inR * theSum;
}

double UMCosReduced(double inR) {
  const double theR2 = inR * inR;
  double theSum = 1.0;
  for (int theN = 12; theN >= 1; --theN) theSum = 1.0 - theSum * theR2 / ((2.0 * theN - 1.0) * (2.0 * theN));
  return theSum;
}

// Splits an angle into a quarter-turn count (mod 4) and a rest in
// [-pi/4, pi/4]. floor() is exact and does not depend on the rounding mode.
int UMReduceAngle(double inAngle, double& outRest) {
  const double theTurns = std::floor(inAngle / kumHalfPiDouble + 0.5);
  outRest = (inAngle - theTurns * kumHalfPiHigh) - theTurns * kumHalfPiLow;
  const double theQuarter = theTurns - 4.0 * std::floor(theTurns / 4.0);
  return static_cast<int>(theQuarter);
}
}  // namespace

void UMFastMath::BuildSqrtTable() { (void)UMGetSqrtTable(); }

float UMFastMath::FastSqrt(float inValue) {
  const uint32_t theBits = std::bit_cast<uint32_t>(inValue);
  const uint32_t theExponentBits = (theBits >> 23) & 0xFFu;
  if (inValue != inValue) return inValue;  // NaN
  if ((theBits & 0x80000000u) != 0 || theExponentBits == 0) return 0.0f;
  if (theExponentBits == 0xFFu) return inValue;  // +inf

  const int theExponent = static_cast<int>(theExponentBits) - 127;
  const int theParity = theExponent & 1;
  const int theHalfExponent = (theExponent - theParity) / 2;
  const uint32_t theIndex = (theBits & 0x007FFFFFu) >> (23 - kSqrtMantissaBits);
  const uint32_t theMantissa = UMGetSqrtTable()[theParity * kumSqrtTableHalf + theIndex];
  return std::bit_cast<float>((static_cast<uint32_t>(theHalfExponent + 127) << 23) | theMantissa);
}

double UMArcTan2Double(double inY, double inX) {
  if (inY != inY || inX != inX) return std::numeric_limits<double>::quiet_NaN();
  const double theAbsY = std::fabs(inY);
  const double theAbsX = std::fabs(inX);
  double theAngle = 0.0;
  if (theAbsX == 0.0 && theAbsY == 0.0) {
    theAngle = 0.0;
  } else if (std::isinf(theAbsX) && std::isinf(theAbsY)) {
    theAngle = kumQuarterPiDouble;
  } else if (theAbsY <= theAbsX) {
    theAngle = UMArcTanUnit(theAbsY / theAbsX);
  } else {
    theAngle = kumHalfPiDouble - UMArcTanUnit(theAbsX / theAbsY);
  }
  if (inX < 0.0) theAngle = kumPiDouble - theAngle;
  return inY < 0.0 ? -theAngle : theAngle;
}

double UMArcCosDouble(double inValue) {
  if (inValue != inValue) return inValue;
  const double theX = inValue < -1.0 ? -1.0 : (inValue > 1.0 ? 1.0 : inValue);
  return UMArcTan2Double(std::sqrt((1.0 - theX) * (1.0 + theX)), theX);
}

double UMCosDouble(double inAngle) {
  if (!std::isfinite(inAngle)) return std::numeric_limits<double>::quiet_NaN();
  double theRest = 0.0;
  switch (UMReduceAngle(inAngle, theRest)) {
    case 0: return UMCosReduced(theRest);
    case 1: return -UMSinReduced(theRest);
    case 2: return -UMCosReduced(theRest);
    default: return UMSinReduced(theRest);
  }
}

double UMSinDouble(double inAngle) {
  if (!std::isfinite(inAngle)) return std::numeric_limits<double>::quiet_NaN();
  double theRest = 0.0;
  switch (UMReduceAngle(inAngle, theRest)) {
    case 0: return UMSinReduced(theRest);
    case 1: return UMCosReduced(theRest);
    case 2: return -UMSinReduced(theRest);
    default: return -UMCosReduced(theRest);
  }
}

float UMArcTan2(float inY, float inX) { return static_cast<float>(UMArcTan2Double(inY, inX)); }

float UMArcCos(float inValue) { return static_cast<float>(UMArcCosDouble(inValue)); }

float UMFastCosFullFunction(float inAngle) { return static_cast<float>(UMCosDouble(inAngle)); }

float UMFastSinFullFunction(float inAngle) { return static_cast<float>(UMSinDouble(inAngle)); }

namespace {
constexpr double kumLn2Double = 0.69314718055994530942;
constexpr double kumSqrtHalfDouble = 0.70710678118654752440;

// ln(x) for a finite x > 0: x = m * 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln(m) = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
double UMLogDouble(double inValue) {
  int theExponent = 0;
  double m = std::frexp(inValue, &theExponent);  // exact: m in [0.5, 1)
  if (m < kumSqrtHalfDouble) {
    m *= 2.0;
    --theExponent;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double theTerm = s;
  double theSum = 0.0;
  for (int k = 1; k <= 29; k += 2) {
    theSum += theTerm / static_cast<double>(k);
    theTerm *= s2;
  }
  return 2.0 * theSum + static_cast<double>(theExponent) * kumLn2Double;
}

// e^x for a finite x: x = n ln 2 + r with |r| <= ln 2 / 2, e^r from its
// series, scaled by 2^n exactly.
double UMExpDouble(double inValue) {
  if (inValue > 710.0) return std::numeric_limits<double>::infinity();
  if (inValue < -746.0) return 0.0;
  const double n = std::nearbyint(inValue / kumLn2Double);
  const double r = inValue - n * kumLn2Double;
  double theTerm = 1.0;
  double theSum = 1.0;
  for (int k = 1; k <= 18; ++k) {
    theTerm *= r / static_cast<double>(k);
    theSum += theTerm;
  }
  return std::ldexp(theSum, static_cast<int>(n));
}
}  // namespace

float UMPow(float inBase, float inExponent) {
  if (inExponent == 0.0f) return 1.0f;
  if (!std::isfinite(inBase) || !std::isfinite(inExponent) || inBase < 0.0f) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  if (inBase == 0.0f) {
    return inExponent > 0.0f ? 0.0f : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(UMExpDouble(static_cast<double>(inExponent) * UMLogDouble(inBase)));
}
