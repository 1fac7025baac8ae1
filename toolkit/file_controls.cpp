/*
 * Fills and paints two owner-drawn system controls: a list of folders and a box of drives. The
 * folder list keeps a full path and rebuilds its rows from it: one for each level of the path,
 * then the sub-folders found on disk. A double click turns a row back into a path and sets that as
 * the new directory. The drive box reads the drives once, when it is made, and keeps letter and
 * type in each row's item data, which both lookup and painting use. Both setters return early when
 * nothing changes and raise OnChange only after the new state is in place.
 */
#include "toolkit/file_controls.h"

#include <algorithm>

#include "runtime/ascii.h"
#include "toolkit/forms.h"

namespace toolkit {

namespace {

// A drive as the data of its line in the drive box: the letter in the low byte, the
// platform's drive type above it.
LPARAM DriveData(char letter, UINT type) { return static_cast<LPARAM>(type << 8 | static_cast<unsigned char>(letter)); }
// For example, 'c' (0x63) on a fixed disk (type 3) is stored as 0x363: the low byte gives back the
// letter, and the shift in DriveType the 3.
char DriveLetter(LRESULT data) { return static_cast<char>(data & 0xFF); }
UINT DriveType(ULONG_PTR data) { return static_cast<UINT>(data >> 8); }

// The longest text of a line in the drive box: "c: " and a volume label.
constexpr int kDriveTextSize = 3 + MAX_PATH + 1;

// Makes a path absolute without checking that it exists. A trailing backslash is dropped except
// from a drive root: "c:\temp\" becomes "c:\temp", while "c:\", at three characters, keeps its
// own. When the call fails or the result does not fit the buffer, the path comes back as it was
// given.
std::string FullPath(const char* path) {
    char buffer[MAX_PATH * 2];
    const DWORD n = ::GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer) return path;
    std::string full(buffer, n);
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    return full;
}

// A small folder drawn with GDI: the tab and the body, the front flap lifted when open.
void DrawFolder(HDC dc, int x, int y, int size, bool open) {
    // With size 16 the folder is 14 wide and 12 high and starts 2 pixels below y, centred in its
    // row.
    const int w = size - 2;
    const int h = size * 3 / 4;
    const int top = y + (size - h) / 2;
    // The stock DC pen and brush take their colours from the DC, so the colours can change between
    // shapes without another selection, and there is no GDI object to delete.
    HPEN pen = static_cast<HPEN>(::GetStockObject(DC_PEN));
    SelectedObject selectedPen(dc, pen);
    SelectedObject selectedBrush(dc, ::GetStockObject(DC_BRUSH));
    ::SetDCPenColor(dc, RGB(128, 96, 0));
    ::SetDCBrushColor(dc, RGB(224, 176, 48));
    ::Rectangle(dc, x + 1, top, x + 1 + w / 2, top + 3);
    ::Rectangle(dc, x + 1, top + 2, x + 1 + w, top + h);
    if (open) {
        ::SetDCBrushColor(dc, RGB(255, 224, 128));
        const POINT flap[] = {{x + 3, top + 5}, {x + w + 2, top + 5}, {x + w, top + h - 1}, {x + 1, top + h - 1}};
        ::Polygon(dc, flap, 4);
    }
}

// A small drive drawn with GDI, after its type: a floppy, a disc, or a drive box with
// its light (green for a fixed disk, with a cable below for a network drive).
void DrawDrive(HDC dc, int x, int y, int size, UINT type) {
    SelectedObject selectedPen(dc, ::GetStockObject(DC_PEN));
    SelectedObject selectedBrush(dc, ::GetStockObject(DC_BRUSH));
    ::SetDCPenColor(dc, RGB(64, 64, 64));
    if (type == DRIVE_CDROM) {
        ::SetDCBrushColor(dc, RGB(208, 208, 224));
        ::Ellipse(dc, x + 1, y + 1, x + size - 1, y + size - 1);
        ::SetDCBrushColor(dc, RGB(255, 255, 255));
        ::Ellipse(dc, x + size / 2 - 2, y + size / 2 - 2, x + size / 2 + 2, y + size / 2 + 2);
        return;
    }
    if (type == DRIVE_REMOVABLE) {
        ::SetDCBrushColor(dc, RGB(48, 48, 96));
        ::Rectangle(dc, x + 2, y + 1, x + size - 2, y + size - 1);
        ::SetDCBrushColor(dc, RGB(192, 192, 192));
        ::Rectangle(dc, x + 5, y + 1, x + size - 5, y + size / 3);
        return;
    }
    // The box shape also serves fixed disks, RAM disks and unknown types. With size 16 it spans
    // y+4 to y+12, and the light sits near its lower right corner.
    const int top = y + size / 4;
    const int bottom = y + size * 3 / 4;
    ::SetDCBrushColor(dc, RGB(192, 192, 192));
    ::Rectangle(dc, x + 1, top, x + size - 1, bottom);
    ::SetDCBrushColor(dc, type == DRIVE_REMOTE ? RGB(0, 128, 255) : RGB(0, 192, 0));
    ::Rectangle(dc, x + size - 5, bottom - 4, x + size - 3, bottom - 2);
    if (type == DRIVE_REMOTE) {
        ::MoveToEx(dc, x + size / 2, bottom, nullptr);
        ::LineTo(dc, x + size / 2, y + size - 1);
        ::LineTo(dc, x + size - 1, y + size - 1);
    }
}

}  // namespace

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(TWinControl* parent, const char* name) : TWinControl(parent, name) {
    if (TForm* form = Form()) itemHeight_ = form->Scale(16);
    CreateHandle("LISTBOX",
                 WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                     LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, false);
    ::SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, itemHeight_);
    char cwd[MAX_PATH * 2];
    const DWORD n = ::GetCurrentDirectoryA(sizeof cwd, cwd);
    // directory_ must never be empty, because the code below reads its last character; hence the
    // fallback to a root.
    directory_ = n > 0 && n < sizeof cwd ? FullPath(cwd) : std::string("c:\\");
    ReadDirectoryNames();
}

