// The log of a setup or uninstall run: one line a step, a file or an error, in the
// order they happen. The installation logic and the uninstall write to an ISetupLog;
// the program gives them the log file that /LOG=FILE names, or NoLog() without one.
// Lines are in the ANSI code page, as every name the programs handle; the log file
// itself is UTF-8 (the program's implementation converts each line).
#pragma once

#include <string>

namespace app {

class ISetupLog {
public:
    ISetupLog() = default;
    ISetupLog(const ISetupLog&) = delete;
    ISetupLog& operator=(const ISetupLog&) = delete;

    // One line, without its line end.
    virtual void Line(const std::string& text) = 0;

protected:
    ~ISetupLog() = default;
};

// The log that writes nothing.
inline ISetupLog& NoLog() {
    struct TNoLog final : ISetupLog {
        void Line(const std::string&) override {}
    };
    static TNoLog none;
    return none;
}

}  // namespace app
