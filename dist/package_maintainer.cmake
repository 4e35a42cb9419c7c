# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack. Without a configured ORMIS_CONTACT the packages name whoever builds them,
# from the variables Debian's own tools read.
if(NOT CPACK_PACKAGE_CONTACT)
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  if(address MATCHES "<")
    set(CPACK_PACKAGE_CONTACT "${address}")
  elseif(address AND DEFINED ENV{DEBFULLNAME})
    set(CPACK_PACKAGE_CONTACT "$ENV{DEBFULLNAME} <${address}>")
  elseif(address AND DEFINED ENV{NAME})
    set(CPACK_PACKAGE_CONTACT "$ENV{NAME} <${address}>")
  endif()
endif()
if(NOT CPACK_PACKAGE_CONTACT MATCHES "^[^<]+ <[^>@]+@[^>]+>$")
  message(FATAL_ERROR
    "The packages need a maintainer, \"Name <address>\": configure with -DORMIS_CONTACT=..., "
    "or set DEBFULLNAME and DEBEMAIL (got '${CPACK_PACKAGE_CONTACT}')")
endif()
