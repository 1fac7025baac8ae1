// QUILLON.EXE, the sample Quillon 2.03 client that the setup installs: one window with
// the product's icon that lists the sites of the site database SITES.INI in the folder
// it was started in (as the Start Menu shortcut starts it: in the installation folder).
// Each section of SITES.INI is one site; its Host value is the server.
#include <windows.h>

namespace {

constexpr const char* kWindowClass = "QuillonMain";
constexpr const char* kTitle = "Quillon 2.03";
constexpr const char* kSiteDatabase = "SITES.INI";
constexpr int kSitesId = 100;

HINSTANCE instance = nullptr;

// Appends text to a fixed buffer, always leaving it terminated.
void Append(char* buffer, int size, const char* text) {
    int length = lstrlenA(buffer);
    while (*text != '\0' && length < size - 1) buffer[length++] = *text++;
    buffer[length] = '\0';
}

// The window's text: where the site database is, then one line per site.
void DescribeSites(char* out, int size) {
    char path[MAX_PATH] = {};
    char* name = nullptr;
    out[0] = '\0';
    if (GetFullPathNameA(kSiteDatabase, MAX_PATH, path, &name) == 0 ||
        GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        Append(out, size, "No site database (SITES.INI) in ");
        Append(out, size, folder);
        return;
    }
    Append(out, size, "Sites in ");
    Append(out, size, path);
    Append(out, size, ":\r\n");
    static char sections[16384];
    const DWORD n = GetPrivateProfileSectionNamesA(sections, sizeof sections, path);
    for (const char* section = sections; section < sections + n && *section != '\0'; section += lstrlenA(section) + 1) {
        char host[256] = {};
        GetPrivateProfileStringA(section, "Host", "", host, sizeof host, path);
        Append(out, size, "\r\n");
        Append(out, size, section);
        Append(out, size, "\t");
        Append(out, size, host);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        HWND sites = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                     0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSitesId)),
                                     instance, nullptr);
        SendMessageA(sites, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        int tabStop = 120;  // dialog units: the hosts line up in a column
        SendMessageA(sites, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
        static char text[32768];
        DescribeSites(text, sizeof text);
        SetWindowTextA(sites, text);
        return 0;
    }
    case WM_SIZE:
        MoveWindow(GetDlgItem(hwnd, kSitesId), 8, 8, LOWORD(lParam) - 16, HIWORD(lParam) - 16, TRUE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int show) {
    instance = hInstance;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(1));
    wc.hIconSm = static_cast<HICON>(LoadImageA(hInstance, MAKEINTRESOURCEA(1), IMAGE_ICON, 16, 16, 0));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520, 320,
                                nullptr, nullptr, hInstance, nullptr);
    if (hwnd == nullptr) return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
