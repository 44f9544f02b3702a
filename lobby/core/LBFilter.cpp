// The game-listing filter's parser and evaluation.
#include "lobby/core/LBFilter.h"

#include <cctype>
#include <functional>

namespace {

// One word of the filter: mText carries a name in lower case, a quoted text as written or a
// symbol, and mNumber counts only for kNumber.
struct LBFToken {
  enum Kind : uint8_t { kName, kNumber, kText, kSymbol, kEnd } mKind;
  std::string mText;
  int64_t mNumber = 0;
};

// Cuts the text from left to right and closes the list with one kEnd token. The parser relies on
// that end mark: it stops every peek before the list runs out. False means a stray character, an
// open quote, a number that is too long or too many tokens.
bool LBFTokenize(const std::string& inText, std::vector<LBFToken>& outTokens) {
  size_t i = 0;
  while (i < inText.size()) {
    const char theChar = inText[i];
    if (theChar == ' ' || theChar == '\t') {
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(theChar)) || theChar == '_') {
      size_t theEnd = i;
      while (theEnd < inText.size() &&
             (std::isalnum(static_cast<unsigned char>(inText[theEnd])) || inText[theEnd] == '_')) {
        ++theEnd;
      }
      std::string theName = inText.substr(i, theEnd - i);
      // Lower case makes "AND" and "and" the same word, and makes key names in the filter
      // case-blind. The cast matters because tolower is undefined for a negative char.
      for (char& theLetter : theName) theLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(theLetter)));
      outTokens.push_back({LBFToken::kName, theName, 0});
      i = theEnd;
    } else if (std::isdigit(static_cast<unsigned char>(theChar))) {
      int64_t theValue = 0;
      size_t theDigits = 0;
      while (i < inText.size() && std::isdigit(static_cast<unsigned char>(inText[i]))) {
        // Nine digits at most, leading zeros included, so the value stays far inside int64_t, sums
        // as well.
        if (++theDigits > 9) return false;
        theValue = theValue * 10 + (inText[i++] - '0');
      }
      outTokens.push_back({LBFToken::kNumber, {}, theValue});
    } else if (theChar == '\'') {
      // A text runs to the next quote; there is no escape, so it cannot hold a quote itself.
      const size_t theClose = inText.find('\'', i + 1);
      if (theClose == std::string::npos) return false;
      outTokens.push_back({LBFToken::kText, inText.substr(i + 1, theClose - i - 1), 0});
      i = theClose + 1;
    } else {
      // The two-character symbols must stand first, or "<=" would be cut into "<" and "=".
      static const char* const kSymbols[] = {"<=", ">=", "!=", "<>", "(", ")", "+", "-", "=", "<", ">"};
      bool theFound = false;
      for (const char* theSymbol : kSymbols) {
        const std::string theText(theSymbol);
        if (inText.compare(i, theText.size(), theText) == 0) {
          // "<>" is folded into "!=" here, so parser and evaluation know one spelling only.
          outTokens.push_back({LBFToken::kSymbol, theText == "<>" ? "!=" : theText, 0});
          i += theText.size();
          theFound = true;
          break;
        }
      }
      if (!theFound) return false;
    }
    if (outTokens.size() > LBFilter::kMaxTokens) return false;
  }
  outTokens.push_back({LBFToken::kEnd, {}, 0});
  return true;
}

// Reads a text as a number, and gives 0 for whatever is not wholly digits after an optional minus:
// "12" gives 12, "-7" gives -7, "12a", "-" and the empty text give 0. The ten-character limit
// keeps the sum from overflowing.
int64_t LBFNumberOf(const std::string& inText) {
  if (inText.empty() || inText.size() > 10) return 0;
  size_t i = inText[0] == '-' ? 1 : 0;
  if (i == inText.size()) return 0;
  int64_t theValue = 0;
  for (; i < inText.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(inText[i]))) return 0;
    theValue = theValue * 10 + (inText[i] - '0');
  }
  return inText[0] == '-' ? -theValue : theValue;
}

}  // namespace

