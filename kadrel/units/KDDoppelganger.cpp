// The fog-of-war images: their initialisation from a unit, their record in
// the tiles' save, and their repair after loading.
#include "kadrel/units/KDDoppelganger.h"

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The class kinds remembered as they lie: ambient objects and resources.
constexpr int32_t kImageKindResource = 1;

// The cast gives null for a player that is not a KDPlayer, which RepairPointers treats like a
// missing viewer.
KDPlayer* ImageViewerNumbered(uint32_t inNumber) { return dynamic_cast<KDPlayer*>(gWorld.GetPlayer(inNumber)); }
}  // namespace

// Between Restore and RepairPointers the pointer is still null, so the number read from the record
// answers instead.
uint32_t KDDoppelganger::GetViewerNumber() const { return mViewer != nullptr ? mViewer->GetNumber() : mSavedViewer; }

uint32_t KDDoppelganger::GetUnitID() const { return mUnit != nullptr ? mUnit->mUnitID : mSavedUnitID; }

bool KDDoppelganger::IsUnitValid() const { return mUnit != nullptr && mUnit->mIsValid; }

// Takes a reference on the unit that Release gives back. A unit held from before is not let go
// here, so the image must come in empty.
void KDDoppelganger::InitFromUnit(KDUnit* inUnit, KDPlayer* inViewer, KDTile* inTile) {
  mTag = -1;
  mViewer = inViewer;
  mUnit = inUnit;
  if (mUnit != nullptr) mUnit->Reference();
  mTile = inTile;
}

// Goes through the virtual InitFromUnit, so the copy holds its own unit reference and a complex
// image runs its override.
void KDDoppelganger::InitFromDoppelganger(const KDDoppelganger& inOther) {
  InitFromUnit(inOther.mUnit, inOther.mViewer, inOther.mTile);
}

// Writes just the translation row; rotation and scale stay the caller's, and without a unit the
// whole matrix does.
void KDDoppelganger::GetPosition(UMMatrix& ioTransformation) const {
  if (mUnit == nullptr) return;
  const GE3DPoint thePosition = mUnit->GetPosition();
  ioTransformation(3, 0) = thePosition.x;
  ioTransformation(3, 1) = thePosition.y;
  ioTransformation(3, 2) = thePosition.z;
}

float KDDoppelganger::GetScale() const {
  return mUnit != nullptr && mUnit->mUnitClass != nullptr ? mUnit->mUnitClass->GetModelScale() : 0.0f;
}

int32_t KDDoppelganger::GetTileX() const { return mUnit != nullptr ? mUnit->mTileX : kNoTile; }

int32_t KDDoppelganger::GetTileY() const { return mUnit != nullptr ? mUnit->mTileY : kNoTile; }

// The pointer is cleared after the dereference, so a second call does not give the reference back
// twice.
void KDDoppelganger::Release() {
  if (mUnit != nullptr) mUnit->Dereference();
  mUnit = nullptr;
  mViewer = nullptr;
  mTile = nullptr;
  mTag = -1;
  mSavedUnitID = 0;
  mSavedViewer = 0;
}

void KDDoppelganger::RemoveFromManager() {
  Release();
  gDoppelgangerManager.ReturnImage(this);
}

// Unit id first, then viewer number, the order in which Restore reads them. The tile is not part
// of the record.
ESResult KDDoppelganger::Save(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<int32_t>(GetUnitID()));
  if (theResult == keseOK) theResult = outFile.Write(static_cast<int32_t>(GetViewerNumber()));
  return theResult;
}

ESResult KDDoppelganger::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  int32_t theUnitID = 0;
  int32_t theViewer = 0;
  ESResult theResult = inFile.Read(theUnitID);
  if (theResult == keseOK) theResult = inFile.Read(theViewer);
  mTag = -1;
  // The saved fields change only after both reads succeeded; a broken record leaves them as they
  // were.
  if (theResult != keseOK) return theResult;
  mSavedUnitID = static_cast<uint32_t>(theUnitID);
  mSavedViewer = static_cast<uint32_t>(theViewer);
  return keseOK;
}

