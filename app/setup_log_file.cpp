/*
 * Writes a run's log to a file line by line, converting each line as it is written, and composes
 * the lines that open and close a log.
 */
#include "app/setup_log_file.h"

#include "runtime/ascii.h"

namespace app {

ELogFileError::ELogFileError(const std::string& path, std::uint32_t lastError)
    : Exception(texts::kLogFileError, path, texts::kLogFileErrorAfter, runtime::EInOutError::MessageFor(lastError)) {}

TLogFile::TLogFile(runtime::IFileSystem& fileSystem, const std::string& path, TToUtf8 toUtf8) : toUtf8_(toUtf8) {
    // Created (or emptied), then opened again so that others may read it meanwhile: the
    // seam creates files shared with no one.
    const bool created = fileSystem.CreateFileStream(path) != nullptr;
    // The created stream is not kept: still open, it would refuse this second opening.
    if (created) file_ = fileSystem.OpenFileStream(path, runtime::FileAccess::ReadWrite, runtime::FileShare::Read);
    // One test covers both steps, as a failed creation leaves file_ empty too.
    if (!file_) throw ELogFileError(path, fileSystem.LastError());
}

void TLogFile::Line(const std::string& text) {
    std::string line = toUtf8_(text);
    // Replacing single bytes is sound in UTF-8, where CR and LF are never part of a longer
    // character.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line += "\r\n";
    file_->Write(line.data(), static_cast<std::int32_t>(line.size()));
}

std::string LogStartLine(const TProductInfo& product, std::string_view program, std::string_view arguments) {
    std::string line = product.Title;
    line += texts::kLogStart;
    line += program;
    line += texts::kLogCommandLine;
    line += arguments.empty() ? std::string_view(texts::kLogNoArguments) : arguments;
    return line;
}

std::string LogEndLine(TOutcome outcome, int exitCode, const char* ended) {
    std::string line = ended;
    line += OutcomeRow(outcome).words;
    line += texts::kLogExitCode;
    if (exitCode < 0) line += '-';
    // Subtracting as unsigned gives the magnitude even of the lowest int, which has no positive
    // counterpart: -1 becomes 1, after the sign written above.
    runtime::AppendDecimal(line, exitCode < 0 ? 0u - static_cast<std::uint32_t>(exitCode)
                                              : static_cast<std::uint32_t>(exitCode));
    return line;
}

}  // namespace app
