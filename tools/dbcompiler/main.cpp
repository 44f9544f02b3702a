// The data compiler: turns the readable tables of data/ into the binary
// "db\" files and the string tables of the runnable game tree, and dumps a
// binary table back to text.
//
//   orvane_dbc build <data folder> <game folder>   (tables, string tables, behaviour scripts,
//                                                   the terrain colour palette)
//   orvane_dbc dump <table file>          (text on standard output; also
//                                          ".edf" effects and ".sdf" sounds)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/se/SEScore.h"
#include "engine/se/SEVorbisFile.h"
#include "engine/ge/GESurface.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIFormDatabase.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/database/KDTerrainColorTable.h"
#include "kadrel/tech_tree/KDTechTableText.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSEnvironmentText.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundText.h"

namespace fs = std::filesystem;

namespace {

// Returns false without a message, so that the caller can word its own; ReadSource is the variant
// that reports. An empty file is a success with empty text: inserting nothing marks theBuffer as
// failed, but that state is not looked at. Binary mode keeps the bytes as they are, which the
// tables and sounds need.
bool ReadWholeFile(const fs::path& inPath, std::string& outText) {
  std::ifstream theStream(inPath, std::ios::binary);
  if (!theStream) return false;
  std::ostringstream theBuffer;
  theBuffer << theStream.rdbuf();
  outText = theBuffer.str();
  return true;
}

/// A source's whole text; a source that cannot be read is named on the
/// error stream.
bool ReadSource(const fs::path& inSource, std::string& outText) {
  if (ReadWholeFile(inSource, outText)) return true;
  std::cerr << inSource.string() << ": cannot read\n";
  return false;
}

// Writes beside the target and then renames over it, so a reader finds either the old file or the
// new one and not a half-written one. The temporary lies in the target's own folder, which keeps
// the rename within one file system. The folder must exist already.
bool WriteWholeFile(const fs::path& inPath, const std::vector<uint8_t>& inBytes) {
  const fs::path theTemporary = inPath.string() + ".tmp";
  {
    // The stream lives in a block of its own, so it is closed and its buffer handed on before the
    // rename.
    std::ofstream theStream(theTemporary, std::ios::binary | std::ios::trunc);
    if (!theStream) return false;
    theStream.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
    if (!theStream) return false;
  }
  std::error_code theError;
  // With an error code the failure comes back as false, like the others here, and does not throw.
  fs::rename(theTemporary, inPath, theError);
  return !theError;
}

// "db\dbworld.dat" → <game>/data/db/dbworld.dat (the game matches names
// without regard to case, so the file keeps the case of the table's name).
fs::path TablePath(const fs::path& inGame, std::string_view inFileName) {
  // Works on a copy, since the name belongs to the table's layout.
  std::string theName(inFileName);
  for (char& theChar : theName) {
    if (theChar == '\\') theChar = '/';
  }
  // Comes after the slashes are turned, because it looks for "DB/". A layout name "DB\x.dat"
  // becomes "db/x.dat", so on a file system that minds case the tables share one folder. The rest
  // of the name is left alone.
  if (theName.rfind("DB/", 0) == 0) theName.replace(0, 2, "db");
  return inGame / "data" / theName;
}

// Also serves the effects, sounds, samples and environments. It makes the target's folder first,
// as WriteWholeFile does not. The result is 0 or 1, so that callers can add it to a count of
// failures.
int WriteTable(const fs::path& inTarget, const FSMemoryFile& inFile) {
  fs::create_directories(inTarget.parent_path());
  if (!WriteWholeFile(inTarget, inFile.GetBytes())) {
    std::cerr << inTarget.string() << ": cannot write\n";
    return 1;
  }
  return 0;
}

// Compiles one table source. The text itself tells which table it is, so the name of the source
// file has no say in where the result goes. Nothing is written unless the whole text was read and
// encoded in memory.
int CompileTable(const fs::path& inSource, const fs::path& inGame) {
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::string theError;
  // The technology, event and effect tables have layouts of their own.
  if (const char* theTechFile = KDFindTechTableFile(theText)) {
    // A table of this kind is parsed and encoded in one call, into memory first.
    FSMemoryFile theFile;
    if (KDCompileTechTableText(theText, theFile, theError) != keseOK) {
      // The encoder may fail without filling theError, so there is a general text to fall back on.
      std::cerr << inSource.string() << ": " << (theError.empty() ? "cannot encode" : theError) << "\n";
      return 1;
    }
    return WriteTable(TablePath(inGame, theTechFile), theFile);
  }
  KDParsedTable theTable;
  // The layout pointer in theTable is followed further down, which is valid because a failed parse
  // returns here.
  if (KDParseTable(theText, theTable, theError) != keseOK) {
    std::cerr << inSource.string() << ": " << theError << "\n";
    return 1;
  }
  FSMemoryFile theFile;
  if (KDWriteTable(theFile, *theTable.mLayout, theTable.mRecords) != keseOK) {
    std::cerr << inSource.string() << ": cannot encode\n";
    return 1;
  }
  // The layout found by the parser supplies the target's name.
  return WriteTable(TablePath(inGame, theTable.mLayout->mFileName), theFile);
}

// A string-table source: "id = text" lines, "#" comments; "\n" in a text is
// a line break.
int CompileStrings(const fs::path& inSource, const fs::path& inTarget) {
  // Reads the table line by line into a UResourceFile and saves it at the end. A bad line returns
  // before the save, so the older target then stays as it was.
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  UResourceFile theTable;
  std::istringstream theLines(theText);
  std::string theLine;
  uint32_t theNumber = 0;
  while (std::getline(theLines, theLine)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the one an
    // editor shows.
    ++theNumber;
    // A source with Windows line ends leaves the carriage return on the line. It goes before the
    // test for emptiness, or a blank line would be refused and the texts would end in a stray
    // character.
    if (!theLine.empty() && theLine.back() == '\r') theLine.pop_back();
    if (theLine.empty() || theLine[0] == '#') continue;
    // The first " = " divides the line, so a text may contain further ones.
    const size_t theEquals = theLine.find(" = ");
    char* theEnd = nullptr;
    const unsigned long theID = std::strtoul(theLine.c_str(), &theEnd, 10);
    // The number must end exactly where " = " begins. In "12 = Yes" both are at position 2; in
    // "12a = Yes" the number ends at 2 and the mark stands at 3, so the line is refused. Without a
    // mark the first test decides and no pointer is formed from npos.
    if (theEquals == std::string::npos || theEnd != theLine.c_str() + theEquals) {
      std::cerr << inSource.string() << ":" << theNumber << ": expected 'id = text'\n";
      return 1;
    }
    // A repeated id is an error; otherwise the later text would silently take the place of the
    // earlier.
    if (theTable.HasString(static_cast<uint32_t>(theID))) {
      std::cerr << inSource.string() << ":" << theNumber << ": duplicate id " << theID << "\n";
      return 1;
    }
    std::string theValue;
    const std::string theRaw = theLine.substr(theEquals + 3);
    for (size_t i = 0; i < theRaw.size(); ++i) {
      // A backslash followed by n is the one escape. Another backslash, or one at the end of the
      // line, is kept as written, and the length test stops the look-ahead from leaving the text.
      if (theRaw[i] == '\\' && i + 1 < theRaw.size() && theRaw[i + 1] == 'n') {
        theValue += '\n';
        // Skips the n, which the line break has used up.
        ++i;
      } else {
        theValue += theRaw[i];
      }
    }
    theTable.SetString(static_cast<uint32_t>(theID), UWideString(theValue));
  }
  if (theTable.Save(inTarget.string()) != keseOK) {
    std::cerr << inTarget.string() << ": cannot write\n";
    return 1;
  }
  return 0;
}

// The palette source holds rows of sixteen colours written RRGGBB in hex;
// "#" starts a comment. It becomes the picture the game reads.
int WriteSurface(const GESurface& inSurface, const fs::path& inTarget);

// Gathers the colours of all rows in one list, checks each row's width as it goes, and builds the
// picture when the number of rows is known.
int CompilePalette(const fs::path& inSource, const fs::path& inTarget) {
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::vector<GESurface::Pixel> thePixels;
  std::istringstream theLines(theText);
  std::string theLine;
  for (int theLineNumber = 1; std::getline(theLines, theLine); ++theLineNumber) {
    // Without a '#' find gives npos, and substr then keeps the whole line.
    theLine = theLine.substr(0, theLine.find('#'));
    std::istringstream theWords(theLine);
    std::string theWord;
    uint32_t theInRow = 0;
    while (theWords >> theWord) {
      unsigned theRed = 0, theGreen = 0, theBlue = 0;
      // "FF8000" gives 255, 128, 0. The length is checked as well, because sscanf would stop after
      // six digits and let a longer word through, and would take a short last pair.
      if (theWord.size() != 6 || std::sscanf(theWord.c_str(), "%2x%2x%2x", &theRed, &theGreen, &theBlue) != 3) {
        std::cerr << inSource.string() << ":" << theLineNumber << ": \"" << theWord << "\" is not a colour RRGGBB\n";
        return 1;
      }
      // The source has no transparency, so the colours are stored opaque.
      thePixels.push_back(GESurface::Pixel{static_cast<uint8_t>(theRed), static_cast<uint8_t>(theGreen),
                                           static_cast<uint8_t>(theBlue), 255});
      ++theInRow;
    }
    // A line without colours is blank or a comment and passes. Other lines must be full rows,
    // which makes the division into rows below come out exactly.
    if (theInRow != 0 && theInRow != KDTerrainColorTable::kColumns) {
      std::cerr << inSource.string() << ":" << theLineNumber << ": a row holds " << KDTerrainColorTable::kColumns
                << " colours, not " << theInRow << "\n";
      return 1;
    }
  }
  // Without this check the picture would have no rows.
  if (thePixels.empty()) {
    std::cerr << inSource.string() << ": no colours\n";
    return 1;
  }
  const uint32_t theRows = static_cast<uint32_t>(thePixels.size()) / KDTerrainColorTable::kColumns;
  GESurface theSurface(KDTerrainColorTable::kColumns, theRows);
  // The list is in reading order. With sixteen columns, colour 17 goes to column 17 % 16 = 1 of
  // row 17 / 16 = 1.
  for (uint32_t i = 0; i < thePixels.size(); ++i) {
    theSurface.SetPixel(i % KDTerrainColorTable::kColumns, i / KDTerrainColorTable::kColumns, thePixels[i]);
  }
  return WriteSurface(theSurface, inTarget);
}

/// Writes inSurface as an uncompressed TGA at inTarget.
int WriteSurface(const GESurface& inSurface, const fs::path& inTarget) {
  // Encodes into memory first, so a picture that cannot be encoded leaves the target untouched.
  FSMemoryFile theFile;
  // The target's extension picks the format: ".jpg" gives JPEG, and any other gives TGA. Callers
  // choose the format through the file name they pass.
  const bool theJPEG = inTarget.extension() == ".jpg";
  if ((theJPEG ? inSurface.SaveAsJPEG(theFile) : inSurface.SaveAsTGA(theFile)) != keseOK) {
    std::cerr << inTarget.string() << ": cannot encode\n";
    return 1;
  }
  const auto* theBytes = static_cast<const uint8_t*>(theFile.GetData());
  fs::create_directories(inTarget.parent_path());
  if (!WriteWholeFile(inTarget, std::vector<uint8_t>(theBytes, theBytes + theFile.GetLength()))) {
    std::cerr << inTarget.string() << ": cannot write\n";
    return 1;
  }
  return 0;
}

// A mouse pointer drawn in characters, one row a line: '.' clear, '#' black,
// 'o' white, 'y' gold, 'r' red, and three pale greys for the ground's
// grain: 'l', 'g', 'd', from the lightest ('#' comment lines start with "//").
// A picture (inScalable) may begin with "size W H": each character then
// becomes a block of W / columns by H / rows pixels.
int CompilePointer(const fs::path& inSource, const fs::path& inTarget, bool inScalable = false) {
  // Reads the drawing, checks its shape, then paints it. An unknown character returns before
  // anything is written.
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::vector<std::string> theRows;
  std::istringstream theLines(theText);
  std::string theLine;
  uint32_t theWidth = 0, theHeight = 0;
  while (std::getline(theLines, theLine)) {
    // Comments begin with "//" because '#' is a colour here. Dropping empty lines also means that
    // a stored row has at least one character, so the column count used as a divisor below is not
    // zero.
    if (theLine.rfind("//", 0) == 0 || theLine.empty()) continue;
    // The size line counts as one only before the first row and once; elsewhere such a line is
    // taken for a row of the drawing.
    if (inScalable && theRows.empty() && theWidth == 0 && theLine.rfind("size ", 0) == 0) {
      std::istringstream theWords(theLine);
      std::string theWord;
      if (!(theWords >> theWord >> theWidth >> theHeight) || theWidth == 0 || theHeight == 0 || theWidth > 1024 ||
          theHeight > 1024) {
        std::cerr << inSource.string() << ": \"size W H\" takes W and H in 1..1024\n";
        return 1;
      }
      continue;
    }
    // The painting loop indexes each row up to the width of the first, so the rows must be equally
    // long.
    if (!theRows.empty() && theLine.size() != theRows.front().size()) {
      std::cerr << inSource.string() << ": rows differ in width\n";
      return 1;
    }
    theRows.push_back(theLine);
  }
  // These limits are on characters. A scaled picture may be up to 1024 pixels each way, yet is
  // drawn with at most 64 characters each way.
  if (theRows.empty() || theRows.size() > 64 || theRows.front().size() > 64) {
    std::cerr << inSource.string() << ": a pointer is 1 to 64 pixels each way\n";
    return 1;
  }
  const uint32_t theColumns = static_cast<uint32_t>(theRows.front().size());
  const uint32_t theRowCount = static_cast<uint32_t>(theRows.size());
  // No size was given, so a character becomes one pixel.
  if (theWidth == 0) {
    theWidth = theColumns;
    theHeight = theRowCount;
  }
  // Eight columns fit a width of 64 in blocks of 8, but not a width of 60, which leaves 4 over. A
  // size smaller than the drawing also leaves a remainder and is refused, so a block is at least
  // one pixel each way.
  if (theWidth % theColumns != 0 || theHeight % theRowCount != 0) {
    std::cerr << inSource.string() << ": the size is no whole multiple of the drawing\n";
    return 1;
  }
  const uint32_t theBlockWidth = theWidth / theColumns, theBlockHeight = theHeight / theRowCount;
  GESurface theSurface(theWidth, theHeight);
  for (uint32_t y = 0; y < theRowCount; ++y) {
    for (uint32_t x = 0; x < theColumns; ++x) {
      // Clear is the starting value, alpha included, so '.' has nothing to set.
      GESurface::Pixel thePixel{0, 0, 0, 0};
      switch (theRows[y][x]) {
        case '.': break;
        case '#': thePixel = {0, 0, 0, 255}; break;
        case 'o': thePixel = {255, 255, 255, 255}; break;
        case 'y': thePixel = {240, 200, 40, 255}; break;
        case 'r': thePixel = {220, 40, 40, 255}; break;
        case 'd': thePixel = {195, 195, 195, 255}; break;
        case 'g': thePixel = {215, 215, 215, 255}; break;
        case 'l': thePixel = {235, 235, 235, 255}; break;
        // The ground's colours, for the editor's terrain previews.
        case 'G': thePixel = {86, 140, 58, 255}; break;
        case 'H': thePixel = {62, 110, 44, 255}; break;
        case 'S': thePixel = {222, 198, 140, 255}; break;
        case 'T': thePixel = {196, 170, 112, 255}; break;
        case 'K': thePixel = {128, 118, 106, 255}; break;
        case 'k': thePixel = {98, 90, 82, 255}; break;
        case 'B': thePixel = {58, 108, 170, 255}; break;
        case 'C': thePixel = {96, 150, 200, 255}; break;
        default:
          std::cerr << inSource.string() << ": '" << theRows[y][x] << "' is no pointer colour\n";
          return 1;
      }
      // Fills the character's block: with blocks 8 wide, column 2 covers the pixels 16 to 23.
      for (uint32_t by = 0; by < theBlockHeight; ++by) {
        for (uint32_t bx = 0; bx < theBlockWidth; ++bx) {
          theSurface.SetPixel(x * theBlockWidth + bx, y * theBlockHeight + by, thePixel);
        }
      }
    }
  }
  return WriteSurface(theSurface, inTarget);
}

// An effect source: the readable form of RTSEffectLayout, any version.
int CompileEffect(const fs::path& inSource, const fs::path& inTarget) {
  std::string theText, theError;
  if (!ReadSource(inSource, theText)) return 1;
  uint32_t theVersion = 0;
  RTSEffectRawNode theRoot;
  FSMemoryFile theFile;
  // The text sets theVersion, and the writer encodes the tree for that same version. The second
  // call runs only if the first succeeded; if the writing fails, theError may be empty and the
  // general text is used.
  if (RTSEffectTextToRaw(theText, theVersion, theRoot, theError) != keseOK ||
      RTSWriteEffectFile(theFile, theVersion, theRoot) != keseOK) {
    std::cerr << inSource.string() << ": " << (theError.empty() ? "cannot encode" : theError) << "\n";
    return 1;
  }
  return WriteTable(inTarget, theFile);
}

// Turns a sound definition's text into an RTSSound and lets that object write itself, in the
// version the text asked for.
int CompileSound(const fs::path& inSource, const fs::path& inTarget) {
  std::string theText, theError;
  if (!ReadSource(inSource, theText)) return 1;
  auto* theSound = new RTSSound();
  uint32_t theVersion = 0;
  FSMemoryFile theFile;
  ESResult theResult = RTSSoundFromText(theText, *theSound, theVersion, theError);
  // Skipped after a failed reading, which keeps that result as the one to report.
  if (theResult == keseOK) theResult = theSound->WriteFile(theFile, theVersion);
  // The object is counted by reference and is given up here rather than deleted. This stands
  // before the check of the result, so both ways out release it.
  theSound->Dereference();
  if (theResult != keseOK) {
    std::cerr << inSource.string() << ": " << (theError.empty() ? "cannot encode" : theError) << "\n";
    return 1;
  }
  return WriteTable(inTarget, theFile);
}

// Sample sources: "name.wav = frequency-Hz duration-ms" lines. Each becomes
// a short 16-bit mono tone at 22050 Hz that fades out, so that the sound
// definitions have real samples to load.
int GenerateSamples(const fs::path& inSource, const fs::path& inFolder) {
  // Makes a complete WAVE file in memory for each line and writes it before going to the next. A
  // bad line ends the work, but the samples of the lines before it are already in place.
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::istringstream theLines(theText);
  std::string theLine;
  for (int theNumber = 1; std::getline(theLines, theLine); ++theNumber) {
    if (theLine.empty() || theLine[0] == '#') continue;
    // One byte more than the 127 characters the format lets in, for the closing zero.
    char theName[128] = {};
    unsigned theFrequency = 0, theDuration = 0;
    // A name equal to its own filename() has no folder in it, so "a/b.wav" is refused and the
    // sample stays in inFolder. The frequency stops at 11025, half the sample rate, above which a
    // tone cannot be represented. The longest duration gives 22050 × 10000 = 220,500,000 below,
    // which still fits 32 bits.
    if (std::sscanf(theLine.c_str(), "%127s = %u %u", theName, &theFrequency, &theDuration) != 3 ||
        fs::path(theName).filename() != fs::path(theName) || theDuration == 0 || theDuration > 10000 ||
        theFrequency == 0 || theFrequency > 11025) {
      std::cerr << inSource.string() << ":" << theNumber << ": expected 'name.wav = frequency-Hz duration-ms'\n";
      return 1;
    }
    constexpr uint32_t kRate = 22050;
    // 500 ms make 11025 samples. The shortest duration, 1 ms, still makes 22, so the fade below
    // does not divide by zero.
    const uint32_t theSamples = kRate * theDuration / 1000;
    FSMemoryFile theFile;
    const auto Tag = [&](const char* inTag) { theFile.Write(inTag, 4); };
    Tag("RIFF");
    // The RIFF length counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's head, together 36, and then two bytes a sample.
    theFile.Write(static_cast<uint32_t>(36 + theSamples * 2));
    Tag("WAVE");
    Tag("fmt ");
    // The format chunk's length, then its fields in the fixed order: plain PCM, one channel, the
    // rate, bytes a second, bytes a frame and bits a sample. The types matter, as they set the
    // width of each field.
    theFile.Write(uint32_t{16});
    theFile.Write(uint16_t{1});
    theFile.Write(uint16_t{1});
    theFile.Write(kRate);
    theFile.Write(kRate * 2);
    theFile.Write(uint16_t{2});
    theFile.Write(uint16_t{16});
    Tag("data");
    // Must agree with the loop below, which writes two bytes for each sample.
    theFile.Write(theSamples * 2);
    for (uint32_t i = 0; i < theSamples; ++i) {
      // Falls in a straight line from 1 at the first sample to just above 0 at the last, so the
      // tone does not end with a click.
      const double theFade = 1.0 - static_cast<double>(i) / theSamples;
      const double theWave = std::sin(2.0 * 3.14159265358979 * theFrequency * i / kRate);
      // The wave stays within ±12000, well inside the range of a 16-bit sample, so the cast does
      // not overflow.
      theFile.Write(static_cast<int16_t>(theWave * theFade * 12000.0));
    }
    if (WriteTable(inFolder / theName, theFile) != 0) return 1;
  }
  return 0;
}

// An environment's text becomes "data\environments\<name>.env", written by
// the environment's own writer.
int CompileEnvironment(const fs::path& inSource, const fs::path& inTarget) {
  // Reads the text into an RTSEnvironment, then writes a head and the settings into memory, and
  // the file last.
  std::string theText, theError;
  if (!ReadSource(inSource, theText)) return 1;
  auto* theEnvironment = new RTSEnvironment();
  FSMemoryFile theFile;
  ESResult theResult = RTSEnvironmentFromText(theText, *theEnvironment, theError);
  // From here each step runs only if those before it succeeded, so theResult keeps the first
  // failure.
  if (theResult == keseOK) theResult = theFile.Write(RTSEnvironment::kMagic);
  if (theResult == keseOK) theResult = theFile.Write(uint32_t{1});
  if (theResult == keseOK) theResult = theFile.Write(uint32_t{4});
  // Gets the same 1 and 4 that were just written into the head, so that the settings are laid out
  // for the numbers a reader will find there. Change them together.
  if (theResult == keseOK) theResult = static_cast<ESResult>(theEnvironment->WriteSettings(theFile, 1, 4));
  // Released before the result is looked at, so a failure does not leak it.
  theEnvironment->Dereference();
  if (theResult != keseOK) {
    std::cerr << inSource.string() << ": " << (theError.empty() ? "cannot encode" : theError) << "\n";
    return 1;
  }
  return WriteTable(inTarget, theFile);
}

// Effects go to "data\effects\", sound definitions and their samples to
// "data\sounds\" (the sound search path finds the samples there too).
int CompileDefinitions(const fs::path& inData, const fs::path& inGame) {
  // Failures are counted and the work goes on, so one run names the bad sources of all three
  // folders. A folder that is not there is passed over.
  int theFailures = 0;
  const fs::path theEffects = inData / "effects";
  if (fs::is_directory(theEffects)) {
    for (const auto& theEntry : fs::directory_iterator(theEffects)) {
      if (theEntry.path().extension() != ".txt") continue;
      const fs::path theTarget = inGame / "data" / "effects" / (theEntry.path().stem().string() + ".edf");
      theFailures += CompileEffect(theEntry.path(), theTarget);
    }
  }
  const fs::path theSounds = inData / "sounds";
  if (fs::is_directory(theSounds)) {
    for (const auto& theEntry : fs::directory_iterator(theSounds)) {
      if (theEntry.path().extension() != ".txt") continue;
      // This one text in the folder lists tones to make and is no definition, so it is taken out
      // before the general case would compile it.
      if (theEntry.path().filename() == "samples.txt") {
        theFailures += GenerateSamples(theEntry.path(), inGame / "data" / "sounds");
        continue;
      }
      const fs::path theTarget = inGame / "data" / "sounds" / (theEntry.path().stem().string() + ".sdf");
      theFailures += CompileSound(theEntry.path(), theTarget);
    }
  }
  const fs::path theEnvironments = inData / "environments";
  if (fs::is_directory(theEnvironments)) {
    for (const auto& theEntry : fs::directory_iterator(theEnvironments)) {
      if (theEntry.path().extension() != ".txt") continue;
      const fs::path theTarget = inGame / "data" / "environments" / (theEntry.path().stem().string() + ".env");
      // The environment's file name comes from its source: "x.txt" becomes "x.env".
      theFailures += CompileEnvironment(theEntry.path(), theTarget);
    }
  }
  return theFailures;
}

// The form database is read with the game's own reader, so that a form the
// game would refuse stops the build, and then copied as it is.
int CompileForms(const fs::path& inData, const fs::path& inGame) {
  // A data folder without forms is no failure.
  const fs::path theForms = inData / "ui";
  if (!fs::is_directory(theForms)) return 0;
  int theFailures = 0;
  fs::create_directories(inGame / "data" / "ui");
  for (const auto& theEntry : fs::directory_iterator(theForms)) {
    if (theEntry.path().extension() != ".xml") continue;
    std::string theText;
    std::map<uint32_t, UIFormRecord> theRecords;
    std::string theError;
    // The parser runs only on a file that was read. If the reading failed, theError is still empty
    // and the message says so.
    if (!ReadWholeFile(theEntry.path(), theText) || UIFormDatabase::Read(theText, theRecords, theError) != keseOK) {
      std::cerr << theEntry.path().string() << ": " << (theError.empty() ? "cannot read" : theError) << "\n";
      ++theFailures;
      continue;
    }
    std::ofstream theOut(inGame / "data" / "ui" / theEntry.path().filename(), std::ios::binary);
    // Writes the text as read; theRecords served the check and are dropped.
    theOut << theText;
    if (!theOut) {
      std::cerr << theEntry.path().string() << ": cannot write\n";
      ++theFailures;
    }
  }
  return theFailures;
}

/// Copies the files of data/<folder> with the extension into the game's data
/// folder; the number of files that could not be copied.
int CopyTextFolder(const fs::path& inData, const fs::path& inGame, const char* inFolder, const char* inExtension) {
  int theFailures = 0;
  const fs::path theSource = inData / inFolder;
  if (!fs::is_directory(theSource)) return 0;
  fs::create_directories(inGame / "data" / inFolder);
  for (const auto& theEntry : fs::directory_iterator(theSource)) {
    // extension() runs from the last dot, and the comparison is exact: ".xml" does not take in
    // files ending in ".xml_ns", which is why Build asks for both.
    if (theEntry.path().extension() != inExtension) continue;
    std::error_code theError;
    // Overwriting is asked for because a second build finds the files of the first. The error code
    // turns a failed copy into a message and a count, and the other files are still tried.
    fs::copy_file(theEntry.path(), inGame / "data" / inFolder / theEntry.path().filename(),
                  fs::copy_options::overwrite_existing, theError);
    if (theError) {
      std::cerr << theEntry.path().string() << ": cannot copy: " << theError.message() << "\n";
      ++theFailures;
    }
  }
  return theFailures;
}

/// An elevation map's readable source: "columns rows" on the first line that
/// is not a comment, then the signed samples, row by row, separated by white
/// space. The game reads the pair "<name>.txt" (the header line) and
/// "<name>.dat" (the samples as 16-bit little-endian numbers).
int CompileElevationMap(const fs::path& inSource, const fs::path& inFolder) {
  // Drops the comments, reads the rest as one run of numbers, and gathers the samples' bytes
  // before it opens the two output files. A bad source therefore leaves an older pair alone.
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::istringstream theLines(theText);
  std::string theLine, theNumbers;
  while (std::getline(theLines, theLine)) {
    if (!theLine.empty() && theLine[0] == '#') continue;
    // The lines are joined with their breaks, which are mere white space to the reading below.
    // Rows may thus be split over lines as one likes; the header alone says where a row ends.
    theNumbers += theLine + "\n";
  }
  std::istringstream theIn(theNumbers);
  int64_t theColumns = 0, theRows = 0;
  // The upper bound keeps the count within 4096 × 4096 = 16,777,216 samples, or 32 MB of data.
  if (!(theIn >> theColumns >> theRows) || theColumns < 2 || theRows < 2 || theColumns > 4096 || theRows > 4096) {
    std::cerr << inSource.string() << ": the header must give columns and rows in 2..4096\n";
    return 1;
  }
  std::string theSamples;
  const int64_t theCount = theColumns * theRows;
  for (int64_t i = 0; i < theCount; ++i) {
    int32_t theSample = 0;
    // Read into a wider type so that a number such as 40000 is seen and refused, not cut down to
    // 16 bits.
    if (!(theIn >> theSample) || theSample < INT16_MIN || theSample > INT16_MAX) {
      std::cerr << inSource.string() << ": sample " << i << " is missing or not a 16-bit number\n";
      return 1;
    }
    // Goes through the unsigned type so that the shift and mask work on plain bits: -2 becomes
    // FFFE and is stored as FE, FF. Taking the bytes apart by hand gives the low byte first on any
    // machine.
    const auto theBits = static_cast<uint16_t>(static_cast<int16_t>(theSample));
    theSamples += static_cast<char>(theBits & 0xFF);
    theSamples += static_cast<char>(theBits >> 8);
  }
  fs::create_directories(inFolder);
  const std::string theName = inSource.stem().string();
  // The pair shares the source's name, and the game needs the header to know how the bare samples
  // divide into rows.
  std::ofstream theHeader(inFolder / (theName + ".txt"), std::ios::binary);
  theHeader << theColumns << " " << theRows << "\n";
  std::ofstream theData(inFolder / (theName + ".dat"), std::ios::binary);
  theData << theSamples;
  if (!theHeader || !theData) {
    std::cerr << inSource.string() << ": cannot write\n";
    return 1;
  }
  return 0;
}

/// A large picture written as JPEG (the full-screen backgrounds): "size W H"
/// on the first line that is not a comment, then a small drawing in
/// characters, one row a line, stretched to W × H with the colours blended
/// between the characters' centres so that the picture has no hard steps.
/// Colours: '.' night blue, 's' sky, 'h' hill green, 'g' field green,
/// 'r' roof red, 'w' wall grey, 'y' gold.
int CompileLargePicture(const fs::path& inSource, const fs::path& inTarget) {
  // Reads the size and the drawing, checks the characters, then works out each pixel from the four
  // characters around it. Unlike in CompilePointer, the size need not be a multiple of the
  // drawing.
  std::string theText;
  if (!ReadSource(inSource, theText)) return 1;
  std::istringstream theLines(theText);
  std::string theLine;
  uint32_t theWidth = 0, theHeight = 0;
  std::vector<std::string> theRows;
  while (std::getline(theLines, theLine)) {
    if (theLine.rfind("//", 0) == 0 || theLine.empty()) continue;
    // A width of 0 stands for "no size line yet". The check below refuses 0, so the state changes
    // exactly once and the lines after it are rows.
    if (theWidth == 0) {
      std::istringstream theWords(theLine);
      std::string theWord;
      if (!(theWords >> theWord >> theWidth >> theHeight) || theWord != "size" || theWidth == 0 || theHeight == 0 ||
          theWidth > 4096 || theHeight > 4096) {
        std::cerr << inSource.string() << ": the first line must be \"size W H\" with W and H in 1..4096\n";
        return 1;
      }
      continue;
    }
    if (!theRows.empty() && theLine.size() != theRows.front().size()) {
      std::cerr << inSource.string() << ": rows differ in width\n";
      return 1;
    }
    theRows.push_back(theLine);
  }
  if (theRows.empty()) {
    std::cerr << inSource.string() << ": no drawing\n";
    return 1;
  }
  const std::map<char, GESurface::Pixel> kColours = {
      {'.', {16, 22, 48, 255}},  {'s', {70, 110, 170, 255}}, {'h', {40, 90, 50, 255}}, {'g', {80, 140, 60, 255}},
      {'r', {170, 50, 40, 255}}, {'w', {150, 150, 140, 255}}, {'y', {230, 190, 70, 255}}};
  // Looks up the colour of one character; false means the character is not in the table, and
  // outPixel is then left as it was.
  const auto Colour = [&](uint32_t inX, uint32_t inY, GESurface::Pixel& outPixel) {
    const auto theFound = kColours.find(theRows[inY][inX]);
    if (theFound == kColours.end()) return false;
    outPixel = theFound->second;
    return true;
  };
  const uint32_t theColumns = static_cast<uint32_t>(theRows.front().size());
  const uint32_t theRowCount = static_cast<uint32_t>(theRows.size());
  // Tries the whole drawing first. That names a bad character before any work is done, and lets
  // the blending loop below ignore the results of Colour.
  for (uint32_t y = 0; y < theRowCount; ++y) {
    for (uint32_t x = 0; x < theColumns; ++x) {
      GESurface::Pixel thePixel;
      if (!Colour(x, y, thePixel)) {
        std::cerr << inSource.string() << ": '" << theRows[y][x] << "' is no picture colour\n";
        return 1;
      }
    }
  }
  GESurface theSurface(theWidth, theHeight);
  for (uint32_t y = 0; y < theHeight; ++y) {
    // Where the pixel's centre falls between the characters' centres.
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) * theRowCount / theHeight - 0.5f, 0.0f,
                                static_cast<float>(theRowCount - 1));
    // With 4 rows stretched to 8, pixel row 1 falls at 1.5 × 4 / 8 - 0.5 = 0.25, a quarter of the
    // way from row 0 to row 1. Pixel row 7 gives 3.25, is clamped to 3, and y1 stays at 3 too, so
    // the last row is blended with itself and not with one past the end.
    const uint32_t y0 = static_cast<uint32_t>(fy), y1 = std::min(y0 + 1, theRowCount - 1);
    for (uint32_t x = 0; x < theWidth; ++x) {
      const float fx = std::clamp((static_cast<float>(x) + 0.5f) * theColumns / theWidth - 0.5f, 0.0f,
                                  static_cast<float>(theColumns - 1));
      const uint32_t x0 = static_cast<uint32_t>(fx), x1 = std::min(x0 + 1, theColumns - 1);
      GESurface::Pixel a, b, c, d;
      // The upper pair, left and right, then the lower pair; Mix takes them in this order.
      Colour(x0, y0, a);
      Colour(x1, y0, b);
      Colour(x0, y1, c);
      Colour(x1, y1, d);
      // How far the pixel lies past the left and upper characters, from 0 up to but not including
      // 1.
      const float u = fx - static_cast<float>(x0), v = fy - static_cast<float>(y0);
      // Blends along the upper pair, along the lower pair, then between the two. With 100 on the
      // left, 200 on the right and u = 0.25 the result is 125. The differences are taken as int,
      // so a fall in brightness comes out negative as it should, and the result lies between the
      // inputs and fits a byte.
      const auto Mix = [&](uint8_t p, uint8_t q, uint8_t r, uint8_t t) {
        const float theTop = p + (q - p) * u, theBottom = r + (t - r) * u;
        return static_cast<uint8_t>(std::lround(theTop + (theBottom - theTop) * v));
      };
      theSurface.SetPixel(x, y, GESurface::Pixel{Mix(a.mRed, b.mRed, c.mRed, d.mRed), Mix(a.mGreen, b.mGreen, c.mGreen, d.mGreen),
                                                 Mix(a.mBlue, b.mBlue, c.mBlue, d.mBlue), 255});
    }
  }
  return WriteSurface(theSurface, inTarget);
}

