# Completes the page's site after the game is linked (cmake -P, from web.cmake): the page,
# its manifest and icons beside the game's files, the service worker with the version of
# exactly these files, and a brotli and a gzip form beside each text or binary file (the
# pictures are compressed already), which scripts/web_serve.py sends to browsers that
# accept them.
#   -DSOURCE=src/platform -DDATA=data -DSITE=build-web/site
find_program(swapgrid_gzip gzip)
find_program(swapgrid_brotli brotli)
if(NOT swapgrid_gzip OR NOT swapgrid_brotli)
  message(FATAL_ERROR "the page's site needs gzip and brotli (scripts/deps.sh installs them)")
endif()

configure_file(${SOURCE}/web.html ${SITE}/index.html COPYONLY)
configure_file(${SOURCE}/web.webmanifest ${SITE}/manifest.webmanifest COPYONLY)
foreach(size 32x32 48x48 192x192 512x512)
  configure_file(${DATA}/icons/${size}.png ${SITE}/icons/${size}.png COPYONLY)
endforeach()
configure_file(${DATA}/icons/maskable/512x512.png ${SITE}/icons/maskable-512x512.png COPYONLY)

# What a game needs to start offline; the manifest's large icons are fetched when installing.
set(kept index.html swapgrid.js swapgrid.wasm swapgrid.data manifest.webmanifest icons/32x32.png icons/48x48.png
         icons/192x192.png)
set(digests "")
set(FILES "'./'")
foreach(file ${kept})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND FILES ", '${file}'")
endforeach()
string(SHA256 VERSION "${digests}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
configure_file(${SOURCE}/web_sw.js ${SITE}/sw.js @ONLY)

file(GLOB stale ${SITE}/*.br ${SITE}/*.gz)
if(stale)
  file(REMOVE ${stale})
endif()
foreach(file index.html sw.js swapgrid.js swapgrid.wasm swapgrid.data manifest.webmanifest)
  execute_process(COMMAND ${swapgrid_gzip} -9 -n -k -f ${SITE}/${file} RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${swapgrid_brotli} -q 11 -f -o ${SITE}/${file}.br ${SITE}/${file} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "cannot compress ${SITE}/${file}")
  endif()
endforeach()
