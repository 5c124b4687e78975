#include "Version.h"

#include <gtest/gtest.h>

using Pups::Backend::CompareVersions;
using Pups::Backend::IsVersionText;

TEST(BackendVersion, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},        {"1.9", "1.10", -1},
        {"1.2", "1.2.0", 0},       {"1.2.1", "1.2", 1},
        {"0.1.0-dev", "0.1.0", 0}, {"2", "10", -1},
        {"1.02", "1.2", 0},        {"3.0.0", "2.99.99", 1},
        {"1.0", "1.0.1", -1},      {"99999999999999999999", "1", 1},
    };
    for (const Case& c : cases) {
        const int result = CompareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(BackendVersion, OnlyTextsStartingWithADigitAreVersions) {
    EXPECT_TRUE(IsVersionText("0.1"));
    EXPECT_FALSE(IsVersionText(""));
    EXPECT_FALSE(IsVersionText("v1.2"));
}
