// The log file that /LOG=FILE names, and the lines that open and close every log.
// Portable: the file goes through the file-system seam, and the conversion of the ANSI
// code page's lines to UTF-8 is given to it (on Windows AnsiToUtf8, below).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/product_info.h"
#include "app/setup_log.h"
#include "app/setup_outcome.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"

namespace app {

namespace texts {
inline constexpr const char* kLogFileError = "The log file \"";
inline constexpr const char* kLogFileErrorAfter = "\" cannot be created: ";
// The first line: "PRODUCT setup (PROGRAM), command line: ARGUMENTS".
inline constexpr const char* kLogStart = " setup (";
inline constexpr const char* kLogCommandLine = "), command line: ";
inline constexpr const char* kLogNoArguments = "(none)";
// The last line: "Setup ended: OUTCOME; exit code N".
inline constexpr const char* kLogEnd = "Setup ended: ";
inline constexpr const char* kLogExitCode = "; exit code ";
}  // namespace texts

// The log file could not be created: its name and the system's reason.
class ELogFileError : public runtime::Exception {
public:
    ELogFileError(const std::string& path, std::uint32_t lastError);
};

// Converts one line from the ANSI code page to UTF-8.
using TToUtf8 = std::string (*)(const std::string& ansi);

// The log written to a file: each line in UTF-8 and ended by CR LF, written to the file
// as it comes (no buffer of the program's holds it back, so that a run that breaks off
// leaves every line before it). A line's own CR or LF becomes a blank: one line a step.
// The file is shared for reading while it is written (a person may watch it). A line
// that cannot be written (a full disk) is lost; the run goes on.
class TLogFile final : public ISetupLog {
public:
    // Creates the file, or empties an existing one; raises ELogFileError when it cannot.
    TLogFile(runtime::IFileSystem& fileSystem, const std::string& path, TToUtf8 toUtf8);

    void Line(const std::string& text) override;

private:
    std::unique_ptr<runtime::TFileStream> file_;
    TToUtf8 toUtf8_;
};

// The log's first line: the product's title, the program's path and its arguments.
std::string LogStartLine(const TProductInfo& product, std::string_view program, std::string_view arguments);
// The log's last line: the outcome in words and the exit code the program returns, after
// `ended` (the uninstaller's log has its own).
std::string LogEndLine(TOutcome outcome, int exitCode, const char* ended = texts::kLogEnd);

// The system's ANSI code page's text as UTF-8 (Windows: setup_log_file_win32.cpp).
std::string AnsiToUtf8(const std::string& ansi);

}  // namespace app
