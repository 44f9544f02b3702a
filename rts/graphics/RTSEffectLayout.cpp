// The ".edf" node layouts by version, and the raw form of a node that the
// data compiler writes and dumps.
#include "rts/graphics/RTSEffectLayout.h"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "engine/fs/FSBasicFile.h"
#include "rts/graphics/RTSEffect.h"

namespace {

using Item = RTSEffectLayoutItem;
using Kind = RTSEffectItemKind;
using Role = RTSEffectItemRole;

// The binding of each field type: its kind and, for blocks read by the
// short-block rule, its group (the random values are groups D and E).
void Bind(Item& ioItem, UWideString RTSEffect::*inField) { ioItem.mKind = Kind::kString, ioItem.mString = inField; }
void Bind(Item& ioItem, GEOrientation RTSEffect::*inField) {
  ioItem.mKind = Kind::kOrientation, ioItem.mOrientation = inField;
}
void Bind(Item& ioItem, GEColor RTSEffect::*inField) { ioItem.mKind = Kind::kColor, ioItem.mColor = inField; }
void Bind(Item& ioItem, RTSEffectCountValue RTSEffect::*inField) {
  ioItem.mKind = Kind::kCountBlock, ioItem.mCountBlock = inField;
}
void Bind(Item& ioItem, RTSEffectFloatValue RTSEffect::*inField) {
  ioItem.mKind = Kind::kFloatBlock, ioItem.mFloatBlock = inField;
}
// The two random kinds set their group here, so a layout line such as F("Wind", &RTSEffect::mWind)
// needs no group argument. The 20-byte blocks can't do so, as the same type occurs in more than
// one group.
void Bind(Item& ioItem, RTSEffectRandomFloat RTSEffect::*inField) {
  ioItem.mKind = Kind::kRandomFloat, ioItem.mRandomFloat = inField, ioItem.mGroup = 4;
}
void Bind(Item& ioItem, RTSEffectRandomTime RTSEffect::*inField) {
  ioItem.mKind = Kind::kRandomTime, ioItem.mRandomTime = inField, ioItem.mGroup = 5;
}
// Plain numbers leave mGroup at 0, so RTSReadEffectItem never reports them as short blocks.
void Bind(Item& ioItem, float RTSEffect::*inField) { ioItem.mKind = Kind::kFloat, ioItem.mFloat = inField; }
void Bind(Item& ioItem, int32_t RTSEffect::*inField) { ioItem.mKind = Kind::kInt32, ioItem.mInt32 = inField; }
void Bind(Item& ioItem, uint32_t RTSEffect::*inField) { ioItem.mKind = Kind::kUInt32, ioItem.mUInt32 = inField; }
void Bind(Item& ioItem, uint8_t RTSEffect::*inField) { ioItem.mKind = Kind::kByte, ioItem.mByte = inField; }

/// A field item; inGroup places a 20-byte block in group A, B or C (1..3).
template <class T>
Item F(const char* inName, T RTSEffect::*inField, uint8_t inGroup = 0) {
  // kByte is only a placeholder to satisfy the aggregate; the Bind overload picked by T replaces
  // it with the real kind.
  Item theItem{inName, Kind::kByte};
  Bind(theItem, inField);
  // The test keeps the group that Bind has set: without it the default 0 would wipe the 4 or 5 of
  // a random value.
  if (inGroup != 0) theItem.mGroup = inGroup;
  return theItem;
}

// These items take one byte in the file and have no member pointer set. Code that goes from an
// item to a field must therefore look at mRole before mKind.
Item Special(const char* inName, Role inRole) { return Item{inName, Kind::kByte, inRole}; }

/// The layout of one version, from the format's history: each version
/// changes the one before it.
std::vector<Item> BuildLayout(uint32_t inVersion) {
  // The order of the pushes is the order of the bytes in the file. Moving a line, or changing its
  // version test, shifts every later item of the versions concerned, so a new field needs a test
  // that leaves the older versions alone.
  const uint32_t v = inVersion;
  std::vector<Item> L;
  L.push_back(F("Name", &RTSEffect::mName));
  L.push_back(F("ModelName", &RTSEffect::mModelName));
  if (v >= 11) L.push_back(F("SoundName", &RTSEffect::mSoundName));
  L.push_back(F("TextureName", &RTSEffect::mTextureName));
  L.push_back(F("Orientation", &RTSEffect::mOrientation));
  // Group A.
  L.push_back(F("EmitInterval", &RTSEffect::mEmitInterval, 1));
  L.push_back(F("EmitCount", &RTSEffect::mEmitCount, 1));
  // Group B.
  L.push_back(F("OffsetX", &RTSEffect::mOffsetX, 2));
  if (v >= 9) {
    L.push_back(F("OffsetY", &RTSEffect::mOffsetY, 2));
    L.push_back(F("OffsetZ", &RTSEffect::mOffsetZ, 2));
  }
  L.push_back(F("OrbitSpeed", &RTSEffect::mOrbitSpeed, 2));
  if (v >= 9) L.push_back(F("SpinSpeed", &RTSEffect::mSpinSpeed, 2));
  // Group C.
  L.push_back(F("EmitSpeed", &RTSEffect::mEmitSpeed, 3));
  L.push_back(F("Size", &RTSEffect::mSize, 3));
  L.push_back(F("Opacity", &RTSEffect::mOpacity, 3));
  // Group D.
  L.push_back(F("Wind", &RTSEffect::mWind));
  L.push_back(F("Bounce", &RTSEffect::mBounce));
  if (v >= 8) {
    L.push_back(F("ShakeStrength", &RTSEffect::mShakeStrength));
    L.push_back(F("ShakeRadius", &RTSEffect::mShakeRadius));
  }
  L.push_back(F("Drag", &RTSEffect::mDrag));
  L.push_back(F("Gravity", &RTSEffect::mGravity));
  if (v >= 6) L.push_back(F("GroundOffset", &RTSEffect::mGroundOffset));
  // Group E.
  L.push_back(F("Delay", &RTSEffect::mDelay));
  L.push_back(F("Lifetime", &RTSEffect::mLifetime));
  L.push_back(F("FirstEmitDelay", &RTSEffect::mFirstEmitDelay));
  L.push_back(F("Color1", &RTSEffect::mColor1));
  L.push_back(F("Color2", &RTSEffect::mColor2));
  L.push_back(F("ColorSpread", &RTSEffect::mColorSpread));
  L.push_back(F("Color2Spread", &RTSEffect::mColor2Spread));
  if (v >= 6) {
    L.push_back(F("Color1Source", &RTSEffect::mColor1Source));
    L.push_back(F("Color2Source", &RTSEffect::mColor2Source));
  }
  L.push_back(F("ColorCurve", &RTSEffect::mColorCurve));
  if (v >= 10) {
    L.push_back(F("AnimatedModel", &RTSEffect::mAnimatedModel));
    L.push_back(F("InterpolateFrames", &RTSEffect::mInterpolateFrames));
    L.push_back(F("FrameDuration", &RTSEffect::mFrameDuration));
  }
  L.push_back(F("DirectionSpread", &RTSEffect::mDirectionSpread));
  L.push_back(F("HealthThreshold", &RTSEffect::mHealthThreshold));
  if (v >= 2) L.push_back(F("BlendMode", &RTSEffect::mBlendMode));
  if (v >= 3) L.push_back(F("OrientationMode", &RTSEffect::mOrientationMode));
  // In versions 0 to 2 this byte stands here, where version 3 and later have OrientationMode.
  // Versions 3 to 16 have it further down, in the else branch.
  if (v <= 2) L.push_back(Special("FacingByte", Role::kFacingByte));
  L.push_back(F("HitsUnits", &RTSEffect::mHitsUnits));
  L.push_back(F("HitsGround", &RTSEffect::mHitsGround));
  if (v >= 24) L.push_back(F("ModelAlternateMode", &RTSEffect::mModelAlternateMode));
  if (v >= 3) L.push_back(F("EmitOnContact", &RTSEffect::mEmitOnContact));
  L.push_back(F("Emitter", &RTSEffect::mEmitter));
  L.push_back(F("EndOnUnitHit", &RTSEffect::mEndOnUnitHit));
  L.push_back(F("EndOnGroundHit", &RTSEffect::mEndOnGroundHit));
  if (v >= 28) L.push_back(F("SpinIsAngle", &RTSEffect::mSpinIsAngle));
  L.push_back(F("EndWhenUnitGone", &RTSEffect::mEndWhenUnitGone));
  L.push_back(F("EndAtHealth", &RTSEffect::mEndAtHealth));
  // Versions 0 to 2 order their flags differently from the later ones, hence two separate
  // branches. Both store FollowsUnit and Visible, but with different neighbours.
  if (v <= 2) {
    if (v <= 1) L.push_back(Special("BlendFlag", Role::kBlendFlag));
    // Only version 0 lacks this byte here. Versions 3 to 6 store it in the other branch, and from
    // version 7 on DecalMode takes its place.
    if (v >= 1) L.push_back(Special("DecalByte", Role::kDecalByte));
    L.push_back(Special("RandomDirection", Role::kRandomDirection));
    L.push_back(Special("IgnoredA", Role::kIgnored));
    L.push_back(F("FollowsUnit", &RTSEffect::mFollowsUnit));
    if (v <= 1) L.push_back(Special("IgnoredB", Role::kIgnored));
    L.push_back(Special("AimFlag", Role::kAimFlag));
    L.push_back(Special("FollowOrientation", Role::kFollowOrientation));
    L.push_back(F("Visible", &RTSEffect::mVisible));
  } else {
    // The item changes at version 17: up to 16 it is a byte to be converted by its role,
    // afterwards the value goes into mFacing as it is.
    L.push_back(v <= 16 ? Special("FacingByte", Role::kFacingByte) : F("Facing", &RTSEffect::mFacing));
    if (v <= 6) L.push_back(Special("DecalByte", Role::kDecalByte));
    if (v >= 5) L.push_back(F("Endless", &RTSEffect::mEndless));
    if (v <= 8) L.push_back(Special("IgnoredA", Role::kIgnored));
    L.push_back(F("FollowsUnit", &RTSEffect::mFollowsUnit));
    if (v >= 4) L.push_back(F("HasModel", &RTSEffect::mHasModel));
    L.push_back(F("Visible", &RTSEffect::mVisible));
    if (v >= 5) L.push_back(F("NoTreeVisibility", &RTSEffect::mNoTreeVisibility));
    if (v >= 11) L.push_back(F("HasSound", &RTSEffect::mHasSound));
    if (v >= 6) L.push_back(F("KeepOnGround", &RTSEffect::mKeepOnGround));
    if (v >= 7) {
      L.push_back(F("IgnoreFog", &RTSEffect::mIgnoreFog));
      L.push_back(F("DecalMode", &RTSEffect::mDecalMode));
    }
    if (v >= 13) L.push_back(F("FlatSound", &RTSEffect::mFlatSound));
    if (v >= 18) L.push_back(F("Optional", &RTSEffect::mOptional));
    if (v >= 19) L.push_back(F("MinimapMode", &RTSEffect::mMinimapMode));
    if (v >= 20) L.push_back(F("EndsWhenBehind", &RTSEffect::mEndsWhenBehind));
    if (v >= 21) L.push_back(F("TileDecal", &RTSEffect::mTileDecal));
    // The lines follow file position, not version number. In version 12 these three come straight
    // after DecalMode; in version 21 five newer fields, FlatSound to TileDecal, stand between
    // them.
    if (v >= 12) {
      L.push_back(F("StartOutOfView", &RTSEffect::mStartOutOfView));
      L.push_back(F("AlwaysUpdate", &RTSEffect::mAlwaysUpdate));
      L.push_back(F("TimeMode", &RTSEffect::mTimeMode));
    }
    if (v >= 14) L.push_back(F("EmitOutOfView", &RTSEffect::mEmitOutOfView));
  }
  // The children are not the end of a node from version 15 on: CountOnUnit and later fields follow
  // the whole subtree. Readers and writers must therefore handle the children at this position in
  // the loop and then go on with the parent.
  L.push_back(Item{"Children", Kind::kChildren});
  if (v >= 15) L.push_back(F("CountOnUnit", &RTSEffect::mCountOnUnit));
  if (v >= 16) L.push_back(F("Reserved", &RTSEffect::mReserved));
  if (v >= 22) L.push_back(F("DetailLevel", &RTSEffect::mDetailLevel));
  if (v >= 23) {
    L.push_back(F("ShowWhileSuppressed", &RTSEffect::mShowWhileSuppressed));
    L.push_back(F("ShowWhenHidden", &RTSEffect::mShowWhenHidden));
  }
  if (v >= 25) {
    L.push_back(F("Priority", &RTSEffect::mPriority));
    L.push_back(F("TileLimit", &RTSEffect::mTileLimit));
    L.push_back(F("InstanceBudget", &RTSEffect::mInstanceBudget));
  }
  if (v >= 26) L.push_back(F("SortByDepth", &RTSEffect::mSortByDepth));
  if (v >= 27) L.push_back(F("ScaleByDistance", &RTSEffect::mScaleByDistance));
  return L;
}

// Built once, on the first call, and indexed by version; the + 1 makes room for version 0. The
// vectors don't change afterwards, so references and pointers to them can be kept, as the text
// parser does.
const std::array<std::vector<Item>, kRTSEffectLastVersion + 1>& AllLayouts() {
  static const auto kLayouts = [] {
    std::array<std::vector<Item>, kRTSEffectLastVersion + 1> theLayouts;
    for (uint32_t v = 0; v < theLayouts.size(); ++v) theLayouts[v] = BuildLayout(v);
    return theLayouts;
  }();
  return kLayouts;
}

// Puts a word together from little-endian bytes whatever the byte order of the machine: 01 02 00
// 00 gives 1 + 2 * 256 = 513. The casts come before the shifts because a byte is otherwise
// promoted to int, and 0x80 or more shifted by 24 would reach the sign bit.
uint32_t WordAt(const uint8_t* inBytes) {
  return static_cast<uint32_t>(inBytes[0]) | static_cast<uint32_t>(inBytes[1]) << 8 |
         static_cast<uint32_t>(inBytes[2]) << 16 | static_cast<uint32_t>(inBytes[3]) << 24;
}

// Copies a value's bytes into the words of a raw value. The assertion keeps the copy within the
// five words of mWords and rejects types that would fill only part of a word.
template <class T>
void ToWords(const T& inValue, uint32_t* outWords) {
  static_assert(sizeof(T) % 4 == 0 && sizeof(T) <= 20);
  std::memcpy(outWords, &inValue, sizeof(T));
}
// The reverse of ToWords. It has no size check of its own: the types used with it are the same
// ones RTSCaptureEffectItem passes to ToWords, whose assertion covers them. A kind added to only
// one of the two switches would lose that cover.
template <class T>
void FromWords(const uint32_t* inWords, T& outValue) {
  // The value records are plain words with default values: copying their
  // bytes is their file form.
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<void*>(&outValue), inWords, sizeof(T));
}

}  // namespace

