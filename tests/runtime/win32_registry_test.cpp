// The registry seam on the system's registry (under Wine): a key of the test's own below
// HKEY_CURRENT_USER, read through the wrappers that UserRegistry makes; keys of the test's
// own below both roots of the writing wrappers that SystemRegistry makes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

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

namespace {

// The writing wrappers on each root: what they write, read back through the seam and
// through the system's own calls (the machine's key in the 32-bit view), and removed.
TEST(WritableRegistry, WritesReadsBackAndDeletes) {
    struct Root {
        runtime::TRegistryRoot root;
        HKEY key;
        REGSAM view;
        const char* name;
    };
    const Root roots[] = {
        {runtime::TRegistryRoot::MachineWide, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKEY_LOCAL_MACHINE"},
        {runtime::TRegistryRoot::CurrentUser, HKEY_CURRENT_USER, 0, "HKEY_CURRENT_USER"},
    };
    const std::string path = "Software\\Kirv\\WritableTest\\Entry";
    for (const Root& root : roots) {
        const auto reg = runtime::SystemRegistry()(root.root);
        reg->CreateKey("\\" + path);  // the keys above it are made too
        reg->WriteString("Text", "Quillon 2.03");
        reg->WriteString("Empty", "");
        reg->WriteDword("Number", 0xFFFFFFFEu);
        reg->WriteDword("Text2", 1);
        reg->WriteString("Text2", "over a number");
        std::uint32_t number = 0;
        EXPECT_TRUE(reg->ReadDword("Number", number)) << root.name;
        EXPECT_EQ(number, 0xFFFFFFFEu) << root.name;
        EXPECT_FALSE(reg->ReadDword("Missing", number)) << root.name;
        EXPECT_THROW(reg->ReadDword("Text", number), runtime::ERegistryException) << root.name;
        reg->CloseKey();
        ASSERT_TRUE(reg->OpenKey(path)) << root.name;
        EXPECT_EQ(reg->ReadString("Text"), "Quillon 2.03") << root.name;
        EXPECT_EQ(reg->ReadString("Text2"), "over a number") << root.name;
        EXPECT_THROW(reg->ReadString("Number"), runtime::ERegistryException) << root.name;

        // As the system's calls see them: the types, the text with its NUL, in the view.
        HKEY opened = nullptr;
        ASSERT_EQ(::RegOpenKeyExA(root.key, path.c_str(), 0, KEY_READ | root.view, &opened), ERROR_SUCCESS)
            << root.name;
        runtime::win32::RegKey owned(opened);
        char text[32] = {};
        DWORD type = 0, size = sizeof text;
        EXPECT_EQ(::RegQueryValueExA(opened, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << root.name;
        EXPECT_EQ(size, 13u) << root.name;
        DWORD value = 0;
        size = sizeof value;
        EXPECT_EQ(::RegQueryValueExA(opened, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << root.name;
        owned.Reset();

        // A key opened for reading takes no values; a key with keys below it stays.
        try {
            reg->WriteString("Text", "x");
            ADD_FAILURE() << root.name << ": no exception";
        } catch (const runtime::ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Cannot write the registry value \"") + root.name + "\\" + path +
                                       "\\Text\": access denied");
        }
        EXPECT_THROW(reg->DeleteKey("Software\\Kirv\\WritableTest"), runtime::ERegistryException) << root.name;

        EXPECT_TRUE(reg->DeleteKey(path)) << root.name;
        EXPECT_FALSE(reg->OpenKey(path)) << root.name;
        EXPECT_FALSE(reg->DeleteKey(path)) << root.name;
        EXPECT_TRUE(reg->DeleteKey("Software\\Kirv\\WritableTest")) << root.name;
    }
}

}  // namespace
