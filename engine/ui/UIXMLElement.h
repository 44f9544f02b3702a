// A parsed XML document as a plain tree of elements, for the game's readers
// of interface files (the menu scenes): tag names, attributes in document
// order and child elements. Comments, processing instructions and text
// between elements are not kept. Any thread; no shared state.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class UIXMLElement {
 public:
  const std::string& GetTagName() const { return mTagName; }
  /// The attribute's text, or null when the element has no such attribute
  /// (names compare exactly, case included).
  const std::string* GetAttribute(const std::string& inName) const;
  const std::vector<UIXMLElement>& GetChildren() const { return mChildren; }

  /// Parses inBytes; null when they are no well-formed document. The root
  /// element is the answer.
  static std::unique_ptr<UIXMLElement> Parse(const void* inBytes, size_t inByteCount, std::string& outError);

  std::string mTagName;
  std::vector<std::pair<std::string, std::string>> mAttributes;
  std::vector<UIXMLElement> mChildren;
};