// For the children this is the size of the count alone, not of the nodes behind it. The kinds that
// reach the default are the plain 32-bit numbers.
uint32_t RTSEffectLayoutItem::GetByteSize() const {
  switch (mKind) {
    case Kind::kString: return 0;
    case Kind::kOrientation: return 12;
    case Kind::kColor: return 16;
    case Kind::kCountBlock:
    case Kind::kFloatBlock: return 20;
    case Kind::kRandomFloat:
    case Kind::kRandomTime: return 8;
    case Kind::kByte: return 1;
    case Kind::kChildren:
    default: return 4;
  }
}

// A byte needs its own case, since 1 / 4 would give no word at all. The largest kinds, the 20-byte
// blocks, give 5, which is the length of RTSEffectRawValue::mWords.
uint32_t RTSEffectLayoutItem::GetWordCount() const {
  if (mKind == Kind::kString || mKind == Kind::kChildren) return 0;
  return mKind == Kind::kByte ? 1 : GetByteSize() / 4;
}

// A reference is returned, so the empty list has to be a static too. Every real version has items,
// which lets callers take an empty list as the sign of an unsupported version.
const std::vector<RTSEffectLayoutItem>& RTSGetEffectLayout(uint32_t inVersion) {
  static const std::vector<RTSEffectLayoutItem> kNone;
  return inVersion <= static_cast<uint32_t>(kRTSEffectLastVersion) ? AllLayouts()[inVersion] : kNone;
}

