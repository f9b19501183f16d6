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
  set(VORKATEL_PLATFORM_LIBRARIES Threads::Threads OpenSSL::SSL PkgConfig::GSSAPI ${CMAKE_DL_LIBS})
endif()

# Sets OUT to the sources below FOLDER, without those of the other platform.
function(vorkatel_sources out folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/*.cc)
  list(FILTER sources EXCLUDE REGEX "(^|/)${VORKATEL_OTHER_PLATFORM}/")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
