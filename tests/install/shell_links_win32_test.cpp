// The shortcut routines on the system's shell link object (under Wine): the shortcut
// they write, read back through IShellLinkA; the 260-character file names; the error a
// failing call gives.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "app/shell_links.h"
#include "app/shell_links_win32.h"
#include "runtime/registry.h"
#include "tests/support/win32_files.h"

namespace {

// COM has to be initialised on a thread before CoCreateInstance works there. Google Test calls
// SetUp once, before the first test and on the thread that runs the tests, so the fixtures below
// can create shell links without initialising anything themselves.
class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::OleInitialize(nullptr); }
    void TearDown() override { ::OleUninitialize(); }
};
// The registration runs during static initialisation, so it is in place before RUN_ALL_TESTS
// starts. Google Test takes ownership of the object and deletes it; the pointer must not be
// deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

// A Shell Folders key whose Programs value is a folder of the test's own.
class ProgramsIn : public runtime::IRegistry {
public:
    explicit ProgramsIn(std::string folder) : folder_(std::move(folder)) {}
    bool OpenKey(const std::string&) override { return true; }
    // Every key opens, but only the value named Programs has text; any other name reads as an
    // empty string.
    std::string ReadString(const std::string& name) override { return name == "Programs" ? folder_ : std::string(); }
    void CloseKey() override {}

private:
    std::string folder_;
};

// GetTempPathA ends its result with a backslash, so the name is appended directly. The returned
// path has no backslash at its end; callers that need one add it. A folder left by an earlier run
// is used again, with whatever it holds.
std::string TempFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The defaults differ from what the test expects of a good shortcut (icon index 0, SW_SHOWNORMAL,
// hotkey 0), so a load that gave up early cannot pass for a successful one.
struct ReadBack {
    std::string path, arguments, description, workdir, icon;
    int iconIndex = -1, showCmd = -1;
    WORD hotkey = 0xFFFF;
};

// Reads a shortcut through the shell's own object rather than through TShellLinks, so that a
// mistake in the writing code is not repeated in the reading. On the first failing step the
// defaults are returned.
ReadBack Load(const std::string& lnk) {
    ReadBack r;
    app::TComRef<IShellLinkA> link;
    if (::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Put()) != S_OK)
        return r;
    app::TComRef<IPersistFile> file;
    if (link->QueryInterface(IID_IPersistFile, file.Put()) != S_OK) return r;
    const auto wide = app::WideFileName(lnk);
    if (file->Load(wide.data(), STGM_READ) != S_OK) return r;
    // One buffer serves all the text properties: each is copied into its string before the next
    // call overwrites it.
    char text[1024] = {};
    // SLGP_RAWPATH asks for the path as the shortcut stores it, with environment variables not
    // expanded.
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    r.path = text;
    link->GetArguments(text, sizeof text);
    r.arguments = text;
    link->GetDescription(text, sizeof text);
    r.description = text;
    link->GetWorkingDirectory(text, sizeof text);
    r.workdir = text;
    link->GetIconLocation(text, sizeof text, &r.iconIndex);
    r.icon = text;
    link->GetShowCmd(&r.showCmd);
    link->GetHotkey(&r.hotkey);
    return r;
}

class Win32ShellLinks : public ::testing::Test {
protected:
    // The lambda holds its own copy of the folder name, so it stays valid after the argument is
    // gone. The explicit unique_ptr makes it return the interface type rather than ProgramsIn.
    std::unique_ptr<app::TShellLinks> LinksInto(const std::string& programs) {
        return std::make_unique<app::TShellLinks>(
            platform_, [programs] { return std::unique_ptr<runtime::IRegistry>(std::make_unique<ProgramsIn>(programs)); });
    }
    app::TWin32ShellLinkPlatform platform_;
};

