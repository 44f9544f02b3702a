// The special-power help-text parser.
#include "kadrel/ui/KDUITOPSpellGETextParser.h"

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/ui/KDUIDrawTimeTags.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"

void KDUITOPSpellGETextParser::PreprocessString(const std::string& inInput, std::string& outOutput) {
  // No tag of this parser is expanded before drawing: the text goes on as
  // it is, a doubled slash staying the markup's literal slash.
  outOutput = inInput;
  mNotEmpty = !outOutput.empty();
}

bool KDUITOPSpellGETextParser::PowerName(std::string& outName) const {
  const KDCalamityClass* theClass = mPowerID != 0 ? KDCalamityManager::Instance().GetCalamityClass(mPowerID) : nullptr;
  if (theClass == nullptr) return false;
  outName = KDGetDBText(theClass->mNameStringID);
  return true;
}

bool KDUITOPSpellGETextParser::AreaEffectName(std::string& outName) const {
  const KDAreaEffectTemplate* theTemplate = gAEManager.GetTemplate(mTemplateIndex);
  if (theTemplate == nullptr) return false;
  outName = KDGetDBText(theTemplate->mNameStringID);
  return true;
}

std::string KDUITOPSpellGETextParser::Parse(const std::string& inText) {
  std::string thePrepared;
  PreprocessString(inText, thePrepared);
  return KDUIExpandDrawTimeTags(thePrepared, {{"calamity", [this](std::string& outText) { return PowerName(outText); }},
                                              {"area effect", [this](std::string& outText) { return AreaEffectName(outText); }}});
}
