// uidriver: drives a Windows program as a user would, from a script. It starts the
// program, finds its windows and controls by class and text, clicks, types, presses
// keys, reads and answers message dialogs, and saves screenshots. Every check waits
// (up to a time limit) for its condition, since the program answers in its own time.
//
//   uidriver SCRIPT [NAME=VALUE...]      ${NAME} in the script is replaced by VALUE
//
// Script lines (words separated by blanks; "double quotes" hold blanks; # comments):
//   start PATH [FOLDER]              start the program in FOLDER (default: its own folder)
//   wait-window CLASS [TITLE]        a visible top-level window of the program
//   click CLASS TEXT                 press a button (or any control: a click message)
//   focus CLASS [TEXT]               give a control the keyboard focus
//   key RETURN|ESCAPE|TAB            press a key in the focused control
//   close CLASS                      the close box of a top-level window
//   type TEXT                        type characters into the focused control
//   set-text CLASS TEXT              replace the text of the first visible control of that class
//   expect-text CLASS TEXT           a visible control of that class shows TEXT ('*' matches any run)
//   expect-no-text CLASS TEXT        no visible control of that class shows TEXT
//   expect-visible CLASS TEXT | expect-hidden CLASS TEXT
//   open-item CLASS ITEM             double-click the next list line with ITEM's first letter
//   pick-item CLASS ITEM             pick the next drop-down line with ITEM's first letter
//   expect-dialog CAPTION BUTTONS TEXT   a message dialog (#32770): its caption, its
//                                    buttons (comma-separated, in order) and its text
//   answer BUTTON                    press a button of the open dialog; it must close
//   expect-no-dialog                 no message dialog is open (checked after a pause)
//   screenshot FILE.bmp              the whole screen as a 24-bit BMP
//   report FILE                      geometry of the screen and the program's windows
//   expect-exit CODE                 the program ends with that exit code
//   expect-running                   the program has not ended
//   remove-folder PATH               remove an empty folder (a drive that goes away)
//   sleep MS
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The limit for a WaitFor call that names none, and for the program's end in ExpectExit.
constexpr DWORD kTimeoutMs = 20000;

// Not derived from std::exception, so Run can catch a failed step by itself and add the script
// line, while library exceptions pass through to main.
struct Failure {
    std::string message;
};

// Being noreturn, it lets callers use a handle right after its null check without a return of
// their own.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// The buffer starts zeroed, so a window that has gone since it was listed gives an empty class,
// which matches nothing a script would name.
std::string ClassOf(HWND h) {
    char buffer[256] = {};
    ::GetClassNameA(h, buffer, sizeof buffer);
    return buffer;
}

// Sends WM_GETTEXT itself, because GetWindowText does not fetch the text of a control in another
// process. A hung program costs at most about two seconds and gives an empty text; longer texts
// are cut to fit the buffer.
std::string TextOf(HWND h) {
    char buffer[4096] = {};
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                               &result))
        return {};
    return buffer;
}

