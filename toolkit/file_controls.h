// The folder and drive pickers.
//
// TDirectoryListBox shows its directory as an open tree: one line for each level of the
// path, from the drive's root down to the current folder (marked), then the current
// folder's sub-folders one level further in. Double-clicking a line opens that folder.
//
// TDriveComboBox lists the drives with a small picture of their type and the volume label. Picking a drive
// raises OnClick while the box still holds the previous drive, then takes the pick and
// raises OnChange. Drive letters are reported in lower case.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/controls.h"

namespace toolkit {

class TDirectoryListBox final : public TWinControl {
public:
    TDirectoryListBox(TWinControl* parent, const char* name);

    const std::string& Directory() const { return directory_; }
    // Moves to a folder: re-reads the list and raises OnChange when the full path
    // differs from the current one (letter case counts).
    void SetDirectory(const std::string& directory);
    // The drive letter of the directory, in lower case.
    char Drive() const;
    // Moves to that drive's current directory; nothing when the list shows that drive.
    void SetDrive(char letter);
    void SetItemHeight(int height);
    int ItemCount() const { return static_cast<int>(items_.size()); }
    // The full path of the folder a line stands for.
    std::string ItemPath(int index) const;
    // Opens the folder of a line, as a double-click does.
    void OpenItem(int index);

    TNotifyEvent OnChange;

    void Command(WORD code) override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void MeasureItem(MEASUREITEMSTRUCT& mis) override;

private:
    struct Item {
        std::string text;
        int level;
        bool open;  // a level of the path (open folder) or a sub-folder (closed)
    };
    void ReadDirectoryNames();

    std::string directory_;
    std::vector<Item> items_;
    int current_ = -1;
    int itemHeight_ = 16;
};

class TDriveComboBox final : public TWinControl {
public:
    TDriveComboBox(TWinControl* parent, const char* name);

    char Drive() const { return drive_; }
    // Shows that drive; raises OnChange when it differs from the one shown.
    void SetDrive(char letter);
    void SetBounds(int left, int top, int width, int height) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnChange;

    void Command(WORD code) override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void MeasureItem(MEASUREITEMSTRUCT& mis) override;

private:
    // The box holds the drives itself: each line's text, and as its data the drive's
    // letter and type.
    void ReadDrives();
    int IndexOf(char letter) const;

    char drive_ = 0;
};

}  // namespace toolkit