// The height is used as given, without scaling. It is also kept for MeasureItem, and the repaint
// is asked for because the message alone does not redraw the rows.
void TDirectoryListBox::SetItemHeight(int height) {
    itemHeight_ = height;
    ::SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, height);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

char TDirectoryListBox::Drive() const { return directory_.empty() ? '\0' : runtime::LowerAscii(directory_[0]); }

// An empty path is ignored. The comparison is made on the full path and respects case. OnChange
// comes last, so a handler sees the new directory and the rebuilt list, and one that sets the same
// directory again returns here without a further event.
void TDirectoryListBox::SetDirectory(const std::string& directory) {
    if (directory.empty()) return;
    const std::string full = FullPath(directory.c_str());
    if (full == directory_) return;
    directory_ = full;
    ReadDirectoryNames();
    if (OnChange) OnChange(this);
}

// Choosing the drive already shown keeps the current folder instead of jumping to that drive's
// current directory.
void TDirectoryListBox::SetDrive(char letter) {
    letter = runtime::LowerAscii(letter);
    if (letter == Drive()) return;
    // "x:" alone is the drive's current directory.
    SetDirectory(std::string{letter, ':'});
}

// Rebuilds items_ and the list box from directory_. For "c:\windows\system" the rows begin with
// "c:\" at level 0, "windows" at 1 and "system" at 2; current_ is then 2, and the sub-folders
// follow at level 3. If the folder can't be read, only the path rows appear.
void TDirectoryListBox::ReadDirectoryNames() {
    items_.clear();
    // The levels of the path: "c:\", then each folder name.
    const std::size_t rootEnd = directory_.size() >= 3 && directory_[1] == ':' ? 3 : directory_.find('\\') + 1;
    items_.push_back({directory_.substr(0, rootEnd), 0, true});
    std::size_t start = rootEnd;
    while (start < directory_.size()) {
        std::size_t end = directory_.find('\\', start);
        if (end == std::string::npos) end = directory_.size();
        if (end > start) items_.push_back({directory_.substr(start, end - start), static_cast<int>(items_.size()), true});
        start = end + 1;
    }
    current_ = static_cast<int>(items_.size()) - 1;
    const int subLevel = current_ + 1;

    // The sub-folders, each put in its place as it is found: sorted without regard to case.
    const auto firstSubFolder = static_cast<std::vector<Item>::difference_type>(items_.size());
    const auto before = [](const char* name, const Item& item) { return ::lstrcmpiA(name, item.text.c_str()) < 0; };
    std::string pattern = directory_;
    if (pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA data;
    UniqueHandle<FindTraits> find;
    HANDLE h = ::FindFirstFileA(pattern.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        find.Reset(h);
        do {
            const char* name = data.cFileName;
            // Files are skipped, and so are the entries for the folder itself and its parent,
            // which the path rows already stand for.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || ::lstrcmpA(name, ".") == 0 ||
                ::lstrcmpA(name, "..") == 0)
                continue;
            items_.insert(std::upper_bound(items_.begin() + firstSubFolder, items_.end(), name, before),
                          Item{name, subLevel, false});
        } while (::FindNextFileA(h, &data));
    }

    ::SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(Handle(), LB_RESETCONTENT, 0, 0);
    // The list box has no sort style, so a row's index equals its index in items_. DrawItem and
    // ItemPath depend on that.
    for (const Item& item : items_)
        ::SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    ::SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(current_), 0);
    ::SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Rows up to current_ are joined from the root down; later rows are sub-folders and are added to