// Must not be called for the children item: it would use up the four bytes of the count and store
// nothing, as that kind has no words. On an error or a short block the words of outValue stay as
// they were.
ESResult RTSReadEffectItem(FSBasicFile& inFile, const RTSEffectLayoutItem& inItem, RTSEffectRawValue& outValue,
                           bool& outShort) {
  outShort = false;
  if (inItem.mKind == Kind::kString) return outValue.mText.Load(inFile);
  // Twenty bytes is the largest size GetByteSize returns; a larger kind needs a larger buffer here
  // and more words in the raw value.
  uint8_t theBytes[20] = {};
  const uint32_t theSize = inItem.GetByteSize();
  if (inItem.mGroup != 0) {
    // A block that comes back short without an error ends its group; the
    // bytes that came are used up and none of them is applied.
    uint32_t theCame = 0;
    // This overload also tells how many bytes came, which is how a short block is told apart from
    // a failure. What a short block means is left to the caller; ReadNode treats it as an error.
    const ESResult theResult = inFile.Read(theBytes, theSize, theCame);
    if (theResult != keseOK) return theResult;
    if (theCame < theSize) {
      outShort = true;
      return keseOK;
    }
  } else {
    const ESResult theResult = inFile.Read(theBytes, theSize);
    if (theResult != keseOK) return theResult;
  }
  if (inItem.mKind == Kind::kByte) {
    // Only the words the kind uses are written. Comparing raw values looks at all five words, so
    // callers should pass a fresh, zeroed value, as ReadNode does.
    outValue.mWords[0] = theBytes[0];
  } else {
    for (uint32_t i = 0; i < inItem.GetWordCount(); ++i) outValue.mWords[i] = WordAt(theBytes + 4 * i);
  }
  return keseOK;
}

