# Installation and the Debian package. The program keeps its settings,
# configuration and logs in its data folder (PELSTROM_PASTA when set), so the
# installed program folder holds only what never changes.
include(GNUInstallDirs)

set(PELSTROM_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/pelstrom)
install(TARGETS pelstrom RUNTIME DESTINATION ${PELSTROM_PROGRAM_DIR})
install(FILES config/Pelstrom.ini DESTINATION ${PELSTROM_PROGRAM_DIR} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
# The command on the PATH is a link to the program, which finds its folder
# through /proc/self/exe.
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"../${PELSTROM_PROGRAM_DIR}/pelstrom\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pelstrom\" SYMBOLIC)
")
install(FILES packaging/pelstrom.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES src/lib/widgets/imagens/logotipo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME pelstrom.svg)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelstrom)

# The service names the installed program, wherever the prefix puts it.
set(PELSTROM_UNIT_DIR lib/systemd/system)
install(CODE "
  set(PELSTROM_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pelstrom\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/pelstrom.service.in\"
    \"${CMAKE_CURRENT_BINARY_DIR}/pelstrom.service\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/pelstrom.service\" \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/pelstrom.timer\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${PELSTROM_UNIT_DIR}\")
")

set(CPACK_PACKAGE_NAME pelstrom)
set(CPACK_PACKAGE_VENDOR "Pelstrom")
set(CPACK_PACKAGE_CONTACT "Pelstrom <suporte@pelstrom.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Atualizador de bancos Firebird das lojas e entrega mensal dos XML")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Firebird client is loaded at run time, so no link records it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
