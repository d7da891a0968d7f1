// Cases that depend on file permissions, which do not bind root: as root they
// run in a child process that has become the user nobody.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace orb::testing {

inline constexpr uid_t kNobody = 65534;

// `check` returns whether the case held; it runs directly for a user, and for
// root in a child as nobody, which must be able to read what the case needs.
template <typename F>
void ExpectAsUser(F check) {
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
        std::_Exit(check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "exit code 1: the case failed as nobody; 2: root could not become nobody";
}

}  // namespace orb::testing
