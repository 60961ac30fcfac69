// SPDX-License-Identifier: MIT
#include "german_locale.hpp"

#include <clocale>
#include <cstdio>

namespace sao_test {

#if defined(_WIN32)
constexpr const char *german_locale = "German_Germany.1252";
#else
constexpr const char *german_locale = "de_DE.UTF-8";
#endif

void german_locale_environment::SetUp() {
    ASSERT_NE(std::setlocale(LC_ALL, german_locale), nullptr)
        << "the " << german_locale << " locale is missing: run 'make setup-check'";
    double value = 0.0;
    // With a comma as the separator, the scan stops at the point: one field converts and value is
    // 9.0. Were the point still taken, value would be 9.5 and the last assertion would fail.
    ASSERT_EQ(std::sscanf("9.5", "%lf", &value), 1);
    ASSERT_EQ(value, 9.0)
        << "the German locale is set but does not read a comma as the decimal point";
}

} // namespace sao_test
