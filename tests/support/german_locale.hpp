// SPDX-License-Identifier: MIT
// Runs a test program the way a GUI host runs: with LC_ALL taken from a
// German environment, where the decimal separator is a comma.
#pragma once

#include <gtest/gtest.h>

namespace sao_test {

// Sets the process's locale to German (de_DE.UTF-8; on Windows the C
// runtime's German_Germany.1252) and checks that it took hold:
// sscanf must now read "9.5" as 9.  Fails the whole program otherwise.
class german_locale_environment : public ::testing::Environment {
public:
    void SetUp() override;
};

} // namespace sao_test
