// The command-line parse.
#include "kadrel/core/KDCommandLine.h"

// Cuts the raw command line into pieces, reads each as a keyword with an optional quoted argument,
// and turns recognised keywords into the movie choice and two global flags. KDParseCommandLine
// runs the other helpers over every piece, while KDJoinCommandLineArguments works the other way
// and rebuilds one line with the quotes the parser looks for. The flags are set here but not
// cleared, so a second parse keeps what the first one found.
const UWideString kkdCommandLineSeparator("-");
const UWideString kkdCommandLineQuote("\"");
bool gCommandLineLoad = false;
bool gCommandLineQuickStart = false;

std::vector<UWideString> KDSplitCommandLine(const UWideString& inCommandLine) {
  std::vector<UWideString> theWords;
  uint32_t theStart = 0;
  for (;;) {
    const uint32_t theEnd = inCommandLine.Find(kkdCommandLineSeparator, theStart);
    if (theEnd == UWideString::kNotFound) {
      // A line that starts with the separator gives an empty first piece: "-hostgame" becomes ""
      // and "hostgame". The empty piece matches no keyword.
      theWords.push_back(inCommandLine.GetSubstring(theStart));
      return theWords;
    }
    theWords.push_back(inCommandLine.GetSubstring(theStart, theEnd - theStart));
    theStart = theEnd + kkdCommandLineSeparator.GetLength();
  }
}

bool KDGetCommandLineArgument(const UWideString& inWord, UWideString& outArgument) {
  const uint32_t theOpen = inWord.Find(kkdCommandLineQuote);
  if (theOpen == UWideString::kNotFound) return false;
  const uint32_t theClose = inWord.Find(kkdCommandLineQuote, theOpen + 1);
  // In `loadgame "a.kds"` the quotes stand at 9 and 15, so 15 - 9 - 1 = 5 characters are taken.
  outArgument = theClose == UWideString::kNotFound ? inWord.GetSubstring(theOpen + 1)
                                                   : inWord.GetSubstring(theOpen + 1, theClose - theOpen - 1);
  // An empty piece is no piece: `loadgame ""` names nothing.
  return !outArgument.IsEmpty();
}

bool KDCommandLineWordBeginsWith(const UWideString& inWord, const char* inKeyword) {
  const UWideString theKeyword(inKeyword);
  // The length test comes first so that the substring stays within the word. Only the word is
  // lowered, so a keyword with a capital would not match.
  return inWord.GetLength() >= theKeyword.GetLength() &&
         inWord.GetSubstring(0, theKeyword.GetLength()).ToLower() == theKeyword;
}

bool KDParseCommandLine(const UWideString& inCommandLine, bool& outPlayMovies) {
  outPlayMovies = true;
  for (const UWideString& theWord : KDSplitCommandLine(inCommandLine)) {
    const bool theHostOrJoin =
        KDCommandLineWordBeginsWith(theWord, "hostgame") || KDCommandLineWordBeginsWith(theWord, "joinbyip");
    const bool theLoad = KDCommandLineWordBeginsWith(theWord, "loadgame");
    if (theHostOrJoin || theLoad || KDCommandLineWordBeginsWith(theWord, "scenarioeditor")) outPlayMovies = false;
    UWideString theArgument;
    if (theHostOrJoin) {
      // No argument is needed here, whereas a bare "loadgame" turns the movies off but leaves
      // gCommandLineLoad alone.
      gCommandLineQuickStart = true;
    } else if (theLoad && KDGetCommandLineArgument(theWord, theArgument)) {
      gCommandLineLoad = true;
    }
  }
  return true;
}

std::string KDJoinCommandLineArguments(const std::vector<std::string>& inArguments) {
  std::string theLine;
  for (const std::string& theArgument : inArguments) {
    if (!theLine.empty()) theLine += ' ';
    const bool theQuoted = theArgument.find('"') != std::string::npos;
    // The arguments `-loadgame` and `my game` become `-loadgame "my game"`.
    if (theArgument.rfind('-', 0) == 0 || theQuoted) {
      theLine += theArgument;
    } else {
      theLine += '"' + theArgument + '"';
    }
  }
  return theLine;
}
