# The Lindrel compiler built with a profile of its own work. A compile spends much of its time
# fetching code (a statement walks a long path through large functions); the profile lays the
# hot paths out together, apart from the diagnostics.
#
# RUXAL_COMPILER_PROFILE=ON: the tree builds an instrumented copy of the library and a trainer
# (ruxal_lindrelc linked with it), compiles a generated program and the sample games with it
# (tools/profile_compiler.sh), then builds the library with what was recorded. An edit of the
# compiler rebuilds the copy, so the training runs again: the library never meets a profile of
# older sources. A failed training leaves the library built as without the option.
# RUXAL_COMPILER_PROFILE_DATA: a ready clang profile (.profdata), for a cross build (Android)
# that cannot run the trainer; it is used as it is.
set(RUXAL_COMPILER_PROFILE OFF CACHE STRING "Build the Lindrel compiler with the profile of a training in this tree")
set(RUXAL_COMPILER_PROFILE_DATA "" CACHE FILEPATH "A ready clang profile (.profdata) of the Lindrel compiler")
# The trainer's sources, the script and the training's programs are the repository's.
get_filename_component(ruxal_profile_repo ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

function(ruxal_compiler_profile lib)
  if(RUXAL_COMPILER_PROFILE_DATA)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "RUXAL_COMPILER_PROFILE_DATA is a clang profile; the compiler is ${CMAKE_CXX_COMPILER_ID}")
    endif()
    if(NOT EXISTS "${RUXAL_COMPILER_PROFILE_DATA}")
      message(FATAL_ERROR "RUXAL_COMPILER_PROFILE_DATA: no file ${RUXAL_COMPILER_PROFILE_DATA}")
    endif()
    target_compile_options(${lib} PRIVATE "-fprofile-instr-use=${RUXAL_COMPILER_PROFILE_DATA}"
                           -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
    # Another profile in the same place configures again and rebuilds the library.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${RUXAL_COMPILER_PROFILE_DATA}")
    file(SHA1 "${RUXAL_COMPILER_PROFILE_DATA}" digest)
    ruxal_profile_units(${lib} ${CMAKE_BINARY_DIR}/compiler-profile units)
    ruxal_profile_marker(${lib} ${CMAKE_BINARY_DIR}/compiler-profile "// ${digest}\n")
    return()
  endif()
  if(NOT RUXAL_COMPILER_PROFILE)
    return()
  endif()

  set(dir ${CMAKE_BINARY_DIR}/compiler-profile)
  set(merge_tool -)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(kind gnu)
    set(record -fprofile-generate -fprofile-update=single "-fprofile-dir=${dir}/raw")
    set(record_link -fprofile-generate)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(kind clang)
    # The merge tool reads only its own version's raw profiles.
    get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
    string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
    find_program(RUXAL_LLVM_PROFDATA NAMES llvm-profdata-${major} llvm-profdata
                 HINTS ${compiler_dir} /usr/lib/llvm-${major}/bin)
    if(NOT RUXAL_LLVM_PROFDATA)
      message(STATUS "Lindrel compiler profile: no llvm-profdata found; the compiler is built without a profile")
      return()
    endif()
    set(merge_tool ${RUXAL_LLVM_PROFDATA})
    set(record "-fprofile-instr-generate=${dir}/raw/%p.profraw")
    set(record_link -fprofile-instr-generate)
  else()
    message(STATUS "Lindrel compiler profile: not for ${CMAKE_CXX_COMPILER_ID}; the compiler is built without a profile")
    return()
  endif()

  # The instrumented copy compiles the same units as the library, with the same -dumpdir: GCC
  # keys a file-local function's counts by the unit's path and by its auxiliary name, which
  # otherwise follows the object's path.
  set(copy ${lib}_training)
  ruxal_profile_units(${lib} ${dir} units)
  if(kind STREQUAL "gnu")
    file(RELATIVE_PATH aux ${CMAKE_BINARY_DIR} ${dir}/aux)
    target_compile_options(${lib} PRIVATE -dumpdir ${aux}/)
  endif()
  add_library(${copy} STATIC EXCLUDE_FROM_ALL ${units})
  set_target_properties(${copy} PROPERTIES UNITY_BUILD OFF)
  foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
               LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${lib} ${prop})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${prop} "${value}")
    endif()
  endforeach()
  if(TARGET ruxal_lib_pch)
    target_precompile_headers(${copy} REUSE_FROM ruxal_lib_pch)
  endif()
  target_compile_options(${copy} PRIVATE ${record})
  target_link_options(${copy} INTERFACE ${record_link})
  set(tool_src ${ruxal_profile_repo}/tools/lindrel_compiler)
  add_executable(ruxal_lindrelc_training EXCLUDE_FROM_ALL ${tool_src}/ruxal_lindrelc.cpp ${tool_src}/lindrel_source_files.cpp
    ${ruxal_profile_repo}/tools/common/tool_output_file.cpp)
  target_include_directories(ruxal_lindrelc_training PRIVATE ${ruxal_profile_repo})
  target_link_libraries(ruxal_lindrelc_training PRIVATE ${copy} ruxal_lindrel_runtime ruxal_vm)

  # The games' scripts beside the generated program, so that the profile also describes what a
  # game's compile walks.
  set(prelude ${ruxal_profile_repo}/lindrel/compiler/prelude)
  file(GLOB games CONFIGURE_DEPENDS ${ruxal_profile_repo}/tests/fixtures/games/*/main.lin
       ${ruxal_profile_repo}/tests/fixtures/games/sample/variants/*.lin)
  set(flags ${dir}/use-flags.rsp)
  if(NOT EXISTS ${flags})
    file(WRITE ${flags} "")
  endif()
  add_custom_command(OUTPUT ${dir}/trained.stamp
    BYPRODUCTS ${flags} ${dir}/profile_id.h
    COMMAND bash ${ruxal_profile_repo}/tools/profile_compiler.sh ${kind} $<TARGET_FILE:ruxal_lindrelc_training>
            $<TARGET_FILE:ruxal_script_program_gen> ${merge_tool} ${dir} ${prelude} ${games}
    COMMAND ${CMAKE_COMMAND} -E touch ${dir}/trained.stamp
    DEPENDS $<TARGET_FILE:${copy}> ${ruxal_profile_repo}/tools/profile_compiler.sh
            ${prelude}/lindrel_prelude.lin ${games}
    COMMENT "Training the Lindrel compiler's profile"
    VERBATIM)
  # The counts differ a little from run to run, so the training runs again only when the
  # compiler's own code changed, not when the trainer was linked again for a library below.
  add_custom_target(${lib}_profile DEPENDS ${dir}/trained.stamp)
  add_dependencies(${lib}_profile ruxal_lindrelc_training ruxal_script_program_gen)
  add_dependencies(${lib} ${lib}_profile)
  # The flags file names the profile, or nothing when the training failed; the script rewrites
  # it and the marker only when the profile changed.
  target_compile_options(${lib} PRIVATE "@${flags}")
  ruxal_profile_marker(${lib} ${dir} "")
endfunction()

# Gives LIB the units written into DIR/units instead of its sources: its unity batches as they
# are, or one unit a source, named after its path. A profile names a unit's file-local
# functions by the unit's name, so the library that records and the one that reads compile the
# same files; OUT receives them.
function(ruxal_profile_units lib dir out)
  get_target_property(srcs ${lib} SOURCES)
  get_target_property(unity ${lib} UNITY_BUILD)
  set(units "")
  set(groups "")
  foreach(src IN LISTS srcs)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(group "")
    if(unity)
      get_source_file_property(group ${src} UNITY_GROUP)
      get_source_file_property(alone ${src} SKIP_UNITY_BUILD_INCLUSION)
      if(alone OR NOT group)
        set(group "")
      endif()
    endif()
    if(NOT group)
      file(RELATIVE_PATH group ${PROJECT_SOURCE_DIR} ${path})
      string(MAKE_C_IDENTIFIER "${group}" group)
    endif()
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(text_${group} "")
    endif()
    string(APPEND text_${group} "#include \"${path}\"\n")
  endforeach()
  foreach(group IN LISTS groups)
    file(CONFIGURE OUTPUT ${dir}/units/unity_${group}_cxx.cxx CONTENT "${text_${group}}" @ONLY)
    list(APPEND units ${dir}/units/unity_${group}_cxx.cxx)
  endforeach()
  set_property(TARGET ${lib} PROPERTY SOURCES ${units})
  set_target_properties(${lib} PROPERTIES UNITY_BUILD OFF)
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# DIR/profile_id.h, a header of one comment that names the profile, is included into each of
# the target's units: the compiler's dependency lists name it, so that a new profile rebuilds
# the units (the profile itself is in none), and ccache keys on it. TEXT is written when it
# differs; empty TEXT only makes sure that the file exists.
function(ruxal_profile_marker target dir text)
  set(marker ${dir}/profile_id.h)
  if(EXISTS ${marker})
    file(READ ${marker} old)
  else()
    set(old "-")
  endif()
  if(text AND NOT old STREQUAL text)
    file(WRITE ${marker} "${text}")
  elseif(NOT EXISTS ${marker})
    file(WRITE ${marker} "")
  endif()
  target_compile_options(${target} PRIVATE "SHELL:-include \"${marker}\"")
endfunction()
