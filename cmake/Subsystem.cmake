# One static library per subsystem folder; its sources are globbed so that
# adding a file needs no edit here.
function(kx_subsystem name)
  cmake_parse_arguments(KX "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(kx_${name} STATIC ${_src})
  target_include_directories(kx_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kx_${name} PUBLIC ${KX_DEPS})
  kx_warnings(kx_${name})
endfunction()

function(kx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
