/*
 * Runs clean_external_address over tables of addresses and compares the whole returned text. A
 * mailto query is filtered field by field, while https, http and tel addresses come back
 * unchanged.
 */
#include "bridge/external_address.h"

#include <gtest/gtest.h>

namespace quillspan::bridge {
namespace {

TEST(ExternalAddress, MailtoKeepsOnlyTheFieldsThatComposeAMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&body=Text%20here", "mailto:a@example.com?subject=Hi&body=Text%20here"},
      {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&attach=/etc/passwd&cc=b@example.com",
       "mailto:a@example.com?subject=Hi&cc=b@example.com"},
      {"mailto:?to=a@example.com&bcc=c@example.com&in-reply-to=%3Cid%40x%3E",
       "mailto:?to=a@example.com&bcc=c@example.com&in-reply-to=%3Cid%40x%3E"},
      // Names are matched as a mail client reads them: any case, escapes decoded.
      {"mailto:a@example.com?ATTACH=/etc/passwd&Subject=Hi", "mailto:a@example.com?Subject=Hi"},
      {"mailto:a@example.com?%61ttach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?attachment=x&x-mailer=y&&subject=", "mailto:a@example.com?subject="},
      {"MAILTO:a@example.com?attach=x", "MAILTO:a@example.com"},
      {"mailto:a@example.com?subject=Hi#attach=x", "mailto:a@example.com?subject=Hi"},
  };
  for (const auto& [address, cleaned] : cases) EXPECT_EQ(clean_external_address(address), cleaned) << address;
}

// The https row carries both an attach field and a fragment, the two things a mailto address
// loses, so filtering must depend on the scheme.
TEST(ExternalAddress, OtherAddressesAreHandedOnAsTheyAre) {
  for (const char* address : {"https://example.com/?attach=x#top", "http://example.com/a?b=c", "tel:+15550100"})
    EXPECT_EQ(clean_external_address(address), address);
}

}  // namespace
}  // namespace quillspan::bridge
