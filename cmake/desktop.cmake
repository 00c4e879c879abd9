# Installing the player so that a file manager offers "Open with Sonvara":
# the program, its desktop entry and its icon.
include(GNUInstallDirs)

install(TARGETS sonvara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon is installed as the resource script's .ico, unconverted. Icon themes
# look a bare name up only as PNG, SVG or XPM, so the installed entry names the
# file by its absolute path, which is known only when installing (--prefix).
install(FILES ${PROJECT_SOURCE_DIR}/res/sonvara.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(icon \"\${prefix}/${CMAKE_INSTALL_DATADIR}/pixmaps/sonvara.ico\")
  set(entry \"\$ENV{DESTDIR}\${prefix}/${CMAKE_INSTALL_DATADIR}/applications/sonvara.desktop\")
  file(READ \"${PROJECT_SOURCE_DIR}/res/sonvara.desktop\" text)
  string(REPLACE \"\\nIcon=sonvara\\n\" \"\\nIcon=\${icon}\\n\" text \"\${text}\")
  message(STATUS \"Installing: \${entry}\")
  file(WRITE \"\${entry}\" \"\${text}\")
")