// directory_. In the list for "c:\windows\system", row 1 gives "c:\windows" and a sub-folder
// "fonts" gives "c:\windows\system\fonts". The root already ends in a backslash, so one is added
// only where it is lacking. An index out of range gives the current directory.
std::string TDirectoryListBox::ItemPath(int index) const {
    if (index < 0 || index >= ItemCount()) return directory_;
    if (index > current_) {
        std::string path = directory_;
        if (path.back() != '\\') path += '\\';
        path += items_[static_cast<std::size_t>(index)].text;
        return path;
    }
    std::string path = items_[0].text;
    for (int i = 1; i <= index; ++i) {
        if (path.back() != '\\') path += '\\';
        path += items_[static_cast<std::size_t>(i)].text;
    }
    return path;
}

void TDirectoryListBox::OpenItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    // ItemPath returns a string of its own, so the path survives the clearing of items_ during the
    // rebuild.
    SetDirectory(ItemPath(index));
}

void TDirectoryListBox::Command(WORD code) {
    // With no row selected the message returns LB_ERR, which is -1, and OpenItem ignores it.
    if (code == LBN_DBLCLK) OpenItem(static_cast<int>(::SendMessageA(Handle(), LB_GETCURSEL, 0, 0)));
}

void TDirectoryListBox::MeasureItem(MEASUREITEMSTRUCT& mis) { mis.itemHeight = static_cast<UINT>(itemHeight_); }

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& dis) {
    // An item number of -1 means there is no row, as when an empty list gets the focus.
    if (dis.itemID == static_cast<UINT>(-1) || dis.itemID >= items_.size()) return;
    const Item& item = items_[dis.itemID];
    const HDC dc = dis.hDC;
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    const RECT& r = dis.rcItem;
    FillSolid(dc, r, ::GetSysColor(COLOR_WINDOW));
    const int height = r.bottom - r.top;
    const int indent = height * 2 / 3;
    // In a row 16 high the indent is 10, so a level 2 folder starts 22 pixels from the row's left
    // edge.
    const int x = r.left + 2 + item.level * indent;
    DrawFolder(dc, x, r.top, height, item.open);
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
    // The highlight covers only the text, with 2 pixels of margin on either side, so the whole row
    // is cleared to the window colour first.
    RECT textRect{x + height + 2, r.top, x + height + 6 + extent.cx, r.bottom};
    if (selected) FillSolid(dc, textRect, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inner = textRect;
    inner.left += 2;
    ::DrawTextA(dc, item.text.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if ((dis.itemState & ODS_FOCUS) != 0) ::DrawFocusRect(dc, &textRect);
}

// ---- TDriveComboBox ----

TDriveComboBox::TDriveComboBox(TWinControl* parent, const char* name) : TWinControl(parent, name) {
    CreateHandle("COMBOBOX",
                 WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                 0, false);
    ::SendMessageA(Handle(), CB_SETITEMHEIGHT, 0, ::GetSystemMetrics(SM_CYSMICON) + 2);
    // Item -1 is the closed box's selection field, whose height is set apart from that of the list
    // rows.
    if (TForm* form = Form()) ::SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), form->Scale(22) - 6);
    ReadDrives();
    char cwd[MAX_PATH * 2];
    const DWORD n = ::GetCurrentDirectoryA(sizeof cwd, cwd);
    // A current directory on a network share has no drive letter, so 'c' is taken. drive_ is set
    // directly here, which raises no OnChange.
    drive_ = n >= 2 && cwd[1] == ':' ? runtime::LowerAscii(cwd[0]) : 'c';
    ::SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(IndexOf(drive_)), 0);
}

