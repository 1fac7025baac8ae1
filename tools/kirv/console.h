// The tool's standard error: error reports ("kirv: " and the message) and, when
// standard error is a terminal, one progress bar for the whole job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kirv {

class TConsole {
public:
    TConsole();
    // Error lines go to `errors` (without "kirv: " and the line end) instead of standard
    // error, and no progress is drawn; for running commands inside tests.
    explicit TConsole(std::function<void(const std::string&)> errors);
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;
    ~TConsole();

    // "kirv: MESSAGE", with control bytes shown escaped (messages may quote entry names).
    void Error(const std::string& message);
    // "kirv: SUBJECT: MESSAGE".
    void Error(const std::string& subject, const std::string& message);
    void Note(const std::string& message);

    // -q: nothing but errors (no notes, no progress, no summary); -v: each entry's name as
    // it is packed or extracted (Listed), on standard output, or on standard error when
    // standard output carries the archive.
    enum class TVerbosity { Quiet, Normal, Verbose };
    void SetVerbosity(TVerbosity verbosity);
    bool Quiet() const { return verbosity_ == TVerbosity::Quiet; }
    void ListOnStandardError(bool onError) { listOnError_ = onError; }
    void Listed(const std::string& name);
    // --progress, --no-progress: the bar whether or not standard error is a terminal.
    void ShowProgress(bool shown) { enabled_ = shown && !errors_; }

    // A job of `total` units (bytes, usually). Items are parts of it; the codec's
    // percentages of the current item move the bar within the item.
    void BeginJob(std::int64_t total);
    void BeginItem(std::int64_t weight, const std::string& label);
    void ItemPercent(std::int32_t percent);
    void EndJob();

private:
    void Draw();
    void ClearLine();

    std::function<void(const std::string&)> errors_;
    bool enabled_;
    TVerbosity verbosity_ = TVerbosity::Normal;
    bool listOnError_ = false;
    bool drawn_ = false;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;     // units of the items before the current one
    std::int64_t weight_ = 0;   // units of the current item
    std::int32_t percent_ = 0;  // of the current item
    std::int32_t shown_ = -1;   // the whole job's percentage on screen
    std::string label_;
};

}  // namespace kirv
