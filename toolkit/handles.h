// Owners of the Win32 handles that the toolkit creates: each frees its handle when it goes.
#pragma once

#include <windows.h>

#include <utility>

#include "runtime/win32/handle.h"

namespace toolkit {

using runtime::win32::UniqueHandle;

struct WindowTraits {
    using Handle = HWND;
    static void Free(HWND h) { ::DestroyWindow(h); }
};
struct FontTraits {
    using Handle = HFONT;
    static void Free(HFONT h) { ::DeleteObject(h); }
};
struct BitmapTraits {
    using Handle = HBITMAP;
    static void Free(HBITMAP h) { ::DeleteObject(h); }
};
struct BrushTraits {
    using Handle = HBRUSH;
    static void Free(HBRUSH h) { ::DeleteObject(h); }
};
struct IconTraits {
    using Handle = HICON;
    static void Free(HICON h) { ::DestroyIcon(h); }
};
struct MemoryDcTraits {
    using Handle = HDC;
    static void Free(HDC h) { ::DeleteDC(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static void Free(HANDLE h) {
        if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
    }
};

struct HookTraits {
    using Handle = HHOOK;
    static void Free(HHOOK h) { ::UnhookWindowsHookEx(h); }
};

using WindowHandle = UniqueHandle<WindowTraits>;
using FontHandle = UniqueHandle<FontTraits>;
using BitmapHandle = UniqueHandle<BitmapTraits>;
using BrushHandle = UniqueHandle<BrushTraits>;
using IconHandle = UniqueHandle<IconTraits>;
using MemoryDc = UniqueHandle<MemoryDcTraits>;
using HookHandle = UniqueHandle<HookTraits>;

// A window's device context for the length of a scope.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_ != nullptr) ::ReleaseDC(hwnd_, dc_);
    }
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects a GDI object into a DC for a scope and puts the previous one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { ::SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Saves a DC's state (origin, clipping, selected objects) for a scope.
class SavedDc {
public:
    explicit SavedDc(HDC dc) : dc_(dc), id_(::SaveDC(dc)) {}
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;
    ~SavedDc() { ::RestoreDC(dc_, id_); }

private:
    HDC dc_;
    int id_;
};

}  // namespace toolkit