// Ignores case, as Windows does for class names, so a script may write BUTTON for Button.
bool SameClass(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// '*' in the pattern stands for any run of characters; everything else must match.
bool TextMatches(const std::string& actual, const std::string& pattern, std::size_t a = 0, std::size_t p = 0) {
    for (; p < pattern.size(); ++p, ++a) {
        if (pattern[p] == '*') {
            // Tries each length of the run, from nothing to the whole rest, hence <=. For "abc"
            // and "a*c", the rest "c" fails against "bc" and then matches "c".
            for (std::size_t from = a; from <= actual.size(); ++from)
                if (TextMatches(actual, pattern, from, p + 1)) return true;
            return false;
        }
        if (a >= actual.size() || actual[a] != pattern[p]) return false;
    }
    // The pattern is used up, so the text must be too: without a '*' the whole text has to match,
    // and an empty pattern matches only an empty text.
    return a == actual.size();
}

// What the enumeration callback needs, handed to it through its LPARAM: the process to look for
// and the list to fill.
struct ProcessWindows {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOfProcess(HWND h, LPARAM p) {
    auto* c = reinterpret_cast<ProcessWindows*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    if (pid == c->pid) c->found.push_back(h);
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

BOOL CALLBACK CollectAll(HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

// Runs one script against one program. Windows are looked up again at every poll, because the
// program creates and destroys them while the script runs. Between steps only the process and the
// last checked dialog are remembered.
class Driver {
public:
    // Ends a program that is still running, so a failed script leaves none behind. It runs on
    // failure too, since main creates the driver inside its try block. The handle is null when no
    // start step succeeded.
    ~Driver() {
        if (process_.hProcess != nullptr) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 99);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }

    void Run(const std::vector<std::string>& args);

private:
    // ---- finding windows ----
    std::vector<HWND> TopLevel() const {
        ProcessWindows ctx{process_.dwProcessId, {}};
        ::EnumWindows(&CollectOfProcess, reinterpret_cast<LPARAM>(&ctx));
        return ctx.found;
    }

    // EnumChildWindows descends into children of children, so controls nested in panels are found
    // without recursion here.
    static std::vector<HWND> Children(HWND parent) {
        std::vector<HWND> found;
        ::EnumChildWindows(parent, &CollectAll, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Holds the top-level windows as well as their controls, each window ahead of its children.
    // That is why the commands that take a control's class also accept a window's.
    std::vector<HWND> AllControls() const {
        std::vector<HWND> all;
        for (HWND top : TopLevel()) {
            all.push_back(top);
            for (HWND c : Children(top)) all.push_back(c);
        }
        return all;
    }

    // A null text accepts any text. The tests run from cheap to costly: the text comes last
    // because it takes a message to the program, which may wait for a busy one. The first match
    // wins.
    HWND FindControl(const std::string& cls, const std::string* text, bool visibleOnly = true) const {
        for (HWND h : AllControls()) {
            if (!SameClass(ClassOf(h), cls)) continue;
            if (visibleOnly && !::IsWindowVisible(h)) continue;
            if (text != nullptr && !TextMatches(TextOf(h), *text)) continue;
            return h;
        }
        return nullptr;
    }

    // #32770 is the system's own class for dialogs. Only top-level windows are searched, so a
    // dialog embedded in another window does not count.
    HWND Dialog() const {
        for (HWND h : TopLevel())
            if (ClassOf(h) == "#32770" && ::IsWindowVisible(h)) return h;
        return nullptr;
    }

    // Polls every 50 ms and returns whether the condition came true. Many callers store the handle
    // they find from inside the condition, so it is theirs to use afterwards.
    template <class F>
    bool WaitFor(F condition, DWORD timeout = kTimeoutMs) const {
        const DWORD start = ::GetTickCount();
        for (;;) {
            if (condition()) return true;
            // Comes after the condition, so that is tested at least once, and once more after the
            // last sleep. The unsigned difference stays right when the tick count wraps: from
            // 0xFFFFFFF0 to 0x10 is 0x20.
            if (::GetTickCount() - start > timeout) return false;
            ::Sleep(50);
        }
    }

    HWND WaitControl(const std::string& cls, const std::string& text) const {
        HWND found = nullptr;
        if (!WaitFor([&] { return (found = FindControl(cls, &text)) != nullptr; }))
            Fail("no visible " + cls + " \"" + text + "\"" + Visible());
        return found;
    }

    // What is on the screen, for failure messages.
    std::string Visible() const {
        std::string s = "\n  visible now:";
        for (HWND h : AllControls())
            if (::IsWindowVisible(h)) s += "\n    " + ClassOf(h) + " \"" + TextOf(h) + "\"";
        return s;
    }

    // GetFocus would only see this process's own thread, so the program's main thread is asked.
    // When it has no focus window the active window serves, then a visible owned window such as a
    // dialog, then the first top-level window. Null means the program has no window.
    HWND FocusWindow() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (::GetGUIThreadInfo(process_.dwThreadId, &info)) {
            if (info.hwndFocus != nullptr) return info.hwndFocus;
            if (info.hwndActive != nullptr) return info.hwndActive;
        }
        const auto top = TopLevel();
        for (HWND h : top)
            if (::IsWindowVisible(h) && ::GetWindow(h, GW_OWNER) != nullptr) return h;
        return top.empty() ? nullptr : top.front();
    }

    // ---- commands ----
    void Start(const std::string& path, const std::string& workdir) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string commandLine = "\"" + path + "\"";
        // Keeps the path up to its last slash: C:\App\setup.exe gives C:\App\. Without a slash
        // find_last_of returns npos, npos + 1 is 0 and the folder is empty, so the program starts
        // in the driver's current folder.
        std::string folder = workdir.empty() ? path.substr(0, path.find_last_of("\\/") + 1) : workdir;
        if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &si, &process_))
            Fail("cannot start " + path);
        ::WaitForInputIdle(process_.hProcess, 10000);
    }

    // Messages are posted, not sent: a click that opens a modal dialog would hold a sent message
    // until that dialog closes, and the script could never answer it. Success means only that the
    // click is queued, so later steps must wait for its effect.
    void Click(HWND h) {
        if (SameClass(ClassOf(h), "Button")) {
            ::PostMessageA(h, BM_CLICK, 0, 0);
            return;
        }
        RECT r{};
        ::GetClientRect(h, &r);
        // A client rectangle starts at 0,0, so half of right and bottom is the control's middle.
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        ::PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(h, WM_LBUTTONUP, 0, at);
    }

    // SetFocus works only on windows of the calling thread's input queue, so the two threads'
    // queues are joined for the call and parted right after it. The wait then confirms that the
    // program really has the focus there.
    void Focus(HWND h) {
        const DWORD mine = ::GetCurrentThreadId();
        const DWORD theirs = ::GetWindowThreadProcessId(h, nullptr);
        ::AttachThreadInput(mine, theirs, TRUE);
        ::SetForegroundWindow(::GetAncestor(h, GA_ROOT));
        ::SetFocus(h);
        ::AttachThreadInput(mine, theirs, FALSE);
        if (!WaitFor([&] { return FocusWindow() == h; }, 5000)) Fail("the control did not take the focus");
    }

    void Key(const std::string& name) {
        // Names are matched exactly, in capitals. SPACE is accepted besides the keys listed at the
        // top.
        static const std::map<std::string, WPARAM> keys = {
            {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE}};
        const auto it = keys.find(name);
        if (it == keys.end()) Fail("unknown key " + name);
        HWND target = FocusWindow();
        if (target == nullptr) Fail("no window to send the key to");
        // The scan code goes into bits 16 to 23 of the message, above a repeat count of 1; the
        // release also sets the two top bits. With scan code 0x1C, press and release carry
        // 0x001C0001 and 0xC01C0001.
        const UINT scan = ::MapVirtualKeyA(static_cast<UINT>(it->second), MAPVK_VK_TO_VSC);
        ::PostMessageA(target, WM_KEYDOWN, it->second, static_cast<LPARAM>(1 | scan << 16));
        ::PostMessageA(target, WM_KEYUP, it->second, static_cast<LPARAM>(1 | scan << 16 | 0xC0000000u));
    }

    void Type(const std::string& text) {
        // Looked up once: all characters go to this window, even if the focus moves while they are
        // handled.
        HWND target = FocusWindow();
        if (target == nullptr) Fail("no window to type into");
        // The cast keeps characters above 0x7F from being sign-extended: 0xE9 must arrive as 0xE9,
        // not 0xFFFFFFE9.
        for (const char c : text) ::PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    // Lines of lists and drop-downs are picked as a user does with the keyboard: typing
    // the first letter selects the next line that starts with it. (Their text cannot be
    // read reliably from another process.)
    static void TypeInitial(HWND h, const std::string& item) {
        // Only the first letter is used, so an empty item has nothing to send. To reach the second
        // line with the same initial, a script picks twice.
        if (item.empty()) Fail("no line to pick");
        ::PostMessageA(h, WM_CHAR, static_cast<unsigned char>(item[0]), 1);
    }

    void OpenItem(const std::string& cls, const std::string& item) {
        HWND list = nullptr;
        if (!WaitFor([&] { return (list = FindControl(cls, nullptr)) != nullptr; })) Fail("no visible " + cls);
        TypeInitial(list, item);
        ::Sleep(300);
        // The letter above was posted, and a sent message can overtake it, so the pause before
        // this gives the list time to move its selection. A negative answer means that no line is
        // selected.
        const LRESULT index = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (index < 0) Fail("no line selected in " + cls);
        const LRESULT top = ::SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        const LRESULT height = ::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        const int y = static_cast<int>((index - top) * height + height / 2);
        // The four messages below are the sequence a real double click produces: down, up, double
        // click, up.
        const LPARAM at = MAKELPARAM(20, y);
        ::PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
        ::PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
    }

    // Returns once the letter is posted, without checking which line was picked; a script confirms
    // it with a later step.
    void PickItem(const std::string& cls, const std::string& item) {
        HWND combo = nullptr;
        if (!WaitFor([&] { return (combo = FindControl(cls, nullptr)) != nullptr; })) Fail("no visible " + cls);
        TypeInitial(combo, item);
    }

    struct DialogContent {
        std::string caption;
        std::vector<std::string> buttons;
        std::string text;
    };

    static DialogContent ReadDialog(HWND dialog) {
        DialogContent d;
        d.caption = TextOf(dialog);
        for (HWND c : Children(dialog)) {
            const std::string cls = ClassOf(c);
            if (!::IsWindowVisible(c)) continue;
            if (SameClass(cls, "Button")) d.buttons.push_back(TextOf(c));
            else if (SameClass(cls, "Static") && (::GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
                const std::string t = TextOf(c);
                // A dialog can hold several labels. The longest is taken as its message, and
                // icons, which are Static controls too, were left out above.
                if (t.size() > d.text.size()) d.text = t;
            }
        }
        // Removes the '&' that marks a shortcut letter, so scripts write Yes for "&Yes".
        for (auto& b : d.buttons) b.erase(std::remove(b.begin(), b.end(), '&'), b.end());
        return d;
    }

    // Compares caption, buttons and text exactly; '*' has no special meaning here. The buttons are
    // joined in the order the dialog lists them, as in "Yes,No".
    void ExpectDialog(const std::string& caption, const std::string& buttons, const std::string& text) {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = Dialog()) != nullptr; })) Fail("no dialog" + Visible());
        DialogContent d;
        std::string joined;
        // The dialog fills in its controls while it appears.
        WaitFor([&] {
            d = ReadDialog(dialog);
            joined.clear();
            for (const auto& b : d.buttons) joined += (joined.empty() ? "" : ",") + b;
            return d.caption == caption && joined == buttons && d.text == text;
        }, 5000);
        // The outcome of the wait is not used: these three checks repeat its comparison on the
        // last reading, so the failure can say which part differs and how.
        if (d.caption != caption) Fail("dialog caption \"" + d.caption + "\", expected \"" + caption + "\"");
        if (joined != buttons) Fail("dialog buttons \"" + joined + "\", expected \"" + buttons + "\"");
        if (d.text != text) Fail("dialog text \"" + d.text + "\", expected \"" + text + "\"");
        // Kept so that the next answer goes to the dialog just checked, even if another one is
        // open by then.
        dialog_ = dialog;
    }

    void Answer(const std::string& button) {
        // The checked dialog may have closed by itself, or no check came before; then any visible
        // dialog is taken.
        HWND dialog = dialog_ != nullptr && ::IsWindow(dialog_) ? dialog_ : Dialog();
        if (dialog == nullptr) Fail("no dialog to answer");
        HWND target = nullptr;
        for (HWND c : Children(dialog)) {
            std::string t = TextOf(c);
            t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
            if (SameClass(ClassOf(c), "Button") && t == button) target = c;
        }
        if (target == nullptr) Fail("the dialog has no button " + button);
        ::PostMessageA(target, BM_CLICK, 0, 0);
        // Hidden counts as closed, since a program may keep its dialog window for later. A new
        // dialog has another handle and does not disturb the wait.
        if (!WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }))
            Fail("the dialog stayed open after " + button);
        // Forgotten once answered: Windows can give the same handle value to a later window.
        dialog_ = nullptr;
    }

    void Screenshot(const std::string& file) const {
        const int w = ::GetSystemMetrics(SM_CXSCREEN);
        const int h = ::GetSystemMetrics(SM_CYSCREEN);
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        // The old bitmap is selected back after the copy, because GetDIBits needs a bitmap that is
        // not selected into a device context.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof bih;
        bih.biWidth = w;
        bih.biHeight = h;  // bottom-up, as BMP files store it
        bih.biPlanes = 1;
        bih.biBitCount = 24;
        // BMP rows are padded to a multiple of 4 bytes: a width of 1366 needs 4098 bytes, so its
        // rows take (4098 + 3) & ~3 = 4100.
        const int stride = (w * 3 + 3) & ~3;
        std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
        ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih),
                    DIB_RGB_COLORS);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        BITMAPFILEHEADER bfh{};
        bfh.bfType = 0x4D42;
        // A 24-bit image has no colour table, so the pixels start right after the two headers. For
        // the same reason GetDIBits can be given the bare header above.
        bfh.bfOffBits = sizeof bfh + sizeof bih;
        bfh.bfSize = static_cast<DWORD>(bfh.bfOffBits + pixels.size());
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&bfh), sizeof bfh);
        out.write(reinterpret_cast<const char*>(&bih), sizeof bih);
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        // A stream stays failed after its first error, so this one test covers the open and all
        // three writes.
        if (!out) Fail("cannot write " + file);
    }

    void Report(const std::string& file) const {
        std::ofstream out(file);
        HDC screen = ::GetDC(nullptr);
        out << "screen " << ::GetSystemMetrics(SM_CXSCREEN) << ' ' << ::GetSystemMetrics(SM_CYSCREEN) << '\n';
        out << "dpi " << ::GetDeviceCaps(screen, LOGPIXELSY) << '\n';
        ::ReleaseDC(nullptr, screen);
        for (HWND h : AllControls()) {
            if (!::IsWindowVisible(h)) continue;
            RECT r{};
            ::GetWindowRect(h, &r);
            RECT c{};
            ::GetClientRect(h, &c);
            // The client rectangle has no position of its own; mapping its 0,0 corner gives its
            // place on the screen, and its right and bottom are its width and height.
            POINT origin{0, 0};
            ::ClientToScreen(h, &origin);
            // One line for each visible window, with the text last because it can contain blanks.
            out << "window " << ClassOf(h) << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom
                << " client " << origin.x << ' ' << origin.y << ' ' << c.right << ' ' << c.bottom << " zoomed "
                << (::IsZoomed(h) ? 1 : 0) << " text " << TextOf(h) << '\n';
        }
        if (!out) Fail("cannot write " + file);
    }

    void ExpectExit(DWORD code) {
        // The exit code is only final once the process has ended, hence the wait before it is
        // read.
        if (::WaitForSingleObject(process_.hProcess, kTimeoutMs) != WAIT_OBJECT_0) Fail("the program is still running");
        DWORD actual = 0;
        ::GetExitCodeProcess(process_.hProcess, &actual);
        if (actual != code) Fail("exit code " + std::to_string(actual) + ", expected " + std::to_string(code));
    }

    void Execute(const std::vector<std::string>& w);

    // Zeroed, so the destructor can tell whether a program was ever started.
    PROCESS_INFORMATION process_{};
    HWND dialog_ = nullptr;
};

