// The first reading of the command line: whether the intro movies play and
// the two start-up flags. Acting on it comes after the worker threads exist.
#pragma once

#include <string>
#include <vector>

#include "engine/u/UWideString.h"

/// Word separator and argument quote of the command line.
extern const UWideString kkdCommandLineSeparator;  ///< "-"
extern const UWideString kkdCommandLineQuote;      ///< "\""

/// Set when "loadgame" has an argument; read by the user-interface manager
/// when it makes its first form.
extern bool gCommandLineLoad;
/// The user-interface manager's quick-start flag, set for "hostgame" and
/// "joinbyip"; kept here until the manager takes it over.
extern bool gCommandLineQuickStart;

/// The words: the pieces between separators, in order (empty pieces kept).
std::vector<UWideString> KDSplitCommandLine(const UWideString& inCommandLine);
/// The text between the word's first two quotes (to the end of the word
/// when the second is missing); false when there is none or it is empty.
bool KDGetCommandLineArgument(const UWideString& inWord, UWideString& outArgument);
/// Whether the word begins with inKeyword (a lower-case word), compared
/// without regard to case.
bool KDCommandLineWordBeginsWith(const UWideString& inWord, const char* inKeyword);
/// Reads the command line; always true. outPlayMovies is false when an
/// action word ("hostgame", "joinbyip", "scenarioeditor", "loadgame") is
/// given.
bool KDParseCommandLine(const UWideString& inCommandLine, bool& outPlayMovies);

/// Joins the arguments the shell split into one command line with blanks.
/// The shell has removed the quotes: an argument that does not begin with
/// "-" and holds no quote is wrapped in quotes again, so that it is its
/// word's argument; one that holds a quote passes unchanged.
std::string KDJoinCommandLineArguments(const std::vector<std::string>& inArguments);
