// The progress dialog of the setup's extraction loop with nothing on a screen and every
// question answered No: for tests and fuzz targets that look only at what is installed.
#pragma once

#include <cstdint>
#include <string>

#include "app/install_logic.h"

namespace test_support {

class SilentView final : public app::IExtractionView {
public:
    void ShowEntryText(const std::string&) override {}
    void ShowProgress(int) override {}
    bool Ask(const char*, app::TQuestionType) override { return false; }
    void ProcessMessages() override {}
    std::uint32_t Milliseconds() override { return 0; }
    bool QuitRequested() override { return false; }
};

}  // namespace test_support
