# The platform layer in a browser page (emscripten): the runtime's threads are Web Workers, the
# window is the page's canvas, the message box a dialog in the page. What the browser side does
# is written in JavaScript libraries of the layer's own (*.js here), which the programs link; the
# page itself is page/. The clocks are POSIX's, the same as on Linux.
es_layer_library(platform
  web/threads.cpp
  linux/clocks.cpp
  web/process.cpp
  web/message_box.cpp
  web/key_state.cpp
  web/window_system.cpp
  web/text_stream.cpp
)
target_link_libraries(platform PUBLIC Threads::Threads)
target_link_options(platform INTERFACE
  "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/window_system.js"
  "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/message_box.js")
set_property(TARGET platform APPEND PROPERTY INTERFACE_LINK_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/web/window_system.js
             ${CMAKE_CURRENT_SOURCE_DIR}/web/message_box.js)
