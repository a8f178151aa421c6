// SPDX-License-Identifier: MIT
// What lies in the process's memory of a proxy's password, once nobody needs it any more.
#include <ORXAccount/platform/URLSessionConfiguration.h>
#include <gtest/gtest.h>

#include "platform/http/curl/Proxy.h"
#include "support/MemoryScan.h"

namespace orx::testing {

using namespace platform;
namespace {

// Each with both, and only the second one is looked for, since a function that is looked up at its
// first call has the processor's registers saved on the stack meanwhile.
const Canary first("first");
const Canary second("second");

std::string proxyWith(const Canary& password) {
  std::string secret = password.text();
  std::string url;
  url.reserve(200);
  url.append("http://joe:").append(secret).append("@127.0.0.1:1");
  wipeHosts(secret);
  return url;
}

TEST(ProxyPassword, IsGoneWithTheProxy) {
  for (const auto* password : {&first, &second}) {
    std::string url = proxyWith(*password);
    {
      const auto proxy = parsedProxy(url);
      ASSERT_TRUE(proxy);
      EXPECT_GT(password->copies(), 1U);
    }
    wipeHosts(url);
  }
  EXPECT_EQ(second.copies(), 0U);
}

TEST(ProxyPassword, IsGoneWithTheConfigurationThatHeldIt) {
  std::size_t held = 0;
  std::size_t left = 0;
  for (const auto* password : {&first, &second}) {
    URLSessionConfiguration configuration;
    configuration.setProxy(proxyWith(*password));
    const URLSessionConfiguration copy = configuration;
    configuration.setProxyExceptions("one.example");
    held = password->copies();
    configuration.setProxy("");
    left = password->copies();
  }
  EXPECT_EQ(held, 2U);
  EXPECT_EQ(left, 1U);
  EXPECT_EQ(second.copies(), 0U);
}

}  // namespace
}  // namespace orx::testing
