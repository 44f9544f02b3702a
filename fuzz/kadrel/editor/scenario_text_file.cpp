// Fuzzes the scenario text file: the version line of its first line and the
// manager's import of the rest, checked and forced. A checked import that is
// refused changes no text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDSEIEExportImport.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
// Exports into a memory file and reads it back from the start, giving one string that two states
// of the manager can be compared by.
std::string Texts(const KDScenarioManager& inManager) {
  FSMemoryFile theFile;
  inManager.ExportText(theFile);
  theFile.Rewind();
  std::string theText(theFile.GetLength(), '\0');
  if (!theText.empty()) theFile.Read(theText.data(), static_cast<uint32_t>(theText.size()));
  return theText;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  const std::string theInput(reinterpret_cast<const char*>(inData), inSize);
  const size_t theBreak = theInput.find('\n');
  uint32_t theVersion = 0;
  // The result is not looked at: a first line without a version still goes on to the import. With
  // no newline in the input, the whole input is this line and the body is empty.
  KDSEIAImport::ReadVersion(theInput.substr(0, theBreak), theVersion);
  const std::string theBody = theBreak == std::string::npos ? std::string() : theInput.substr(theBreak + 1);
  KDScenarioManager theManager;
  // A question with two answers, a chat condition and two objectives are set up before the
  // snapshot, so the import meets a script that has entries of its own.
  KDSMEffect* theQuestion = theManager.NewEffect(1);
  theQuestion->mCategory = kkdsmeMedia;
  theQuestion->mMediaSubtype = kkdsmeQuestion;
  theQuestion->mQuestionAnswers.resize(2);
  KDSMCondition* theChat = theManager.NewCondition(3);
  theChat->mType = kkdsmcChatMessage;
  theManager.mDescription.mObjectives.resize(2);
  const std::string theBefore = Texts(theManager);
  // The checked pass comes first, so its comparison with theBefore sees a manager that no forced
  // import has touched.
  for (const bool theCheck : {true, false}) {
    FSMemoryFile theFile(theBody.data(), static_cast<uint32_t>(theBody.size()));
    const ESResult theResult = theManager.ImportText(theFile, static_cast<int32_t>(theVersion), theCheck);
    if (theCheck && theResult != keseOK && Texts(theManager) != theBefore) abort();
  }
  return 0;
}
