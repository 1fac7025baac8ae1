// ASCII letter case, the one way the program folds it: only the letters A to Z change.
#include <gtest/gtest.h>

#include "runtime/ascii.h"

namespace {

TEST(LowerAscii, OnlyLettersAToZ) {
    EXPECT_EQ(runtime::LowerAscii("C:\\Program Files\\Q-2.03\\\xC4Z@[`{"), "c:\\program files\\q-2.03\\\xC4z@[`{");
}

}  // namespace
