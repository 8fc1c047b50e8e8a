# Run by `cmake --install` and CPack: makes the manual page for the prefix being installed to
# (its FILES section names the help pages and the user guide there) and installs it gzipped.
foreach(dir DATADIR DOCDIR MANDIR)
  if(IS_ABSOLUTE "${SHEETMERE_${dir}}")
    set(full_${dir} "${SHEETMERE_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${SHEETMERE_${dir}}")
  endif()
endforeach()
set(PROJECT_VERSION "${SHEETMERE_VERSION}")
set(SHEETMERE_HELP_DIR "${full_DATADIR}/sheetmere/help")
set(SHEETMERE_DOC_DIR "${full_DOCDIR}")
file(MAKE_DIRECTORY "${SHEETMERE_MAN_WORK}")
configure_file("${SHEETMERE_MAN_SOURCE}" "${SHEETMERE_MAN_WORK}/sheetmere.1" @ONLY)
execute_process(COMMAND "${GZIP}" -9nf sheetmere.1 WORKING_DIRECTORY "${SHEETMERE_MAN_WORK}"
                COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${SHEETMERE_MAN_WORK}/sheetmere.1.gz" DESTINATION "${full_MANDIR}/man1"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
