# Helpers shared by the subsystem folders. Sources are collected by glob so that a new
# file needs no edit of a shared list.

# The interpreter of the unity-batch script, looked for once per configure (not once per target).
if(RUXAL_UNITY AND NOT Python3_EXECUTABLE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# ruxal_unity_batches(<target>)
# In unity builds, groups the target's sources into batches of RUXAL_UNITY_BATCH files that
# declare no file-local name twice (cmake/unity_batches.py). A source that must compile alone
# sets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt. The batches are kept in the
# build folder and made again only when the target's files, one of their times, the batch size
# or the script change: a configure of an unchanged tree runs no script.
function(ruxal_unity_batches target)
  if(NOT RUXAL_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.(c|cpp)$")
  list(LENGTH srcs count)
  if(count LESS 2)
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
  file(TIMESTAMP ${script} key "%s")
  string(APPEND key ";${RUXAL_UNITY_BATCH}")
  foreach(src IN LISTS srcs)
    file(TIMESTAMP ${src} stamp "%s")
    string(APPEND key ";${src}@${stamp}")
  endforeach()
  string(SHA1 key "${key}")
  set(kept ${CMAKE_BINARY_DIR}/unity_batches/${target}.txt)
  set(lines "")
  if(EXISTS ${kept})
    file(STRINGS ${kept} keptLines)
    list(POP_FRONT keptLines keptKey)
    if(keptKey STREQUAL key)
      set(lines "${keptLines}")
    endif()
  endif()
  if(NOT lines)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${script} ${RUXAL_UNITY_BATCH} ${PROJECT_SOURCE_DIR} ${srcs}
      OUTPUT_VARIABLE lines RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "unity_batches.py failed for ${target}")
    endif()
    file(WRITE ${kept} "${key}\n${lines}")
    string(REPLACE "\n" ";" lines "${lines}")
  endif()
  foreach(line IN LISTS lines)
    if(line MATCHES "^(b[0-9]+)=(.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# ruxal_subsystem(<target> [DEPS <libs...>] [PUBLIC_INCLUDE <dirs...>] [EXCLUDE <regex>])
# A static library of every .c/.cpp below the calling folder. The repository root is on
# the include path, so headers are included as "base/e_string.h".
function(ruxal_subsystem target)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;PUBLIC_INCLUDE;EXTRA_SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT srcs AND NOT ARG_EXTRA_SOURCES)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.c)  # a folder whose first files are still to come
  endif()
  add_library(${target} STATIC ${srcs} ${ARG_EXTRA_SOURCES})
  ruxal_unity_batches(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_PUBLIC_INCLUDE})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(TARGET ruxal_lib_pch)
    # The shared header holds C++ only; C sources compile as they are.
    set(c_srcs ${srcs} ${ARG_EXTRA_SOURCES})
    list(FILTER c_srcs INCLUDE REGEX "\\.c$")
    if(c_srcs)
      set_source_files_properties(${c_srcs} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_precompile_headers(${target} REUSE_FROM ruxal_lib_pch)
    # With a forced header GCC takes each source for a header and warns about its types in
    # anonymous namespaces, which is what sources are meant to hold.
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
  endif()
  set_property(GLOBAL APPEND PROPERTY RUXAL_SUBSYSTEM_LIBS ${target})
endfunction()

# ruxal_test(<target> LIBS <libs...>)
# One GoogleTest binary of every .cpp below the calling folder; each case runs as its own
# ctest test with the surfaceless EGL platform.
function(ruxal_test target)
  # DISCOVER_FILTER: gtest filter of the cases ctest lists one by one (others get their own add_test).
  cmake_parse_arguments(ARG "" "DISCOVER_FILTER" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_DISCOVER_FILTER)
    set(ARG_DISCOVER_FILTER "*")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_executable(${target} ${srcs} ${ARG_SOURCES})
  ruxal_unity_batches(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test sources are mostly assertion macros: optimising them costs about a third of each one's
  # compile time (the largest share of a clean build) and saves nothing the tests notice. The
  # libraries under test keep the build type's flags.
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE
    RUXAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RUXAL_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # GoogleTest and the standard library make up most of what a test batch parses: every test
  # binary shares one precompiled header of them (tests/CMakeLists.txt).
  if(TARGET ruxal_test_pch)
    target_precompile_headers(${target} REUSE_FROM ruxal_test_pch)
    if(TARGET ruxal_test_pch_code)
      target_link_libraries(${target} PRIVATE ruxal_test_pch_code)
      target_link_options(${target} PRIVATE -Wl,--gc-sections)
    endif()
    # With a forced header GCC takes each test file for a header and warns about its fixtures
    # in anonymous namespaces, which is what test files are meant to do.
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
  endif()
  gtest_discover_tests(${target}
    TEST_FILTER ${ARG_DISCOVER_FILTER}
    DISCOVERY_TIMEOUT 60
    # Listing the cases when ctest starts keeps the build from running every test binary.
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "EGL_PLATFORM=surfaceless" TIMEOUT 120)
endfunction()

# ruxal_subsystems_reached(<target> <out>)
# The subsystem libraries <target> links, directly or through other libraries, leaving out
# those a library of the tree already links whole ("$<LINK_LIBRARY:WHOLE_ARCHIVE,...>"): an
# archive loaded whole twice defines each of its symbols twice.
function(ruxal_subsystems_reached target out)
  get_property(subsystems GLOBAL PROPERTY RUXAL_SUBSYSTEM_LIBS)
  set(reached "")
  set(whole "")
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  while(pending)
    list(POP_FRONT pending item)
    # Keep the libraries inside the wrappers a link line is written with; any other
    # expression (a configuration's choice) is not followed.
    set(isWhole FALSE)
    while(item MATCHES "^\\$<(LINK_ONLY|LINK_LIBRARY:[A-Za-z_]+|LINK_GROUP:[A-Za-z_]+)[:,](.+)>$")
      if(CMAKE_MATCH_1 STREQUAL "LINK_LIBRARY:WHOLE_ARCHIVE")
        set(isWhole TRUE)
      endif()
      set(item "${CMAKE_MATCH_2}")
    endwhile()
    if(item MATCHES "^[^$<>]*,")
      string(REPLACE "," ";" items "${item}")
      if(isWhole)
        list(TRANSFORM items REPLACE "(.+)" "$<LINK_LIBRARY:WHOLE_ARCHIVE,\\1>")
      endif()
      list(PREPEND pending ${items})
      continue()
    endif()
    if(item MATCHES "[$<>]" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(isWhole)
      list(APPEND whole ${item})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item IN_LIST subsystems)
      list(APPEND reached ${item})
    endif()
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  if(whole)
    list(REMOVE_ITEM reached ${whole})
  endif()
  set(${out} "${reached}" PARENT_SCOPE)
endfunction()

# ruxal_keep_registrations()
# Called once, after every folder is added. Many subsystem sources exist only to register a
# class, a codec, a hook or a root during static initialisation; nothing names their objects,
# so a plain archive link drops them and the feature silently goes missing from a test or a
# tool (and which ones go depends on how unity batches happen to fall). Every executable of
# the tree therefore loads each subsystem archive it reaches whole, as the plug-in does; the
# archives stay on the link line as well, for what they need in turn.
function(ruxal_keep_registrations)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      ruxal_subsystems_reached(${target} libs)
      if(NOT libs)
        continue()
      endif()
      set(files "")
      foreach(lib IN LISTS libs)
        list(APPEND files "$<TARGET_FILE:${lib}>")
      endforeach()
      add_dependencies(${target} ${libs})
      # One group, so that option de-duplication cannot split the pair around the archives.
      list(JOIN files " " files)
      target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive ${files} -Wl,--no-whole-archive")
    endforeach()
  endwhile()
endfunction()
