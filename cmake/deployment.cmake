# Values on which peers and servers must agree. They reach the code through "base/deployment.h".

set(VORKATEL_DOMAIN "vorkatel.example" CACHE STRING "The system's own web domain")
set(VORKATEL_PUBLIC_DOMAIN "vorkatel.example" CACHE STRING
    "The web domain of the session, transport, file-share and tunnel namespaces")
set(VORKATEL_STREAM_LANGUAGE "en" CACHE STRING "The language tag of the XMPP stream")

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.h.in
               ${PROJECT_BINARY_DIR}/generated/base/deployment.h @ONLY)
