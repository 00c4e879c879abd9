# Installing on Linux: the program, its manual page, and what a desktop needs
# to offer "Open with Sonvara": the desktop entry, the themed icons and the
# AppStream metadata.
include(GNUInstallDirs)

set(SONVARA_APP_ID org.sonvara.sonvara)
# The desktop entry's name, by which the desktop's media controls find the player's icon and name.
set(SONVARA_DESKTOP_ENTRY sonvara)
target_compile_definitions(sonvara_desktop PRIVATE SONVARA_DESKTOP_ENTRY="${SONVARA_DESKTOP_ENTRY}")
set(SONVARA_ICON_SOURCE ${PROJECT_SOURCE_DIR}/res/sonvara.svg)
set(SONVARA_ICON_SIZES_PX 16 24 32 48 64 128 256)
set(SONVARA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)

install(TARGETS sonvara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${PROJECT_SOURCE_DIR}/docs/sonvara.1.in ${PROJECT_BINARY_DIR}/sonvara.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sonvara.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A path as one argument of a desktop entry's Exec: a percent sign doubled, the
# path quoted when it holds a character the format reserves (with \ " ` $
# escaped inside the quotes), and every backslash written twice for the
# format's string escapes, which a reader undoes first.
function(sonvara_desktop_exec_argument path out)
  set(argument "${path}")
  string(REPLACE "%" "%%" argument "${argument}")
  if(path MATCHES "[] \t\n\"'\\\\<>~|&;$*?#()`[]")
    foreach(character "\\" "\"" "`" "$")
      string(REPLACE "${character}" "\\${character}" argument "${argument}")
    endforeach()
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# The entry names the program by its full path, as its directory need not be on
# PATH (~/.local/bin is not on every user's); the prefix is the one configured.
sonvara_desktop_exec_argument("${CMAKE_INSTALL_FULL_BINDIR}/sonvara" SONVARA_INSTALLED_PROGRAM)
configure_file(${PROJECT_SOURCE_DIR}/res/sonvara.desktop.in ${PROJECT_BINARY_DIR}/${SONVARA_DESKTOP_ENTRY}.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${SONVARA_DESKTOP_ENTRY}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/res/${SONVARA_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${SONVARA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${SONVARA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The themed icons, rendered from the one drawing at every size a desktop asks for.
find_program(SONVARA_RSVG_CONVERT rsvg-convert REQUIRED)
set(SONVARA_ICON_PNGS)
foreach(size IN LISTS SONVARA_ICON_SIZES_PX)
  set(png ${SONVARA_ICON_DIR}/${size}x${size}/sonvara.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SONVARA_ICON_DIR}/${size}x${size}
    COMMAND ${SONVARA_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${SONVARA_ICON_SOURCE}
    DEPENDS ${SONVARA_ICON_SOURCE}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND SONVARA_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(sonvara_icons ALL DEPENDS ${SONVARA_ICON_PNGS})
install(FILES ${SONVARA_ICON_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
