// The readable form of a scenario, read into sections of named fields, each
// remembering the line it came from so that every later complaint names
// its file and line. No game state is touched here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

/// One piece of a field's value: a bare word or number, or a quoted text
/// (escapes already resolved).
struct KDScenarioToken {
  std::string mText;
  bool mQuoted = false;
};

struct KDScenarioField {
  std::string mName;
  std::vector<KDScenarioToken> mTokens;
  int mLine = 0;
};

struct KDScenarioSection {
  std::string mKind;  ///< the word in brackets
  int mLine = 0;
  std::vector<KDScenarioField> mFields;
  /// The field named inName, or null.
  const KDScenarioField* Find(const std::string& inName) const;
};

/// A mistake in a source, already phrased as "file:line: what".
class KDScenarioSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KDScenarioSource {
 public:
  /// Reads inText; inFile names the source in messages. Throws
  /// KDScenarioSourceError on a line that is neither a comment, a section
  /// start nor a "Name = value" line, or on a broken quoted text.
  KDScenarioSource(const std::string& inFile, const std::string& inText);

  const std::string& GetFile() const { return mFile; }
  const std::vector<KDScenarioSection>& GetSections() const { return mSections; }

  /// An error at inLine of this source.
  KDScenarioSourceError Error(int inLine, const std::string& inWhat) const;

  // Typed readings of a whole field; each throws naming the field's line.
  std::string Text(const KDScenarioField& inField) const;
  int64_t Number(const KDScenarioField& inField, int64_t inLow, int64_t inHigh) const;
  /// Numbers of one token each, as many as the field has.
  std::vector<int64_t> Numbers(const KDScenarioField& inField, size_t inCount, int64_t inLow, int64_t inHigh) const;
  float Real(const KDScenarioField& inField) const;
  /// One token as a whole number, or false.
  static bool ParseNumber(const std::string& inText, int64_t& outValue);

 private:
  std::string mFile;
  std::vector<KDScenarioSection> mSections;
};
