// Maths that the simulation runs on every peer: square root from a table and
// the trigonometric functions, written in plain IEEE arithmetic of our own so
// that every machine running one build gets the same bits (the C library's
// transcendental functions may differ between library versions).
#pragma once

#include <cstdint>

class UMFastMath {
public:
  /// Builds the square-root table. Called once at start-up; calling it again,
  /// from any thread, is harmless. FastSqrt builds the table itself when
  /// start-up has not.
  static void BuildSqrtTable();

  /// Square root from the table: relative error below 1.3e-4 (documented
  /// tolerance). 0 for 0, negative numbers and numbers below the smallest
  /// normal float; +inf for +inf; NaN for NaN.
  static float FastSqrt(float inValue);

  /// Table size: the top kSqrtMantissaBits bits of the mantissa, for even
  /// and odd exponents.
  static constexpr int kSqrtMantissaBits = 12;
};

/// The angle of the point (inX, inY) in radians, in [-pi, pi]; 0 for (0, 0),
/// pi for (x < 0, 0). Within one float rounding of the exact angle.
float UMArcTan2(float inY, float inX);

/// The arc cosine in [0, pi]. Inputs outside [-1, 1] (rounding just past the
/// end) are clamped to it; NaN gives NaN.
float UMArcCos(float inValue);

/// Cosine and sine for any finite angle (radians): within one float rounding
/// of the exact value for |angle| below 1e5; accuracy falls off slowly
/// beyond, the bits stay the same on every machine. NaN or infinity gives NaN.
float UMFastCosFullFunction(float inAngle);
float UMFastSinFullFunction(float inAngle);

/// inBase to the power inExponent for inBase > 0 (exp of inExponent times
/// the natural log, each from its series in double precision): within a few
/// float roundings of the exact value. 1 for an exponent of 0; 0 for a base
/// of 0 and a positive exponent; NaN for a negative base, NaN or infinity.
float UMPow(float inBase, float inExponent);

/// The same functions in double precision, for composite maths (rotations,
/// spherical interpolation) that rounds to float only at its end.
double UMArcTan2Double(double inY, double inX);
double UMArcCosDouble(double inValue);
double UMCosDouble(double inAngle);
double UMSinDouble(double inAngle);

inline constexpr float kumPi = 3.14159265358979323846f;
inline constexpr float kumHalfPi = 1.57079632679489661923f;
inline constexpr float kumTwoPi = 6.28318530717958647692f;
