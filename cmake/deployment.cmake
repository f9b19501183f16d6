# Values on which peers and servers must agree. They reach the code through "base/deployment.h".

set(VORKATEL_DOMAIN "vorkatel.example" CACHE STRING "The system's own web domain")
set(VORKATEL_PUBLIC_DOMAIN "vorkatel.example" CACHE STRING
    "The web domain of the session, transport, file-share and tunnel namespaces")
set(VORKATEL_SERVER_VENDOR_DOMAIN "vorkatel.example" CACHE STRING
    "The web domain in the namespace of the stored gateway settings")
set(VORKATEL_SYSNOTIFY_HOST "sysnotify.${VORKATEL_DOMAIN}" CACHE STRING
    "The host name of the system-notification service")
set(VORKATEL_STREAM_LANGUAGE "en" CACHE STRING "The language tag of the XMPP stream")
set(VORKATEL_ISSUE_FORM "https://${VORKATEL_DOMAIN}/issues" CACHE STRING
    "Where users are asked to report a proxy that we cannot talk to")
set(VORKATEL_SSL_TCP_GREETING "8046010301001e0000001f00003900003800003500003300003200002f00001600001300000a0000\
ff945762c74df70ad56daf40bfb23329a6b751fcc229f4e6fc1a9bc7a84d7857"
    CACHE STRING "What a client says first on SSL-TCP: 72 bytes shaped as an SSL 2.0 client hello")
set(VORKATEL_SSL_TCP_ANSWER "160301004a020000460301f912520d15e76f54d22bbe165874e066636eb8a5031699fcd9258e718a\
965a0420bde114b8270e246db3574c3265220f2f01f523b7fd2ff58f036de8b48284dec3003500"
    CACHE STRING "What the relay answers: 79 bytes shaped as a TLS 1.0 server hello")
set(VORKATEL_RELAY_COOKIE "d5764b9e" CACHE STRING
    "The 4 bytes that mark a message of the relay exchange")

# Checks that the variable NAME holds SIZE bytes in hexadecimal, and sets NAME_ESCAPED for C++.
function(vorkatel_escape_bytes name size)
  string(REPEAT "[0-9a-fA-F][0-9a-fA-F]" ${size} pattern)
  if(NOT ${name} MATCHES "^${pattern}$")
    message(FATAL_ERROR "${name} must be ${size} bytes in hexadecimal")
  endif()
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped ${${name}})
  set(${name}_ESCAPED ${escaped} PARENT_SCOPE)
endfunction()

vorkatel_escape_bytes(VORKATEL_SSL_TCP_GREETING 72)
vorkatel_escape_bytes(VORKATEL_SSL_TCP_ANSWER 79)
vorkatel_escape_bytes(VORKATEL_RELAY_COOKIE 4)

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.h.in
               ${PROJECT_BINARY_DIR}/generated/base/deployment.h @ONLY)
