// The file-system seam and links: IsLink tells a symbolic link (dangling or not) by its
// own name, CreateNewFileStream creates only what is new, never opening or following
// what has the name, and RemoveDir removes an empty folder only, a link to one itself.
// Each row runs on the in-memory file system and on the platform's own (POSIX with real
// symbolic links; Win32 without links, which a test cannot make there), so the memory
// model that the tool's tests plant links in behaves as the real one does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "runtime/file_system.h"
#include "runtime/memory/memory_file_system.h"
#include "tests/support/test_names.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kMissing = "<missing>";

// A folder holding file.txt ("old"), sub\inner.txt, the empty folder empty, and the links to-file -> file.txt,
// to-sub -> sub and dangling -> missing.txt (where the platform can make links).
class Place {
public:
    virtual ~Place() = default;
    virtual runtime::IFileSystem& Fs() = 0;
    virtual std::string Root() = 0;  // ends with a backslash
    virtual bool HasLinks() const = 0;
    // The contents of a file (below Root, backslashes) as text, or kMissing when
    // nothing, not even a link, has the name.
    virtual std::string Text(const std::string& relative) = 0;
};

class MemoryPlace : public Place {
public:
    MemoryPlace() {
        fs_.AddFile("C:\\W\\file.txt", {'o', 'l', 'd'});
        fs_.AddFile("C:\\W\\sub\\inner.txt", {'i'});
        fs_.AddFolder("C:\\W\\empty");
        fs_.AddLink("C:\\W\\to-file", "C:\\W\\file.txt");
        fs_.AddLink("C:\\W\\to-sub", "C:\\W\\sub");
        fs_.AddLink("C:\\W\\dangling", "C:\\W\\missing.txt");
    }
    runtime::IFileSystem& Fs() override { return fs_; }
    std::string Root() override { return "C:\\W\\"; }
    bool HasLinks() const override { return true; }
    std::string Text(const std::string& relative) override {
        const std::string path = Root() + relative;
        if (const auto* file = fs_.Find(path); file != nullptr && !fs_.IsLink(path))
            return std::string(file->data.begin(), file->data.end());
        return fs_.IsLink(path) || fs_.DirectoryExists(path) ? "<not a file>" : kMissing;
    }

private:
    runtime::TMemoryFileSystem fs_;
};

