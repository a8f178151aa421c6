// SPDX-License-Identifier: MIT
// What an error tells holds no password, no ticket, nothing of what a URL carries beside its place.
// And a body is wiped before anybody learns that its call is over.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <mutex>

#include "platform/process/ForkSafety.h"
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

// What lies in this process's memory, in use or not; empty where there is none.
std::string memoryAt(const void* place, std::size_t size) {
  std::string bytes(size, '\0');
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  const auto count = pread(memory, bytes.data(), size, reinterpret_cast<off_t>(place));
  close(memory);
  bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return bytes;
}

// Without the pool the outcome stays where it is, and the body must be gone by then.
TEST(Body, IsWipedBeforeTheCallIsReported) {
  Mailbox<bool> mayAnswer;
  TLSTestServer server({"one.example"}, [&](const Request&) {
    return mayAnswer.take() ? Answer::reply(200) : Answer::silence();
  });
  const std::string secret(100, 's');
  bool isWiped = false;
  // The leader may come from its reactor, and wait for the pool, before the answer is there.
  for (std::size_t round = 1; round <= 20 && !isWiped; ++round) {
    URLRequest request = postRequest("https://one.example/", secret);
    // Freeing memory writes where it begins.
    const char* middle = request.httpBody->data() + secret.size() / 2;
    const auto outcomes = std::make_shared<Outcomes>();
    start(server.configuration(), std::move(request), into(outcomes));
    server.awaitRequests(round);
    {
      const std::lock_guard lock(forkLocks.workerPool);
      mayAnswer.put(true);
      isWiped = eventually([&] { return memoryAt(middle, 10).find('s') == std::string::npos; },
                           std::chrono::milliseconds(100));
    }
    EXPECT_EQ(outcomes->take().statusCode, 200);
  }
  EXPECT_TRUE(isWiped);
}

}  // namespace
}  // namespace orx::testing
