# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/Packaging.cmake): what Debian asks of every package beside its files.
#   usr/share/doc/kirv/copyright       the licence, in Debian's machine-readable form
#   usr/share/doc/kirv/changelog.Debian.gz
#   usr/share/man/man1/kirv.1.gz       the manual page compressed
# Compressed with gzip -n: no name or time stamp, the same bytes for the same text.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/kirv")
  message(FATAL_ERROR "PackagingDebian.cmake: no staged bin/kirv under ${root}")
endif()
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")

function(kirv_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "PackagingDebian.cmake: gzip ${file} failed")
  endif()
endfunction()

# The licence's text, from the permission on, as a License paragraph: each line indented
# by one blank, an empty line as " .".
file(STRINGS "${CPACK_KIRV_LICENSE}" lines)
set(text "")
set(started OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^Permission ")
    set(started ON)
  endif()
  if(started)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "PackagingDebian.cmake: ${CPACK_KIRV_LICENSE} holds no MIT permission text")
endif()
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2027 The Kirv developers
License: Expat

License: Expat
${text}")

set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(WRITE "${doc}/changelog.Debian"
"${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium

  * ${CPACK_KIRV_CHANGES}

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_KIRV_RELEASE_DATE}
")
kirv_gzip("${doc}/changelog.Debian")

file(GLOB pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  kirv_gzip("${page}")
endforeach()

# The folders 755 and the files written here 644, whatever the umask under which cpack runs.
file(CHMOD "${doc}/copyright" "${doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(folder IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