// Each folder of "music" is a score: its "score.txt" is read with the
// conductor's own reader and every segment it names must decode; both are
// copied into "data\music\<score>\", where the music thread looks.
int CompileMusic(const fs::path& inData, const fs::path& inGame) {
  // Scores are optional. Each one is handled by itself, so a broken score is counted and the next
  // is still tried.
  const fs::path theMusic = inData / "music";
  if (!fs::is_directory(theMusic)) return 0;
  int theFailures = 0;
  for (const auto& theFolder : fs::directory_iterator(theMusic)) {
    if (!theFolder.is_directory()) continue;
    const fs::path theSource = theFolder.path() / kSEScoreFileName;
    const fs::path theTarget = inGame / "data" / "music" / theFolder.path().filename();
    std::string theText, theError;
    SEScore theScore;
    // A folder without a readable score file counts as a failure; a loose file beside the folders
    // was passed over above.
    if (!ReadSource(theSource, theText)) {
      ++theFailures;
      continue;
    }
    if (SEReadScore(theText, theScore, theError) != keseOK) {
      std::cerr << theSource.string() << ": " << theError << "\n";
      ++theFailures;
      continue;
    }
    // The score's own text heads the list, so it is copied by the same loop as its segments. An
    // ending is optional, and an empty name means there is none.
    std::vector<std::string> theFiles{kSEScoreFileName};
    for (const SEScoreSegment& theLoop : theScore.mLoops) theFiles.push_back(theLoop.mFile);
    if (!theScore.mEnding.mFile.empty()) theFiles.push_back(theScore.mEnding.mFile);
    fs::create_directories(theTarget);
    for (const std::string& theFile : theFiles) {
      std::string theBytes;
      SEWaveSound theSound;
      // The score file is text and must not be given to the sound decoder.
      const bool theSegment = theFile != kSEScoreFileName;
      // Read, decode, write, in that order: a segment that does not decode stops before the write.
      // The decoded sound is thrown away, and the bytes copied are those of the source.
      if (!ReadWholeFile(theFolder.path() / theFile, theBytes) ||
          (theSegment && SEReadSoundFile(reinterpret_cast<const uint8_t*>(theBytes.data()),
                                         static_cast<uint32_t>(theBytes.size()), theSound) != keseOK) ||
          !WriteWholeFile(theTarget / theFile, std::vector<uint8_t>(theBytes.begin(), theBytes.end()))) {
        std::cerr << (theFolder.path() / theFile).string() << ": cannot read, decode or copy\n";
        ++theFailures;
      }
    }
  }
  return theFailures;
}

