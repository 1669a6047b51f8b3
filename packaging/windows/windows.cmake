# The Windows programs' resources and packages (scripts/windows.sh cross-builds them):
# the game's icon, version information and manifest; a zip to unpack and play from any
# folder and a per-user NSIS installer, both laid out as the game expects when installed
# (data\ and gameDB.db beside the executable, see paths.h). The rule database is a native
# build's, since the tools that make it do not run here.
set(SWAPGRID_GAMEDB "" CACHE FILEPATH "The rule database to ship (a native build's gameDB.db)")
if(NOT EXISTS "${SWAPGRID_GAMEDB}")
  message(FATAL_ERROR "SWAPGRID_GAMEDB must name a built gameDB.db (scripts/windows.sh passes build/gameDB.db)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(MAKENSIS makensis REQUIRED)

set(windows_dir ${CMAKE_CURRENT_LIST_DIR})
set(windows_out ${CMAKE_BINARY_DIR}/windows)
set(SWAPGRID_PACKAGE swapgrid-${PROJECT_VERSION}-windows-x64)
set(SWAPGRID_SETUP swapgrid-${PROJECT_VERSION}-setup.exe)
string(REPLACE "." "," SWAPGRID_VERSION_COMMAS "${PROJECT_VERSION}.0")

# The icon from the sizes the asset generator painted.
file(GLOB icon_pngs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/*.png)
add_custom_command(OUTPUT ${windows_out}/swapgrid.ico
                   COMMAND ${Python3_EXECUTABLE} -B ${windows_dir}/make_ico.py ${windows_out}/swapgrid.ico ${icon_pngs}
                   DEPENDS ${windows_dir}/make_ico.py ${icon_pngs} VERBATIM)
configure_file(${windows_dir}/swapgrid.rc.in ${windows_out}/swapgrid.rc @ONLY)
configure_file(${windows_dir}/swapgrid.manifest ${windows_out}/swapgrid.manifest COPYONLY)
set_source_files_properties(${windows_out}/swapgrid.rc PROPERTIES
  OBJECT_DEPENDS "${windows_out}/swapgrid.ico;${windows_out}/swapgrid.manifest")
target_sources(swapgrid PRIVATE ${windows_out}/swapgrid.rc)
foreach(program swapgrid patterntool playtest)
  target_sources(${program} PRIVATE ${windows_dir}/binary_streams.cpp)
endforeach()
# A window of its own, no console.
target_link_options(swapgrid PRIVATE -mwindows)

set(stage ${windows_out}/${SWAPGRID_PACKAGE})
configure_file(${windows_dir}/installer.nsi.in ${windows_out}/installer.nsi @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${windows_out}/copyright.txt @ONLY)
add_custom_target(windows_packages
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${CMAKE_BINARY_DIR}/${SWAPGRID_PACKAGE}.zip
          ${CMAKE_BINARY_DIR}/${SWAPGRID_SETUP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/data
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:swapgrid> $<TARGET_FILE:patterntool> $<TARGET_FILE:playtest>
          ${SWAPGRID_GAMEDB} ${windows_out}/copyright.txt ${stage}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/data ${stage}/data
  # The desktop icons are in the executable already.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/data/icons
  COMMAND ${CMAKE_COMMAND} -E chdir ${windows_out}
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${SWAPGRID_PACKAGE}.zip --format=zip ${SWAPGRID_PACKAGE}
  COMMAND ${MAKENSIS} -V2 -NOCD ${windows_out}/installer.nsi
  DEPENDS swapgrid patterntool playtest ${windows_out}/swapgrid.ico
  WORKING_DIRECTORY ${windows_out}
  VERBATIM)
# What scripts/windows.sh prints when the packages are made.
file(WRITE ${CMAKE_BINARY_DIR}/packages.txt
     "${CMAKE_BINARY_DIR}/${SWAPGRID_PACKAGE}.zip\n${CMAKE_BINARY_DIR}/${SWAPGRID_SETUP}\n")
