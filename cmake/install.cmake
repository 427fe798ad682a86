# `cmake --install`: the command, libvorufi32.so, the inspector
# (libvorufi_inspect.so, beside it) and the headers, with a
# CMake package (find_package(vorufi) gives vorufi::vorufi32) and a
# pkg-config file (vorufi32.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vorufi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vorufi32 EXPORT vorufiTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS vorufi_inspect LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/vorufi DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/inspect/vorufi_inspect.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorufi)
install(EXPORT vorufiTargets NAMESPACE vorufi:: DESTINATION ${config_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/vorufiConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vorufiConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vorufiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vorufiConfig.cmake ${CMAKE_BINARY_DIR}/vorufiConfigVersion.cmake
  DESTINATION ${config_dir})

# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH VORUFI_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" VORUFI_PC_TO_PREFIX "${VORUFI_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/vorufi32.pc.in ${CMAKE_BINARY_DIR}/vorufi32.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vorufi32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
