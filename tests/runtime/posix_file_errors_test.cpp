// Why a POSIX file operation failed, as its message tells: the errno values that have a
// text of their own (a file in the way, a link loop, too many open files) next to the
// ones that had one already, on the machine's real file system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/exception.h"
#include "runtime/posix/posix_file_system.h"
#include "tests/support/test_names.h"

namespace {

namespace fs = std::filesystem;

// Lowers the limit of open files to those open now, so that the next open fails.
class TNoMoreFiles {
public:
    TNoMoreFiles() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    TNoMoreFiles(const TNoMoreFiles&) = delete;
    TNoMoreFiles& operator=(const TNoMoreFiles&) = delete;
    ~TNoMoreFiles() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

struct ErrorRow {
    const char* what;
    // Makes what the operation runs into, in `dir`.
    std::function<void(const fs::path& dir)> setup;
    // The failing operation on a path in `dir` (a Windows path, as callers give).
    std::function<bool(runtime::TPosixFileSystem&, const std::string& dir)> operation;
    const char* message;
};

using test_support::PrintTo;

void MakeFile(const fs::path& path) { std::ofstream(path) << "a file"; }

bool Opens(runtime::TPosixFileSystem& f, const std::string& path) {
    return f.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite) != nullptr;
}

const ErrorRow kRows[] = {
    {"a file where a folder is made", [](const fs::path& d) { MakeFile(d / "sub"); },
     [](runtime::TPosixFileSystem& f, const std::string& d) { return f.MakeDir(d + "\\sub"); },
     "A file or folder of that name is in the way"},
    {"a link that leads to itself, opened", [](const fs::path& d) { fs::create_symlink("loop", d / "loop"); },
     [](runtime::TPosixFileSystem& f, const std::string& d) { return Opens(f, d + "\\loop"); },
     "Too many levels of symbolic links"},
    {"a folder made through a link loop", [](const fs::path& d) { fs::create_symlink("loop", d / "loop"); },
     [](runtime::TPosixFileSystem& f, const std::string& d) { return f.MakeDir(d + "\\loop\\sub"); },
     "Too many levels of symbolic links"},
    {"no file descriptor left", [](const fs::path& d) { MakeFile(d / "a.txt"); },
     [](runtime::TPosixFileSystem& f, const std::string& d) {
         TNoMoreFiles limit;
         return Opens(f, d + "\\a.txt");
     },
     "Too many open files"},
    // The texts that were there before stay as they were.
    {"a missing file", [](const fs::path&) {},
     [](runtime::TPosixFileSystem& f, const std::string& d) { return Opens(f, d + "\\missing.txt"); },
     "File not found"},
    {"a file where a folder is looked for", [](const fs::path& d) { MakeFile(d / "sub"); },
     [](runtime::TPosixFileSystem& f, const std::string& d) { return Opens(f, d + "\\sub\\a.txt"); },
     "Path not found"},
};

class PosixFileErrors : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(PosixFileErrors, NameTheReason) {
    const ErrorRow& row = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("kirv_posix_errors_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    row.setup(dir);
    runtime::TPosixFileSystem f;
    const bool done = row.operation(f, dir.string());
    fs::remove_all(dir);
    ASSERT_FALSE(done);
    EXPECT_EQ(runtime::EInOutError(f.LastError()).Message(), row.message);
}

INSTANTIATE_TEST_SUITE_P(Table, PosixFileErrors, ::testing::ValuesIn(kRows), test_support::RowName());

}  // namespace
