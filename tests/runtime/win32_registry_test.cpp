// The registry seam on the system's registry (under Wine): a key of the test's own below
// HKEY_CURRENT_USER, read through the wrappers that UserRegistry makes.
#include <gtest/gtest.h>

#include <windows.h>

#include "runtime/registry.h"
#include "runtime/win32/handle.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\Kirv\\RegistryTest";
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
        runtime::win32::RegKey owned(key);
        const char text[] = "1 2 3";
        const DWORD number = 7;
        ::RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        ::RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryTest, ReadsStringsAndRefusesOtherTypes) {
    const auto reg = runtime::UserRegistry()();
    EXPECT_EQ(reg->ReadString("Text"), "");  // no key open
    ASSERT_TRUE(reg->OpenKey("\\Software\\Kirv\\RegistryTest"));
    EXPECT_EQ(reg->ReadString("Text"), "1 2 3");
    EXPECT_EQ(reg->ReadString("Missing"), "");
    try {
        reg->ReadString("Number");
        ADD_FAILURE() << "no exception";
    } catch (const runtime::ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Number'");
    }
    // A key that is not there is not made, and the key opened before is closed.
    EXPECT_FALSE(reg->OpenKey("Software\\Kirv\\NoSuchKey"));
    EXPECT_EQ(reg->ReadString("Text"), "");
    HKEY made = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kirv\\NoSuchKey", 0, KEY_READ, &made), ERROR_SUCCESS);
    runtime::win32::RegKey owned(made);
    // Without the leading backslash the path starts at the root too.
    ASSERT_TRUE(reg->OpenKey("Software\\Kirv\\RegistryTest"));
    EXPECT_EQ(reg->ReadString("Text"), "1 2 3");
    reg->CloseKey();
    EXPECT_EQ(reg->ReadString("Text"), "");
}

}  // namespace
