# Installs the build into a scratch prefix, then builds the client there
# with find_package(vorufi) and with pkg-config, and runs both builds.
# BUILD_DIR, SOURCE_DIR, WORK_DIR, CC, SANITIZE and VERSION (the release)
# come from the test.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f bin/vorufi include/vorufi/vorufi.h include/vorufi/qzf.h include/vorufi_inspect.h)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB_RECURSE libraries ${prefix}/*/libvorufi32.so)
file(GLOB_RECURSE pc_files ${prefix}/*/vorufi32.pc)
if(NOT libraries OR NOT pc_files)
  message(FATAL_ERROR "libvorufi32.so or vorufi32.pc not installed")
endif()
get_filename_component(libdir ${libraries} DIRECTORY)
# The inspector lies beside the library, where the Python package looks.
if(NOT EXISTS ${libdir}/libvorufi_inspect.so)
  message(FATAL_ERROR "libvorufi_inspect.so not installed beside libvorufi32.so")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)

# A sanitized library needs the sanitizer runtime in the client too.
set(sanitize_flags "")
set(run_env ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir})
if(SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined)
endif()

# find_package
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${prefix}
    -DRELEASE=${VERSION}
    -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${sanitize_flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${sanitize_flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${run_env} ${WORK_DIR}/cmake-build/client ${WORK_DIR}/by_cmake.qzf)
if(NOT run_output MATCHES "installed vorufi: coat 0 0 0")
  message(FATAL_ERROR "client built with find_package said: ${run_output}")
endif()

# pkg-config
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} pkg-config --modversion vorufi32)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "vorufi32.pc says version ${pc_version}, the release is ${VERSION}")
endif()
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} pkg-config --cflags --libs vorufi32)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} ${sanitize_flags} ${SOURCE_DIR}/client.c ${flags} -o ${WORK_DIR}/client_pc)
run(${run_env} ${WORK_DIR}/client_pc ${WORK_DIR}/by_pkgconfig.qzf)
if(NOT run_output MATCHES "installed vorufi: coat 0 0 0")
  message(FATAL_ERROR "client built with pkg-config said: ${run_output}")
endif()

# The installed command runs on what the client made.
run(${run_env} ${prefix}/bin/vorufi info ${WORK_DIR}/by_pkgconfig.qzf)
message(STATUS "installed and used: ${run_output}")
