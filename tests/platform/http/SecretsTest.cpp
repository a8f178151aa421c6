// SPDX-License-Identifier: MIT
// What an error tells holds no password, no ticket, nothing of what a URL carries beside its place.
#include <gmock/gmock.h>

#include "support/Call.h"
#include "support/TLSTestServer.h"

namespace orx::testing {

using namespace platform;
namespace {

using Answer = TLSTestServer::Answer;
using Request = TLSTestServer::Request;
using ::testing::HasSubstr;
using ::testing::Not;

// Everything that the outcome's error says.
std::string textsOf(const Outcome& outcome) {
  std::string texts;
  for (const auto& [key, value] : outcome.error->userInfo())
    texts += value.text().value_or("") + '\n';
  return texts;
}

// One of each kind that is none, and some that lead nowhere.
const std::vector<std::string> badProxies{"http://joe:SECRET@",
                                          "joe:SECRET@proxy:99999",
                                          "http://joe:SE@SECRET@proxy:1",
                                          "http://joe:12/SECRET@proxy:1",
                                          "http://joe:12?SECRET@proxy:1",
                                          "http://joe:12#SECRET@proxy:1",
                                          "socks5h://joe:12/SECRET@proxy:1",
                                          "http://joe:SE CRET@proxy:1",
                                          "http://joe:SECRET%00@127.0.0.1:1",
                                          "http://joe:SECRET@pro xy:1",
                                          "ftp://joe:SECRET@proxy",
                                          "http://joe:SECRET@127.0.0.1:1",
                                          "socks5h://joe:SECRET@127.0.0.1:1",
                                          "https://joe:SECRET@127.0.0.1:1"};

TEST(ErrorText, HoldsNoPasswordOfAProxy) {
  TLSTestServer server({"one.example"}, Answer::reply(200));
  auto configuration = server.configuration();
  for (const auto& proxy : badProxies) {
    for (const bool isConfigured : {true, false}) {
      configuration.setProxy(std::nullopt);
      if (isConfigured) configuration.setProxy(proxy);
      if (!isConfigured) setenv("https_proxy", proxy.c_str(), 1);
      const Outcome outcome = call(configuration, getRequest("https://one.example/"));
      unsetenv("https_proxy");
      ASSERT_EQ(outcome.errorCode(), NSURLErrorCannotConnectToHost) << proxy;
      EXPECT_THAT(textsOf(outcome), HasSubstr("one.example")) << proxy;
      for (const auto* secret : {"joe", "SECRET", "CRET"}) {
        EXPECT_THAT(textsOf(outcome), Not(HasSubstr(secret))) << proxy;
      }
    }
  }
  EXPECT_EQ(server.requests().size(), 0U);
}

TEST(ErrorText, HoldsNoUserNoQueryAndNoFragment) {
  TLSTestServer server({"one.example"}, [](const Request& request) {
    const std::string place =
        request.target == "/port" ? "two.example:x/" : "joe:SECRET@gone.example/x";
    return Answer::reply(302, "", {{"Location", "https://" + place + "?SECRET#SECRET"}});
  });
  auto configuration = server.configuration();
  configuration.setConnectTo("gone.example", {"127.0.0.1", 1});
  for (const std::string url :
       {"https://joe:SECRET@gone.example/x?SECRET#SECRET", "ftp://joe:SECRET@gone.example/x?SECRET",
        "https://one.example/", "https://one.example/port"}) {
    for (const auto& request : {getRequest(url), postRequest(url, "b")}) {
      const Outcome outcome = call(configuration, request);
      ASSERT_NE(outcome.errorCode(), 0) << url;
      EXPECT_THAT(textsOf(outcome), Not(HasSubstr("SECRET"))) << url;
      EXPECT_THAT(textsOf(outcome), Not(HasSubstr("joe"))) << url;
      if (url.ends_with("port")) continue;
      const std::string path = url.ends_with("example/") ? "" : "x";
      EXPECT_THAT(textsOf(outcome), HasSubstr("://gone.example/" + path + '\n')) << url;
    }
  }
}

// A ticket may stand in the path that the service names.
TEST(ErrorText, NamesTheHostAloneOfThePlaceThatARedirectNames) {
  const TLSTestServer server({"one.example"}, [](const Request& request) {
    const std::string scheme = request.target.substr(1);
    return Answer::reply(302, "", {{"Location", scheme + "://gone.example/sso/SECRET"}});
  });
  auto configuration = server.configuration();
  configuration.setConnectTo("gone.example", {"127.0.0.1", 1});
  for (const std::string scheme : {"http", "https"}) {
    const std::string url = "https://one.example/" + scheme;
    for (const auto& request : {getRequest(url), postRequest(url, "b")}) {
      const Outcome outcome = call(configuration, request);
      ASSERT_NE(outcome.errorCode(), 0) << scheme;
      EXPECT_THAT(textsOf(outcome), Not(HasSubstr("SECRET"))) << scheme;
      EXPECT_THAT(textsOf(outcome), HasSubstr(scheme + "://gone.example/\n")) << scheme;
    }
  }
}

}  // namespace
}  // namespace orx::testing
