/* The setup executables' sections (kirv_setup_link in CMakeLists.txt passes this script to
   the linker in place of its built-in one).

   A section takes whole 512-byte steps of the file, so every section wastes the rest of
   its last step. The built-in layout gives the executable eight sections with bytes in the
   file, among them .CRT (24 bytes of start-up lists in a step of their own), .data (132
   bytes) and the unwind tables apart from the other read-only data. This one makes five,
   each piece keeping the page protection it had:

     .text   code only: read and execute
     .rdata  read-only data: constants, the constructor lists, the C run time's start-up
             lists, the exception tables and the unwind tables
     .idata  writable: the imports (the loader writes the addresses of the imported
             functions), then the program's initialised data. The linker fills in the
             import directory from the section of this name, and the loader reads the
             import descriptors from its start, so the imports come first.
     .bss    zero-filled data: no bytes in the file
     .rsrc   resources
     .reloc  the base relocations that address randomisation needs

   Within each section the pieces come in the order they are linked, except where the run
   time needs an order of its own:
   - the constructor list: a -1, the constructors (.ctors first, then the numbered
     .ctors.N by name), a 0. The start-up code counts them and calls them from the last
     to the first, so libgcc's .ctors.65535, which registers the unwind tables, runs
     before any other constructor. The destructor list likewise.
   - the C run time's start-up lists, .CRT$X<list><place>: sorted by name, so that each
     list's first entry (place "A") and last (place "Z") enclose the entries between.
   - the unwind tables: one block from libgcc's crtbegin.o (which registers them from its
     own first byte) to crtend.o's terminating zero, in link order. Kept: nothing refers
     to them, so they would otherwise go with the unused sections. Left out are those of
     the library pieces that no exception ever passes through (the list below): the
     unwinder needs the table of each function between a throw and its handler, and of
     the unwinder's own entry points (unwind-dw2.o) and __cxa_throw, which it steps out
     of first; not of the functions that it or the personality routine calls (the lookup
     of the tables, the type matching of catch clauses), nor of functions that throw
     nothing and call nothing that does (operator delete, the 64-bit arithmetic, the
     exceptions' destructors), nor of the start-up code below WinMain, where an exception
     that nothing caught ends the program whether or not the search goes on.
   - the imports: the descriptors of each library (.idata$2), one null descriptor that
     ends them, then the name lists (.idata$4), the address lists (.idata$5, which the
     loader fills), the names (.idata$6) and the library names (.idata$7); each kind
     sorted by the name of the object it comes from, which keeps each library's entries
     together and its end marker last.
   - pieces named .X$Y (grouped sections) sorted by name within .X.

   tests/setup checks the result: setup_runtime_standins that the lists run in order and
   exceptions unwind, setup_pe_flags the protections, setup_single_thread the imports. */

SECTIONS
{
  . = SIZEOF_HEADERS;

  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT_BY_NAME(.text$*))
    *(.text.*)
  }

  .rdata ALIGN(__section_alignment__) :
  {
    *(.rdata)
    *(SORT_BY_NAME(.rdata$*))
    . = ALIGN(4);
    ___RUNTIME_PSEUDO_RELOC_LIST__ = .;
    *(.rdata_runtime_pseudo_reloc)
    ___RUNTIME_PSEUDO_RELOC_LIST_END__ = .;

    ___CTOR_LIST__ = .;
    LONG(-1);
    KEEP(*(.ctors))
    KEEP(*(SORT_BY_NAME(.ctors.*)))
    LONG(0);
    ___DTOR_LIST__ = .;
    LONG(-1);
    KEEP(*(.dtors))
    KEEP(*(SORT_BY_NAME(.dtors.*)))
    LONG(0);

    KEEP(*(SORT_BY_NAME(.CRT$*)))

    *(.gcc_except_table)
    *(.gcc_except_table.*)

    . = ALIGN(4);
    KEEP(*(EXCLUDE_FILE(*crt2.o *libmingw32.a:* *libmingwex.a:* *libmsvcrt.a:* *libgcc.a:* *libgcc_eh.a:unwind-dw2-fde.o
                     *libstdc++.a:class_type_info.o *libstdc++.a:si_class_type_info.o *libstdc++.a:tinfo.o
                     *libstdc++.a:eh_catch.o *libstdc++.a:eh_exception.o *libstdc++.a:eh_terminate.o
                     *libstdc++.a:eh_call.o *libstdc++.a:bad_alloc.o *libstdc++.a:new_handler.o
                     *libstdc++.a:del_op*.o) .eh_frame*))
  }

  .idata ALIGN(__section_alignment__) :
  {
    SORT_BY_NAME(*)(.idata$2)
    SORT_BY_NAME(*)(.idata$3)
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);
    SORT_BY_NAME(*)(.idata$4)
    __IAT_start__ = .;
    SORT_BY_NAME(*)(.idata$5)
    __IAT_end__ = .;
    SORT_BY_NAME(*)(.idata$6)
    SORT_BY_NAME(*)(.idata$7)

    . = ALIGN(4);
    *(.data)
    *(SORT_BY_NAME(.data$*))
  }

  .bss ALIGN(__section_alignment__) :
  {
    *(.bss)
    *(SORT_BY_NAME(.bss$*))
    *(COMMON)
  }

  .rsrc ALIGN(__section_alignment__) :
  {
    *(.rsrc)
    *(SORT_BY_NAME(.rsrc$*))
  }

  .reloc ALIGN(__section_alignment__) :
  {
    *(.reloc)
  }

  /* Debugging information, in links without -s: after the program, never loaded. */
  .debug_aranges ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_aranges) }
  .debug_info ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_info) }
  .debug_abbrev ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_abbrev) }
  .debug_line ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_line) }
  .debug_frame ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_frame) }
  .debug_str ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_str) }
  .debug_line_str ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_line_str) }
  .debug_loc ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_loc) }
  .debug_loclists ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_loclists) }
  .debug_ranges ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_ranges) }
  .debug_rnglists ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_rnglists) }
  .debug_macro ALIGN(__section_alignment__) (NOLOAD) : { *(.debug_macro) }

  /* Linker directives, the compiler's notes and its intermediate code: never part of the
     program. */
  /DISCARD/ :
  {
    /* The unwind tables that .rdata above leaves out. */
    *(.eh_frame*)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
  }
}