ESResult RTSWriteEffectItem(FSBasicFile& outFile, const RTSEffectLayoutItem& inItem,
                            const RTSEffectRawValue& inValue) {
  if (inItem.mKind == Kind::kString) return inValue.mText.Save(outFile);
  // The cast makes this write one byte instead of a whole word. Values from a file or from the
  // text parser are at most 255, so nothing is cut off.
  if (inItem.mKind == Kind::kByte) return outFile.Write(static_cast<uint8_t>(inValue.mWords[0]));
  ESResult theResult = keseOK;
  // Stops at the first failed write and returns its result. A children item has no words, so it
  // writes nothing here; WriteNode handles it.
  for (uint32_t i = 0; i < inItem.GetWordCount() && theResult == keseOK; ++i)
    theResult = outFile.Write(inValue.mWords[i]);
  return theResult;
}

RTSEffectRawValue RTSCaptureEffectItem(const RTSEffect& inEffect, const RTSEffectLayoutItem& inItem) {
  RTSEffectRawValue theValue;
  // The role test has to come first: items made by Special have kind kByte but a null mByte, and
  // using that pointer would be undefined behaviour. They yield zero words instead.
  if (inItem.mRole != Role::kField) return theValue;
  switch (inItem.mKind) {
    case Kind::kString: theValue.mText = inEffect.*inItem.mString; break;
    case Kind::kOrientation: ToWords(inEffect.*inItem.mOrientation, theValue.mWords); break;
    case Kind::kColor: ToWords(inEffect.*inItem.mColor, theValue.mWords); break;
    case Kind::kCountBlock: ToWords(inEffect.*inItem.mCountBlock, theValue.mWords); break;
    case Kind::kFloatBlock: ToWords(inEffect.*inItem.mFloatBlock, theValue.mWords); break;
    case Kind::kRandomFloat: ToWords(inEffect.*inItem.mRandomFloat, theValue.mWords); break;
    case Kind::kRandomTime: ToWords(inEffect.*inItem.mRandomTime, theValue.mWords); break;
    case Kind::kFloat: ToWords(inEffect.*inItem.mFloat, theValue.mWords); break;
    case Kind::kInt32: ToWords(inEffect.*inItem.mInt32, theValue.mWords); break;
    case Kind::kUInt32: theValue.mWords[0] = inEffect.*inItem.mUInt32; break;
    // A byte is widened by plain assignment because ToWords accepts only sizes that are a multiple
    // of four.
    case Kind::kByte: theValue.mWords[0] = inEffect.*inItem.mByte; break;
    // The children item has role kField by default, so it does get this far; its value stays zero
    // and only keeps its place in the list.
    case Kind::kChildren: break;
  }
  return theValue;
}

