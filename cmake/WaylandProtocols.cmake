# Client code for Wayland protocols, made from their descriptions by
# wayland-scanner: wayland_client_protocols(TARGET name|xml ...) adds each
# protocol's code to TARGET and its header (name-client-protocol.h) to
# TARGET's include path.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

function(wayland_client_protocols target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-wayland)
  foreach(protocol ${ARGN})
    string(REPLACE "|" ";" protocol "${protocol}")
    list(GET protocol 0 name)
    list(GET protocol 1 xml)
    add_custom_command(OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
      DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  endforeach()
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND)
endfunction()
