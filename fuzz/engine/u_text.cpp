// Fuzzes the readers of outside text in the utilities: string tables, the
// wide string's file and network forms, and scrambled texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/UEncryption.h"
#include "engine/u/UResourceFile.h"
#include "engine/u/UWideString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  const uint32_t theSize = static_cast<uint32_t>(inSize - 1);
  const uint8_t* theBody = inData + 1;

  // The first byte chooses the reader, so that one corpus serves all.
  switch (inData[0] % 4) {
    case 0: {
      UResourceFile theTable;
      if (theTable.Parse(std::string_view(reinterpret_cast<const char*>(theBody), theSize)) == keseOK) {
        UWideString theText;
        (void)theTable.GetString(10, theText);
      }
      break;
    }
    case 1: {
      FSMemoryFile theFile(theBody, theSize);
      UWideString theText;
      while (theFile.GetRemaining() > 0 && theText.Load(theFile) == keseOK) {
      }
      break;
    }
    case 2: {
      UWideString theText;
      (void)theText.Import(theBody, theSize);
      break;
    }
    default: {
      UWideString thePlain;
      (void)UEDecryptUWideString(UWideString(std::string(reinterpret_cast<const char*>(theBody), theSize)), thePlain);
      break;
    }
  }
  return 0;
}
