// The text markup reader.
#include "engine/ui/UIMarkup.h"

#include <cstddef>

namespace {
/// Reads "/rN/gN/bN#" at inText[ioAt]; on success moves ioAt past it.
bool ReadMarkupColour(const std::string& inText, size_t& ioAt, UIColour& outColour) {
  // Parsing runs on a copy, so a failure leaves ioAt where it was and the caller can try another
  // code, or plain text, at the same place.
  size_t theAt = ioAt;
  float theChannels[3] = {0.0f, 0.0f, 0.0f};
  const char kNames[3] = {'r', 'g', 'b'};
  for (int i = 0; i < 3; ++i) {
    if (theAt + 1 >= inText.size() || inText[theAt] != '/' || inText[theAt + 1] != kNames[i]) return false;
    theAt += 2;
    int theValue = 0, theDigits = 0;
    // Three digits at most: in "/r1000" the fourth digit stands where the next "/" must be, so the
    // whole code is refused.
    while (theAt < inText.size() && inText[theAt] >= '0' && inText[theAt] <= '9' && theDigits < 3) {
      theValue = theValue * 10 + (inText[theAt] - '0');
      ++theAt;
      ++theDigits;
    }
    if (theDigits == 0 || theValue > 255) return false;
    // Maps 0 to 255 onto 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
    theChannels[i] = static_cast<float>(theValue) / 255.0f;
  }
  if (theAt >= inText.size() || inText[theAt] != '#') return false;
  outColour = UIColour{theChannels[0], theChannels[1], theChannels[2], 1.0f};
  ioAt = theAt + 1;
  return true;
}
/// Reads "/sN#" (N 0 to 255) at inText[ioAt]; on success moves ioAt past it.
bool ReadMarkupStyle(const std::string& inText, size_t& ioAt, uint32_t& outStyle) {
  size_t theAt = ioAt + 2;
  if (inText.compare(ioAt, 2, "/s") != 0) return false;
  uint32_t theValue = 0, theDigits = 0;
  while (theAt < inText.size() && inText[theAt] >= '0' && inText[theAt] <= '9' && theDigits < 3) {
    theValue = theValue * 10 + static_cast<uint32_t>(inText[theAt] - '0');
    ++theAt;
    ++theDigits;
  }
  if (theDigits == 0 || theValue > 255 || theAt >= inText.size() || inText[theAt] != '#') return false;
  outStyle = theValue;
  ioAt = theAt + 1;
  return true;
}

/// Reads "N#" (N up to inDigits digits and at most inMost) at inText[ioAt];
/// on success moves ioAt past it.
bool ReadMarkupNumber(const std::string& inText, size_t& ioAt, int32_t inDigits, int32_t inMost, int32_t& outValue) {
  size_t theAt = ioAt;
  int32_t theValue = 0, theDigits = 0;
  // The digit limit also keeps theValue from overflowing; leading zeros count towards it, so
  // "007#" uses up three digits.
  while (theAt < inText.size() && inText[theAt] >= '0' && inText[theAt] <= '9' && theDigits < inDigits) {
    theValue = theValue * 10 + (inText[theAt] - '0');
    ++theAt;
    ++theDigits;
  }
  if (theDigits == 0 || theValue > inMost || theAt >= inText.size() || inText[theAt] != '#') return false;
  outValue = theValue;
  ioAt = theAt + 1;
  return true;
}

/// Reads inCode and then "N#" (N 0 to 100) at inText[ioAt]: "/coN#" and
/// "/cwN#". On success moves ioAt past it.
bool ReadMarkupPercent(const std::string& inText, const char* inCode, size_t& ioAt, int32_t& outValue) {
  if (inText.compare(ioAt, 3, inCode) != 0) return false;
  size_t theAt = ioAt + 3;
  if (!ReadMarkupNumber(inText, theAt, 3, 100, outValue)) return false;
  ioAt = theAt;
  return true;
}

/// Reads "/fpL#R#" (pixels, up to 5 digits each) at inText[ioAt] into ioLine.
bool ReadMarkupFrame(const std::string& inText, size_t& ioAt, UIMarkupLine& ioLine) {
  if (inText.compare(ioAt, 3, "/fp") != 0) return false;
  size_t theAt = ioAt + 3;
  int32_t theFrom = 0, theTo = 0;
  // Both numbers go to locals first, so a code that breaks off after the first leaves ioLine
  // untouched.
  if (!ReadMarkupNumber(inText, theAt, 5, 99999, theFrom) || !ReadMarkupNumber(inText, theAt, 5, 99999, theTo)) return false;
  ioLine.mColumnsFrom = theFrom;
  ioLine.mColumnsTo = theTo;
  ioAt = theAt;
  return true;
}

/// Reads "/tb[name]" with an optional "rX#Y#W#H#" at inText[ioAt], on one
/// line, into ioLine.
bool ReadMarkupBack(const std::string& inText, size_t& ioAt, UIMarkupLine& ioLine) {
  if (inText.compare(ioAt, 4, "/tb[") != 0) return false;
  const size_t theEnd = inText.find(']', ioAt + 4);
  // When no line break follows, find gives npos, the largest value, so the test refuses only a
  // break that comes before the "]".
  if (theEnd == std::string::npos || inText.find('\n', ioAt + 4) < theEnd) return false;
  ioLine.mBackPicture = inText.substr(ioAt + 4, theEnd - ioAt - 4);
  // Clears the rectangle of an earlier "/tb" on this line, which would otherwise be applied to the
  // new picture.
  ioLine.mBackSource = UIRectangle{};
  ioAt = theEnd + 1;
  if (ioAt >= inText.size() || inText[ioAt] != 'r') return true;
  size_t theAt = ioAt + 1;
  int32_t thePart[4] = {0, 0, 0, 0};
  for (int32_t& theValue : thePart) {
    // ioAt already stands after the "]", so in "/tb[a]red" the picture is kept and "red" is shown
    // as text.
    if (!ReadMarkupNumber(inText, theAt, 5, 99999, theValue)) return true;  // the "r" is text
  }
  ioLine.mBackSource = UIRectangle{static_cast<float>(thePart[0]), static_cast<float>(thePart[1]),
                                   static_cast<float>(thePart[2]), static_cast<float>(thePart[3])};
  ioAt = theAt;
  return true;
}
}  // namespace

