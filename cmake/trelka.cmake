# Shared helpers for the module and test folders.

# trelka_library(<name> <sources...>): a static library of one module, linked into trelka.
function(trelka_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY TRELKA_LIBRARIES ${name})
endfunction()

# trelka_test(<name> SOURCES <files...> LIBS <libs...> [WINDOWS] [RUNS_TRELKA]
#             [LABELS <labels...>] [LAUNCHER <command...>])
# Native builds get every test. Cross builds get only the tests marked WINDOWS,
# which CTest runs under wine through CMAKE_CROSSCOMPILING_EMULATOR. In the
# sanitizer build, cmake/sanitized-run runs them and watches for reports. A
# LAUNCHER command runs the test program (native builds). A RUNS_TRELKA test
# starts the built trelka (TRELKA_EXE), is built after it and is labelled e2e.
function(trelka_test name)
  cmake_parse_arguments(T "WINDOWS;RUNS_TRELKA" "" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT T_WINDOWS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  if(T_RUNS_TRELKA)
    target_compile_definitions(${name} PRIVATE TRELKA_EXE="$<TARGET_FILE:trelka>")
    add_dependencies(${name} trelka)
    list(APPEND T_LABELS e2e)
  endif()
  if(TRELKA_SANITIZE OR T_LAUNCHER)
    if(TRELKA_SANITIZE)
      list(PREPEND T_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/sanitized-run)
    endif()
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(labels ${T_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels windows)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# trelka_seal_executable(<target>): after every link, writes the checksum of
# the executable into it (tools/seal_executable.py); the self-test checks it.
function(trelka_seal_executable target)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/seal_executable.py $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# trelka_write_link_graph(<file>): one line per module library, "name|source
# folder|directly linked libraries", for the test that holds the includes to
# the links (tests/layers).
function(trelka_write_link_graph file)
  get_property(libraries GLOBAL PROPERTY TRELKA_LIBRARIES)
  set(lines "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} SOURCE_DIR)
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    string(APPEND lines "${library}|${folder}|${links}\n")
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