TEST_F(Win32ShellLinks, StartMenuShortcutReadsBackWithEveryProperty) {
    const std::string programs = TempFolder("kirv-programs");
    const std::string dest = TempFolder("kirv-dest") + "\\";
    test_support::WriteWholeFile(dest + "QUILLON.EXE", "");
    const std::string lnk = programs + "\\Quillon.lnk";
    ::DeleteFileA(lnk.c_str());
    const std::unique_ptr<app::TShellLinks> links = LinksInto(programs);
    EXPECT_EQ(app::AddStartMenuShortcut(*links, dest, app::TProductInfo{}), lnk);
    ASSERT_NE(::GetFileAttributesA(lnk.c_str()), INVALID_FILE_ATTRIBUTES);
    // What the uninstall reads to tell the shortcut is still the installed program's.
    EXPECT_EQ(links->ShortcutTarget(lnk), dest + "QUILLON.EXE");
    EXPECT_EQ(links->ShortcutTarget(programs + "\\NoSuch.lnk"), "");
    const ReadBack r = Load(lnk);
    EXPECT_EQ(r.path, dest + "QUILLON.EXE");
    EXPECT_EQ(r.arguments, "");
    EXPECT_EQ(r.description, dest + "QUILLON.EXE");
    EXPECT_EQ(r.workdir, dest);
    EXPECT_EQ(r.icon, dest + "QUILLON.EXE");
    EXPECT_EQ(r.iconIndex, 0);
    EXPECT_EQ(r.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(r.hotkey, 0);
}

TEST_F(Win32ShellLinks, TargetThatIsNotThereIsRefusedWithTheShellsResult) {
    // The shell answers a missing target with S_FALSE (1), which counts as a failure.
    const std::string programs = TempFolder("kirv-programs-missing");
    try {
        LinksInto(programs)->CreateShortcut("Quillon", "", "Programs", "Quillon");
        ADD_FAILURE() << "no exception";
    } catch (const app::EShellOleError& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // GetLastError digits after the last $ are left open because they may vary.
        EXPECT_EQ(e.Message().rfind("OLE function call failed. HResult is $1. GetLastError is $", 0), 0u) << e.Message();
    }
    EXPECT_EQ(::GetFileAttributesA((programs + "\\Quillon.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32ShellLinks, UpdatingAShortcutThatIsNotThereFailsAtLoad) {
    const std::string programs = TempFolder("kirv-programs-none");
    try {
        LinksInto(programs)->UpdateShortcut(programs + "\\None.lnk", app::StartMenuShortcutInfo("C:\\", "QUILLON.EXE"));
        ADD_FAILURE() << "no exception";
    } catch (const app::EShellOleError& e) {
        // A failure HRESULT has its top bit set, so its eight hex digits start with 8 or higher,
        // as in 80070002. That tells this case from the S_FALSE above, which prints as $1.
        EXPECT_EQ(e.Message().rfind("OLE function call failed. HResult is $8", 0), 0u) << e.Message();
    }
}

TEST(WideFileName, AtMost259CharactersAndTheZero) {
    const std::string fits = "C:\\" + std::string(256, 'a');  // 259 characters
    const auto wide = app::WideFileName(fits);
    // Building the string from the pointer stops at the first zero, so this also checks that the
    // terminator follows character 259 and fills the 260th place.
    EXPECT_EQ(std::wstring(wide.data()), L"C:\\" + std::wstring(256, L'a'));
    // One more does not fit: not cut short, but empty.
    EXPECT_EQ(std::wstring(app::WideFileName(fits + "b").data()), L"");
    EXPECT_EQ(std::wstring(app::WideFileName("").data()), L"");
    // Converted from the ANSI code page (1252 here: 0xE9 is e acute).
    EXPECT_EQ(std::wstring(app::WideFileName("caf\xE9.lnk").data()), L"caf\u00E9.lnk");
}

TEST_F(Win32ShellLinks, ShortcutPathTooLongForTheNameBufferIsNeverWritten) {
    // A Programs folder whose shortcut path has more than 259 characters: the first Save
    // goes to an empty name (nothing is written), and the update's Load then fails.
    std::string programs = TempFolder("kirv-long");
    while (programs.size() < 240) {
        programs += "\\" + std::string(20, 'd');
        ::CreateDirectoryA(programs.c_str(), nullptr);
    }
    const std::string dest = TempFolder("kirv-dest-long") + "\\";
    test_support::WriteWholeFile(dest + "QUILLON.EXE", "");
    EXPECT_THROW(app::AddStartMenuShortcut(*LinksInto(programs), dest, app::TProductInfo{}), app::EShellOleError);
    EXPECT_EQ(::GetFileAttributesA((programs + "\\Quillon.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
