# The browser build's pages: a program linked as a page folder (index.html from
# platform/web/page/, the page's service worker, and the program's .js, .wasm and .worker.js), and
# the release zip of a page folder. Included by the top CMakeLists.txt when building with
# emscripten (tools/web.sh).
find_program(ES_NODE node REQUIRED)
set(ES_WEB_PAGE_DIR ${PROJECT_BINARY_DIR}/empty-streets-web CACHE PATH "The game's page folder")

# A page's program: its threads come from a pool of workers made before it starts (the program,
# display and event-timer threads), in a memory of fixed size, shared by them; the end of the
# program ends the module, which tells the page. The page's thread never waits: the program does
# not wait on it.
set(ES_WEB_PAGE_LINK_OPTIONS
  -sPTHREAD_POOL_SIZE=3
  -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,worker
)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# A page's files beside its program: index.html, the manifest that makes it installable as an app
# and its icons, drawn from the game's SVG, and the service worker, written once the program is
# linked, with the list of the page's files and the version they make. The target
# <target>-page-files stands for them all.
function(es_web_page target folder)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_options(${target} PRIVATE ${ES_WEB_PAGE_LINK_OPTIONS})
  set(ES_PAGE_SCRIPT ${target}.js)
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/index.html ${folder}/index.html @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/manifest.webmanifest
                 ${folder}/manifest.webmanifest COPYONLY)
  set(icon_svg ${PROJECT_SOURCE_DIR}/data/org.emptystreets.EmptyStreets.svg)
  set(icons "")
  foreach(size 192 512)
    add_custom_command(
      OUTPUT ${folder}/icon-${size}.png
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${folder}/icon-${size}.png
              ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Drawing the page's ${size}x${size} icon")
    list(APPEND icons icon-${size}.png)
  endforeach()
  set(files index.html ${target}.js ${target}.wasm ${target}.worker.js manifest.webmanifest
            ${icons})
  list(TRANSFORM icons PREPEND ${folder}/ OUTPUT_VARIABLE icon_paths)
  string(REPLACE ";" "," file_names "${files}")
  set(template ${PROJECT_SOURCE_DIR}/platform/web/page/service-worker.js)
  add_custom_command(
    OUTPUT ${folder}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DIN=${template} -DOUT=${folder}/service-worker.js
            -DFOLDER=${folder} "-DFILES=${file_names}" -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/web_service_worker.cmake
    DEPENDS ${target} ${template} ${folder}/index.html ${folder}/manifest.webmanifest
            ${icon_paths} ${PROJECT_SOURCE_DIR}/cmake/web_service_worker.cmake
    COMMENT "Writing the service worker of ${folder}"
    VERBATIM)
  add_custom_target(${target}-page-files ALL DEPENDS ${folder}/service-worker.js)
  set_property(TARGET ${target} PROPERTY ES_PAGE_FILES ${files} service-worker.js)
endfunction()

# The release zip of a page folder: the page's files at its root, so that it can be unpacked
# onto any static host as it is.
function(es_web_release_zip target folder zip)
  get_target_property(files ${target} ES_PAGE_FILES)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${folder} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip
            ${files}
    DEPENDS ${target}-page-files ${folder}/service-worker.js
    COMMENT "Packing ${zip}")
  add_custom_target(${target}-web-release ALL DEPENDS ${zip})
endfunction()
