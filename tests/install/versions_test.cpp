// Version strings as numbers (the version resource's, and the comparison with an
// installed product's version), and the texts that name both versions.
#include <gtest/gtest.h>

#include <vector>

#include "app/uninstall_entry.h"
#include "app/version_numbers.h"

namespace {

TEST(VersionNumbers, FirstRunOfNumbers) {
    struct Case {
        const char* version;
        unsigned numbers[4];
        bool ok;
    };
    const Case cases[] = {
        {"2.03", {2, 3, 0, 0}, true},           {"4.1.7", {4, 1, 7, 0}, true},
        {"1.2.3.4.5", {1, 2, 3, 4}, true},      {"10.0 beta 2", {10, 0, 0, 0}, true},
        {"v2.1", {2, 1, 0, 0}, true},           {"", {0, 0, 0, 0}, true},
        {"Gold", {0, 0, 0, 0}, true},           {"3.", {3, 0, 0, 0}, true},
        {"65535.1", {65535, 1, 0, 0}, true},    {"65536", {0, 0, 0, 0}, false},
        {"1.99999999999", {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        unsigned n[4];
        EXPECT_EQ(app::VersionNumbers(c.version, n), c.ok) << c.version;
        if (c.ok) {
            EXPECT_EQ(std::vector<unsigned>(n, n + 4), std::vector<unsigned>(c.numbers, c.numbers + 4)) << c.version;
        }
    }
}

// By numbers, not by text: 2.10 is newer than 2.9, 2.03 the same as 2.3.
TEST(VersionNumbers, OlderByNumbers) {
    struct Case {
        const char* version;
        const char* installed;
        bool older;
    };
    const Case cases[] = {
        {"2.03", "2.10", true},     {"2.9", "2.10", true},    {"2.10", "2.9", false},    {"2.03", "2.3", false},
        {"2.3", "2.03", false},     {"2.03", "2.03.1", true}, {"2.03.1", "2.03", false}, {"1.0.0.1", "1.0.0.2", true},
        {"4.1 beta", "4.1", false}, {"", "1.0", true},        {"1.0", "", false},        {"Gold", "Gold", false},
        {"1.0", "70000.1", false},  {"70000", "1.0", false},  {"9", "10", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::OlderVersion(c.version, c.installed), c.older) << c.version << " " << c.installed;
}

TEST(VersionNumbers, OlderThanInstalledNeedsAnEntryAndNamesBothVersions) {
    app::TProductInfo product;  // 2.03
    EXPECT_TRUE(app::OlderThanInstalled(product, {true, "C:\\Q", "3.0"}));
    EXPECT_FALSE(app::OlderThanInstalled(product, {false, "", "3.0"}));
    EXPECT_FALSE(app::OlderThanInstalled(product, {true, "C:\\Q", "2.03"}));
    // Each version put in once, as it is (one that holds %s too).
    EXPECT_EQ(app::OlderVersionText(app::texts::kOlderVersionRefused, product, {true, "C:\\Q", "3.0 %s"}),
              "A newer version of this product (3.0 %s) is already installed: version 2.03 is not installed over it.");
}

}  // namespace
