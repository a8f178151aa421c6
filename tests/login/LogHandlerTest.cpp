// SPDX-License-Identifier: MIT
#include <ORXAccount/CallbackExecutor.h>
#include <ORXAccount/LogHandler.h>
#include <ORXAccount/ORVAAccountConstants.h>
#include <ORXAccount/platform/Keychain.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/SignInFixture.h"
#include "support/StorageHome.h"

// What the host's log handler is told.
namespace orx {
namespace {

using namespace orx::testing;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

struct Line {
  LogLevel level;
  std::string text;
};

class TheLogHandler : public SignInFixture {
 protected:
  TheLogHandler() {
    setLogHandler([lines = lines_](LogLevel level, std::string_view line) {
      lines->put({level, std::string(line)});
    });
  }
  ~TheLogHandler() override {
    setLogHandler({});
    setKeychainPolicy(KeychainPolicy::PreferSecretService);
  }

  Line line() const { return lines_->take(); }
  std::size_t waiting() const { return lines_->count(); }
  static void initialise() {
    ORVAAccount::sharedInstance()->initializeWithLaunchOptions_appKey_appID_isStage(
        std::nullopt, "my-key", "my-app", false);
  }
  static std::filesystem::path keychainFolder() {
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "orxaccount";
  }

 private:
  const std::shared_ptr<Mailbox<Line>> lines_ = std::make_shared<Mailbox<Line>>();
};

TEST_F(TheLogHandler, HearsOfATransferThatFailsWithHostAndCause) {
  answerWith(Answer::hangUp(TLSTestServer::End::cut));
  const Report outcome =
      outcomeOf([&](auto handler) { api()->login_completionHandler({}, handler); });
  const Line told = line();
  EXPECT_EQ(told.level, LogLevel::Warning);
  EXPECT_EQ(told.text, outcome.error->localizedDescription());
  EXPECT_THAT(told.text, HasSubstr(kGlobalHost));
}

TEST_F(TheLogHandler, HearsNothingOfACallThatTheServiceRefuses) {
  answerWithRefusal("no");
  EXPECT_NE(outcomeOf([&](auto handler) { api()->login_completionHandler({}, handler); }).error,
            nullptr);
  EXPECT_EQ(waiting(), 0U);
}

TEST_F(TheLogHandler, HearsOfDataThatIsNoXMLWithoutTheDataInPlaceOfStandardError) {
  answerWith(soapAnswer(resultBlock("0", "OK", "String", "the ticket xyz")));
  ::testing::internal::CaptureStderr();
  manager()->loginWithTicket("xyz");
  EXPECT_EQ(report().error, nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const Line told = line();
  EXPECT_EQ(told.level, LogLevel::Warning);
  EXPECT_EQ(told.text, "[OrvaAccount] The return data is not XML format: 14 bytes of text");
}

TEST_F(TheLogHandler, HearsOfAbsentDataAsNull) {
  answerWith(soapAnswer(resultBlock("0", "OK", "String", std::nullopt)));
  manager()->loginWithTicket("xyz");
  EXPECT_EQ(line().text, "[OrvaAccount] The return data is not XML format: (null)");
  report();
}

TEST_F(TheLogHandler, HearsOfAFileThatStandsInForTheKeyring) {
  signIn("ada");
  const Line told = line();
  EXPECT_EQ(told.level, LogLevel::Info);
  EXPECT_THAT(told.text, HasSubstr("in a file"));
}

TEST_F(TheLogHandler, HearsNothingOfAFileThatTheHostHasChosen) {
  setKeychainPolicy(KeychainPolicy::FileOnly);
  signIn("ada");
  manager()->logout();
  EXPECT_EQ(waiting(), 0U);
}

TEST_F(TheLogHandler, HearsWhyAStoredUserCannotBeRead) {
  signIn("ada");
  line();
  for (const auto& entry : std::filesystem::directory_iterator(keychainFolder())) {
    if (entry.path().extension() != ".lock") writeContent(entry.path(), "damaged");
  }
  initialise();
  const Line told = line();
  EXPECT_EQ(told.level, LogLevel::Error);
  EXPECT_THAT(told.text,
              AllOf(HasSubstr(keychainStatus().description()), HasSubstr(keychainStatus().path()),
                    HasSubstr(keychainStatus().remedy())));
}

TEST_F(TheLogHandler, HearsWhyAUserCannotBeStored) {
  std::filesystem::create_directories(keychainFolder().parent_path());
  writeContent(keychainFolder(), "a file in the place of the folder");
  signIn("ada");
  const Line told = line();
  EXPECT_EQ(told.level, LogLevel::Error);
  EXPECT_THAT(told.text, HasSubstr(keychainFolder().string()));
}

TEST_F(TheLogHandler, IsCalledWithNoLockHeld) {
  Mailbox<std::string> heard;
  setLogHandler([&](LogLevel, std::string_view line) {
    // Each of these waits for a lock of the library's.
    setLogHandler({});
    setCallbackExecutor({});
    (void)keychainStatus();
    ORVAAccountUser::setCurrentUser(nullptr);
    initialise();
    api()->parameterListWithName_completionHandler("country", [](const auto&, const auto&) {});
    heard.put(std::string(line));
  });
  signIn("ada");
  EXPECT_THAT(heard.take(), HasSubstr("in a file"));
  setLogHandler([&](LogLevel, std::string_view line) {
    ORVAAccountUser::setCurrentUser(nullptr);
    api()->parameterListWithName_completionHandler("country", [](const auto&, const auto&) {});
    heard.put(std::string(line));
  });
  answerWith(Answer::hangUp(TLSTestServer::End::cut));
  outcomeOf([&](auto handler) { api()->login_completionHandler({}, handler); });
  EXPECT_THAT(heard.take(), HasSubstr(kGlobalHost));
  setLogHandler({});
}

TEST_F(TheLogHandler, IsToldNoPasswordTicketOrKey) {
  const Dictionary parameters{
      {"login", "ada"}, {"passwd", "a-password"}, {"sso_ticket", "a-ticket"}};
  const auto attempt = [&] {
    manager()->loginWithParameters(parameters);
    manager()->loginOpenIDV2WithParameters(parameters);
    manager()->loginWithTicket("a-ticket");
    for (int outcomes = 0; outcomes < 3; ++outcomes) report();
  };
  ORVAAccount::sharedInstance()->setAppKey("a-key");
  answerWith(Answer::hangUp(TLSTestServer::End::cut));
  attempt();
  // The service may repeat what it was sent.
  const std::string echo = "a-password a-ticket a-key";
  answerWith(soapAnswer(resultBlock("0", echo, "String", echo)));
  attempt();
  answerWith(echo, 500);
  attempt();
  URLSessionConfiguration configuration = server().configuration();
  configuration.setProxy("http://user:a-password@127.0.0.1:1");
  URLSessionConfiguration::setDefaultConfiguration(configuration);
  attempt();
  URLSessionConfiguration::setDefaultConfiguration(server().configuration());
  // Stored nowhere, with an error for each try.
  std::filesystem::create_directories(keychainFolder().parent_path());
  writeContent(keychainFolder(), echo);
  answerWithRecord(R"({"login":"ada","sso_ticket":"a-ticket"})");
  manager()->loginWithParameters(parameters);
  report();
  initialise();
  EXPECT_GT(waiting(), 6U);
  while (waiting() > 0) {
    const std::string told = line().text;
    EXPECT_THAT(told, AllOf(Not(HasSubstr("a-password")), Not(HasSubstr("a-ticket")),
                            Not(HasSubstr("a-key"))));
  }
}

}  // namespace
}  // namespace orx