// Run passes at least one word. Each branch checks its argument count before it indexes the words,
// and reports a failed step by throwing through Fail.
void Driver::Execute(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    // Counts the words after the verb. Extra words are not refused, which is how start,
    // wait-window and focus take an optional one.
    const auto need = [&](std::size_t n) {
        if (w.size() < n + 1) Fail(verb + " needs " + std::to_string(n) + " argument(s)");
    };
    if (verb == "start") {
        need(1);
        Start(w[1], w.size() > 2 ? w[2] : std::string());
    } else if (verb == "wait-window") {
        need(1);
        // The title must be equal as a whole; '*' is not a wildcard here, unlike in expect-text.
        const bool found = WaitFor([&] {
            for (HWND h : TopLevel())
                if (SameClass(ClassOf(h), w[1]) && ::IsWindowVisible(h) && (w.size() < 3 || TextOf(h) == w[2]))
                    return true;
            return false;
        });
        if (!found) Fail("no window " + w[1] + Visible());
    } else if (verb == "click") {
        need(2);
        Click(WaitControl(w[1], w[2]));
    } else if (verb == "focus") {
        need(1);
        // With a text, WaitControl either finds the control or throws, so h is null below only
        // when no text was given.
        HWND h = w.size() > 2 ? WaitControl(w[1], w[2]) : nullptr;
        if (h == nullptr && !WaitFor([&] { return (h = FindControl(w[1], nullptr)) != nullptr; }))
            Fail("no visible " + w[1]);
        Focus(h);
    } else if (verb == "key") {
        need(1);
        Key(w[1]);
    } else if (verb == "type") {
        need(1);
        Type(w[1]);
    } else if (verb == "set-text") {
        need(2);
        HWND h = nullptr;
        if (!WaitFor([&] { return (h = FindControl(w[1], nullptr)) != nullptr; })) Fail("no visible " + w[1]);
        // Sent, not posted: the system copies the text into the other process only for a sent
        // message. The time limit keeps a hung program from stopping the script.
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w[2].c_str()), SMTO_ABORTIFHUNG, 5000, &result);
    } else if (verb == "expect-text" || verb == "expect-visible") {
        need(2);
        WaitControl(w[1], w[2]);
    } else if (verb == "expect-no-text" || verb == "expect-hidden") {
        need(2);
        // Passes as soon as no visible control matches, whether it was hidden, destroyed, given
        // another text or never there.
        if (!WaitFor([&] { return FindControl(w[1], &w[2]) == nullptr; }))
            Fail("still visible: " + w[1] + " \"" + w[2] + "\"");
    } else if (verb == "open-item") {
        need(2);
        OpenItem(w[1], w[2]);
    } else if (verb == "pick-item") {
        need(2);
        PickItem(w[1], w[2]);
    } else if (verb == "expect-dialog") {
        need(3);
        ExpectDialog(w[1], w[2], w[3]);
    } else if (verb == "answer") {
        need(1);
        Answer(w[1]);
    } else if (verb == "expect-no-dialog") {
        ::Sleep(1000);
        // Looks once, after a pause in which a late dialog can appear; polling for absence would
        // succeed at once and prove nothing.
        if (HWND d = Dialog()) Fail("a dialog is open: " + ReadDialog(d).text);
    } else if (verb == "screenshot") {
        need(1);
        ::Sleep(500);  // let the last repaint reach the screen
        Screenshot(w[1]);
    } else if (verb == "report") {
        need(1);
        Report(w[1]);
    } else if (verb == "expect-exit") {
        need(1);
        // A word that is not a number makes stoul throw a std::exception, which reaches main
        // without the script line that Run adds to a Failure.
        ExpectExit(static_cast<DWORD>(std::stoul(w[1])));
    } else if (verb == "expect-running") {
        ::Sleep(500);
        // A wait of zero only asks for the state: WAIT_TIMEOUT means the process is still running.
        if (::WaitForSingleObject(process_.hProcess, 0) != WAIT_TIMEOUT) Fail("the program has ended");
    } else if (verb == "close") {
        need(1);
        // Looks once, without waiting, and takes the last visible match. A script uses wait-window
        // first if the window may still be on its way.
        HWND h = nullptr;
        for (HWND top : TopLevel())
            if (SameClass(ClassOf(top), w[1]) && ::IsWindowVisible(top)) h = top;
        if (h == nullptr) Fail("no window " + w[1]);
        ::PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (verb == "remove-folder") {
        need(1);
        if (!::RemoveDirectoryA(w[1].c_str())) Fail("cannot remove " + w[1]);
    } else if (verb == "sleep") {
        need(1);
        ::Sleep(static_cast<DWORD>(std::stoul(w[1])));
    } else {
        Fail("unknown command " + verb);
    }
}

