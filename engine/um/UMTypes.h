// Vector, matrix and quaternion types of the engine's maths. Conventions:
// points are row vectors multiplied on the left (v * M); a matrix is stored
// row by row and its fourth row holds the translation; UMMatrixMultiply(A, B)
// applies A first, then B; UMQuaternionMultiply(a, b) likewise rotates by a
// first, then by b. Angles are radians; a positive angle turns counter-
// clockwise when looking down the axis towards the origin.
#pragma once

#include <concepts>

struct UMVector2 {
  float x = 0.0f, y = 0.0f;

  UMVector2& operator+=(const UMVector2& inOther) { x += inOther.x; y += inOther.y; return *this; }
  UMVector2& operator-=(const UMVector2& inOther) { x -= inOther.x; y -= inOther.y; return *this; }
  UMVector2& operator*=(float inScale) { x *= inScale; y *= inScale; return *this; }
  UMVector2& operator/=(float inScale) { x /= inScale; y /= inScale; return *this; }
  bool operator==(const UMVector2&) const = default;
};

struct UMVector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  UMVector3& operator+=(const UMVector3& inOther) { x += inOther.x; y += inOther.y; z += inOther.z; return *this; }
  UMVector3& operator-=(const UMVector3& inOther) { x -= inOther.x; y -= inOther.y; z -= inOther.z; return *this; }
  UMVector3& operator*=(float inScale) { x *= inScale; y *= inScale; z *= inScale; return *this; }
  UMVector3& operator/=(float inScale) { x /= inScale; y /= inScale; z /= inScale; return *this; }
  bool operator==(const UMVector3&) const = default;
};

struct UMVector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  UMVector4& operator+=(const UMVector4& inOther) {
    x += inOther.x; y += inOther.y; z += inOther.z; w += inOther.w; return *this;
  }
  UMVector4& operator-=(const UMVector4& inOther) {
    x -= inOther.x; y -= inOther.y; z -= inOther.z; w -= inOther.w; return *this;
  }
  UMVector4& operator*=(float inScale) { x *= inScale; y *= inScale; z *= inScale; w *= inScale; return *this; }
  UMVector4& operator/=(float inScale) { x /= inScale; y /= inScale; z /= inScale; w /= inScale; return *this; }
  bool operator==(const UMVector4&) const = default;
};

/// A rotation (x, y, z vector part, w scalar part); identity is (0, 0, 0, 1).
struct UMQuaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
  bool operator==(const UMQuaternion&) const = default;
};

/// A 4 x 4 matrix, m[row][column]; default is the identity.
struct UMMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  float& operator()(int inRow, int inColumn) { return m[inRow][inColumn]; }
  float operator()(int inRow, int inColumn) const { return m[inRow][inColumn]; }
  bool operator==(const UMMatrix& inOther) const;
};

template <class T>
concept UMVectorType = std::same_as<T, UMVector2> || std::same_as<T, UMVector3> || std::same_as<T, UMVector4>;

template <UMVectorType T> T operator+(T inA, const T& inB) { return inA += inB; }
template <UMVectorType T> T operator-(T inA, const T& inB) { return inA -= inB; }
template <UMVectorType T> T operator*(T inA, float inScale) { return inA *= inScale; }
template <UMVectorType T> T operator*(float inScale, T inA) { return inA *= inScale; }
template <UMVectorType T> T operator/(T inA, float inScale) { return inA /= inScale; }
template <UMVectorType T> T operator-(T inA) { return inA *= -1.0f; }

// Vectors. Normalising a zero vector gives the zero vector.
inline float UMVec2Dot(const UMVector2& inA, const UMVector2& inB) { return inA.x * inB.x + inA.y * inB.y; }
inline float UMVec2LengthSq(const UMVector2& inV) { return UMVec2Dot(inV, inV); }
float UMVec2Length(const UMVector2& inV);
UMVector2 UMVec2Normalize(const UMVector2& inV);

inline float UMVec3Dot(const UMVector3& inA, const UMVector3& inB) {
  return inA.x * inB.x + inA.y * inB.y + inA.z * inB.z;
}
inline UMVector3 UMVec3Cross(const UMVector3& inA, const UMVector3& inB) {
  return {inA.y * inB.z - inA.z * inB.y, inA.z * inB.x - inA.x * inB.z, inA.x * inB.y - inA.y * inB.x};
}
inline float UMVec3LengthSq(const UMVector3& inV) { return UMVec3Dot(inV, inV); }
float UMVec3Length(const UMVector3& inV);
UMVector3 UMVec3Normalize(const UMVector3& inV);
inline UMVector3 UMVec3Lerp(const UMVector3& inA, const UMVector3& inB, float inT) {
  return inA + (inB - inA) * inT;
}
/// (x, y, z, 1) * M, divided by the resulting w (left as is when w is 0).
UMVector3 UMVec3TransformCoord(const UMVector3& inV, const UMMatrix& inM);
/// (x, y, z, 0) * M: a direction, unaffected by the translation.
UMVector3 UMVec3TransformNormal(const UMVector3& inV, const UMMatrix& inM);
/// (x, y, z, 1) * M, keeping w.
UMVector4 UMVec3Transform(const UMVector3& inV, const UMMatrix& inM);

