# The Windows developer kit: what a program needs to link the DLL at build
# time, as a folder and a zip of it. Both import libraries are made from
# the same .def the DLL is linked with; the MSVC one by llvm-dlltool, so no
# Microsoft tool is needed.
find_program(VORUFI_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(VORUFI_ZIP NAMES zip REQUIRED)
find_program(VORUFI_LLVM_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)
find_program(VORUFI_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
find_program(VORUFI_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)

set(VORUFI_KIT_NAME vorufi32-devkit-${PROJECT_VERSION})
set(VORUFI_KIT_DIR ${CMAKE_BINARY_DIR}/devkit/${VORUFI_KIT_NAME})
set(VORUFI_KIT_ZIP ${CMAKE_BINARY_DIR}/devkit/${VORUFI_KIT_NAME}.zip)
set(VORUFI_KIT_MSVC_LIB ${VORUFI_KIT_DIR}/lib/vorufi32.lib)
set(VORUFI_KIT_MINGW_LIB ${VORUFI_KIT_DIR}/lib/libvorufi32.dll.a)
set(VORUFI_KIT_DLL ${VORUFI_KIT_DIR}/bin/vorufi32.dll)
set(VORUFI_KIT_DEBUG ${VORUFI_KIT_DIR}/debug/vorufi32.dll.debug)
# The kit's commands run in its folder, which must exist before the first
# build: Makefile generators do not make a custom command's working directory.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/devkit)
file(GLOB VORUFI_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/vorufi/*.h)

add_custom_command(
  OUTPUT ${VORUFI_KIT_ZIP} ${VORUFI_KIT_MSVC_LIB} ${VORUFI_KIT_MINGW_LIB} ${VORUFI_KIT_DLL}
         ${VORUFI_KIT_DIR}/examples/spectrum_road.c
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VORUFI_KIT_DIR} ${VORUFI_KIT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORUFI_KIT_DIR}/bin ${VORUFI_KIT_DIR}/lib
          ${VORUFI_KIT_DIR}/include/vorufi ${VORUFI_KIT_DIR}/debug ${VORUFI_KIT_DIR}/examples
  # The DLL stripped, its debug information in a file of its own that a
  # debugger finds through the link the DLL keeps to it.
  COMMAND ${VORUFI_OBJCOPY} --only-keep-debug $<TARGET_FILE:vorufi32> ${VORUFI_KIT_DEBUG}
  COMMAND ${VORUFI_OBJCOPY} --strip-all --add-gnu-debuglink=${VORUFI_KIT_DEBUG}
          $<TARGET_FILE:vorufi32> ${VORUFI_KIT_DLL}
  COMMAND ${CMAKE_COMMAND} -E copy ${VORUFI_GENERATED}/vorufi32.def ${VORUFI_KIT_DIR}/lib/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:vorufi32> ${VORUFI_KIT_MINGW_LIB}
  COMMAND ${VORUFI_LLVM_DLLTOOL} -m i386 -k -d ${VORUFI_GENERATED}/vorufi32.def
          -D vorufi32.dll -l ${VORUFI_KIT_MSVC_LIB}
  COMMAND ${CMAKE_COMMAND} -E copy ${VORUFI_PUBLIC_HEADERS} ${VORUFI_KIT_DIR}/include/vorufi/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/devkit/README.txt
          ${CMAKE_SOURCE_DIR}/devkit/CHANGES.txt ${VORUFI_KIT_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/examples/spectrum_road.c
          ${VORUFI_KIT_DIR}/examples/
  COMMAND ${VORUFI_ZIP} -q -r ${VORUFI_KIT_NAME}.zip ${VORUFI_KIT_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/devkit
  DEPENDS vorufi32 ${VORUFI_GENERATED}/vorufi32.def ${VORUFI_PUBLIC_HEADERS}
          ${CMAKE_SOURCE_DIR}/devkit/README.txt ${CMAKE_SOURCE_DIR}/devkit/CHANGES.txt
          ${CMAKE_SOURCE_DIR}/examples/spectrum_road.c
  COMMENT "Windows developer kit: ${VORUFI_KIT_ZIP}"
  VERBATIM)
add_custom_target(devkit ALL DEPENDS ${VORUFI_KIT_ZIP})

# The example client linked against each import library of the kit, with
# nothing of the build tree but the kit itself: the clients run from a
# folder of their own beside the kit's stripped DLL.
set(VORUFI_KIT_CLIENTS ${CMAKE_BINARY_DIR}/devkit/clients)
foreach(flavour mingw msvc)
  set(client kit_client_${flavour})
  add_executable(${client} ${VORUFI_KIT_DIR}/examples/spectrum_road.c)
  set_target_properties(${client} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORUFI_KIT_CLIENTS})
  add_custom_command(TARGET ${client} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${VORUFI_KIT_DLL} ${VORUFI_KIT_CLIENTS}/ VERBATIM)
  add_dependencies(${client} devkit)
  target_include_directories(${client} PRIVATE ${VORUFI_KIT_DIR}/include)
  if(flavour STREQUAL "mingw")
    target_link_libraries(${client} PRIVATE ${VORUFI_KIT_MINGW_LIB})
  else()
    target_link_libraries(${client} PRIVATE ${VORUFI_KIT_MSVC_LIB})
  endif()
endforeach()