// A fresh folder in the temporary folder, through the platform's file system.
class PlatformPlace : public Place {
public:
    PlatformPlace() {
        // Each row runs as a process of its own, and rows run side by side: the name is
        // the row's own, with a random part for the builds that run at the same time.
        const std::string name =
            test_support::AsTestName(::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = stdfs::temp_directory_path() / ("kirv_link_seam_" + name + "_" + std::to_string(std::random_device()()));
        stdfs::remove_all(dir_);
        stdfs::create_directories(dir_ / "sub");
        stdfs::create_directories(dir_ / "empty");
        std::ofstream(dir_ / "file.txt", std::ios::binary) << "old";
        std::ofstream(dir_ / "sub" / "inner.txt", std::ios::binary) << "i";
#ifndef _WIN32
        stdfs::create_symlink(dir_ / "file.txt", dir_ / "to-file");
        stdfs::create_directory_symlink(dir_ / "sub", dir_ / "to-sub");
        stdfs::create_symlink(dir_ / "missing.txt", dir_ / "dangling");
#endif
    }
    ~PlatformPlace() override {
        std::error_code ignored;
        stdfs::remove_all(dir_, ignored);
    }
    runtime::IFileSystem& Fs() override { return runtime::PlatformFileSystem(); }
    std::string Root() override {
        std::string root = dir_.string();
        for (char& c : root)
            if (c == '/') c = '\\';
        return root + "\\";
    }
#ifdef _WIN32
    bool HasLinks() const override { return false; }
#else
    bool HasLinks() const override { return true; }
#endif
    std::string Text(const std::string& relative) override {
        std::string native = relative;
        for (char& c : native)
            if (c == '\\') c = '/';
        const stdfs::path path = dir_ / native;
        const stdfs::file_status own = stdfs::symlink_status(path);
        if (!stdfs::exists(own)) return kMissing;
        if (!stdfs::is_regular_file(own)) return "<not a file>";
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

private:
    stdfs::path dir_;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Place>()> make;
};

struct Row {
    const char* what;
    enum Call { IsLink, CreateNew, RemoveDir } call;
    const char* path;
    bool needsLinks;
    bool result;  // IsLink's answer, or whether the file was created or the folder removed
    const char* created = nullptr;  // the file created, which holds "new" afterwards
    std::uint32_t error = 0;        // RemoveDir's error when it fails (0: any)
};

const Row kRows[] = {
    {"a file is no link", Row::IsLink, "file.txt", false, false},
    {"a folder is no link", Row::IsLink, "sub", false, false},
    {"nothing is no link", Row::IsLink, "missing.txt", false, false},
    {"a link to a file", Row::IsLink, "to-file", true, true},
    {"a link to a folder", Row::IsLink, "to-sub", true, true},
    {"a dangling link", Row::IsLink, "dangling", true, true},
    {"a file reached through a linked folder is no link itself", Row::IsLink, "to-sub\\inner.txt", true, false},
    {"a new name is created", Row::CreateNew, "new.txt", false, true, "new.txt"},
    {"an existing file is not opened", Row::CreateNew, "file.txt", false, false},
    {"a folder is in the way", Row::CreateNew, "sub", false, false},
    {"a link to a file is not followed", Row::CreateNew, "to-file", true, false},
    {"a dangling link is not followed", Row::CreateNew, "dangling", true, false},
    {"a linked folder before the last part is followed", Row::CreateNew, "to-sub\\new.txt", true, true, "sub\\new.txt"},
    {"an empty folder is removed", Row::RemoveDir, "empty", false, true},
    {"a folder with a file in it stays", Row::RemoveDir, "sub", false, false, nullptr, runtime::kErrorDirNotEmpty},
    {"a missing folder is not removed", Row::RemoveDir, "missing", false, false},
    {"a file is no folder to remove", Row::RemoveDir, "file.txt", false, false},
    {"a link to a folder goes itself, the folder stays", Row::RemoveDir, "to-sub", true, true},
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
using test_support::PrintTo;

class LinkSeam : public ::testing::TestWithParam<std::tuple<Kind, Row>> {};

TEST_P(LinkSeam, LinksAreToldAndNotFollowed) {
    const auto& [kind, row] = GetParam();
    const std::unique_ptr<Place> place = kind.make();
    if (row.needsLinks && !place->HasLinks()) GTEST_SKIP() << "no symbolic links can be made here";
    runtime::IFileSystem& fs = place->Fs();
    const std::string path = place->Root() + row.path;
    if (row.call == Row::IsLink) {
        EXPECT_EQ(fs.IsLink(path), row.result);
    } else if (row.call == Row::RemoveDir) {
        EXPECT_EQ(fs.RemoveDir(path), row.result);
        if (row.result) {
            EXPECT_EQ(place->Text(row.path), kMissing);
        } else if (row.error != 0) {
            EXPECT_EQ(fs.LastError(), row.error);
        }
        EXPECT_EQ(place->Text("sub\\inner.txt"), "i");
    } else {
        std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileStream(path);
        ASSERT_EQ(file != nullptr, row.result);
        if (file) {
            EXPECT_EQ(file->Write("new", 3), 3);
        } else {
            EXPECT_EQ(fs.LastError(), runtime::kErrorFileExists);
        }
    }
    // Nothing was written through a link: the file and the dangling link's target are as before.
    if (row.created != nullptr) {
        EXPECT_EQ(place->Text(row.created), "new");
    }
    EXPECT_EQ(place->Text("file.txt"), "old");
    EXPECT_EQ(place->Text("missing.txt"), kMissing);
}

const Kind kKinds[] = {
    {"memory", []() -> std::unique_ptr<Place> { return std::make_unique<MemoryPlace>(); }},
    {"platform", []() -> std::unique_ptr<Place> { return std::make_unique<PlatformPlace>(); }},
};

INSTANTIATE_TEST_SUITE_P(Table, LinkSeam, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kRows)),
                         [](const auto& p) {
                             return test_support::AsTestName(std::string(std::get<0>(p.param).name) + "_" +
                                                             std::get<1>(p.param).what);
                         });

}  // namespace
