// XML documents as element trees: what is kept, what is skipped and what is
// refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UIXMLElement.h"

TEST(UIXMLElement, KeepsElementsAndAttributesSkippingEverythingElse) {
  // The root holds text, a processing instruction and a comment beside its two child elements, so
  // a child count of 2 shows that none of these became a node.
  const std::string theText =
      "<?xml version=\"1.0\"?><!-- a --><Root A=\"1\" b=\"two\">text<?pi x?><!-- c --><Child/>"
      "<Other Z=\"\"><Inner/></Other></Root>";
  std::string theError;
  const auto theRoot = UIXMLElement::Parse(theText.data(), theText.size(), theError);
  ASSERT_NE(theRoot, nullptr) << theError;
  EXPECT_EQ(theRoot->GetTagName(), "Root");
  ASSERT_NE(theRoot->GetAttribute("b"), nullptr);
  EXPECT_EQ(*theRoot->GetAttribute("b"), "two");
  EXPECT_EQ(theRoot->GetAttribute("a"), nullptr) << "names compare with their case";
  ASSERT_EQ(theRoot->GetChildren().size(), 2u);
  EXPECT_EQ(theRoot->GetChildren()[1].GetTagName(), "Other");
  // An attribute with an empty value is still found; a null pointer means only that the attribute
  // is absent.
  ASSERT_NE(theRoot->GetChildren()[1].GetAttribute("Z"), nullptr);
  EXPECT_EQ(theRoot->GetChildren()[1].GetChildren().size(), 1u);
}

TEST(UIXMLElement, RefusesBrokenAndTooDeepDocuments) {
  std::string theError;
  // Child is still open when the end tag of Root arrives, so the tags do not match.
  const std::string theBroken = "<Root><Child></Root>";
  EXPECT_EQ(UIXMLElement::Parse(theBroken.data(), theBroken.size(), theError), nullptr);
  EXPECT_FALSE(theError.empty());
  // Well-formed as far as it goes, but without a root element there is no tree to return.
  const std::string theEmpty = "<!-- only a comment -->";
  EXPECT_EQ(UIXMLElement::Parse(theEmpty.data(), theEmpty.size(), theError), nullptr);
  // These tags all match, so depth alone can be the reason for the refusal. With 60 levels
  // accepted below, the limit lies somewhere from 60 to 99.
  std::string theDeep;
  for (int i = 0; i < 100; ++i) theDeep += "<a>";
  for (int i = 0; i < 100; ++i) theDeep += "</a>";
  EXPECT_EQ(UIXMLElement::Parse(theDeep.data(), theDeep.size(), theError), nullptr);
  std::string theFine;
  for (int i = 0; i < 60; ++i) theFine += "<a>";
  for (int i = 0; i < 60; ++i) theFine += "</a>";
  EXPECT_NE(UIXMLElement::Parse(theFine.data(), theFine.size(), theError), nullptr);
}