// Walks the text once, gathering characters in theSpan. A code that changes how text looks or
// where it goes first closes that span with Flush, then changes both the running value and the new
// span. Colour, style and blink carry over line breaks; column and width do not. A "/" that starts
// no complete code is ordinary text.
std::vector<UIMarkupLine> UIMarkup::Parse(const std::string& inText, const UIColour& inDefault) {
  // One line exists from the start, so empty text yields one empty line and theLines.back() is
  // valid throughout.
  std::vector<UIMarkupLine> theLines(1);
  UIColour theColour = inDefault;
  uint32_t theStyle = 0;
  bool theBlink = false;
  int32_t theColumnWidth = -1;  // of the column the text is in, to the next "/coN#"
  UIMarkupSpan theSpan{"", theColour};
  // A column given before any text (a colour code may follow it) waits for
  // the text or picture that comes next on its line.
  auto Flush = [&] {
    // In "/co50#/r255/g0/b0#Hi" the colour code flushes a span with no text; column 50 is handed
    // on here and reaches "Hi". After a span with text it is -1, so only the first span of a
    // column carries the position.
    int32_t theWaiting = -1;
    if (!theSpan.mText.empty()) {
      theLines.back().mSpans.push_back(theSpan);
    } else {
      theWaiting = theSpan.mColumn;
    }
    // The new span takes the values from before the code being read, which is why callers set the
    // changed field on theSpan again after Flush.
    theSpan = UIMarkupSpan{"", theColour, "", theStyle, theWaiting, theColumnWidth, theBlink};
  };
  for (size_t i = 0; i < inText.size();) {
    const char theChar = inText[i];
    if (theChar == '\n') {
      Flush();
      theLines.emplace_back();
      // Flush may have kept a waiting column; it must not move to the next line.
      theSpan.mColumn = -1;
      theColumnWidth = -1;
      theSpan.mColumnWidth = -1;
      ++i;
      continue;
    }
    if (theChar == '/') {
      // Comes before the other codes so that an escaped slash hides what follows: "//s1#" shows as
      // "/s1#".
      if (inText.compare(i, 2, "//") == 0) {
        theSpan.mText += '/';
        i += 2;
        continue;
      }
      if (inText.compare(i, 4, "/np[") == 0) {
        // Taken as it is up to its own "]": a peer's name or line shows
        // literally even where it looks like markup.
        for (i += 4; i < inText.size() && inText[i] != '\n'; ++i) {
          if (inText[i] == ']') {
            ++i;
            break;
          }
          // Undoes the escapes of Literal: "//" gives "/" and "/]" gives "]" without closing the
          // section. Any other "/" stands for itself.
          if (inText[i] == '/' && i + 1 < inText.size() && (inText[i + 1] == '/' || inText[i + 1] == ']')) ++i;
          theSpan.mText += inText[i];
        }
        continue;
      }
      if (inText.compare(i, 3, "/bk") == 0) {
        Flush();
        theBlink = true;
        theSpan.mBlink = true;
        i += 3;
        continue;
      }
      if (inText.compare(i, 3, "/ar") == 0) {
        // Text read so far must become a span before the spans are counted. In "Name/ar10", "Name"
        // is span 0 and mRightFrom becomes 1, the index of "10"; with nothing before the code, the
        // whole line is aligned right.
        Flush();
        UIMarkupLine& theLine = theLines.back();
        if (theLine.mSpans.empty()) {
          theLine.mAlignRight = true;
        } else {
          theLine.mRightFrom = theLine.mSpans.size();
        }
        i += 3;
        continue;
      }
      // Sets a property of the line, so it works from anywhere on it and needs no Flush; the last
      // one on the line wins. With another letter after "/av" the code is left as text.
      if (inText.compare(i, 3, "/av") == 0 && i + 3 < inText.size() &&
          (inText[i + 3] == 't' || inText[i + 3] == 'c' || inText[i + 3] == 'b')) {
        const char theWhere = inText[i + 3];
        theLines.back().mVertical = theWhere == 't'   ? UIMarkupVertical::kTop
                                    : theWhere == 'c' ? UIMarkupVertical::kCentre
                                                      : UIMarkupVertical::kBottom;
        i += 4;
        continue;
      }
      // Both change only the line, not the running span, and move i only when they succeed.
      if (ReadMarkupBack(inText, i, theLines.back()) || ReadMarkupFrame(inText, i, theLines.back())) continue;
      if (inText.compare(i, 3, "/al") == 0) {
        i += 3;
        continue;
      }
      if (inText.compare(i, 3, "/t[") == 0) {
        const size_t theEnd = inText.find(']', i + 3);
        if (theEnd != std::string::npos && inText.find('\n', i + 3) > theEnd) {
          // Text before the picture becomes its own span first, which keeps the order on the line.
          Flush();
          theLines.back().mSpans.push_back(
              UIMarkupSpan{"", theColour, inText.substr(i + 3, theEnd - i - 3), theStyle, theSpan.mColumn, theColumnWidth, theBlink});
          // The picture has taken the waiting column; text after it must not start at that column
          // again.
          theSpan.mColumn = -1;
          i = theEnd + 1;
          continue;
        }
      }
      // Returns colour, style and blink to their starting values; the column and its width stay.
      if (inText.compare(i, 3, "/fd") == 0) {
        Flush();
        theColour = inDefault;
        theStyle = 0;
        theBlink = false;
        theSpan.mColour = theColour;
        theSpan.mStyle = theStyle;
        theSpan.mBlink = false;
        i += 3;
        continue;
      }
      uint32_t theNewStyle = 0;
      size_t theStyleAt = i;
      if (ReadMarkupStyle(inText, theStyleAt, theNewStyle)) {
        Flush();
        theStyle = theNewStyle;
        theSpan.mStyle = theStyle;
        i = theStyleAt;
        continue;
      }
      int32_t thePercent = -1;
      size_t thePercentAt = i;
      const bool theIsColumn = ReadMarkupPercent(inText, "/co", thePercentAt, thePercent);
      // A failed "/co" has not moved thePercentAt, so "/cw" is tried at the same place.
      if (theIsColumn || ReadMarkupPercent(inText, "/cw", thePercentAt, thePercent)) {
        Flush();
        // A new column has no width until its "/cwN#".
        if (theIsColumn) theSpan.mColumn = thePercent;
        // Order matters: "/co50#/cw30#" gives column 50 with width 30, while in "/cw30#/co50#" the
        // column code clears the width again.
        theColumnWidth = theIsColumn ? -1 : thePercent;
        theSpan.mColumnWidth = theColumnWidth;
        i = thePercentAt;
        continue;
      }
      UIColour theNew;
      size_t theAt = i;
      if (ReadMarkupColour(inText, theAt, theNew)) {
        Flush();
        theColour = theNew;
        theSpan.mColour = theColour;
        i = theAt;
        continue;
      }
    }
    // Only the one character is taken, so a refused code such as "/r300/g0/b0#" appears as
    // written.
    theSpan.mText += theChar;
    ++i;
  }
  // The last line has no break to flush it.
  Flush();
  return theLines;
}