// The counterpart of RTSCaptureEffectItem. Items with another role change nothing here, since
// their bytes need a conversion and have no field of their own.
void RTSApplyEffectItem(RTSEffect& ioEffect, const RTSEffectLayoutItem& inItem, const RTSEffectRawValue& inValue) {
  if (inItem.mRole != Role::kField) return;
  switch (inItem.mKind) {
    case Kind::kString: ioEffect.*inItem.mString = inValue.mText; break;
    case Kind::kOrientation: FromWords(inValue.mWords, ioEffect.*inItem.mOrientation); break;
    case Kind::kColor: FromWords(inValue.mWords, ioEffect.*inItem.mColor); break;
    case Kind::kCountBlock: FromWords(inValue.mWords, ioEffect.*inItem.mCountBlock); break;
    case Kind::kFloatBlock: FromWords(inValue.mWords, ioEffect.*inItem.mFloatBlock); break;
    case Kind::kRandomFloat: FromWords(inValue.mWords, ioEffect.*inItem.mRandomFloat); break;
    case Kind::kRandomTime: FromWords(inValue.mWords, ioEffect.*inItem.mRandomTime); break;
    case Kind::kFloat: FromWords(inValue.mWords, ioEffect.*inItem.mFloat); break;
    case Kind::kInt32: FromWords(inValue.mWords, ioEffect.*inItem.mInt32); break;
    case Kind::kUInt32: ioEffect.*inItem.mUInt32 = inValue.mWords[0]; break;
    case Kind::kByte: ioEffect.*inItem.mByte = static_cast<uint8_t>(inValue.mWords[0]); break;
    case Kind::kChildren: break;
  }
}

// Captures a value for every layout item, including the converted bytes and the children, so that
// mValues[i] belongs to item i of the layout. A version above 28 gives a node without values. The
// temporary effect is released through its reference count.
RTSEffectRawNode RTSMakeDefaultRawNode(uint32_t inVersion) {
  RTSEffect* theDefaults = new RTSEffect();
  RTSEffectRawNode theNode;
  for (const RTSEffectLayoutItem& theItem : RTSGetEffectLayout(inVersion))
    theNode.mValues.push_back(RTSCaptureEffectItem(*theDefaults, theItem));
  theDefaults->Dereference();
  return theNode;
}

namespace {

// Writes a node and, recursively, its children. The size test guards the indexing of mValues and
// catches nodes made for a layout of another length. For a child it runs only after the bytes
// before it are out, so a failed write can leave a partial file.
ESResult WriteNode(FSBasicFile& outFile, const std::vector<Item>& inLayout, const RTSEffectRawNode& inNode) {
  if (inNode.mValues.size() != inLayout.size()) return keseCorruptData;
  ESResult theResult = keseOK;
  for (size_t i = 0; i < inLayout.size() && theResult == keseOK; ++i) {
    if (inLayout[i].mKind != Kind::kChildren) {
      theResult = RTSWriteEffectItem(outFile, inLayout[i], inNode.mValues[i]);
      continue;
    }
    // The count goes out at the position of the children item, followed by the complete child
    // nodes; the outer loop then writes the parent's remaining fields.
    theResult = outFile.Write(static_cast<uint32_t>(inNode.mChildren.size()));
    for (const RTSEffectRawNode& theChild : inNode.mChildren) {
      if (theResult == keseOK) theResult = WriteNode(outFile, inLayout, theChild);
    }
  }
  return theResult;
}

ESResult ReadNode(FSBasicFile& inFile, const std::vector<Item>& inLayout, uint32_t inDepth,
                  RTSEffectRawNode& outNode) {
  // The root has depth 0, so nodes at depth kRTSEffectMaxDepth itself are still accepted. The
  // limit bounds the recursion when a damaged file nests without end.
  if (inDepth > kRTSEffectMaxDepth) return keseCorruptData;
  // Starts from zeroed values, so that unused words are equal in nodes read separately and the
  // children item has its unused entry.
  outNode.mValues.assign(inLayout.size(), RTSEffectRawValue{});
  for (size_t i = 0; i < inLayout.size(); ++i) {
    if (inLayout[i].mKind != Kind::kChildren) {
      bool theShort = false;
      const ESResult theResult = RTSReadEffectItem(inFile, inLayout[i], outNode.mValues[i], theShort);
      if (theResult != keseOK) return theResult;
      // Raw nodes must keep what the file holds, and a group cut short can't be expressed in them,
      // so it is a failure here.
      if (theShort) return keseReadFailed;
      continue;
    }
    // The count is checked before the list is sized from it: with 10 bytes left, a count of 11 is
    // refused, and a damaged count can't ask for billions of nodes.
    uint32_t theCount = 0;
    const ESResult theResult = inFile.Read(theCount);
    if (theResult != keseOK) return theResult;
    // Every child takes bytes: a count beyond them is damage.
    if (theCount > inFile.GetRemaining()) return keseCorruptData;
    // The list gets its full length before the first child is read, so the references used in the
    // loop stay valid.
    outNode.mChildren.resize(theCount);
    for (RTSEffectRawNode& theChild : outNode.mChildren) {
      const ESResult theChildResult = ReadNode(inFile, inLayout, inDepth + 1, theChild);
      if (theChildResult != keseOK) return theChildResult;
    }
  }
  return keseOK;
}

}  // namespace

