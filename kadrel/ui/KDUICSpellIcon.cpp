// The special-power and area-effect icon: its help line.
#include "kadrel/ui/KDUICSpellIcon.h"

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/ui/KDUITOPSpellGETextParser.h"

// Both IDs must match for the early return, so calling this repeatedly with the same spell does no
// lookup.
void KDUICSpellIcon::SetSpell(int32_t inPowerID, int32_t inTemplateIndex) {
  if (inPowerID == mPowerID && inTemplateIndex == mTemplateIndex) return;
  mPowerID = inPowerID;
  mTemplateIndex = inTemplateIndex;
  // The picture is the power's or the template's button.
  const KDButtonObject* theButton = nullptr;
  // A power ID takes precedence over the template. If its class is not found the picture is
  // cleared; the template is not tried instead.
  if (mPowerID != 0) {
    if (const KDCalamityClass* theClass = KDCalamityManager::Instance().GetCalamityClass(mPowerID)) theButton = theClass->mButtonObject;
  } else if (const KDAreaEffectTemplate* theTemplate = gAEManager.GetTemplate(mTemplateIndex)) {
    // Usable button indices run from 1 to the count less one: with 10 button objects, 1 to 9 pass
    // and 0 means no picture.
    if (theTemplate->mButtonIndex >= 1 && static_cast<uint32_t>(theTemplate->mButtonIndex) < KDGetButtonObjectCount()) {
      theButton = KDGetButtonObject(theTemplate->mButtonIndex);
    }
  }
  SetPicture(theButton != nullptr ? theButton->GetTextureName().ToUTF8() : std::string());
}

bool KDUICSpellIcon::SetHelpString(std::string& outText) const {
  // Cleared first, so each early false leaves the caller an empty text.
  outText.clear();
  const bool theAdvanced = gPreferences.GetData().mUseAdvancedHelp != 0;
  int32_t theHelp = 0;
  if (mPowerID != 0) {
    const KDCalamityClass* theClass = KDCalamityManager::Instance().GetCalamityClass(mPowerID);
    if (theClass == nullptr) return false;
    // The two texts do not stand in for each other: with advanced help on and no advanced string
    // ID, the result is false even if the plain text exists.
    theHelp = theAdvanced ? theClass->mAdvancedHelpStringID : theClass->mHelpStringID;
  } else {
    const KDAreaEffectTemplate* theTemplate = gAEManager.GetTemplate(mTemplateIndex);
    if (theTemplate == nullptr) return false;
    theHelp = theAdvanced ? theTemplate->mAdvancedHelpStringID : theTemplate->mHelpStringID;
  }
  if (theHelp <= 0) return false;
  // The parser gets both IDs, since the tags may refer to the power or to the template.
  KDUITOPSpellGETextParser theParser(mPowerID, mTemplateIndex);
  outText = theParser.Parse(KDGetString(static_cast<uint32_t>(theHelp)).ToUTF8());
  return !outText.empty();
}
