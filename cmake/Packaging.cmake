# Installation where a Debian program keeps its files, and the .deb made by
# CPack (scripts/package). The program finds <prefix>/share/velmora beside
# <prefix>/bin and copies the templates from there into the user's data
# folder at start.
include(GNUInstallDirs)

set(VELMORA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/velmora)
install(TARGETS velmora velmora-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Relatorios/ DESTINATION ${VELMORA_SHARE_DIR}/Relatorios
  FILES_MATCHING PATTERN "*.rtm" PATTERN "*.txt")
install(FILES ${PROJECT_SOURCE_DIR}/resources/Modelo.docx DESTINATION ${VELMORA_SHARE_DIR})
file(GLOB _velmora_install_db CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/db/*.sql)
install(FILES ${_velmora_install_db} DESTINATION ${VELMORA_SHARE_DIR}/db)
file(GLOB _velmora_install_migrations CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/db/migrations/*.sql)
install(FILES ${_velmora_install_migrations} DESTINATION ${VELMORA_SHARE_DIR}/db/migrations)
install(FILES ${PROJECT_SOURCE_DIR}/resources/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/velmora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The server's nightly verified copy: the units are installed, never enabled.
install(FILES ${PROJECT_SOURCE_DIR}/resources/systemd/velmora-copia.service
  ${PROJECT_SOURCE_DIR}/resources/systemd/velmora-copia.timer DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/resources/systemd/velmora-copia.default DESTINATION ${VELMORA_SHARE_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora - Gerenciamento de Ponto")
set(CPACK_PACKAGE_DESCRIPTION "Clientes, contratos e parcelas de um plano de benefícios, contas a receber, \
caixa e relatórios, sobre um banco de dados Firebird (embutido numa estação ou num servidor para várias).")
set(CPACK_PACKAGE_CONTACT "Equipe Velmora <velmora@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link come from dpkg-shlibdeps; the embedded engine is a plugin
# fbclient loads, and the fonts and Qt's translations are read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, fonts-dejavu-core, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server, firebird3.0-utils")
include(CPack)