// Doubles each "/" so that Parse shows it instead of reading a code: "a/b" becomes "a//b". Line
// breaks stay and still start new lines.
std::string UIMarkup::Escape(const std::string& inText) {
  std::string theResult;
  theResult.reserve(inText.size());
  for (const char theChar : inText) {
    theResult += theChar;
    if (theChar == '/') theResult += '/';
  }
  return theResult;
}

// Wraps the text in a "/np[" section and puts "/" before each "/" and "]", as Parse expects:
// "a/b]" becomes "/np[a//b/]]".
std::string UIMarkup::Literal(const std::string& inText) {
  std::string theResult = "/np[";
  // Five more for "/np[" and "]"; escapes can still make the string grow.
  theResult.reserve(inText.size() + 5);
  for (const char theChar : inText) {
    if (theChar == '/' || theChar == ']') theResult += '/';
    theResult += theChar;
  }
  return theResult + "]";
}

bool UIMarkup::HasBlink(const std::string& inText) {
  // A cheap test that spares most texts the full parse. Finding "/bk" is not proof, since "//bk"
  // and "/np[/bk]" contain it as plain text, so the spans decide.
  if (inText.find("/bk") == std::string::npos) return false;
  for (const UIMarkupLine& theLine : Parse(inText, UIColour{})) {
    for (const UIMarkupSpan& theSpan : theLine.mSpans) {
      if (theSpan.mBlink) return true;
    }
  }
  return false;
}

