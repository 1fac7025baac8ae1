# Files compiled into a source file as byte arrays, so that every build (the Windows one
# under Wine too) has them without a path to the source tree.
#
#   kirv_embed_files(ARRAYS_VAR TABLE_VAR PREFIX FILE...)
#
# Sets ARRAYS_VAR to one definition per file, "const std::uint8_t PREFIX<i>[] = {...};"
# (each array ends in one byte more, a 0, so that an empty file makes no empty array; a
# file that does not exist counts as empty), and TABLE_VAR to one initialiser per file,
# "{"NAME", PREFIX<i>, SIZE},", NAME the file's name without its folder, for a table of
# {const char*, const std::uint8_t*, std::size_t}. A change to a file configures again.
function(kirv_embed_files arrays_var table_var prefix)
  set(arrays "")
  set(table "")
  set(index 0)
  foreach(path IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    set(hex "")
    if(EXISTS "${path}")
      file(READ "${path}" hex HEX)
    endif()
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
    get_filename_component(name "${path}" NAME)
    string(APPEND arrays "const std::uint8_t ${prefix}${index}[] = {\n    ${bytes}0};\n")
    string(APPEND table "    {\"${name}\", ${prefix}${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(${arrays_var} "${arrays}" PARENT_SCOPE)
  set(${table_var} "${table}" PARENT_SCOPE)
endfunction()
