// XML documents read with pugixml into the engine's element tree.
#include "engine/ui/UIXMLElement.h"

#include <pugixml.hpp>

namespace {
/// Documents nest only a few levels; deeper ones are refused rather than
/// copied by a deep recursion.
constexpr int kMaxDepth = 64;

// Copies one node and, by recursion, its child elements into strings of the tree's own, so the
// result outlives the pugixml document in Parse. The root has depth 0, so depth 64 still passes
// and 65 fails. A failure leaves outElement partly filled, and Parse then drops the whole tree.
bool CopyElement(const pugi::xml_node& inNode, UIXMLElement& outElement, int inDepth) {
  if (inDepth > kMaxDepth) return false;
  outElement.mTagName = inNode.name();
  for (const pugi::xml_attribute& theAttribute : inNode.attributes()) {
    outElement.mAttributes.emplace_back(theAttribute.name(), theAttribute.value());
  }
  for (const pugi::xml_node& theChild : inNode.children()) {
    if (theChild.type() != pugi::node_element) continue;
    outElement.mChildren.emplace_back();
    // The reference from back() stays valid because the recursion adds only to the child's own
    // list, not to this one.
    if (!CopyElement(theChild, outElement.mChildren.back(), inDepth + 1)) return false;
  }
  return true;
}
}  // namespace

const std::string* UIXMLElement::GetAttribute(const std::string& inName) const {
  for (const auto& theAttribute : mAttributes) {
    // The first match wins if a name is repeated. The pointer refers into mAttributes and lasts
    // only while that list is unchanged.
    if (theAttribute.first == inName) return &theAttribute.second;
  }
  return nullptr;
}

std::unique_ptr<UIXMLElement> UIXMLElement::Parse(const void* inBytes, size_t inByteCount, std::string& outError) {
  pugi::xml_document theDocument;
  const pugi::xml_parse_result theResult =
      theDocument.load_buffer(inBytes, inByteCount, pugi::parse_default, pugi::encoding_auto);
  if (!theResult) {
    // outError is written only on failure; success leaves the caller's string as it was.
    outError = theResult.description();
    return nullptr;
  }
  const pugi::xml_node theRoot = theDocument.document_element();
  if (!theRoot) {
    outError = "no root element";
    return nullptr;
  }
  auto theElement = std::make_unique<UIXMLElement>();
  if (!CopyElement(theRoot, *theElement, 0)) {
    outError = "elements nested too deep";
    return nullptr;
  }
  return theElement;
}
