// SPDX-License-Identifier: MIT
#include <devserver/CertificateAuthority.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace orx::testing {
namespace {

using devserver::CertificateAuthority;

TEST(CertificateAuthority, IssuesTheCertificateFirstAndItsIssuerAfter) {
  const auto authority = CertificateAuthority::generate();
  const auto issued = authority.issue({"one.example", "127.0.0.1", "::1"});
  EXPECT_TRUE(issued.certificatePEM.ends_with(authority.certificatePEM()));
  EXPECT_GT(issued.certificatePEM.size(), authority.certificatePEM().size());
  EXPECT_TRUE(issued.privateKeyPEM.starts_with("-----BEGIN PRIVATE KEY-----"));
  EXPECT_NE(issued.privateKeyPEM, authority.privateKeyPEM());
}

TEST(CertificateAuthority, IsTheSameWhenReadFromItsTexts) {
  const auto authority = CertificateAuthority::generate();
  const auto kept =
      CertificateAuthority::fromPEM(authority.certificatePEM(), authority.privateKeyPEM());
  EXPECT_EQ(kept.certificatePEM(), authority.certificatePEM());
  EXPECT_TRUE(kept.issue({"one.example"}).certificatePEM.ends_with(authority.certificatePEM()));
}

TEST(CertificateAuthority, RefusesTextsThatAreNoneOrDoNotBelongTogether) {
  const auto authority = CertificateAuthority::generate();
  const auto other = CertificateAuthority::generate();
  EXPECT_THROW(CertificateAuthority::fromPEM("", authority.privateKeyPEM()), std::runtime_error);
  EXPECT_THROW(CertificateAuthority::fromPEM(authority.certificatePEM(), "no key"),
               std::runtime_error);
  EXPECT_THROW(CertificateAuthority::fromPEM(authority.certificatePEM(), other.privateKeyPEM()),
               std::runtime_error);
  EXPECT_THROW(authority.issue({}), std::runtime_error);
}

}  // namespace
}  // namespace orx::testing
