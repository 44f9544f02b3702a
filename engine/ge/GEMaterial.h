// A material of a model: its name, colours and the switches the unit drawing
// code turns while it draws (player colour, drawn or hidden). Data only; the
// renderer reads these values when it draws the triangles that use it.
#pragma once

#include "engine/u/UWideString.h"
#include "engine/um/UMTypes.h"

class FSBasicFile;

class GEMaterial {
 public:
  GEMaterial() = default;
  explicit GEMaterial(const UWideString& inName) : mName(inName) {}

  const UWideString& GetName() const { return mName; }
  void SetName(const UWideString& inName) { mName = inName; }

  /// Red, green, blue, opacity, each 0..1.
  const UMVector4& GetColor() const { return mColor; }
  void SetColor(const UMVector4& inColor) { mColor = inColor; }
  /// The colour blended in where the player colour shows (red, green, blue).
  const UMVector3& GetSecondColor() const { return mSecondColor; }
  void SetSecondColor(const UMVector3& inColor) { mSecondColor = inColor; }
  float GetBrightness() const { return mBrightness; }
  void SetBrightness(float inBrightness) { mBrightness = inBrightness; }
  /// How much of the player colour shows, 0..1.
  float GetBlendValue() const { return mBlendValue; }
  void SetBlendValue(float inValue) { mBlendValue = inValue; }
  bool GetPlayerColorSwitch() const { return mPlayerColorSwitch; }
  void SetPlayerColorSwitch(bool inOn) { mPlayerColorSwitch = inOn; }
  /// Off: the triangles of this material are not drawn.
  bool GetDrawSwitch() const { return mDrawSwitch; }
  void SetDrawSwitch(bool inOn) { mDrawSwitch = inOn; }

  /// The texture file named by the model (base name, no folder), or empty.
  const UWideString& GetTextureName() const { return mTextureName; }
  void SetTextureName(const UWideString& inName) { mTextureName = inName; }

  /// The stored part of a material (name, colour, texture name); the
  /// switches and blend values are drawing state and are not stored.
  ESResult Load(FSBasicFile& inFile);
  ESResult Save(FSBasicFile& inFile) const;

 private:
  UWideString mName;
  UMVector4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
  UMVector3 mSecondColor{1.0f, 1.0f, 1.0f};
  float mBrightness = 1.0f;
  float mBlendValue = 0.0f;
  bool mPlayerColorSwitch = false;
  bool mDrawSwitch = true;
  UWideString mTextureName;
};
