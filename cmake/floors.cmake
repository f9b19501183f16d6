# Each folder of the library is a floor: one static library that stands on the floors below it.

add_library(vorkatel_headers INTERFACE)
target_include_directories(vorkatel_headers INTERFACE
  ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/generated)
target_compile_definitions(vorkatel_headers INTERFACE VORKATEL_BUILDING)

# Makes the target vorkatel_NAME from the folder NAME and appends NAME to VORKATEL_FLOORS.
function(vorkatel_floor name)
  cmake_parse_arguments(ARG "" "" NEEDS ${ARGN})
  vorkatel_sources(sources ${name})
  add_library(vorkatel_${name} STATIC ${sources})
  target_link_libraries(vorkatel_${name} PUBLIC vorkatel_headers ${ARG_NEEDS})
  set(VORKATEL_FLOORS ${VORKATEL_FLOORS} ${name} PARENT_SCOPE)
endfunction()
