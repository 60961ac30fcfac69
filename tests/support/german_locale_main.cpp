// SPDX-License-Identifier: MIT
// main() for the test programs that run under the German locale.
#include <gtest/gtest.h>

#include "german_locale.hpp"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new sao_test::german_locale_environment);
    return RUN_ALL_TESTS();
}
