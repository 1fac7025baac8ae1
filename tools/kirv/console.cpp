/*
 * Keeps one progress line on standard error and fits other output around it. Error and Listed wipe
 * the bar before they print, and the next Draw paints it again. BeginJob must come before the
 * items, since Draw shows nothing while the total is zero, and EndJob sets it back to zero.
 */
#include "tools/kirv/console.h"

#include <algorithm>
#include <cstdio>

#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"

namespace kirv {

namespace {

constexpr int kBarWidth = 30;
constexpr std::size_t kLabelWidth = 36;

}  // namespace

TConsole::TConsole() : enabled_(platform::IsTerminal(stderr)) {}

TConsole::TConsole(std::function<void(const std::string&)> errors) : errors_(std::move(errors)), enabled_(false) {}

TConsole::~TConsole() { ClearLine(); }

void TConsole::Error(const std::string& message) {
    if (errors_) {
        errors_(Printable(message));
        return;
    }
    ClearLine();
    std::fprintf(stderr, "kirv: %s\n", Printable(message).c_str());
    std::fflush(stderr);
}

void TConsole::Error(const std::string& subject, const std::string& message) {
    Error(subject + ": " + message);
}

void TConsole::Note(const std::string& message) {
    if (!Quiet()) Error(message);
}

void TConsole::SetVerbosity(TVerbosity verbosity) {
    verbosity_ = verbosity;
    // Only switches the bar off; a later change to another verbosity does not bring it back.
    if (Quiet()) enabled_ = false;
}

void TConsole::Listed(const std::string& name) {
    if (verbosity_ != TVerbosity::Verbose) return;
    ClearLine();
    std::fprintf(listOnError_ ? stderr : stdout, "%s\n", Printable(name).c_str());
    std::fflush(listOnError_ ? stderr : stdout);
}

void TConsole::BeginJob(std::int64_t total) {
    total_ = total;
    done_ = 0;
    weight_ = 0;
    percent_ = 0;
    shown_ = -1;
}

void TConsole::BeginItem(std::int64_t weight, const std::string& label) {
    // The previous item counts in full here, even if its percentage never reached 100.
    done_ += weight_;
    weight_ = weight;
    percent_ = 0;
    label_ = Printable(label);
    Draw();
}

void TConsole::ItemPercent(std::int32_t percent) {
    percent_ = std::clamp(percent, 0, 100);
    Draw();
}

void TConsole::EndJob() {
    ClearLine();
    total_ = 0;
}

void TConsole::Draw() {
    if (!enabled_ || total_ <= 0) return;
    // With total 200, done 100, weight 50 and percent 50, this gives 125 units, so 62% and 18
    // filled cells.
    const std::int64_t units = done_ + weight_ * percent_ / 100;
    const auto whole = static_cast<std::int32_t>(std::clamp<std::int64_t>(units * 100 / total_, 0, 100));
    // After ClearLine drawn_ is false, so the bar returns even at an unchanged percentage.
    if (whole == shown_ && drawn_) return;
    shown_ = whole;
    const int filled = whole * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::string label = label_;
    if (label.size() > kLabelWidth) label = "..." + label.substr(label.size() - (kLabelWidth - 3));
    std::fprintf(stderr, "\r[%s] %3d%% %-*s", bar.c_str(), static_cast<int>(whole), static_cast<int>(kLabelWidth),
                 label.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void TConsole::ClearLine() {
    if (!drawn_) return;
    // The 8 covers two brackets, two spaces, three digits and the percent sign.
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 8 + static_cast<int>(kLabelWidth), "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace kirv
