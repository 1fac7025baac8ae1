#!/usr/bin/env python3
"""No code of the executable moves the stack pointer down by a page or more in one step:
check_stack_steps.py OBJDUMP EXE.

Windows commits a thread's stack a page (4,096 bytes) at a time, as the guard page below
the committed part is touched; a step over the guard page lands on memory that is not
there. The setup's own code is compiled without stack probes (app/standins/CMakeLists.txt
says why), so none of its functions may take a frame, a by-value argument or a dynamic
allocation of a page or more. The run-time libraries keep their probes: the size is put
in %eax, the probe routine called touches every page on the way, and then %eax is
subtracted from the stack pointer; so a subtraction of %eax a few instructions after a
call that nothing between has changed %eax since is allowed."""
import re
import subprocess
import sys

PAGE = 4096

# AT&T syntax, as objdump prints it without the raw bytes.
SUB_IMMEDIATE = re.compile(r"sub\s+\$0x([0-9a-f]+),%esp$")
ADD_IMMEDIATE = re.compile(r"add\s+\$0x([0-9a-f]+),%esp$")
LEA_BELOW = re.compile(r"lea\s+-0x([0-9a-f]+)\(%e[a-z]{2}\),%esp$")
SUB_REGISTER = re.compile(r"sub\s+%e[a-z]{2},%esp$")
WRITES_EAX = re.compile(r",%eax$|^(pop|xchg)\s.*%eax")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(.*)$")


def steps(listing):
    """The instructions that step a page or more below the stack pointer, and the number
    of instructions read."""
    found = []
    count = 0
    recent = []  # the last few instructions
    for line in listing.splitlines():
        m = INSTRUCTION.match(line)
        if not m:
            continue
        at, insn = m.group(1), m.group(2).strip()
        count += 1
        step = 0
        if m := SUB_IMMEDIATE.match(insn):
            step = int(m.group(1), 16)
        elif m := ADD_IMMEDIATE.match(insn):
            value = int(m.group(1), 16)
            step = (1 << 32) - value if value >= 1 << 31 else 0
        elif m := LEA_BELOW.match(insn):
            step = int(m.group(1), 16)
        elif SUB_REGISTER.match(insn) and not probed(insn, recent):
            step = PAGE  # a size not known here, and not probed
        if step >= PAGE:
            found.append(f"{at}: {insn}")
        recent = (recent + [insn])[-4:]
    return found, count


def probed(insn, recent):
    """Whether the subtraction is the probe routine's idiom: %eax, unchanged since a call
    among the last few instructions."""
    if not insn.startswith("sub") or not insn.endswith("%eax,%esp"):
        return False
    for earlier in reversed(recent):
        if earlier.startswith("call"):
            return True
        if WRITES_EAX.search(earlier):
            return False
    return False


def main():
    objdump, exe = sys.argv[1], sys.argv[2]
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", exe], check=True, capture_output=True,
                             text=True).stdout
    found, count = steps(listing)
    if count == 0:
        print(f"no code listed for {exe}")
        return 1
    if found:
        print("steps of a page or more below the stack pointer:")
        print("\n".join(found))
        return 1
    print("ok: no step of a page or more below the stack pointer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
