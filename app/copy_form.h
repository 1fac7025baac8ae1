// The progress dialog of the installation (the look of app/progress_form.h, "Extracting
// Files"): it names the file being installed and shows a percentage bar, and runs the
// extraction.
#pragma once

#include <cstdint>

#include "app/install_logic.h"
#include "app/progress_form.h"
#include "codec/archive_codec.h"

namespace app {


class TfrmCopy : public TProgressForm {
public:
    TfrmCopy();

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