// One pass of precedence climbing over the tokens: or < and < comparison <
// "+"/"-" < primary. Whether a node is a test or a value is checked as it
// is built, so that "and" joins only tests and comparisons only values.
bool LBFilter::Parse(const std::string& inText) {
  // The old filter goes first, so after a failed parse the object is invalid and not still the
  // former filter.
  mNodes.clear();
  mRoot = -1;
  mValid = false;
  if (inText.size() > kMaxText) return false;
  std::vector<LBFToken> theTokens;
  if (!LBFTokenize(inText, theTokens)) return false;
  // Only the end token is there, so the text was empty or blank. mRoot stays -1, which Matches
  // reads as no condition.
  if (theTokens.size() == 1) {
    mValid = true;  // an empty filter takes every room
    return true;
  }
  size_t theAt = 0;
  int theDepth = 0;
  const auto thePeek = [&](const char* inSymbol) {
    const LBFToken& theToken = theTokens[theAt];
    return (theToken.mKind == LBFToken::kSymbol || theToken.mKind == LBFToken::kName) && theToken.mText == inSymbol;
  };
  const auto theIsTest = [this](int32_t inNode) {
    const Kind theKind = mNodes[static_cast<size_t>(inNode)].mKind;
    return theKind == kCompare || theKind == kAnd || theKind == kOr;
  };
  // Nodes refer to each other by index, because growing the vector may move them. Children are
  // added before their parent.
  const auto theAdd = [this](Node inNode) {
    mNodes.push_back(std::move(inNode));
    return static_cast<int32_t>(mNodes.size() - 1);
  };
  // Each level answers -1 for a fault.
  std::function<int32_t()> theOr;
  std::function<int32_t()> thePrimary = [&]() -> int32_t {
    const LBFToken& theToken = theTokens[theAt];
    if (theToken.mKind == LBFToken::kNumber) {
      ++theAt;
      return theAdd(Node{kNumber, {}, theToken.mNumber});
    }
    if (theToken.mKind == LBFToken::kText) {
      ++theAt;
      return theAdd(Node{kText, theToken.mText, 0});
    }
    if (theToken.mKind == LBFToken::kName && theToken.mText != "and" && theToken.mText != "or") {
      ++theAt;
      return theAdd(Node{kKey, theToken.mText, 0});
    }
    // A minus sign is not part of a number token, so "-5" is joined here. Looking one token ahead
    // stays in range, since a symbol is never the last token.
    if (thePeek("-") && theTokens[theAt + 1].mKind == LBFToken::kNumber) {
      theAt += 2;
      return theAdd(Node{kNumber, {}, -theTokens[theAt - 1].mNumber});
    }
    if (thePeek("(")) {
      // The depth limit bounds the recursion that nested parentheses cause.
      if (++theDepth > kMaxDepth) return -1;
      ++theAt;
      const int32_t theInner = theOr();
      if (theInner < 0 || !thePeek(")")) return -1;
      ++theAt;
      --theDepth;
      return theInner;
    }
    return -1;
  };
  const auto theSum = [&]() -> int32_t {
    int32_t theLeft = thePrimary();
    // The loop groups to the left: "9 - 3 - 2" becomes (9 - 3) - 2, which is 4.
    while (theLeft >= 0 && (thePeek("+") || thePeek("-"))) {
      const Kind theKind = thePeek("+") ? kAdd : kSubtract;
      ++theAt;
      const int32_t theRight = thePrimary();
      if (theRight < 0 || theIsTest(theLeft) || theIsTest(theRight)) return -1;
      theLeft = theAdd(Node{theKind, {}, 0, theLeft, theRight});
    }
    return theLeft;
  };
  const auto theCompare = [&]() -> int32_t {
    const int32_t theLeft = theSum();
    if (theLeft < 0) return -1;
    // One comparison at most: in "1 < 2 < 3" the second "<" is left unread, and the end check in
    // Parse refuses the filter. Without an operator the sum itself goes up, for the callers to
    // judge.
    for (const char* theOperator : {"=", "!=", "<", ">", "<=", ">="}) {
      if (!thePeek(theOperator)) continue;
      ++theAt;
      const int32_t theRight = theSum();
      if (theRight < 0 || theIsTest(theLeft) || theIsTest(theRight)) return -1;
      return theAdd(Node{kCompare, theOperator, 0, theLeft, theRight});
    }
    return theLeft;
  };
  // Binds tighter than "or": "a = 1 or b = 2 and c = 3" takes the last two comparisons together.
  const auto theAnd = [&]() -> int32_t {
    int32_t theLeft = theCompare();
    while (theLeft >= 0 && thePeek("and")) {
      ++theAt;
      const int32_t theRight = theCompare();
      if (theRight < 0 || !theIsTest(theLeft) || !theIsTest(theRight)) return -1;
      theLeft = theAdd(Node{kAnd, {}, 0, theLeft, theRight});
    }
    return theLeft;
  };
  theOr = [&]() -> int32_t {
    int32_t theLeft = theAnd();
    while (theLeft >= 0 && thePeek("or")) {
      ++theAt;
      const int32_t theRight = theAnd();
      if (theRight < 0 || !theIsTest(theLeft) || !theIsTest(theRight)) return -1;
      theLeft = theAdd(Node{kOr, {}, 0, theLeft, theRight});
    }
    return theLeft;
  };
  const int32_t theRoot = theOr();
  // Leftover tokens, as in "a = 1 b", and a bare value, such as "a", are refused too, so Test
  // always starts at a test node.
  if (theRoot < 0 || theTokens[theAt].mKind != LBFToken::kEnd || !theIsTest(theRoot)) {
    mNodes.clear();
    return false;
  }
  mRoot = theRoot;
  mValid = true;
  return true;
}

