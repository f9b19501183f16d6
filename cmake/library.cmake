# The shared library that hosts link, made of all the floors, and its installation.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

add_library(Vorkatel SHARED)
add_library(Vorkatel::Vorkatel ALIAS Vorkatel)
foreach(floor IN LISTS VORKATEL_FLOORS)
  target_sources(Vorkatel PRIVATE $<TARGET_OBJECTS:vorkatel_${floor}>)
  add_dependencies(Vorkatel vorkatel_${floor})
endforeach()
target_link_libraries(Vorkatel PRIVATE ${VORKATEL_PLATFORM_LIBRARIES} EXPAT::EXPAT)
target_include_directories(Vorkatel INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
target_compile_features(Vorkatel INTERFACE cxx_std_20)
set_target_properties(Vorkatel PROPERTIES LINKER_LANGUAGE CXX VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION_MAJOR})

if(WIN32)
  set_target_properties(Vorkatel PROPERTIES PREFIX "")
else()
  set(exports ${CMAKE_CURRENT_LIST_DIR}/exports.map)
  target_link_options(Vorkatel PRIVATE LINKER:--version-script=${exports})
  set_target_properties(Vorkatel PROPERTIES LINK_DEPENDS ${exports})
endif()

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Vorkatel)
install(TARGETS Vorkatel EXPORT Vorkatel INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/vorkatel TYPE INCLUDE)
install(EXPORT Vorkatel FILE VorkatelConfig.cmake NAMESPACE Vorkatel:: DESTINATION ${package_folder})
write_basic_package_version_file(VorkatelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VorkatelConfigVersion.cmake DESTINATION ${package_folder})

# Paths are relative to the file itself, since "cmake --install --prefix" may choose the place late.
file(RELATIVE_PATH libdir_to_includedir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorkatel.pc.in vorkatel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorkatel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