// The stored bounds keep the closed height, while the window gets nine times that: one part for
// the box and eight for the list.
void TDriveComboBox::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    // The window also holds the dropped-down list: room for eight drives.
    if (Handle() != nullptr) ::MoveWindow(Handle(), left, top, width, height * 9, TRUE);
}

void TDriveComboBox::ReadDrives() {
    // The error mode belongs to the whole process, so the old one is put back after the loop.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);  // no "insert a disk" prompts
    const DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for drive a, so a mask of 0xC lists c and d.
        if ((mask & (1u << i)) == 0) continue;
        const char letter = static_cast<char>('a' + i);
        const char root[] = {letter, ':', '\\', '\0'};
        const UINT type = ::GetDriveTypeA(root);
        // "c:", or "c: " and the label read in after it. Removable drives are not asked
        // for a label: that would wait for a medium.
        char text[kDriveTextSize] = {letter, ':'};
        // The label is read in just past text[2], which is still zero and ends the string after
        // "c:". Only a label that was read and is not empty turns that zero into a space, joining
        // the two parts. The buffer leaves exactly MAX_PATH + 1 characters for the label.
        char* label = text + 3;
        if ((type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) &&
            ::GetVolumeInformationA(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
            label[0] != '\0')
            text[2] = ' ';
        const LRESULT index = ::SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index >= 0)
            ::SendMessageA(Handle(), CB_SETITEMDATA, static_cast<WPARAM>(index), DriveData(letter, type));
    }
    ::SetErrorMode(oldMode);
}

int TDriveComboBox::IndexOf(char letter) const {
    const auto count = static_cast<int>(::SendMessageA(Handle(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (DriveLetter(::SendMessageA(Handle(), CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == letter) return i;
    // Passed on to CB_SETCURSEL, -1 clears the selection.
    return -1;
}

// Setting the selection by message sends no CBN_SELCHANGE, so this does not come back through
// Command.
void TDriveComboBox::SetDrive(char letter) {
    letter = runtime::LowerAscii(letter);
    if (letter == drive_) return;
    drive_ = letter;
    ::SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(IndexOf(letter)), 0);
    if (OnChange) OnChange(this);
}

void TDriveComboBox::Command(WORD code) {
    if (code != CBN_SELCHANGE) return;
    const LRESULT index = ::SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    // The pick is read before OnClick runs, so a handler that alters the selection does not change
    // which drive is set next. Picking the current drive again raises OnClick but not OnChange.
    const char picked = DriveLetter(::SendMessageA(Handle(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (OnClick) OnClick(this);  // still showing the previous drive
    SetDrive(picked);
}

void TDriveComboBox::MeasureItem(MEASUREITEMSTRUCT& mis) {
    const int icon = ::GetSystemMetrics(SM_CYSMICON);
    mis.itemHeight = static_cast<UINT>(icon + 2);
}

void TDriveComboBox::DrawItem(const DRAWITEMSTRUCT& dis) {
    const HDC dc = dis.hDC;
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    const RECT& r = dis.rcItem;
    // Filled before the item number is checked, so that the field is painted even when no drive is
    // selected.
    FillSolid(dc, r, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    char text[kDriveTextSize];
    if (dis.itemID == static_cast<UINT>(-1) ||
        ::SendMessageA(Handle(), CB_GETLBTEXT, dis.itemID, reinterpret_cast<LPARAM>(text)) == CB_ERR)
        return;
    const int icon = ::GetSystemMetrics(SM_CXSMICON);
    const int top = r.top + (r.bottom - r.top - icon) / 2;
    DrawDrive(dc, r.left + 2, top, icon, DriveType(dis.itemData));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{r.left + icon + 6, r.top, r.right, r.bottom};
    ::DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if ((dis.itemState & ODS_FOCUS) != 0) ::DrawFocusRect(dc, &r);
}

}  // namespace toolkit
