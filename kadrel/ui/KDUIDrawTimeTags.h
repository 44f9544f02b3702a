// The draw-time tags of the help-text parsers: tags that name what is true
// when the text is shown (a hot key, a power's name). The markup's own tags
// and its escaped slash go on untouched.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct KDUIDrawTimeTag {
  const char* mName;
  /// The text the tag stands for (shown literally); false when its data is
  /// missing, and the tag then shows as its own text from the slash on.
  std::function<bool(std::string& outText)> mExpand;
};

/// inText with every tag of inTags at a slash replaced.
std::string KDUIExpandDrawTimeTags(const std::string& inText, const std::vector<KDUIDrawTimeTag>& inTags);
