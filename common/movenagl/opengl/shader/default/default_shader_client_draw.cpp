// The default shader's draw from vertex arrays in client memory.
#include <cstring>
#include <vector>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"

namespace MovenaGL {

namespace {

// Kinds other than 2 to 5 fall to points, so an unknown kind still gives GL a valid mode.
GLenum ClientPrimitiveMode(uint32_t kind) {
  switch (kind) {
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    default: return GL_POINTS;
  }
}

// Identity rows and neutral colours of the one instance a non-instanced list draws as.
struct ClientNeutralInstance {
  // Three rows of four floats, read below at offsets 0, 4 and 8; the fourth value of each row is
  // the translation, here 0.
  float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // Fed as normalised bytes, so 0xFF reads as 1.0 and multiplies without change, while the zero
  // bytes of add contribute nothing.
  uint8_t mul[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t add[4] = {0, 0, 0, 0};
};
const ClientNeutralInstance kClientNeutralInstance;

}  // namespace

// Returns 3 without positions and 0 after a draw. An indexed draw issues elementCount indices; a
// non-indexed one issues vertexCount vertices and uses elementCount only to count the triangles
// for normals. The caller's arrays need to live only until the return, because GL reads them
// during the draw call.
int32_t MGLOpenGLDefaultShader::DrawClientPrimitives(uint32_t flags, uint32_t kind, uint32_t elementCount,
                                                     uint32_t vertexCount, const MGLVector4 *positions,
                                                     const MGLVector4 *normals, const float *texCoords,
                                                     const Color3D *colors, const uint32_t *indices,
                                                     const float *vertexModelViews) {
  if (positions == nullptr) return 3;
  MGLOpenGLContext *context = GetOwner();
  // While a vertex buffer is bound, GL takes attribute pointers as offsets into it. It has to be
  // unbound before the first feed, or the client addresses below would be misread.
  if (context != nullptr && context->GetBoundVertexBuffer().device != nullptr) {
    DisableVertexAttributes();
    context->UnbindVertexBuffer();
  }
  // The client arrays hold a single pose, so a morph weight or bone count left by an earlier draw
  // is reset. The members remember the last state, which saves sending the zeros again.
  if (morphWeight_ > 0.0f) {
    SendFloat(u_fpMorphApplication, 0.0f, true);
    morphWeight_ = 0.0f;
  }
  if (boneCount_ != 0) {
    SendInt(u_nBoneCount, 0, true);
    boneCount_ = 0;
  }
  // A negative location means the linked program has no such attribute. Skipping it keeps -1 from
  // being cast to a huge unsigned index.
  const auto feed = [&](int attribute, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                        const void *data, GLuint divisor) {
    const GLint location = attributeLocations_[attribute];
    if (location < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glEnableVertexAttribArray");
    SetVertexAttribPointer(location, size, type, normalized, stride, data, divisor);
  };
  // Three floats are read out of each 16-byte vector; the stride steps over the fourth.
  feed(a_vVertexPosition, 3, GL_FLOAT, GL_FALSE, 16, positions, 0);

  // Positions stand in where no normals are given or worked out (points, lines, indexed strips),
  // so the attribute still has one 16-byte entry per vertex to read.
  const void *normalSource = positions;
  if (normals != nullptr) {
    normalSource = normals;
  } else if (attributeLocations_[a_vVertexNormal] < 0 && attributeLocations_[a_vMorphNormal] < 0) {
    // A program that reads no normal (the plain ones) needs none worked out.
  } else if (kind == 4) {
    // Integer division drops an incomplete last triangle: 8 elements give 2 triangles.
    const uint32_t triangles = elementCount / 3;
    if (indices != nullptr) {
      mglCalculateIndexedNormals(normalScratch_, triangles, vertexCount, positions, indices);
    } else {
      mglCalculateFlatNormals(normalScratch_, triangles, vertexCount, positions);
    }
    normalSource = normalScratch_.GetData();
  } else if (kind == 5 && indices == nullptr) {
    // A strip of n vertices holds n - 2 triangles. The test keeps the unsigned subtraction from
    // wrapping when there are fewer than 2 vertices.
    mglCalculateStripNormals(normalScratch_, vertexCount >= 2 ? vertexCount - 2 : 0, positions);
    normalSource = normalScratch_.GetData();
  }
  feed(a_vVertexNormal, 3, GL_FLOAT, GL_TRUE, 16, normalSource, 0);
  // Without texture coordinates the first two floats of each position are read instead, which is
  // why the stride changes from 8 to 16.
  const void *uvSource = texCoords ? static_cast<const void *>(texCoords) : positions;
  feed(a_vTextureCoord, 2, GL_FLOAT, GL_FALSE, texCoords ? 8 : 16, uvSource, 0);

  const Color3D *colorSource = colors;
  if (colorSource == nullptr) {
    // The array only grows here and is filled with one value, white multiply and zero add, so a
    // longer one from an earlier draw serves a shorter list as it is.
    if (defaultColors_.size() < vertexCount) defaultColors_.resize(vertexCount, Color3D{0xFFFFFFFFu, 0});
    colorSource = defaultColors_.data();
  }
  feed(a_vVertexMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, colorSource, 0);
  // The add colour lies four bytes into each 8-byte Color3D, so it shares the stride of the
  // multiply colour.
  feed(a_vVertexAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, reinterpret_cast<const uint8_t *>(colorSource) + 4, 0);

  // Declared outside the branch below because GL reads the tangent arrays at the draw call; they
  // must outlive the feeding.
  MGLTangentScratch tangents;
  bool haveTangents = false;
  // Tangents are worked out only when the program reads both axes. Indexed lists and non-indexed
  // strips get them; for other shapes haveTangents stays false and the axes are not fed.
  if (texCoords != nullptr && (flags & 0x400) && attributeLocations_[a_vVertexMappingX] >= 0 &&
      attributeLocations_[a_vVertexMappingY] >= 0) {
    if (kind == 4 && indices != nullptr) {
      mglCalculateIndexedTangents(tangents, elementCount / 3, vertexCount, positions, texCoords, indices);
      haveTangents = true;
    } else if (kind == 5 && indices == nullptr) {
      mglCalculateStripTangents(tangents, vertexCount >= 2 ? vertexCount - 2 : 0, positions, texCoords);
      haveTangents = true;
    }
    if (haveTangents) {
      feed(a_vVertexMappingX, 3, GL_FLOAT, GL_FALSE, 16, tangents.GetTangentU(), 0);
      feed(a_vVertexMappingY, 3, GL_FLOAT, GL_FALSE, 16, tangents.GetTangentV(), 0);
    }
  }
  groups_[groupBase] = true;

  const GLint modelViewLocation = attributeLocations_[a_mat4VertexModelView];
  if (modelViewLocation >= 0) {
    // One column a location. Without per-vertex matrices every vertex gets the one set last
    // (an array rather than an instanced one: a divisor left on a location would reach whoever
    // draws from it next).
    const float *columns = vertexModelViews;
    // All the copies are equal, so comparing the first with the current matrix is enough. With 100
    // copies held, a draw of 60 vertices under the same matrix reuses them; 120 vertices or a new
    // matrix refill the array. The count is tested first so that an empty array is not read.
    if (columns == nullptr) {
      const bool held = repeatedModelViewCount_ != 0 && repeatedModelViewCount_ >= vertexCount &&
                        std::memcmp(repeatedModelView_.data(), modelViewColumns_, sizeof(modelViewColumns_)) == 0;
      if (!held) {
        repeatedModelView_.resize(static_cast<size_t>(vertexCount) * 16);
        for (uint32_t v = 0; v < vertexCount; ++v) {
          std::memcpy(&repeatedModelView_[static_cast<size_t>(v) * 16], modelViewColumns_, sizeof(modelViewColumns_));
        }
        repeatedModelViewCount_ = vertexCount;
      }
      columns = repeatedModelView_.data();
    }
    // A mat4 attribute takes four consecutive locations. Column k starts 4 * k floats into the
    // matrix, and 64 bytes lead to the next vertex's matrix.
    for (GLint k = 0; k < 4; ++k) {
      glEnableVertexAttribArray(static_cast<GLuint>(modelViewLocation + k));
      mglCheckGLError("glEnableVertexAttribArray");
      SetVertexAttribPointer(modelViewLocation + k, 4, GL_FLOAT, GL_FALSE, 64, columns + 4 * k, 0);
    }
    groups_[groupVertexModelView] = true;
  }

  // The morph inputs read the same arrays as the base ones, so a blend between the two gives the
  // base vertex.
  if (morphing) {
    feed(a_vMorphPosition, 3, GL_FLOAT, GL_FALSE, 16, positions, 0);
    feed(a_vMorphNormal, 3, GL_FLOAT, GL_TRUE, 16, normalSource, 0);
    feed(a_vMorphTextureCoord, 2, GL_FLOAT, GL_FALSE, texCoords ? 8 : 16, uvSource, 0);
    feed(a_vMorphMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, colorSource, 0);
    feed(a_vMorphAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, reinterpret_cast<const uint8_t *>(colorSource) + 4, 0);
    if (haveTangents) {
      feed(a_vMorphMappingX, 3, GL_FLOAT, GL_FALSE, 16, tangents.GetTangentU(), 0);
      feed(a_vMorphMappingY, 3, GL_FLOAT, GL_FALSE, 16, tangents.GetTangentV(), 0);
    }
    groups_[groupMorph] = true;
  }
  if (instancing) {
    // Stride 0 means tightly packed, and divisor 1 advances once per instance. The one instance
    // drawn below therefore reads exactly one entry.
    const ClientNeutralInstance &n = kClientNeutralInstance;
    feed(a_matInstancingModelView0, 4, GL_FLOAT, GL_FALSE, 0, n.rows, 1);
    feed(a_matInstancingModelView1, 4, GL_FLOAT, GL_FALSE, 0, n.rows + 4, 1);
    feed(a_matInstancingModelView2, 4, GL_FLOAT, GL_FALSE, 0, n.rows + 8, 1);
    feed(a_vInstancingMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, n.mul, 1);
    feed(a_vInstancingAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, n.add, 1);
    groups_[groupInstancing] = true;
  }

  const GLenum mode = ClientPrimitiveMode(kind);
  if (indices != nullptr) {
    const void *data = indices;
    GLenum type = GL_UNSIGNED_INT;
    // Without 32-bit index support, or without a context to ask, the indices are narrowed. The
    // cast keeps the low 16 bits, so this path holds for indices up to 65535.
    if (context == nullptr || !context->GetFeatures().elementIndexUint) {
      if (shortIndices_.size() < elementCount) shortIndices_.resize(elementCount);
      for (uint32_t i = 0; i < elementCount; ++i) shortIndices_[i] = static_cast<uint16_t>(indices[i]);
      data = shortIndices_.data();
      type = GL_UNSIGNED_SHORT;
    }
    if (instancing) {
      glDrawElementsInstanced(mode, static_cast<GLsizei>(elementCount), type, data, 1);
      mglCheckGLError("glDrawElementsInstanced");
    } else {
      glDrawElements(mode, static_cast<GLsizei>(elementCount), type, data);
      mglCheckGLError("glDrawElements");
    }
  } else if (instancing) {
    glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(vertexCount), 1);
    mglCheckGLError("glDrawArraysInstanced");
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
    mglCheckGLError("glDrawArrays");
  }
  if (context) {
    // Vertices are counted by vertexCount even for indexed draws, and count as transmitted too
    // because client arrays go to GL again with each draw.
    context->AddCounter(counterDrawCalls, 1);
    context->AddCounter(counterInstances, 1);
    context->AddCounter(counterDrawnVertices, vertexCount);
    context->AddCounter(counterTransmittedVertices, vertexCount);
  }
  // The enabled attributes point into the caller's memory and into local scratch. Left on, they
  // would have the next draw read arrays that may be gone.
  DisableVertexAttributes();
  return 0;
}

}  // namespace MovenaGL