std::string UIMarkup::StripMarkup(const std::string& inText) {
  std::string theResult;
  for (const UIMarkupLine& theLine : Parse(inText, UIColour{})) {
    // Pictures have empty text and add nothing; columns and right-aligned parts are joined without
    // a space.
    for (const UIMarkupSpan& theSpan : theLine.mSpans) theResult += theSpan.mText;
    theResult += '\n';
  }
  // Removes only the break added after the last line, so "a\n" comes back as "a\n".
  if (!theResult.empty()) theResult.pop_back();
  return theResult;
}

std::string UIMarkup::EncodeUTF8(const std::u32string& inText) {
  std::string theResult;
  for (char32_t theChar : inText) {
    const uint32_t c = theChar;
    if (c < 0x80) {
      theResult += static_cast<char>(c);
    } else if (c < 0x800) {
      theResult += static_cast<char>(0xC0 | (c >> 6));
      theResult += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC, for example, becomes the bytes E2 82 AC: its top 4 bits, then two groups of 6.
      theResult += static_cast<char>(0xE0 | (c >> 12));
      theResult += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      theResult += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      theResult += static_cast<char>(0xF0 | (c >> 18));
      theResult += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      theResult += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      theResult += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return theResult;
}

std::u32string UIMarkup::DecodeUTF8(const std::string& inText) {
  std::u32string theResult;
  for (size_t i = 0; i < inText.size();) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as ASCII below.
    const auto b = static_cast<unsigned char>(inText[i]);
    // The leading bits give the length; 0 marks a byte that cannot start a character, such as a
    // stray continuation byte.
    size_t theLength = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (theLength == 0 || i + theLength > inText.size()) {
      ++i;  // a broken byte is dropped
      continue;
    }
    // The mask drops the length bits: for three bytes it is 0x0F, so E2 gives 2, and adding 82 and
    // AC gives 0x82, then 0x20AC.
    uint32_t c = theLength == 1 ? b : b & (0xFF >> (theLength + 1));
    for (size_t k = 1; k < theLength; ++k) c = (c << 6) | (static_cast<unsigned char>(inText[i + k]) & 0x3F);
    theResult += static_cast<char32_t>(c);
    i += theLength;
  }
  return theResult;
}
