// Effect files for the tests: written from the readable form, so that each
// case says only the fields it is about.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"

/// The bytes of the ".edf" file that inText describes.
inline FSMemoryFile RTSTestEffectFile(const std::string& inText) {
  uint32_t theVersion = 0;
  RTSEffectRawNode theRoot;
  std::string theError;
  EXPECT_EQ(RTSEffectTextToRaw(inText, theVersion, theRoot, theError), keseOK) << theError;
  FSMemoryFile theFile;
  EXPECT_EQ(RTSWriteEffectFile(theFile, theVersion, theRoot), keseOK);
  theFile.Rewind();
  return theFile;
}

/// Writes the ".edf" file that inText describes as inFolder/inName.edf.
inline void RTSWriteTestEffectFile(const std::filesystem::path& inFolder, const std::string& inName,
                                   const std::string& inText) {
  const FSMemoryFile theFile = RTSTestEffectFile(inText);
  std::ofstream(inFolder / (inName + ".edf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
}

/// A tree loaded from inText; the caller gives it back with Dereference.
inline RTSEffect* RTSTestLoadEffect(const std::string& inText, int& outResult) {
  FSMemoryFile theFile = RTSTestEffectFile(inText);
  auto* theEffect = new RTSEffect();
  outResult = theEffect->Load(theFile, UWideString("data\\effects\\test.edf"));
  return theEffect;
}

/// A chain of nested nodes one deeper than the readers accept (the text
/// form refuses it too, so it is built as raw nodes).
inline FSMemoryFile RTSTestTooDeepFile() {
  RTSEffectRawNode theRoot = RTSMakeDefaultRawNode(28);
  RTSEffectRawNode* theNode = &theRoot;
  for (uint32_t i = 0; i < kRTSEffectMaxDepth + 1; ++i) {
    theNode->mChildren.push_back(RTSMakeDefaultRawNode(28));
    theNode = &theNode->mChildren.back();
  }
  FSMemoryFile theFile;
  EXPECT_EQ(RTSWriteEffectFile(theFile, 28, theRoot), keseOK);
  theFile.Rewind();
  return theFile;
}

/// A root with two children, the second with a child of its own, cut off
/// inside that grandchild.
inline FSMemoryFile RTSTestTruncatedFile() {
  FSMemoryFile theFull = RTSTestEffectFile("version = 28\nnode {\nnode {\n}\nnode {\nnode {\n}\n}\n}\n");
  return FSMemoryFile(theFull.GetData(), theFull.GetLength() - 50);
}
