// The text markup of labels and buttons: "/r255/g0/b0#" sets the colour (0 to
// 255 a channel), "/fd" goes back to the control's own colour, "/ar"
// aligns the line to the right (after text on the line: what follows it,
// so that "/alName:/arValue" puts the name left and the value right; "/al"
// is the left alignment lines have anyway), "/t[name]" shows the picture name inline
// (one line high), "/coN#" starts what follows N percent of the width in
// (a column of lined-up texts) and "/sN#" gives what follows the font style
// bits N until "/fd"; "/bk" makes what follows blink until "/fd";
// "/np[text]" shows text as it is, with no markup inside it but "//" for
// one "/" and "/]" for a "]" that does not end it (an unclosed one runs to
// the end of its line); "//" is one "/". Rows of lists also use: "/cwN#"
// (N 0 to 100), the width of the column in percent (what is in it is cut
// at its right edge, and "/ar" in it ends at that edge); "/avt", "/avc"
// and "/avb" put the line's texts and pictures at the top, centre or
// bottom of a row taller than they are; "/tb[name]" lays the picture under
// the whole line, and "/tb[name]rX#Y#W#H#" only that part of it (in the
// picture's pixels); "/fpL#R#" lays the line's columns between L and R
// pixels from its left (R beyond the line: to its right edge), so that a
// picture left of them keeps its place. Anything else is text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UITypes.h"

struct UIMarkupSpan {
  std::string mText;
  UIColour mColour;
  std::string mPicture{};  ///< an inline picture (its span has no text)
  uint32_t mStyle = 0;     ///< font style bits, carried with the text to the renderer
  int32_t mColumn = -1;    ///< percent of the width the span starts at, or -1 to follow on
  int32_t mColumnWidth = -1;  ///< percent of the width of the column the span is in, or -1 for no bound
  bool mBlink = false;     ///< shown only in the lit half of each blink period
  bool operator==(const UIMarkupSpan&) const = default;
};

enum class UIMarkupVertical : uint8_t { kTop, kCentre, kBottom };

struct UIMarkupLine {
  std::vector<UIMarkupSpan> mSpans;
  UIMarkupVertical mVertical = UIMarkupVertical::kTop;
  std::string mBackPicture{};  ///< drawn under the whole line, or none
  UIRectangle mBackSource{};   ///< the part of mBackPicture, in its pixels; zero width: all of it
  int32_t mColumnsFrom = 0;    ///< pixels from the line's left where the columns' frame begins
  int32_t mColumnsTo = -1;     ///< pixels from the line's left where it ends, or -1 at the right edge
  bool mAlignRight = false;
  /// The first span aligned to the right when "/ar" came after text on the
  /// line; the spans before it stay left. mSpans.size() when none.
  size_t mRightFrom = static_cast<size_t>(-1);
};

class UIMarkup {
 public:
  /// Splits inText into lines (at '\n') of coloured spans; inDefault is the
  /// colour before any colour code and after "/fd" (which also ends a style).
  static std::vector<UIMarkupLine> Parse(const std::string& inText, const UIColour& inDefault);
  /// inText as markup that shows it literally (text from players and peers).
  static std::string Escape(const std::string& inText);
  /// inText as one "/np[...]" literal: its "/" and "]" escaped, so no "]" of
  /// a peer's name or line ends it early.
  static std::string Literal(const std::string& inText);
  /// Whether any of inText's markup blinks.
  static bool HasBlink(const std::string& inText);
  /// inText without its markup.
  static std::string StripMarkup(const std::string& inText);
  /// UTF-8 to code points; a broken sequence is dropped.
  static std::u32string DecodeUTF8(const std::string& inText);
  static std::string EncodeUTF8(const std::u32string& inText);
};
