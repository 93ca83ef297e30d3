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

function(es_web_page target folder)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_options(${target} PRIVATE ${ES_WEB_PAGE_LINK_OPTIONS})
  set(ES_PAGE_SCRIPT ${target}.js)
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/index.html ${folder}/index.html @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/service-worker.js
                 ${folder}/service-worker.js COPYONLY)
endfunction()

function(es_web_release_zip target folder zip)
  get_filename_component(name ${folder} NAME)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${folder}/.. ${CMAKE_COMMAND} -E tar cf ${zip}
            --format=zip ${name}
    DEPENDS ${target} ${folder}/index.html ${folder}/service-worker.js
    COMMENT "Packing ${zip}")
  add_custom_target(${target}-web-release ALL DEPENDS ${zip})
endfunction()
