# `cmake --install`: the usual Linux layout under the prefix.
#
# The programs find what they need relative to their own directory, so
# these three places are fixed: the helper programs in ../libexec/orvane/
# and the help files in ../share/orvane/ (in the build tree both lie
# beside the programs, in bin/).
include(GNUInstallDirs)
set(ORV_INSTALL_BIN_DIR bin)
set(ORV_INSTALL_HELPER_DIR libexec/orvane)
set(ORV_INSTALL_DATA_DIR share/orvane)
set(ORV_DATA ${PROJECT_SOURCE_DIR}/data)
set(ORV_APP_ID org.orvane.Orvane)

install(TARGETS orv orvtool RUNTIME DESTINATION ${ORV_INSTALL_BIN_DIR})
install(TARGETS orvtool-volumes orvtool-print orvtool-fetch orv-reader orv-reader-mail RUNTIME DESTINATION ${ORV_INSTALL_HELPER_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/resources/help/ DESTINATION ${ORV_INSTALL_DATA_DIR})

# The desktop: the menu entry, the folder file type, the icon, the
# software centre's description. A file manager opens a folder with `orv %f`.
install(FILES ${ORV_DATA}/${ORV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORV_DATA}/${ORV_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${ORV_DATA}/${ORV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ORV_DATA}/icons/${ORV_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${ORV_DATA}/icons/${size}x${size}/${ORV_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ORV_DATA}/completion/orvtool
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Man pages and the Debian changelog go in compressed, as Debian keeps them.
set(ORV_COMPRESSED)
foreach(file man/orv.1 man/orvtool.1 debian/changelog)
  get_filename_component(name ${file} NAME)
  set(out ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${ORV_DATA}/${file} ${out}
    DEPENDS ${ORV_DATA}/${file} VERBATIM)
  list(APPEND ORV_COMPRESSED ${out})
endforeach()
add_custom_target(orv_compressed ALL DEPENDS ${ORV_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/compressed/orv.1.gz ${CMAKE_BINARY_DIR}/compressed/orvtool.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz ${ORV_DATA}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