ESResult RTSWriteEffectFile(FSBasicFile& outFile, uint32_t inVersion, const RTSEffectRawNode& inRoot) {
  // The layout is looked up before anything is written, so an unsupported version leaves outFile
  // untouched.
  const std::vector<Item>& theLayout = RTSGetEffectLayout(inVersion);
  if (theLayout.empty()) return keseUnsupported;
  ESResult theResult = outFile.Write(kRTSEffectMagic);
  if (theResult == keseOK) theResult = outFile.Write(inVersion);
  if (theResult == keseOK) theResult = WriteNode(outFile, theLayout, inRoot);
  return theResult;
}

ESResult RTSReadEffectFile(FSBasicFile& inFile, uint32_t& outVersion, RTSEffectRawNode& outRoot) {
  uint32_t theMagic = 0;
  ESResult theResult = inFile.Read(theMagic);
  if (theResult != keseOK) return theResult;
  if (theMagic != kRTSEffectMagic) return keseCorruptData;
  // The version goes straight into outVersion, so the caller still gets the number when the result
  // is keseUnsupported.
  theResult = inFile.Read(outVersion);
  if (theResult != keseOK) return theResult;
  const std::vector<Item>& theLayout = RTSGetEffectLayout(outVersion);
  if (theLayout.empty()) return keseUnsupported;
  // Clears children left from an earlier use. ReadNode touches mChildren only when it reaches the
  // children item, so a read that fails before it would otherwise leave old nodes behind. After a
  // failure outRoot may be partly filled.
  outRoot = RTSEffectRawNode{};
  return ReadNode(inFile, theLayout, 0, outRoot);
}

