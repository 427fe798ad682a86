# The generated rows of the sweeps' call lists (make_call_lists.cpp), from
# the families' tables, in the generated directory: a target that compiles
# support/readers.cpp or writers.cpp depends on vorufi_call_lists. The
# maker runs where the library runs (under the cross build's emulator,
# wine).
if(NOT TARGET vorufi_make_call_lists)
  add_executable(vorufi_make_call_lists ${CMAKE_CURRENT_LIST_DIR}/make_call_lists.cpp
    $<TARGET_OBJECTS:vorufi_core>)
  target_include_directories(vorufi_make_call_lists PRIVATE
    ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src ${VORUFI_GENERATED})
  if(VORUFI_FUZZ)
    target_link_options(vorufi_make_call_lists PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  set(_lists ${VORUFI_GENERATED}/call_lists_readers.inc ${VORUFI_GENERATED}/call_lists_writers.inc
             ${VORUFI_GENERATED}/call_lists_described.inc)
  set(_run "")
  if(CMAKE_CROSSCOMPILING)
    set(_run ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
             "WINEDLLOVERRIDES=mscoree,mshtml=" ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_custom_command(OUTPUT ${_lists}
    COMMAND ${_run} $<TARGET_FILE:vorufi_make_call_lists> ${_lists}
    DEPENDS vorufi_make_call_lists
    COMMENT "Making the call lists from the families' tables")
  add_custom_target(vorufi_call_lists DEPENDS ${_lists})
endif()
