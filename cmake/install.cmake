# Installation: the three programs into bin/, the desktop entry, the icon and
# the AppStream metainfo where desktop environments and software centres look
# for them, and the manual pages.
include(GNUInstallDirs)

# The day of the release that PROJECT_VERSION names: it dates the manual
# pages and the release entry of the metainfo.
set(FAREPROBE_RELEASE_DATE 2026-12-12)
set(FAREPROBE_APPSTREAM_ID com.skytramper.fareprobe)
set(FAREPROBE_HOMEPAGE "https://fareprobe.example.org" CACHE STRING
    "Where the project is published; the metainfo's screenshot lies below it")

install(TARGETS fareprobe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program fareprobe-server fareprobe-send)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/fareprobe.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/fareprobe.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(metainfo ${CMAKE_BINARY_DIR}/data/${FAREPROBE_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages are written in roff; the build fills in version and date
# and compresses them as Debian installs manual pages (gzip -9n: no name, no
# time stamp, so the same page gives the same bytes).
find_program(FAREPROBE_GZIP gzip)
set(manPages)
foreach(program fareprobe fareprobe-send fareprobe-server)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    configure_file(${CMAKE_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
    if(FAREPROBE_GZIP)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${FAREPROBE_GZIP} -9nkf ${page}
            DEPENDS ${page}
            COMMENT "Compressing manual page ${program}.1")
        set(page ${page}.gz)
    endif()
    list(APPEND manPages ${page})
endforeach()
add_custom_target(manpages ALL DEPENDS ${manPages})
install(FILES ${manPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installs into a fresh folder inside the build tree and checks every file.
add_test(NAME install
    COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}
        -DPREFIX=${CMAKE_BINARY_DIR}/install-check
        -DBINDIR=${CMAKE_INSTALL_BINDIR}
        -DDATADIR=${CMAKE_INSTALL_DATADIR}
        -DMANDIR=${CMAKE_INSTALL_MANDIR}
        -DAPPSTREAM_ID=${FAREPROBE_APPSTREAM_ID}
        -DVERSION=${PROJECT_VERSION}
        -P ${CMAKE_SOURCE_DIR}/cmake/checkinstall.cmake)
