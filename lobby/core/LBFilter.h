// A game-listing filter: comparisons of room keys with numbers and quoted
// texts, integer "+" and "-", joined by "and" and "or" in parentheses, e.g.
//   (gamever = '1.0') and ((kdserverrate - 1000) > -200)
// Read once by a bounded parser (length, tokens, depth); a text that does
// not parse is refused whole. A key names a room's key; missing keys are
// empty texts, and texts that are not decimal integers count 0 in numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class LBFilter {
 public:
  static constexpr size_t kMaxText = 512;
  static constexpr size_t kMaxTokens = 128;
  static constexpr int kMaxDepth = 16;

  /// False (and the filter matches nothing) when inText does not parse.
  bool Parse(const std::string& inText);
  /// True for an empty filter and for keys the filter accepts.
  bool Matches(const std::vector<std::pair<std::string, std::string>>& inKeys) const;

 private:
  enum Kind : uint8_t { kNumber, kText, kKey, kAdd, kSubtract, kCompare, kAnd, kOr };
  struct Node {
    Kind mKind;
    std::string mText;     ///< key name, text, or comparison operator
    int64_t mNumber = 0;
    int32_t mLeft = -1, mRight = -1;
  };
  struct Value {
    bool mIsText;
    std::string mText;
    int64_t mNumber;
  };
  Value Evaluate(int32_t inNode, const std::map<std::string, std::string>& inKeys) const;
  bool Test(int32_t inNode, const std::map<std::string, std::string>& inKeys) const;

  std::vector<Node> mNodes;
  int32_t mRoot = -1;
  bool mValid = true;
};
