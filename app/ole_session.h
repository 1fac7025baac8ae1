// OLE for the GUI thread, from before the main window exists to the program's end:
// the shell link object that makes the Start Menu shortcut needs it.
#pragma once

#include <ole2.h>

namespace app {

class TOleSession {
public:
    TOleSession() { ::OleInitialize(nullptr); }  // the result is not examined
    TOleSession(const TOleSession&) = delete;
    TOleSession& operator=(const TOleSession&) = delete;
    ~TOleSession() { ::OleUninitialize(); }
};

}  // namespace app