// Gives the value of a number, text, key or sum node. Tests never get here, since Parse keeps them
// out of sums and comparisons.
LBFilter::Value LBFilter::Evaluate(int32_t inNode, const std::map<std::string, std::string>& inKeys) const {
  const Node& theNode = mNodes[static_cast<size_t>(inNode)];
  switch (theNode.mKind) {
    case kNumber: return {false, {}, theNode.mNumber};
    case kText: return {true, theNode.mText, 0};
    case kKey: {
      const auto theFound = inKeys.find(theNode.mText);
      // A key the room lacks counts as the empty text, and so as 0 beside a number: "a < 5" holds
      // without "a". The lookup is exact, so only keys listed in lower case can be found.
      return {true, theFound == inKeys.end() ? std::string() : theFound->second, 0};
    }
    default: {
      const Value theLeft = Evaluate(theNode.mLeft, inKeys);
      const Value theRight = Evaluate(theNode.mRight, inKeys);
      const int64_t theA = theLeft.mIsText ? LBFNumberOf(theLeft.mText) : theLeft.mNumber;
      const int64_t theB = theRight.mIsText ? LBFNumberOf(theRight.mText) : theRight.mNumber;
      // A sum is always a number, even when both sides are texts.
      return {false, {}, theNode.mKind == kAdd ? theA + theB : theA - theB};
    }
  }
}

// Expects a test node; past "and" and "or", which stop at the first side that decides, only a
// comparison remains.
bool LBFilter::Test(int32_t inNode, const std::map<std::string, std::string>& inKeys) const {
  const Node& theNode = mNodes[static_cast<size_t>(inNode)];
  if (theNode.mKind == kAnd) return Test(theNode.mLeft, inKeys) && Test(theNode.mRight, inKeys);
  if (theNode.mKind == kOr) return Test(theNode.mLeft, inKeys) || Test(theNode.mRight, inKeys);
  const Value theLeft = Evaluate(theNode.mLeft, inKeys);
  const Value theRight = Evaluate(theNode.mRight, inKeys);
  int theOrder = 0;
  // Two texts compare as texts; anything with a number as numbers.
  if (theLeft.mIsText && theRight.mIsText) {
    // Compared character by character, so '10' comes before '9'. Only the sign of the result
    // counts.
    theOrder = theLeft.mText.compare(theRight.mText);
  } else {
    const int64_t theA = theLeft.mIsText ? LBFNumberOf(theLeft.mText) : theLeft.mNumber;
    const int64_t theB = theRight.mIsText ? LBFNumberOf(theRight.mText) : theRight.mNumber;
    theOrder = theA < theB ? -1 : (theA > theB ? 1 : 0);
  }
  const std::string& theOperator = theNode.mText;
  if (theOperator == "=") return theOrder == 0;
  if (theOperator == "!=") return theOrder != 0;
  if (theOperator == "<") return theOrder < 0;
  if (theOperator == ">") return theOrder > 0;
  if (theOperator == "<=") return theOrder <= 0;
  return theOrder >= 0;
}

bool LBFilter::Matches(const std::vector<std::pair<std::string, std::string>>& inKeys) const {
  // Must come before the root check, because a refused filter also has mRoot at -1 and would
  // otherwise take every room.
  if (!mValid) return false;
  if (mRoot < 0) return true;
  std::map<std::string, std::string> theKeys(inKeys.begin(), inKeys.end());
  return Test(mRoot, theKeys);
}