// Needs the saved ids from Restore, and mTile set by the caller, since neither method fills it in.
ESResult KDDoppelganger::RepairPointers(uint32_t, uint32_t) {
  ESResult theResult = keseOK;
  mUnit = static_cast<KDUnit*>(gWorld.FindUnit(mSavedUnitID));
  if (mUnit != nullptr) {
    mUnit->Reference();
  } else {
    theResult = keseNotFound;
  }
  mViewer = ImageViewerNumbered(mSavedViewer);
  // A computer player's images are kept too: it is shown the enemy buildings
  // it lost sight of as anyone else, and a loaded game must go on as the
  // saved one did.
  if (mViewer == nullptr) theResult = keseNotFound;
  // The complex override places or releases the image itself and needs the true result; going on
  // here would handle the image twice.
  if (IsComplex()) return theResult;
  // The reader's reference stays as the maker's; a failed image goes.
  if (theResult == keseOK && mTile != nullptr) {
    mTile->AddDoppelganger(this);
  } else {
    gDoppelgangerManager.ReleaseImage(this);
  }
  return keseOK;
}

// ---------------------------------------------------------------- complex

void KDComplexDoppelganger::ResetLook() {
  // Covers each field the complex image adds, so a reused image shows nothing of its earlier unit
  // when an Init method returns early.
  mTransformation = UMMatrix{};
  mGraphicObject = -1;
  mAnimation = 0;
  mEffectInstanceA = -1;
  mEffectInstanceB = -1;
  mYaw = 0.0f;
  mScale = 1.0f;
  mHitPoints = 0;
  mTileX = kNoTile;
  mTileY = kNoTile;
  mFrame = 0;
  mIsHidden = 0;
}

void KDComplexDoppelganger::UpdateYaw() {
  // The facing is where the model's +y axis points.
  const UMVector3 v = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, mTransformation);
  // A model that still points along +y gets yaw 0; one turned to face -x has v = (-1, 0) and gets
  // a quarter turn, pi/2.
  mYaw = UMArcTan2(-v.x, v.y);
}

void KDComplexDoppelganger::InitFromUnit(KDUnit* inUnit, KDPlayer* inViewer, KDTile* inTile) {
  KDDoppelganger::InitFromUnit(inUnit, inViewer, inTile);
  // Comes before the null test, so that an image made without a unit has the start values.
  ResetLook();
  if (inUnit == nullptr) return;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const int32_t theKind = theClass != nullptr ? theClass->mKind : 0;
  const int32_t theHitPoints = theKind == kImageKindResource ? inUnit->mResourceAmount : inUnit->mHitPoints;
  // Bit 31 is cleared to make room for the completeness mark. A finished unit with 500 hit points
  // is stored as 0x800001F4, and GetHitPoints masks the bit off again to give 500.
  mHitPoints = static_cast<int32_t>(static_cast<uint32_t>(theHitPoints) & ~kCompleteBit);
  if (const KDComplexUnit* theComplex = inUnit->mComplexUnit; theComplex != nullptr) {
    mFrame = theComplex->mPhysicsFrame;
    mAnimation = theComplex->mAnimation;
    if (theComplex->mIsComplete == 1) mHitPoints = static_cast<int32_t>(static_cast<uint32_t>(mHitPoints) | kCompleteBit);
    mTransformation = theComplex->mModelTransformation;
    mScale = theComplex->mModelScale;
    mIsHidden = theComplex->IsHidden() ? 1 : 0;
  } else {
    const int32_t s = theClass != nullptr ? theClass->mFootprintSize : 1;
    // Offset from the unit's tile to the middle of its footprint: size 1 gives 0, size 4 gives
    // 1.5, so a size 4 object at tile 10 covers 10 to 13 and is centred on 11.5.
    const float theHalf = static_cast<float>(s) * 0.5f - 0.5f;
    const float x = theHalf + static_cast<float>(inUnit->mTileX);
    const float y = theHalf + static_cast<float>(inUnit->mTileY);
    // Without a complex unit there is no building progress to ask for, so the image counts as
    // complete.
    mHitPoints = static_cast<int32_t>(static_cast<uint32_t>(mHitPoints) | kCompleteBit);
    mScale = theClass != nullptr ? theClass->GetModelScale() : 1.0f;
    mTransformation(3, 0) = x;
    mTransformation(3, 1) = y;
    mTransformation(3, 2) = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(x, y) : 0.0f;
  }
  // Must follow both branches, as the yaw is derived from the transformation they set.
  UpdateYaw();
  // Copied, so that the image keeps the tile where the unit was seen when the live unit moves on.
  mTileX = inUnit->mTileX;
  mTileY = inUnit->mTileY;
}

