# GLSL pieces kept as numbered files (NN_name.glsl) become string constants of a generated
# source (lines end in CR LF like the rest of the assembled text). Editing a piece re-runs the
# configuration, which rewrites the source only when a piece changed.
#
# ruxal_embed_glsl(<folder> <header to include> <array name> <count constant> <output file> <out var>)
# defines `const char *const <array name>[<count constant>]` in namespace MovenaGL, one entry
# per piece in file order, and sets <out var> to the generated source.
function(ruxal_embed_glsl folder header array count output outvar)
  file(GLOB pieces ${folder}/[0-9][0-9]_*.glsl)
  list(SORT pieces)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pieces})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${folder})
  set(text "// Generated from ${shown}/[0-9][0-9]_*.glsl.\n")
  string(APPEND text "#include \"${header}\"\n\n")
  string(APPEND text "namespace MovenaGL {\n\nconst char *const ${array}[${count}] = {\n")
  foreach(piece ${pieces})
    file(READ ${piece} body)
    # One C string per piece, each line written as an escaped literal ending in CR LF.
    string(REPLACE "\r\n" "\n" body "${body}")
    string(REPLACE "\\" "\\\\" body "${body}")
    string(REPLACE "\"" "\\\"" body "${body}")
    string(REGEX REPLACE "\n$" "" body "${body}")
    string(REPLACE "\n" "\\r\\n\"\n    \"" body "${body}")
    string(APPEND text "    \"${body}\\r\\n\",\n")
  endforeach()
  string(APPEND text "};\n\n}  // namespace MovenaGL\n")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
  set(${outvar} ${output} PARENT_SCOPE)
endfunction()

ruxal_embed_glsl(${CMAKE_CURRENT_LIST_DIR} "common/movenagl/opengl/shader/default/default_shader_sources.h"
                 kDefaultShaderGLSL kDefaultShaderPieceCount ${CMAKE_CURRENT_BINARY_DIR}/default_shader_glsl.cpp
                 RUXAL_DEFAULT_SHADER_SOURCE)
