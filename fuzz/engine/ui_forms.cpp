// Fuzzes the form-database reader and the making of every form it accepts.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/ui/UIFormDatabase.h"
#include "engine/ui/UIManager.h"

// Holds the reader and the manager to the same verdict: text that Read accepts must also load into
// a manager, and every record ID must then yield a form, which is pushed before the manager's data
// is copied. A disagreement traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  std::map<uint32_t, UIFormRecord> theRecords;
  std::string theError;
  if (UIFormDatabase::Read(theText, theRecords, theError) != keseOK) return 0;
  UIManager theManager(nullptr, nullptr, 800, 600, nullptr, 0);
  if (theManager.LoadDatabaseText(theText) != keseOK) __builtin_trap();
  for (const auto& [theID, theRecord] : theRecords) {
    UIForm* theForm = theManager.GetFormByID(theID);
    if (theForm == nullptr) __builtin_trap();
    theManager.Push(theForm, true);
    theManager.CopyData();
  }
  return 0;
}
