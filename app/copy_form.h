// The progress dialog: a small borderless window on top of the others that names the
// file being installed and shows a percentage bar, and the extraction that it runs.
#pragma once

#include <cstdint>

#include "app/install_logic.h"
#include "app/main_layout.h"
#include "codec/archive_codec.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"

namespace app {

namespace layout {
// The dialog's client area, and its controls relative to it.
inline constexpr int frmCopyClientWidth = 305;
inline constexpr int frmCopyClientHeight = 149;
inline constexpr TDesignRect Panel3{0, 0, 305, 149};
inline constexpr TDesignRect Gauge1{20, 68, 261, 29};
inline constexpr TDesignRect CopyLabel1{20, 40, 0, 0};  // sized to its text
inline constexpr TDesignRect CopyLabel2{92, 12, 107, 16};
inline constexpr TDesignRect btnCopyCancel{100, 108, 89, 29};
}  // namespace layout

class TfrmCopy : public toolkit::TForm {
public:
    TfrmCopy();

    toolkit::TPanel Panel3{this, "Panel3"};
    toolkit::TGauge Gauge1{&Panel3, "Gauge1"};
    toolkit::TLabel Label1{&Panel3, "Label1"};
    toolkit::TLabel Label2{&Panel3, "Label2"};
    toolkit::TButton btnCopyCancel{&Panel3, "btnCopyCancel", texts::kCancel};
    codec::TArchiveCodec Codec1;

    // Installs the archive embedded in the program into DestDir; sets FileCount and
    // DestDirSlash. False when it stopped because the program was asked to end.
    bool ExtractFiles();
    // The bytes of the files that ExtractFiles installed.
    std::uint64_t InstalledBytes() const { return extraction_.InstalledBytes(); }
    void Codec1ShowProgress(std::int32_t& PercentageDone);
    void btnCopyCancelClick(toolkit::TObject* sender);

private:
    // What the extraction shows and asks, on this dialog.
    class TView final : public IExtractionView {
    public:
        explicit TView(TfrmCopy& form) : form_(form) {}
        void ShowEntryText(const std::string& text) override;
        void ShowProgress(int value) override;
        bool Ask(const char* text, TQuestionType type) override;
        void ProcessMessages() override;
        std::uint32_t Milliseconds() override;
        bool QuitRequested() override;

    private:
        TfrmCopy& form_;
    };

    TView view_{*this};
    TExtraction extraction_;
};

// The progress dialog while it exists.
extern TfrmCopy* frmCopy;

// A question dialog of that type with the buttons Yes and No; true only for Yes.
bool AskYesNo(const char* text, TQuestionType type);

}  // namespace app