// Runs the steps one after another and adds up their failures; a failing step does not stop the
// next, so one run shows as many mistakes as it can.
int Build(const fs::path& inData, const fs::path& inGame) {
  int theFailures = 0;
  fs::create_directories(inGame / "data" / "db");
  // The tables are the one folder that is not tested for first: db must exist, or the iterator
  // throws.
  for (const auto& theEntry : fs::directory_iterator(inData / "db")) {
    if (theEntry.path().extension() == ".txt") theFailures += CompileTable(theEntry.path(), inGame);
  }
  // Behaviour scripts and random-map scripts are plain text the game (or
  // its generator module) parses itself: copied as they are.
  theFailures += CopyTextFolder(inData, inGame, "Unit AI Scripts", ".tai");
  theFailures += CopyTextFolder(inData, inGame, "Random Map Scripts", ".rmv");
  // The menu scenes are read by the game's own scene reader.
  theFailures += CopyTextFolder(inData, inGame, "User Interface", ".xml");
  // Their forms for low shadow quality ("<name>.xml" + "_ns").
  theFailures += CopyTextFolder(inData, inGame, "User Interface", ".xml_ns");
  theFailures += CompileDefinitions(inData, inGame);
  theFailures += CompileMusic(inData, inGame);
  theFailures += CompileForms(inData, inGame);
  const fs::path theElevationMaps = inData / "elevation";
  if (fs::is_directory(theElevationMaps)) {
    for (const auto& theEntry : fs::directory_iterator(theElevationMaps)) {
      if (theEntry.path().extension() != ".txt") continue;
      // Unlike the other sources these go under the scenarios, in a folder with a space in its
      // name, as a pair of files for each map.
      theFailures += CompileElevationMap(theEntry.path(), inGame / "data" / "Scenarios" / "Elevation Maps");
    }
  }
  const fs::path thePalette = inData / "textures" / "ColorPalette.txt";
  if (fs::exists(thePalette)) {
    theFailures += CompilePalette(thePalette, inGame / "data" / "textures" / "ColorPalette.tga");
  }
  const fs::path thePointers = inData / "textures" / "pointers";
  if (fs::exists(thePointers)) {
    for (const auto& theEntry : fs::directory_iterator(thePointers)) {
      if (theEntry.path().extension() != ".txt") continue;
      theFailures += CompilePointer(theEntry.path(),
                                    inGame / "data" / "cursors" / (theEntry.path().stem().string() + ".tga"));
    }
  }
  // Pictures in the same character form: the render layers' textures.
  const fs::path thePictures = inData / "textures" / "pictures";
  if (fs::exists(thePictures)) {
    for (const auto& theEntry : fs::directory_iterator(thePictures)) {
      if (theEntry.path().extension() != ".txt") continue;
      // The last argument allows a "size W H" line, which the pointers above do not get.
      theFailures += CompilePointer(theEntry.path(),
                                    inGame / "data" / "textures" / (theEntry.path().stem().string() + ".tga"), true);
    }
  }
  // Full-screen pictures, written as JPEG.
  const fs::path theLargePictures = inData / "textures" / "large";
  if (fs::exists(theLargePictures)) {
    for (const auto& theEntry : fs::directory_iterator(theLargePictures)) {
      if (theEntry.path().extension() != ".txt") continue;
      // The ".jpg" in the target's name is what makes WriteSurface encode a JPEG.
      theFailures += CompileLargePicture(theEntry.path(),
                                         inGame / "data" / "textures" / (theEntry.path().stem().string() + ".jpg"));
    }
  }
  // A scenario's map picture, beside the scenario it belongs to.
  const fs::path theScenarioPictures = inData / "textures" / "scenarios";
  if (fs::exists(theScenarioPictures)) {
    for (const auto& theEntry : fs::directory_iterator(theScenarioPictures)) {
      if (theEntry.path().extension() != ".txt") continue;
      theFailures += CompileLargePicture(theEntry.path(), inGame / "data" / "Scenarios" /
                                                              (theEntry.path().stem().string() + ".jpg"));
    }
  }
  // Each string table goes where the engine looks for it.
  for (const char* theName : {"Language.dll", "Language2.dll"}) {
    // The resource class itself turns the module name into the text file's name, and that one name
    // serves for the source and the target. The string sources are not optional: a missing one is
    // counted as a failure.
    const std::string theFile = UResourceFile::GetTextFileName(theName);
    theFailures += CompileStrings(inData / "strings" / theFile, inGame / theFile);
  }
  // The count is brought down to 0 or 1 because it becomes the program's exit status, where a
  // count of 256 could pass for success.
  return theFailures == 0 ? 0 : 1;
}

