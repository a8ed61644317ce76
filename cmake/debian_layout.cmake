# Runs in CPack's staging tree before the Debian package is made: compresses the manual
# page, adds the changelog and makes the licence the copyright file, as Debian asks.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_DUOSCAN_DOCDIR}")

file(RENAME "${doc}/LICENSE" "${doc}/copyright")
file(COPY_FILE "${CPACK_DUOSCAN_CHANGELOG}" "${doc}/changelog")

file(GLOB pages "${root}/${CPACK_DUOSCAN_MANDIR}/man*/*")
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  # -n keeps the time stamp and the name out of the archive, as Debian wants.
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