// ------------------------------------------------------------- text form
namespace {

// Nine significant digits are enough for strtof to give back the same bits for any finite float32;
// 0.1f, for example, prints as 0.100000001. Fewer digits would make a dump and a rebuild differ.
std::string FloatText(uint32_t inBits) {
  float theValue;
  std::memcpy(&theValue, &inBits, 4);
  char theText[32];
  std::snprintf(theText, sizeof theText, "%.9g", static_cast<double>(theValue));
  return theText;
}

// Puts a backslash before quotes and backslashes, which ParseQuoted removes again: a"b becomes
// "a\"b". Going byte by byte is fine in UTF-8, where the bytes of longer characters are all 0x80
// or above and can't be mistaken for either.
std::string QuotedText(const UWideString& inText) {
  std::string theResult = "\"";
  for (const char theChar : inText.ToUTF8()) {
    if (theChar == '"' || theChar == '\\') theResult += '\\';
    theResult += theChar;
  }
  return theResult + "\"";
}

/// Which of an item's words are floats, as a bit mask.
uint32_t FloatMask(Kind inKind) {
  // Bit i stands for word i. The mask 0xF of a float block covers its first four words; the fifth,
  // the curve, is left to SignedMask. ValueText and ParseValue both use these masks, so the two
  // directions agree.
  switch (inKind) {
    case Kind::kOrientation: return 0x7;
    case Kind::kColor: return 0xF;
    case Kind::kFloatBlock: return 0xF;
    case Kind::kRandomFloat: return 0x3;
    case Kind::kFloat: return 0x1;
    default: return 0;
  }
}

/// Which of an item's words are signed integers, as a bit mask.
uint32_t SignedMask(Kind inKind) {
  // 0x10 is bit 4, the fifth word of a block, which holds the curve. In a random time only the
  // base, word 0, is signed; the spread is in neither mask and so counts as unsigned.
  switch (inKind) {
    case Kind::kCountBlock:
    case Kind::kFloatBlock: return 0x10;
    case Kind::kRandomTime: return 0x1;
    case Kind::kInt32: return 0x1;
    default: return 0;
  }
}

// Writes the words in order, separated by spaces, each as its mask says. A random time with the
// words 0xFFFFFF9C and 50 becomes "-100 50".
std::string ValueText(const Item& inItem, const RTSEffectRawValue& inValue) {
  if (inItem.mKind == Kind::kString) return QuotedText(inValue.mText);
  std::string theText;
  for (uint32_t i = 0; i < inItem.GetWordCount(); ++i) {
    if (i != 0) theText += ' ';
    if (FloatMask(inItem.mKind) & (1u << i)) {
      theText += FloatText(inValue.mWords[i]);
    } else if (SignedMask(inItem.mKind) & (1u << i)) {
      theText += std::to_string(static_cast<int32_t>(inValue.mWords[i]));
    } else {
      theText += std::to_string(inValue.mWords[i]);
    }
  }
  return theText;
}

// Expects one value per layout item, as RTSMakeDefaultRawNode and ReadNode provide. Child blocks
// appear at the position of the children item, so some of the parent's fields may follow them.
// Converted and ignored bytes are printed as well, which keeps a dump complete.
void NodeText(const std::vector<Item>& inLayout, const RTSEffectRawNode& inNode, const std::string& inIndent,
              std::string& ioText) {
  ioText += inIndent + "node {\n";
  for (size_t i = 0; i < inLayout.size(); ++i) {
    if (inLayout[i].mKind == Kind::kChildren) {
      for (const RTSEffectRawNode& theChild : inNode.mChildren) NodeText(inLayout, theChild, inIndent + "  ", ioText);
      continue;
    }
    ioText += inIndent + "  " + inLayout[i].mName + " = " + ValueText(inLayout[i], inNode.mValues[i]) + "\n";
  }
  ioText += inIndent + "}\n";
}

bool ParseQuoted(const std::string& inText, UWideString& outText) {
  // At least two characters are needed, or a single quote would pass as both the opening and the
  // closing one.
  if (inText.size() < 2 || inText.front() != '"' || inText.back() != '"') return false;
  std::string theValue;
  for (size_t i = 1; i + 1 < inText.size(); ++i) {
    if (inText[i] == '\\') {
      // A backslash right before the closing quote has nothing left to escape. In "a\" the size is
      // 4 and the backslash is at 2, so 2 + 2 >= 4 refuses the text.
      if (i + 2 >= inText.size()) return false;
      ++i;
    }
    theValue += inText[i];
  }
  outText = UWideString(theValue);
  return true;
}

// Accepts exactly as many words as the item has. Words before a bad one are already stored when it
// returns false, so a failed value must not be used; RTSEffectTextToRaw gives up the whole text
// then.
bool ParseValue(const Item& inItem, const std::string& inText, RTSEffectRawValue& outValue) {
  if (inItem.mKind == Kind::kString) return ParseQuoted(inText, outValue.mText);
  std::istringstream theWords(inText);
  std::string theWord;
  for (uint32_t i = 0; i < inItem.GetWordCount(); ++i) {
    if (!(theWords >> theWord)) return false;
    char* theEnd = nullptr;
    if (FloatMask(inItem.mKind) & (1u << i)) {
      const float theValue = std::strtof(theWord.c_str(), &theEnd);
      std::memcpy(&outValue.mWords[i], &theValue, 4);
    } else if (SignedMask(inItem.mKind) & (1u << i)) {
      // Base 0 also takes hexadecimal such as 0x10, and reads a leading zero as octal: 010 is 8.
      // Numbers too large for long long are clamped to its limits, which the range test below also
      // refuses.
      const long long theValue = std::strtoll(theWord.c_str(), &theEnd, 0);
      if (theValue < INT32_MIN || theValue > INT32_MAX) return false;
      outValue.mWords[i] = static_cast<uint32_t>(static_cast<int32_t>(theValue));
    } else {
      // strtoull accepts a minus sign and wraps the value around, so a sign is refused before the
      // conversion.
      if (theWord[0] == '-') return false;
      const unsigned long long theValue = std::strtoull(theWord.c_str(), &theEnd, 0);
      // A byte item stops at 255, so 256 is refused here instead of losing its high bits when
      // written.
      const unsigned long long theLimit = inItem.mKind == Kind::kByte ? 0xFFu : 0xFFFFFFFFu;
      if (theValue > theLimit) return false;
      outValue.mWords[i] = static_cast<uint32_t>(theValue);
    }
    // The conversion has to end at the end of the word: with 12x it stops at the x, and the value
    // is refused.
    if (theEnd == nullptr || *theEnd != '\0') return false;
  }
  // A further word means too many numbers, such as five for a color.
  return !(theWords >> theWord);
}

// Carriage returns count as blanks, so text with Windows line ends parses like any other. Text
// that is all blanks gives an empty string.
std::string Trim(const std::string& inText) {
  const size_t theFirst = inText.find_first_not_of(" \t\r");
  if (theFirst == std::string::npos) return "";
  const size_t theLast = inText.find_last_not_of(" \t\r");
  return inText.substr(theFirst, theLast - theFirst + 1);
}

}  // namespace

