// kirv: the command-line archive tool (command_line.h).
#include "tools/kirv/command_line.h"

int main(int argc, char** argv) {
    kirv::TConsole console;
    return kirv::RunCommandLine(argc, argv, console);
}