void KDComplexDoppelganger::InitFromDoppelganger(const KDDoppelganger& inOther) {
  // The base calls the virtual InitFromUnit, which lands in this class and freezes the unit's
  // present look. The reset below wipes that out again, so the copy shows what the other image
  // remembers and not what the unit looks like now.
  KDDoppelganger::InitFromDoppelganger(inOther);
  ResetLook();
  const KDComplexDoppelganger* theOther = inOther.GetComplexImage();
  // A simple image has no frozen look to copy; this one then keeps the start values.
  if (theOther == nullptr) return;
  // The two effect instances are left out on purpose of the copy and stay at -1 from the reset.
  mTransformation = theOther->mTransformation;
  mGraphicObject = theOther->mGraphicObject;
  mAnimation = theOther->mAnimation;
  mYaw = theOther->mYaw;
  mScale = theOther->mScale;
  mHitPoints = theOther->mHitPoints;
  mTileX = theOther->mTileX;
  mTileY = theOther->mTileY;
  mFrame = theOther->mFrame;
  mIsHidden = theOther->mIsHidden;
}

void KDComplexDoppelganger::Release() {
  KDDoppelganger::Release();
  ResetLook();
}

void KDComplexDoppelganger::RemoveFromManager() {
  Release();
  gDoppelgangerManager.ReturnImage(this);
}

// The order and types here must match Restore value by value: base record, matrix row by row, then
// the single fields. mYaw is not written, because RepairPointers derives it from the matrix.
ESResult KDComplexDoppelganger::Save(FSBasicFile& outFile) const {
  ESResult theResult = KDDoppelganger::Save(outFile);
  for (int32_t r = 0; r < 4 && theResult == keseOK; ++r) {
    for (int32_t c = 0; c < 4 && theResult == keseOK; ++c) theResult = outFile.Write(mTransformation(r, c));
  }
  // mHitPoints goes out raw, with the completeness mark in bit 31.
  for (const int32_t theValue : {mGraphicObject, mHitPoints, mFrame, mAnimation}) {
    if (theResult == keseOK) theResult = outFile.Write(theValue);
  }
  if (theResult == keseOK) theResult = outFile.Write(mScale);
  if (theResult == keseOK) theResult = outFile.Write(mTileX);
  if (theResult == keseOK) theResult = outFile.Write(mTileY);
  if (theResult == keseOK) theResult = outFile.Write(mIsHidden);
  if (theResult == keseOK) theResult = outFile.Write(mEffectInstanceA);
  if (theResult == keseOK) theResult = outFile.Write(mEffectInstanceB);
  return theResult;
}

// After a failed read the remaining fields are skipped and the first error is returned.
ESResult KDComplexDoppelganger::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDDoppelganger::Restore(inMajor, inMinor, inFile);
  for (int32_t r = 0; r < 4 && theResult == keseOK; ++r) {
    for (int32_t c = 0; c < 4 && theResult == keseOK; ++c) theResult = inFile.Read(mTransformation(r, c));
  }
  for (int32_t* theValue : {&mGraphicObject, &mHitPoints, &mFrame, &mAnimation}) {
    if (theResult == keseOK) theResult = inFile.Read(*theValue);
  }
  if (theResult == keseOK) theResult = inFile.Read(mScale);
  if (theResult == keseOK) theResult = inFile.Read(mTileX);
  if (theResult == keseOK) theResult = inFile.Read(mTileY);
  if (theResult == keseOK) theResult = inFile.Read(mIsHidden);
  // Both values are read although they are dropped below; they are in the record, and leaving them
  // there would shift whatever is read next.
  if (theResult == keseOK) theResult = inFile.Read(mEffectInstanceA);
  if (theResult == keseOK) theResult = inFile.Read(mEffectInstanceB);
  // Effects are not restarted from a saved game.
  mEffectInstanceA = mEffectInstanceB = -1;
  return theResult;
}

ESResult KDComplexDoppelganger::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult theBase = KDDoppelganger::RepairPointers(inMajor, inMinor);
  const KDUnitClass* theClass = mUnit != nullptr ? mUnit->mUnitClass : nullptr;
  // A good base result means that mUnit and mViewer are set. The image must also have a tile that
  // does not already hold one of this unit for this viewer, which keeps duplicates out.
  if (theBase == keseOK && theClass != nullptr && theClass->mAnimalValue == 1000 && mTile != nullptr &&
      !gDoppelgangerManager.HasImageOf(mTile, mUnit, GetViewerNumber())) {
    // Uses the frozen tile position from the record, not the live unit's, which may have changed
    // since it was seen.
    gDoppelgangerManager.AddImageToTiles(this, mTileX, mTileY,
                                         KDUnitClassIsBuildingInState1(const_cast<KDUnitClass*>(theClass)));
    UpdateYaw();
    return keseOK;  // the reader's reference stays as the maker's
  }
  // Reached when any of the conditions failed. The answer is still keseOK, so one lost image does
  // not count as a load error.
  gDoppelgangerManager.ReleaseImage(this);
  return keseOK;
}
