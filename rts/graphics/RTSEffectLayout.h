// The node layouts of the 29 versions of the ".edf" format, as one list of
// items per version, built once from the format's history. The effect
// reader binds the items to RTSEffect's fields; the raw node below keeps an
// item's bytes as they are, so that the data compiler writes any version
// from text and dumps a file back to text without losing anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GEOrientation.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"
#include "rts/graphics/RTSEffectValues.h"

class FSBasicFile;
class RTSEffect;

enum class RTSEffectItemKind : uint8_t {
  kString,       ///< UWideString's file form
  kOrientation,  ///< GEOrientation's file form
  kColor,        ///< GEColor's file form
  kCountBlock,   ///< 20 bytes: four uint32 and the curve
  kFloatBlock,   ///< 20 bytes: four float32 and the curve
  kRandomFloat,  ///< 8 bytes: base and spread, float32
  kRandomTime,   ///< 8 bytes: int32 base and uint32 spread, ms
  kFloat,
  kInt32,
  kUInt32,
  kByte,
  kChildren,     ///< uint32 count, then the children in the same layout
};

/// What an item means besides a plain field: the bytes of old versions that
/// are converted while reading.
enum class RTSEffectItemRole : uint8_t {
  kField,
  kFacingByte,         ///< versions 0-16: mFacing 2 when set, else 0
  kBlendFlag,          ///< versions 0-1: mBlendMode 1 when set, else 0
  kDecalByte,          ///< versions 1-6: mDecalMode 2 when set, else 0
  kRandomDirection,    ///< versions 0-2, see the orientation conversion
  kAimFlag,            ///< versions 0-2
  kFollowOrientation,  ///< versions 0-2
  kIgnored,            ///< read and dropped
};

struct RTSEffectLayoutItem {
  const char* mName;  ///< the field's name in the text form
  RTSEffectItemKind mKind;
  RTSEffectItemRole mRole = RTSEffectItemRole::kField;
  uint8_t mGroup = 0;  ///< 1..5: a block of groups A..E (the short-block rule); 0 none
  // The field a kField item reads into; the one that matches mKind is set.
  UWideString RTSEffect::*mString = nullptr;
  GEOrientation RTSEffect::*mOrientation = nullptr;
  GEColor RTSEffect::*mColor = nullptr;
  RTSEffectCountValue RTSEffect::*mCountBlock = nullptr;
  RTSEffectFloatValue RTSEffect::*mFloatBlock = nullptr;
  RTSEffectRandomFloat RTSEffect::*mRandomFloat = nullptr;
  RTSEffectRandomTime RTSEffect::*mRandomTime = nullptr;
  float RTSEffect::*mFloat = nullptr;
  int32_t RTSEffect::*mInt32 = nullptr;
  uint32_t RTSEffect::*mUInt32 = nullptr;
  uint8_t RTSEffect::*mByte = nullptr;

  /// Bytes of the item in the file (strings: 0, their length varies).
  uint32_t GetByteSize() const;
  /// 32-bit words that hold the item's value in a raw node.
  uint32_t GetWordCount() const;
};

/// The items of version inVersion (0..28) in file order; an empty list for
/// any other version.
const std::vector<RTSEffectLayoutItem>& RTSGetEffectLayout(uint32_t inVersion);

/// One item's value as it is in the file: a text, or up to five 32-bit words
/// (floats by their bits, a byte in the low bits).
struct RTSEffectRawValue {
  UWideString mText;
  uint32_t mWords[5] = {0, 0, 0, 0, 0};
  bool operator==(const RTSEffectRawValue&) const = default;
};

/// Reads one item other than kChildren. outShort is set when a block of a
/// group came back short (the rest of the group is then not read); that is
/// not an error.
ESResult RTSReadEffectItem(FSBasicFile& inFile, const RTSEffectLayoutItem& inItem, RTSEffectRawValue& outValue,
                           bool& outShort);
ESResult RTSWriteEffectItem(FSBasicFile& outFile, const RTSEffectLayoutItem& inItem, const RTSEffectRawValue& inValue);
/// The value of a kField item's field in inEffect (0 for the other roles).
RTSEffectRawValue RTSCaptureEffectItem(const RTSEffect& inEffect, const RTSEffectLayoutItem& inItem);
/// Stores a kField item's value in its field.
void RTSApplyEffectItem(RTSEffect& ioEffect, const RTSEffectLayoutItem& inItem, const RTSEffectRawValue& inValue);

/// A node as it is in a file of one version: one value per layout item (the
/// kChildren item's value is unused) and the children.
struct RTSEffectRawNode {
  std::vector<RTSEffectRawValue> mValues;
  std::vector<RTSEffectRawNode> mChildren;
  bool operator==(const RTSEffectRawNode&) const = default;
};

/// A raw node of version inVersion holding RTSEffect's defaults.
RTSEffectRawNode RTSMakeDefaultRawNode(uint32_t inVersion);
/// A whole ".edf" file: magic, version and the root, as in the format.
ESResult RTSWriteEffectFile(FSBasicFile& outFile, uint32_t inVersion, const RTSEffectRawNode& inRoot);
/// Reads a whole file into raw nodes; any damage (a short block, a version
/// above 28, nesting past the limit) is an error here.
ESResult RTSReadEffectFile(FSBasicFile& inFile, uint32_t& outVersion, RTSEffectRawNode& outRoot);

/// The text form: "version = N", then one "node {" block with "Name = value"
/// lines and nested "node {" blocks for the children, closed by "}". Fields
/// left out keep RTSEffect's defaults. Errors name the line.
std::string RTSEffectRawToText(uint32_t inVersion, const RTSEffectRawNode& inRoot);
ESResult RTSEffectTextToRaw(const std::string& inText, uint32_t& outVersion, RTSEffectRawNode& outRoot,
                            std::string& outError);
