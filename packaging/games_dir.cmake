# Run by CPack on its staging tree: Debian keeps the binaries of games in /usr/games. The
# game finds its data from its own folder, and ../share/swapgrid is the same from games/ as
# from bin/.
file(GLOB staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/swapgrid")
if(NOT staged)
  message(FATAL_ERROR "no usr/bin/swapgrid in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games")
file(RENAME "${staged}" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/swapgrid")
