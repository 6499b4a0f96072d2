# What `cmake --install` lays out for client programs, beside bin/ and
# lib/q_dic: the client libraries foundation, message_protocol and
# server_client as static archives, the headers they need under
# include/quarvel, a CMake package (find_package(Quarvel) gives the targets
# Quarvel::foundation, Quarvel::message_protocol, Quarvel::server_client
# with their link dependencies) and the pkg-config file quarvel.pc.
#
# A client includes "protocol/ClientLIB.h" (include/quarvel is the include
# directory of both the package and the pkg-config file) and links
# server_client, message_protocol and foundation in that order, then
# Xerces-C, zlib and the thread library.

set(QUARVEL_CLIENT_LIBRARIES server_client message_protocol foundation)
set(QUARVEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quarvel)
set(QUARVEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quarvel)

# The public headers of the three libraries and what they include; nothing
# else of include/ is needed to use them (a test compiles each one alone
# against the installed tree).
set(QUARVEL_CLIENT_HEADERS
  protocol/ClientLIB.h
  protocol/Dictionary.h
  protocol/Message.h
  protocol/ObjectClasses.h
  protocol/ParseBulk.h
  protocol/StdoutRedirect.h
  protocol/Transport.h
  share/QuarvelDomAttr.h
  share/QuarvelDomErr.h
  share/QuarvelDomParser.h)

# A sanitizer build's archives need the sanitizer runtimes where they are
# linked.
set(QUARVEL_CLIENT_LINK_OPTIONS)
if(QUARVEL_SANITIZE)
  set(QUARVEL_CLIENT_LINK_OPTIONS -fsanitize=address,undefined)
endif()

foreach(lib ${QUARVEL_CLIENT_LIBRARIES})
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${QUARVEL_INSTALL_INCLUDEDIR}>)
  # The headers are C++20 (defaulted comparisons).
  target_compile_features(${lib} INTERFACE cxx_std_20)
  if(QUARVEL_CLIENT_LINK_OPTIONS)
    target_link_options(${lib} INTERFACE $<INSTALL_INTERFACE:${QUARVEL_CLIENT_LINK_OPTIONS}>)
  endif()
endforeach()

install(TARGETS ${QUARVEL_CLIENT_LIBRARIES} EXPORT QuarvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(header ${QUARVEL_CLIENT_HEADERS})
  get_filename_component(sub ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${QUARVEL_INSTALL_INCLUDEDIR}/${sub})
endforeach()

install(EXPORT QuarvelTargets NAMESPACE Quarvel:: DESTINATION ${QUARVEL_INSTALL_CMAKEDIR})
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuarvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuarvelConfig.cmake
  INSTALL_DESTINATION ${QUARVEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuarvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarvelConfig.cmake ${PROJECT_BINARY_DIR}/QuarvelConfigVersion.cmake
  DESTINATION ${QUARVEL_INSTALL_CMAKEDIR})

# pkg-config: the prefix is worked out from the file's own place, so an
# installed tree can be moved (pkg-config's ${pcfiledir}).
file(RELATIVE_PATH QUARVEL_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_PREFIX})
string(REPLACE ";" " " QUARVEL_PC_LINK_OPTIONS "${QUARVEL_CLIENT_LINK_OPTIONS}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quarvel.pc.in ${PROJECT_BINARY_DIR}/quarvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
