# The fuzzing build (the "fuzz" preset: clang, -fsanitize=fuzzer-no-link,address,undefined).
option(KIRV_FUZZ "Link the fuzz targets with libFuzzer (clang only)" OFF)

# Source files whose comparisons libFuzzer is not told of. Comparison tracing lets the
# fuzzer put a compared value into the input; where both sides are the program's own
# state (a match search comparing window bytes, a model ordering its weights, the
# in-memory file system comparing paths with paths) it guides nothing and costs most of
# an execution. Such files keep their edge coverage and sanitizers.
function(kirv_fuzz_untraced)
  if(KIRV_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()