// Prints a definition as text. Dump passes in nothing but ".edf" and ".sdf" files, so what is not
// the first is taken for the second.
int DumpDefinition(const fs::path& inFile, const std::string& inBytes) {
  FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  if (inFile.extension() == ".edf") {
    uint32_t theVersion = 0;
    RTSEffectRawNode theRoot;
    const ESResult theResult = RTSReadEffectFile(theFile, theVersion, theRoot);
    // Bytes left over after the root are an error even if the reading went well, since the text
    // would silently leave them out.
    if (theResult != keseOK || theFile.GetRemaining() != 0) {
      std::cerr << inFile.string() << ": " << (theResult != keseOK ? ESResultName(theResult) : "bytes after the root")
                << "\n";
      return 1;
    }
    std::cout << RTSEffectRawToText(theVersion, theRoot);
    return 0;
  }
  auto* theSound = new RTSSound();
  const int theResult = theSound->ReadFile(theFile);
  uint32_t theVersion = 0;
  // Goes back to the version, the four bytes after the magic, because the text form needs it and
  // it is read here apart from the sound object. ReadFile has already moved the position on, so
  // this must come after it.
  theFile.SetPosition(4);
  theFile.Read(theVersion);
  if (theResult == kRTSResultOK) std::cout << RTSSoundToText(*theSound, theVersion);
  else std::cerr << inFile.string() << ": not a sound definition (" << theResult << ")\n";
  // The text is printed before this, while the sound object is still held.
  theSound->Dereference();
  return theResult == kRTSResultOK ? 0 : 1;
}