// A '#' starts a comment only where a word would start, so a#b is one word. Carriage returns count
// as blanks, which lets scripts with Windows line ends work.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        // Quotes have no escape character. A pair with nothing between them gives an empty word,
        // which is kept, so a script can expect an empty text. Without a closing quote the word
        // runs to the end of the line.
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') word += line[i++];
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

void Driver::Run(const std::vector<std::string>& args) {
    std::ifstream script(args[0]);
    if (!script) Fail("cannot read " + args[0]);
    std::map<std::string, std::string> vars;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Splits at the first '=', so a value may contain others. An argument without one is
        // ignored.
        const auto eq = args[i].find('=');
        if (eq != std::string::npos) vars[args[i].substr(0, eq)] = args[i].substr(eq + 1);
    }
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        // Values go in before the line is split, so one with blanks needs quotes around it in the
        // script. Names are replaced in sorted order: a value of A that contains ${B} is expanded
        // as well, but not the reverse.
        for (const auto& [name, value] : vars) {
            const std::string key = "${" + name + "}";
            for (std::size_t p; (p = line.find(key)) != std::string::npos;) line.replace(p, key.size(), value);
        }
        const auto words = SplitWords(line);
        if (words.empty()) continue;
        std::printf("%s:%d: %s\n", args[0].c_str(), number, line.c_str());
        // Flushed before the step runs, so the log already shows the step if it hangs.
        std::fflush(stdout);
        try {
            Execute(words);
        } catch (const Failure& f) {
            // Thrown on from the handler, so the first failed step ends the script.
            Fail("line " + std::to_string(number) + ": " + f.message);
        }
    }
}

}  // namespace

// Returns 0 when every step passed, 1 when a step failed or threw, and 2 when no script was named.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: uidriver SCRIPT [NAME=VALUE...]\n");
        return 2;
    }
    try {
        // Created inside the try block, so unwinding stops the program before the failure is
        // printed.
        Driver driver;
        // Leaves out the driver's own name, so Run finds the script in args[0]; the check of argc
        // above guarantees that it exists.
        driver.Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Failure& f) {
        std::fprintf(stderr, "uidriver: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uidriver: %s\n", e.what());
        return 1;
    }
    std::printf("uidriver: all steps passed\n");
    return 0;
}
