# Every target of the project's own code is built with the same strict warnings. With
# KIRV_WERROR (on in every preset, and so in CI) a warning fails the build; a plain
# configure leaves it off, so that a compiler's false positive in a library header does
# not stop a packager's build. Third-party code (GoogleTest) is not touched.
option(KIRV_WERROR "Treat the project's warnings as errors (on in every preset)" OFF)

function(kirv_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough)
  if(KIRV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