// The version line goes first because the parser needs it to choose the layout before it meets a
// node.
std::string RTSEffectRawToText(uint32_t inVersion, const RTSEffectRawNode& inRoot) {
  std::string theText = "version = " + std::to_string(inVersion) + "\n";
  NodeText(RTSGetEffectLayout(inVersion), inRoot, "", theText);
  return theText;
}

ESResult RTSEffectTextToRaw(const std::string& inText, uint32_t& outVersion, RTSEffectRawNode& outRoot,
                            std::string& outError) {
  std::istringstream theLines(inText);
  std::string theLine;
  bool theHaveVersion = false;
  bool theHaveRoot = false;
  // Stays null until the version line has been read. A node is refused while it is null, and a
  // field needs an open node, so the field search below can use it without a test.
  const std::vector<Item>* theLayout = nullptr;
  // The nodes still open, the root first and the innermost last. The pointers stay valid because
  // children are added only to the innermost node: when its list grows and moves, the nodes in it
  // are already closed.
  std::vector<RTSEffectRawNode*> theOpen;
  for (uint32_t theNumber = 1; std::getline(theLines, theLine); ++theNumber) {
    theLine = Trim(theLine);
    // Sets the message with the current line number, where blank and comment lines count too, and
    // returns the error code, so that each check can end in one return statement.
    const auto Fail = [&](const std::string& inWhat) {
      outError = "line " + std::to_string(theNumber) + ": " + inWhat;
      return keseCorruptData;
    };
    if (theLine.empty() || theLine[0] == '#') continue;
    if (theLine == "node {") {
      if (theLayout == nullptr) return Fail("the version comes first");
      RTSEffectRawNode* theNode = nullptr;
      if (theOpen.empty()) {
        // theHaveRoot stays set after the root is closed, so a second block at the top level is an
        // error and doesn't replace the first.
        if (theHaveRoot) return Fail("a file holds one root node");
        theHaveRoot = true;
        outRoot = RTSMakeDefaultRawNode(outVersion);
        theNode = &outRoot;
      } else {
        // The number of open nodes is the depth of the new one: 1 for a child of the root. This is
        // the same limit as in ReadNode, so text that passes doesn't nest deeper than a file may.
        if (theOpen.size() > kRTSEffectMaxDepth) return Fail("nodes nested too deep");
        theOpen.back()->mChildren.push_back(RTSMakeDefaultRawNode(outVersion));
        theNode = &theOpen.back()->mChildren.back();
      }
      theOpen.push_back(theNode);
      continue;
    }
    if (theLine == "}") {
      if (theOpen.empty()) return Fail("\"}\" without a node");
      theOpen.pop_back();
      continue;
    }
    // Only the first equals sign separates name and value, so a quoted text may contain more of
    // them: Name = "a=b" works.
    const size_t theEquals = theLine.find('=');
    if (theEquals == std::string::npos) return Fail("expected 'Name = value'");
    const std::string theName = Trim(theLine.substr(0, theEquals));
    const std::string theValue = Trim(theLine.substr(theEquals + 1));
    if (theName == "version") {
      // The layout must not change once nodes exist, because their values are stored by its
      // indices.
      if (theHaveVersion) return Fail("a second version");
      char* theEnd = nullptr;
      const unsigned long theVersion = std::strtoul(theValue.c_str(), &theEnd, 10);
      // The test for an empty value is needed because strtoul then leaves theEnd at the
      // terminating zero, which would pass as a valid 0.
      if (theValue.empty() || *theEnd != '\0' || theVersion > static_cast<unsigned long>(kRTSEffectLastVersion))
        return Fail("the version is 0 to " + std::to_string(kRTSEffectLastVersion));
      outVersion = static_cast<uint32_t>(theVersion);
      theLayout = &RTSGetEffectLayout(outVersion);
      theHaveVersion = true;
      continue;
    }
    if (theOpen.empty()) return Fail("a field outside a node");
    size_t theIndex = 0;
    // The children item is passed over, since children are written as nested blocks; a line
    // "Children = 2" is reported as an unknown field.
    while (theIndex < theLayout->size() &&
           (theName != (*theLayout)[theIndex].mName || (*theLayout)[theIndex].mKind == Kind::kChildren))
      ++theIndex;
    if (theIndex == theLayout->size())
      return Fail("version " + std::to_string(outVersion) + " has no field " + theName);
    // Overwrites the default put there when the node was opened. If a field is given twice, the
    // later line wins.
    if (!ParseValue((*theLayout)[theIndex], theValue, theOpen.back()->mValues[theIndex]))
      return Fail("a value of " + theName + " that does not fit: " + theValue);
  }
  // Found only once the text has ended, so these last two errors carry no line number.
  if (!theOpen.empty()) {
    outError = "a node is not closed";
    return keseCorruptData;
  }
  if (!theHaveRoot) {
    outError = "no node";
    return keseCorruptData;
  }
  return keseOK;
}
