# The default shader's fourteen GLSL pieces become string constants of a generated source
# (lines end in CR LF like the rest of the assembled text). Editing a piece re-runs the
# configuration, which rewrites the source only when a piece changed.
file(GLOB RUXAL_DEFAULT_SHADER_GLSL ${CMAKE_CURRENT_LIST_DIR}/[0-9][0-9]_*.glsl)
list(SORT RUXAL_DEFAULT_SHADER_GLSL)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RUXAL_DEFAULT_SHADER_GLSL})
set(ruxal_glsl_text "// Generated from common/movenagl/opengl/shader/default/glsl/[0-9][0-9]_*.glsl.\n")
string(APPEND ruxal_glsl_text "#include \"common/movenagl/opengl/shader/default/default_shader_sources.h\"\n\n")
string(APPEND ruxal_glsl_text "namespace MovenaGL {\n\nconst char *const kDefaultShaderGLSL[kDefaultShaderPieceCount] = {\n")
foreach(piece ${RUXAL_DEFAULT_SHADER_GLSL})
  file(READ ${piece} body)
  # One C string per piece, each line written as an escaped literal ending in CR LF.
  string(REPLACE "\r\n" "\n" body "${body}")
  string(REPLACE "\\" "\\\\" body "${body}")
  string(REPLACE "\"" "\\\"" body "${body}")
  string(REGEX REPLACE "\n$" "" body "${body}")
  string(REPLACE "\n" "\\r\\n\"\n    \"" body "${body}")
  string(APPEND ruxal_glsl_text "    \"${body}\\r\\n\",\n")
endforeach()
string(APPEND ruxal_glsl_text "};\n\n}  // namespace MovenaGL\n")
set(RUXAL_DEFAULT_SHADER_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/default_shader_glsl.cpp)
file(CONFIGURE OUTPUT ${RUXAL_DEFAULT_SHADER_SOURCE} CONTENT "${ruxal_glsl_text}" @ONLY)