inline float UMVec4Dot(const UMVector4& inA, const UMVector4& inB) {
  return inA.x * inB.x + inA.y * inB.y + inA.z * inB.z + inA.w * inB.w;
}
float UMVec4Length(const UMVector4& inV);
UMVector4 UMVec4Normalize(const UMVector4& inV);
UMVector4 UMVec4Transform(const UMVector4& inV, const UMMatrix& inM);

// Matrices.
inline UMMatrix UMMatrixIdentity() { return UMMatrix{}; }
bool UMMatrixIsIdentity(const UMMatrix& inM);
UMMatrix UMMatrixMultiply(const UMMatrix& inFirst, const UMMatrix& inThen);
inline UMMatrix operator*(const UMMatrix& inFirst, const UMMatrix& inThen) {
  return UMMatrixMultiply(inFirst, inThen);
}
UMMatrix UMMatrixTranspose(const UMMatrix& inM);
float UMMatrixDeterminant(const UMMatrix& inM);
/// The inverse in outInverse and true; false (outInverse untouched) when the
/// matrix has no inverse. outDeterminant, when given, receives the
/// determinant in both cases.
bool UMMatrixInverse(const UMMatrix& inM, UMMatrix& outInverse, float* outDeterminant = nullptr);
UMMatrix UMMatrixTranslation(float inX, float inY, float inZ);
UMMatrix UMMatrixScaling(float inX, float inY, float inZ);
UMMatrix UMMatrixRotationX(float inAngle);
UMMatrix UMMatrixRotationY(float inAngle);
UMMatrix UMMatrixRotationZ(float inAngle);
/// Rotation about an axis through the origin (normalised here).
UMMatrix UMMatrixRotationAxis(const UMVector3& inAxis, float inAngle);
UMMatrix UMMatrixRotationQuaternion(const UMQuaternion& inQ);
/// Roll about z first, then pitch about x, then yaw about y.
UMMatrix UMMatrixRotationYawPitchRoll(float inYaw, float inPitch, float inRoll);
/// A view matrix: the eye at the origin looking down +z (left-handed) or -z
/// (right-handed), with inUp pointing up the screen.
UMMatrix UMMatrixLookAtLH(const UMVector3& inEye, const UMVector3& inAt, const UMVector3& inUp);
UMMatrix UMMatrixLookAtRH(const UMVector3& inEye, const UMVector3& inAt, const UMVector3& inUp);
/// Perspective projection to depth 0 (near) .. 1 (far); inFovY is the full
/// vertical angle, inAspect width / height.
UMMatrix UMMatrixPerspectiveFovLH(float inFovY, float inAspect, float inNear, float inFar);
UMMatrix UMMatrixPerspectiveFovRH(float inFovY, float inAspect, float inNear, float inFar);

// Quaternions.
inline UMQuaternion UMQuaternionIdentity() { return UMQuaternion{}; }
inline float UMQuaternionDot(const UMQuaternion& inA, const UMQuaternion& inB) {
  return inA.x * inB.x + inA.y * inB.y + inA.z * inB.z + inA.w * inB.w;
}
float UMQuaternionLength(const UMQuaternion& inQ);
/// The zero quaternion stays zero.
UMQuaternion UMQuaternionNormalize(const UMQuaternion& inQ);
inline UMQuaternion UMQuaternionConjugate(const UMQuaternion& inQ) { return {-inQ.x, -inQ.y, -inQ.z, inQ.w}; }
/// Conjugate over squared length; the zero quaternion stays zero.
UMQuaternion UMQuaternionInverse(const UMQuaternion& inQ);
/// Rotation by inFirst, then by inThen.
UMQuaternion UMQuaternionMultiply(const UMQuaternion& inFirst, const UMQuaternion& inThen);
UMQuaternion UMQuaternionRotationAxis(const UMVector3& inAxis, float inAngle);
/// The rotation of the upper 3 x 3 part (which must be a pure rotation).
UMQuaternion UMQuaternionRotationMatrix(const UMMatrix& inM);
UMQuaternion UMQuaternionRotationYawPitchRoll(float inYaw, float inPitch, float inRoll);
/// Spherical interpolation along the shorter arc: inA at 0, inB (or -inB) at 1.
UMQuaternion UMQuaternionSlerp(const UMQuaternion& inA, const UMQuaternion& inB, float inT);
/// The axis as the vector part (not normalised; (0, 0, 0) for the identity)
/// and the angle in [0, 2 pi] of a unit quaternion.
void UMQuaternionToAxisAngle(const UMQuaternion& inQ, UMVector3& outAxis, float& outAngle);
