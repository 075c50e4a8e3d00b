# Helpers that let each component and test folder declare itself without
# anyone editing a shared list.

# tavrel_component(<subsystem> <name> [DEPS targets...])
# Builds every .cpp/.h below the calling folder into the static library
# tavrel_<subsystem>_<name>, and adds it to the subsystem's aggregate library.
function(tavrel_component subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target tavrel_${subsystem}_${name})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${target} PRIVATE
    TAVREL_BUILD_RESOURCES_DIR="${TAVREL_BUILD_RESOURCES_DIR}")
  set_property(GLOBAL APPEND PROPERTY TAVREL_COMPONENTS_${subsystem} ${target})
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
function(tavrel_add_children)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# Makes tavrel_<subsystem> an interface library over all its components.
function(tavrel_subsystem subsystem)
  get_property(components GLOBAL PROPERTY TAVREL_COMPONENTS_${subsystem})
  add_library(tavrel_${subsystem} INTERFACE)
  target_link_libraries(tavrel_${subsystem} INTERFACE ${components})
endfunction()

# tavrel_test(<label> [LIBS targets...] [ENV k=v...] [TIMEOUT s] [SHARDS n])
# One GoogleTest binary from the .cpp files of the calling folder, named after
# the folder's path below tests/, registered with CTest under <label>. With
# SHARDS, CTest runs it as n parts side by side (<name>_shard<i>), so a long
# suite under the sanitizers does not hold the whole run up alone.
function(tavrel_test label)
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "LIBS;ENV" ${ARGN})
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tavrel_testsupport ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    TAVREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVREL_BUILD_RESOURCES_DIR="${TAVREL_BUILD_RESOURCES_DIR}")
  add_dependencies(${name} tavrel_resources)
  # Tests render their speech with it (speech/synthesizer/testing).
  if(TARGET tavrel-fresh-speech)
    add_dependencies(${name} tavrel-fresh-speech)
  endif()
  if(NOT ARG_TIMEOUT)
    # Only a guard against a hung test: on a machine loaded by other builds a
    # suite may take many times its usual few seconds.
    set(ARG_TIMEOUT 900)
  endif()
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${label}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_shard${i} COMMAND ${name})
    set_tests_properties(${name}_shard${i} PROPERTIES LABELS "${label}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i};${ARG_ENV}")
  endforeach()
endfunction()
