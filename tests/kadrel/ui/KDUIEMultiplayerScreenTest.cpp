// The join address check: the classic dotted forms and what they refuse.
#include <gtest/gtest.h>

#include "kadrel/ui/KDUIEMultiplayerScreen.h"

namespace {
TEST(KDIsJoinAddress, ClassicDottedForms) {
  struct Case {
    const char* mText;
    bool mValid;
  };
  for (const Case& theCase : {Case{"192.168.1.20", true}, Case{"10.0.0.1", true}, Case{"127.1", true},
                              Case{"10.1.65535", true}, Case{"3232235796", true}, Case{"0x7f.0.0.1", true},
                              Case{"0177.0.0.1", true}, Case{"1.2.3.4 ", true}, Case{"", false},
                              Case{"256.1.1.1", false}, Case{"1.2.3.4.5", false}, Case{"1.2.3.", false},
                              Case{"1..2.3", false}, Case{"08.1.1.1", false}, Case{"host.example", false},
                              Case{"1.2.3.4x", false}, Case{" 1.2.3.4", false}, Case{"4294967296", false},
                              Case{"255.255.255.255", false}, Case{"1.16777216", false}}) {
    EXPECT_EQ(KDIsJoinAddress(theCase.mText), theCase.mValid) << "\"" << theCase.mText << "\"";
  }
}
}  // namespace
