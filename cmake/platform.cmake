# Picks the platform folder and the system libraries that it stands on.

find_package(Threads REQUIRED)

if(WIN32)
  set(VORKATEL_PLATFORM win32)
  set(VORKATEL_OTHER_PLATFORM linux)
  set(VORKATEL_PLATFORM_LIBRARIES Threads::Threads ws2_32 secur32 crypt32 ole32 oleaut32 version)
else()
  set(VORKATEL_PLATFORM linux)
  set(VORKATEL_OTHER_PLATFORM win32)
  find_package(OpenSSL 3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GSSAPI REQUIRED IMPORTED_TARGET krb5-gssapi)
  # CMake 3.25 takes this package's -isystem for a folder on the first run and for an option on every
  # later one, and the changed command line would rebuild everything.
  set_target_properties(PkgConfig::GSSAPI PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ""
                        INTERFACE_COMPILE_OPTIONS "${GSSAPI_CFLAGS}")
  set(VORKATEL_PLATFORM_LIBRARIES Threads::Threads OpenSSL::SSL PkgConfig::GSSAPI ${CMAKE_DL_LIBS})
endif()

# Sets OUT to the sources below FOLDER, without those of the other platform.
function(vorkatel_sources out folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/*.cc)
  list(FILTER sources EXCLUDE REGEX "(^|/)${VORKATEL_OTHER_PLATFORM}/")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
