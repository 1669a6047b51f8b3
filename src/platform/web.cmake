# The game as a static site in <build>/site/: index.html, swapgrid.js, swapgrid.wasm and
# swapgrid.data, the last holding data/ and the rule database at the paths the game opens
# (relative to the page's working directory, "/"); the manifest, icons and service worker
# (sw.js), and a .br and .gz form beside each file that compresses.
set(SWAPGRID_GAMEDB "" CACHE FILEPATH "The rule database to put in the page (a native build's gameDB.db)")
if(NOT EXISTS "${SWAPGRID_GAMEDB}")
  message(FATAL_ERROR "SWAPGRID_GAMEDB must name a built gameDB.db (scripts/web.sh passes build/gameDB.db)")
endif()

set(swapgrid_site ${CMAKE_BINARY_DIR}/site)
set(swapgrid_page_js ${CMAKE_CURRENT_LIST_DIR}/web.js)
# The rest of the site, made after the link by web_site.cmake (a change relinks).
set(swapgrid_page_files ${CMAKE_CURRENT_LIST_DIR}/web_library.js ${CMAKE_CURRENT_LIST_DIR}/web.html ${CMAKE_CURRENT_LIST_DIR}/web.webmanifest
    ${CMAKE_CURRENT_LIST_DIR}/web_sw.js ${CMAKE_CURRENT_LIST_DIR}/web_site.cmake)
file(GLOB swapgrid_data LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
# data/ as the page packs it: its pictures' image data stored, for the site's brotli to pack.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(swapgrid_page_data ${CMAKE_BINARY_DIR}/page-data)
add_custom_command(OUTPUT ${swapgrid_page_data}.stamp
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/web_data.py ${PROJECT_SOURCE_DIR}/data ${swapgrid_page_data}
  COMMAND ${CMAKE_COMMAND} -E touch ${swapgrid_page_data}.stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/web_data.py ${swapgrid_data}
  VERBATIM)
add_custom_target(swapgrid_page_data DEPENDS ${swapgrid_page_data}.stamp)
add_dependencies(swapgrid swapgrid_page_data)
target_sources(swapgrid PRIVATE ${PROJECT_SOURCE_DIR}/src/frontend/web_state.cpp
                                ${PROJECT_SOURCE_DIR}/src/frontend/web_end.cpp
                                ${PROJECT_SOURCE_DIR}/src/frontend/web_options.cpp)
target_link_libraries(swapgrid PRIVATE sg_platform)
set_target_properties(swapgrid PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${swapgrid_site}
  SUFFIX .js
  LINK_DEPENDS "${swapgrid_page_js};${swapgrid_page_files};${SWAPGRID_GAMEDB};${swapgrid_page_data}.stamp")
# What runs once at start-up, on a file's change or once per key or choice (the command
# line, the rule database's check, the player's files and their parsers, the pictures'
# decoding, the options screen, the keys, the view, a new deal) is compiled for size like the
# libraries; the rest of the game's code, which draws and plays the frames, for speed.
set_source_files_properties(
  src/frontend/main.cpp src/frontend/swapgrid_app.cpp src/frontend/swapgrid_files.cpp
  src/frontend/swapgrid_keep.cpp src/frontend/swapgrid_record.cpp src/frontend/swapgrid_replay.cpp
  src/frontend/web_state.cpp src/frontend/web_options.cpp src/rules/gameDB.cpp
  src/frontend/cmdline.cpp src/frontend/swapgrid_options.cpp src/frontend/swapgrid_view.cpp
  src/frontend/swapgrid_deal.cpp src/frontend/swapgrid_keys.cpp src/frontend/web_end.cpp
  src/raster/canvas_png.cpp src/raster/canvas_sheet.cpp
  src/support/paths.cpp src/support/settings.cpp src/support/state.cpp src/support/words.cpp
  src/platform/files/posix_files.cpp
  PROPERTIES COMPILE_OPTIONS -Oz)
# The game's code is compiled for speed (-O3, the build type's); the whole module is then
# optimised for size at the link (the last -O wins), which leaves the frame time as it was
# (measured with tests/web/run_page_test.sh --measure). The smaller allocator is enough for
# a game that allocates little after start-up. Asyncify lets the start-up return to the
# browser between its steps (web.cpp's one wait, webYield): only the calls from main down
# to that wait are rewritten, code that runs once, so no frame's code changes;
# web_library.js keeps fsync as it is without Asyncify.
# Closure minifies the JavaScript (scripts/web.sh provides it) in its advanced mode, which
# renames globals and properties: what the page's shell and its test reach from outside is
# named in quotes (web.js) or exported on Module (ccall, FS, and the HEAP views emscripten
# always sets there). The runtime reads from Module only what the page sets on it (web.html,
# web.js), decodes text with the browser's TextDecoder alone, and hands 64-bit values to
# JavaScript as BigInts instead of in two halves (every browser the page runs in has both).
target_link_options(swapgrid PRIVATE
  -Oz
  --closure=1
  -sMALLOC=emmalloc
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY
  "-sASYNCIFY_ONLY=[main,MyApp::MyApp*,MyWindow::MyWindow*,startUpProgress*,platformStartUpProgress*]"
  -sASYNCIFY_IMPORTS=[webYield]
  -sEXPORTED_FUNCTIONS=_main,_swapgridPointer,_swapgridKey,_swapgridAudio,_swapgridState,_swapgridPageEnds,_swapgridOptions,_swapgridStepOption
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  "-sINCOMING_MODULE_JS_API=[canvas,preRun,setStatus,monitorRunDependencies,onRuntimeInitialized,onAbort]"
  -sTEXTDECODER=2
  -sWASM_BIGINT
  -lidbfs.js
  "SHELL:--pre-js ${swapgrid_page_js}"
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/web_library.js"
  "SHELL:--preload-file ${swapgrid_page_data}@/data"
  "SHELL:--preload-file ${SWAPGRID_GAMEDB}@/build/gameDB.db")
add_custom_command(TARGET swapgrid POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR} -DDATA=${PROJECT_SOURCE_DIR}/data
          -DSITE=${swapgrid_site} -P ${CMAKE_CURRENT_LIST_DIR}/web_site.cmake
  VERBATIM)
