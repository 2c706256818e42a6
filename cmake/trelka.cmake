# Shared helpers for the module and test folders.

# trelka_library(<name> <sources...>): a static library of one module, linked into trelka.
function(trelka_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY TRELKA_LIBRARIES ${name})
endfunction()

# trelka_test(<name> SOURCES <files...> LIBS <libs...> [WINDOWS] [LABELS <labels...>])
# Native builds get every test. Cross builds get only the tests marked WINDOWS,
# which CTest runs under wine through CMAKE_CROSSCOMPILING_EMULATOR.
function(trelka_test name)
  cmake_parse_arguments(T "WINDOWS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT T_WINDOWS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${T_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels windows)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()
