# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it installed each component: every package carries the project's
# changelog, signed by its maintainer, compressed as Debian policy asks (gzip -9n).
file(READ "${CPACK_ORMIS_CHANGELOG}" text)
string(REPLACE "@MAINTAINER@" "${CPACK_PACKAGE_CONTACT}" text "${text}")
set(plain "${CPACK_TOPLEVEL_DIRECTORY}/changelog")
file(WRITE "${plain}" "${text}")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  string(APPEND doc "/share/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${doc}")
  execute_process(COMMAND "${CPACK_ORMIS_GZIP}" -9n -c "${plain}"
                  OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress the changelog into ${doc}")
  endif()
endforeach()
