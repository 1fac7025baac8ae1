# The image tools of the build and the tests, Debian's: icoutils' icotool makes the icons
# from their pictures (one PNG per size, in the tree), ImageMagick's convert turns the UI
# driver's screenshots into PNG and their pixels into what the layout checks read. ./run
# installs both; a build that needs one and does not find it stops and says which.

# Sets KIRV_ICOTOOL to icoutils' icotool, or stops the configuration.
function(kirv_find_icotool)
  find_program(KIRV_ICOTOOL icotool DOC "icoutils' icotool, which makes the icons")
  if(NOT KIRV_ICOTOOL)
    message(FATAL_ERROR "icotool not found: the icons are made with icoutils' icotool "
                        "(Debian: apt-get install icoutils; ./run installs it)")
  endif()
endfunction()

function(kirv_is_imagemagick result program)
  execute_process(COMMAND "${program}" -version OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT version MATCHES "ImageMagick")
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets KIRV_CONVERT to ImageMagick's convert (another program of that name does not
# count: /usr/bin comes first), or stops the configuration.
function(kirv_find_convert)
  find_program(KIRV_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH VALIDATOR kirv_is_imagemagick
               DOC "ImageMagick's convert, for the setup's screenshots")
  find_program(KIRV_CONVERT convert VALIDATOR kirv_is_imagemagick DOC "ImageMagick's convert, for the setup's screenshots")
  if(NOT KIRV_CONVERT)
    message(FATAL_ERROR "ImageMagick's convert not found: the setup's screenshots are read and turned into "
                        "PNG with it (Debian: apt-get install imagemagick; ./run installs it)")
  endif()
endfunction()

# kirv_add_icon(OUTPUT PICTURE...): a rule that makes the icon file OUTPUT of the
# pictures (PNG files, one per size; their colours decide the images' bit depth).
function(kirv_add_icon output)
  kirv_find_icotool()
  add_custom_command(OUTPUT "${output}"
    COMMAND "${KIRV_ICOTOOL}" --create -o "${output}" ${ARGN}
    DEPENDS ${ARGN}
    COMMENT "Making ${output}"
    VERBATIM)
endfunction()