// Chooses by the file's name: definitions by their extension, tables by the layout known under
// that name.
int Dump(const fs::path& inTable) {
  if (inTable.extension() == ".edf" || inTable.extension() == ".sdf") {
    std::string theBytes;
    if (!ReadWholeFile(inTable, theBytes)) {
      std::cerr << inTable.string() << ": cannot read\n";
      return 1;
    }
    return DumpDefinition(inTable, theBytes);
  }
  // The folder is replaced by "db\", under which the layouts are listed. A table may therefore lie
  // anywhere, but it must keep its own file name.
  const KDTableLayout* theLayout = KDFindTableLayoutByFile("db\\" + inTable.filename().string());
  if (theLayout == nullptr) {
    std::cerr << inTable.string() << ": not a known table file\n";
    return 1;
  }
  std::string theBytes;
  if (!ReadWholeFile(inTable, theBytes)) {
    std::cerr << inTable.string() << ": cannot read\n";
    return 1;
  }
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  std::vector<KDRecord> theRecords;
  // The reader gives the record count to the first callback, which makes room, and then the
  // records one by one to the second.
  const ESResult theResult = KDReadTable(
      theFile, *theLayout, [&](uint32_t inCount) { theRecords.reserve(inCount); },
      [&](uint32_t, const KDRecord& inRecord) { theRecords.push_back(inRecord); });
  if (theResult != keseOK) {
    std::cerr << inTable.string() << ": " << ESResultName(theResult) << "\n";
    return 1;
  }
  // Comes after the whole table was read, so a damaged file prints an error and no half table on
  // the standard output.
  std::cout << KDDumpTable(*theLayout, theRecords);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string theMode = argc > 1 ? argv[1] : "";
  // The number of arguments must fit exactly; a surplus one leads to the usage text, not to a run
  // that ignores it.
  if (theMode == "build" && argc == 4) return Build(argv[2], argv[3]);
  if (theMode == "dump" && argc == 3) return Dump(argv[2]);
  std::cerr << "usage: orvane_dbc build <data folder> <game folder>\n"
               "       orvane_dbc dump <table file>\n";
  // Differs from the 1 of a failed build or dump, so a script can tell a wrong call from bad data.
  return 2;
}
