// Stored form of a material: see engine/ge/README-models.md.
#include "engine/ge/GEMaterial.h"

#include "engine/fs/FSBasicFile.h"

// Load and Save pass the same fields in the same order, name, four colour floats, texture name,
// and stop at the first failure, so a failed Load leaves the material partly filled.
ESResult GEMaterial::Load(FSBasicFile& inFile) {
  ESResult theResult = mName.Load(inFile);
  for (float* theValue : {&mColor.x, &mColor.y, &mColor.z, &mColor.w}) {
    if (theResult != keseOK) return theResult;
    theResult = inFile.Read(*theValue);
  }
  if (theResult != keseOK) return theResult;
  return mTextureName.Load(inFile);
}

ESResult GEMaterial::Save(FSBasicFile& inFile) const {
  ESResult theResult = mName.Save(inFile);
  for (float theValue : {mColor.x, mColor.y, mColor.z, mColor.w}) {
    // Checks the write before this one, the name's included.
    if (theResult != keseOK) return theResult;
    theResult = inFile.Write(theValue);
  }
  if (theResult != keseOK) return theResult;
  return mTextureName.Save(inFile);
}
