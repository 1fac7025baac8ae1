// A log that keeps its lines, for the tests that read what a run logged.
#pragma once

#include <string>
#include <vector>

#include "app/setup_log.h"

namespace install_test {

class TRecordingLog final : public app::ISetupLog {
public:
    std::vector<std::string> lines;
    void Line(const std::string& text) override { lines.push_back(text); }
};

}  // namespace install_test
