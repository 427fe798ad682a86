# The Windows developer kit: what a program needs to link the DLL at build
# time, as a folder and a zip of it. Both import libraries are made from
# the same .def the DLL is linked with; the MSVC one by llvm-dlltool, so no
# Microsoft tool is needed.
find_program(VORUFI_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(VORUFI_ZIP NAMES zip REQUIRED)
find_program(VORUFI_LLVM_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)

set(VORUFI_KIT_NAME vorufi32-devkit)
set(VORUFI_KIT_DIR ${CMAKE_BINARY_DIR}/devkit/${VORUFI_KIT_NAME})
set(VORUFI_KIT_ZIP ${CMAKE_BINARY_DIR}/devkit/${VORUFI_KIT_NAME}.zip)
set(VORUFI_KIT_MSVC_LIB ${VORUFI_KIT_DIR}/lib/vorufi32.lib)
set(VORUFI_KIT_MINGW_LIB ${VORUFI_KIT_DIR}/lib/libvorufi32.dll.a)
# The kit's commands run in its folder, which must exist before the first
# build: Makefile generators do not make a custom command's working directory.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/devkit)
file(GLOB VORUFI_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/vorufi/*.h)

add_custom_command(
  OUTPUT ${VORUFI_KIT_ZIP} ${VORUFI_KIT_MSVC_LIB} ${VORUFI_KIT_MINGW_LIB}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VORUFI_KIT_DIR} ${VORUFI_KIT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORUFI_KIT_DIR}/bin ${VORUFI_KIT_DIR}/lib
          ${VORUFI_KIT_DIR}/include/vorufi
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorufi32> ${VORUFI_KIT_DIR}/bin/
  COMMAND ${CMAKE_COMMAND} -E copy ${VORUFI_GENERATED}/vorufi32.def ${VORUFI_KIT_DIR}/lib/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:vorufi32> ${VORUFI_KIT_MINGW_LIB}
  COMMAND ${VORUFI_LLVM_DLLTOOL} -m i386 -k -d ${VORUFI_GENERATED}/vorufi32.def
          -D vorufi32.dll -l ${VORUFI_KIT_MSVC_LIB}
  COMMAND ${CMAKE_COMMAND} -E copy ${VORUFI_PUBLIC_HEADERS} ${VORUFI_KIT_DIR}/include/vorufi/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/devkit/README.txt ${VORUFI_KIT_DIR}/
  COMMAND ${VORUFI_ZIP} -q -r ${VORUFI_KIT_NAME}.zip ${VORUFI_KIT_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/devkit
  DEPENDS vorufi32 ${VORUFI_GENERATED}/vorufi32.def ${VORUFI_PUBLIC_HEADERS}
          ${CMAKE_SOURCE_DIR}/devkit/README.txt
  COMMENT "Windows developer kit: ${VORUFI_KIT_ZIP}"
  VERBATIM)
add_custom_target(devkit ALL DEPENDS ${VORUFI_KIT_ZIP})

# The example client linked against each import library of the kit, with
# nothing of the build tree but the kit itself.
foreach(flavour mingw msvc)
  set(client kit_client_${flavour})
  add_executable(${client} ${CMAKE_SOURCE_DIR}/examples/spectrum_road.c)
  add_dependencies(${client} devkit)
  target_include_directories(${client} PRIVATE ${VORUFI_KIT_DIR}/include)
  if(flavour STREQUAL "mingw")
    target_link_libraries(${client} PRIVATE ${VORUFI_KIT_MINGW_LIB})
  else()
    target_link_libraries(${client} PRIVATE ${VORUFI_KIT_MSVC_LIB})
  endif()
endforeach()
