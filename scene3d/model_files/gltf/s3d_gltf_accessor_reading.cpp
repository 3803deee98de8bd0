// Reading accessors of the parsed file. tinygltf leaves offsets, strides and counts as the
// file wrote them, so each read first proves that every element lies inside its buffer.
#include <algorithm>
#include <cstring>

#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"

namespace MovenaGL {

namespace {

// Where an accessor's elements lie, filled by Locate: element i starts at first + i * stride. It
// points into the buffer's own bytes, so it holds only while that buffer's data is neither resized
// nor freed.
struct Elements {
  const uint8_t *first = nullptr;
  uint64_t stride = 0;
  uint64_t count = 0;
};

// Follows the accessor to its view and the view to its buffer, checking each index, then turns the
// two byte offsets into one start address. out is written only on success, and the readers below
// do no bounds checks of their own.
bool Locate(const std::vector<tinygltf::Buffer> &buffers, const std::vector<tinygltf::BufferView> &views,
            const tinygltf::Accessor &accessor, Elements &out) {
  if (accessor.bufferView < 0 || static_cast<size_t>(accessor.bufferView) >= views.size()) return false;
  const tinygltf::BufferView &view = views[static_cast<size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= buffers.size()) return false;
  const std::vector<unsigned char> &data = buffers[static_cast<size_t>(view.buffer)].data;
  if (data.empty()) return false;
  // tinygltf gives the element size as stride when the view sets none, and -1 for a malformed
  // stride or type, hence the signed tests before the casts to unsigned below.
  const int stride = accessor.ByteStride(view);
  const int32_t componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
  const int32_t components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  if (stride <= 0 || componentSize <= 0 || components <= 0) return false;
  const uint64_t size = data.size();
  const uint64_t elementSize = static_cast<uint64_t>(componentSize) * static_cast<uint64_t>(components);
  const uint64_t count = accessor.count;
  // The view's offset is compared first, so size - view.byteOffset cannot wrap below zero, and the
  // sum on the next line is then at most size.
  if (view.byteOffset > size || accessor.byteOffset > size - view.byteOffset) return false;
  const uint64_t start = view.byteOffset + accessor.byteOffset;
  if (count > 0) {
    // start + (count - 1) * stride + elementSize <= size, without overflow.
    if (elementSize > size - start) return false;
    // With size 100, start 10, stride 16 and elements of 12 bytes, the quotient is 78 / 16 = 4:
    // count 5 passes (it ends at byte 86), count 6 is refused (it would end at 102).
    if ((count - 1) > (size - start - elementSize) / static_cast<uint64_t>(stride)) return false;
  }
  out.first = data.data() + start;
  out.stride = static_cast<uint64_t>(stride);
  out.count = count;
  return true;
}

// Copies the bytes because an element's address need not be aligned for float; reading through a
// cast pointer would be undefined behaviour.
float FloatAt(const uint8_t *p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

// Reads VEC3 or VEC4 floats as three-component vectors, treating a VEC4 as homogeneous: (2, 4, 6,
// 2) becomes (1, 2, 3). A w of 0 leaves the three values undivided.
bool S3DModelGLTFImporter::ReadAccessorVectors(const std::vector<tinygltf::Buffer> &buffers,
                                               const std::vector<tinygltf::BufferView> &views,
                                               SSystem::SArray<S3DGLTFVector> &out,
                                               const tinygltf::Accessor &accessor) {
  if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return false;
  if (accessor.type != TINYGLTF_TYPE_VEC3 && accessor.type != TINYGLTF_TYPE_VEC4) return false;
  Elements at;
  if (!Locate(buffers, views, accessor, at) || at.count > UINT32_MAX) return false;
  // The array only grows. One that came in longer keeps its length and its old tail, so callers
  // must go by accessor.count, not by GetLength().
  if (out.GetLength() < at.count && !out.SetLength(static_cast<uint32_t>(at.count))) return false;
  for (uint64_t i = 0; i < at.count; ++i) {
    const uint8_t *p = at.first + i * at.stride;
    float *v = out[static_cast<uint32_t>(i)].v;
    const float x = FloatAt(p), y = FloatAt(p + 4), z = FloatAt(p + 8);
    if (accessor.type == TINYGLTF_TYPE_VEC3) {
      v[0] = x, v[1] = y, v[2] = z;
      continue;
    }
    const float w = FloatAt(p + 12);
    if (w != 0.0f) {
      v[0] = x / w, v[1] = y / w, v[2] = z / w;
    } else {
      v[0] = x, v[1] = y, v[2] = z;
    }
    v[3] = 0.0f;
  }
  return true;
}

// Flattens the accessor: component k of element i lands at i * n + k, in the file's order, so a
// glTF matrix arrives column by column.
bool S3DModelGLTFImporter::ReadAccessorDoubles(const std::vector<tinygltf::Buffer> &buffers,
                                               const std::vector<tinygltf::BufferView> &views,
                                               SSystem::SArray<double> &out, const tinygltf::Accessor &accessor) {
  uint64_t n = 0;
  switch (accessor.type) {
    case TINYGLTF_TYPE_SCALAR: n = 1; break;
    case TINYGLTF_TYPE_VEC2: n = 2; break;
    case TINYGLTF_TYPE_VEC3: n = 3; break;
    case TINYGLTF_TYPE_VEC4: n = 4; break;
    case TINYGLTF_TYPE_MAT2: n = 4; break;
    case TINYGLTF_TYPE_MAT3: n = 9; break;
    case TINYGLTF_TYPE_MAT4: n = 16; break;
    default: return false;
  }
  Elements at;
  // Keeps count * n within the array's 32-bit index: for MAT4 the limit is 268435455 elements.
  if (!Locate(buffers, views, accessor, at) || at.count > UINT32_MAX / n) return false;
  const uint32_t total = static_cast<uint32_t>(at.count * n);
  if (out.GetLength() < total && !out.SetLength(total)) return false;
  for (uint64_t i = 0; i < at.count; ++i) {
    const uint8_t *p = at.first + i * at.stride;
    for (uint64_t k = 0; k < n; ++k) {
      double &slot = out[static_cast<uint32_t>(i * n + k)];
      if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        slot = FloatAt(p + k * 4);
      } else if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE) {
        std::memcpy(&slot, p + k * 8, sizeof slot);
      }
    }
  }
  return true;
}

// Reads integer components of 1, 2 or 4 bytes without scaling them. Signed ones are widened by
// zero extension, so a byte of -1 comes out as 255; ReadAccessorFractions casts it back to its own
// width to recover the sign.
bool S3DModelGLTFImporter::ReadAccessorUnsigned(const std::vector<tinygltf::Buffer> &buffers,
                                                const std::vector<tinygltf::BufferView> &views,
                                                std::vector<uint32_t> &out, const tinygltf::Accessor &accessor) {
  const int type = accessor.componentType;
  if (type < TINYGLTF_COMPONENT_TYPE_BYTE || type > TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) return false;
  const int32_t components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  Elements at;
  if (components <= 0 || !Locate(buffers, views, accessor, at)) return false;
  const uint64_t n = static_cast<uint64_t>(components);
  if (at.count > UINT32_MAX / n) return false;
  out.assign(static_cast<size_t>(at.count * n), 0);
  const uint64_t size = static_cast<uint64_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(type)));
  for (uint64_t i = 0; i < at.count; ++i) {
    const uint8_t *p = at.first + i * at.stride;
    for (uint64_t k = 0; k < n; ++k) {
      const uint8_t *c = p + k * size;
      uint32_t value = 0;
      if (size == 1) {
        value = c[0];
      } else if (size == 2) {
        uint16_t half;
        std::memcpy(&half, c, sizeof half);
        value = half;
      } else {
        std::memcpy(&value, c, sizeof value);
      }
      out[static_cast<size_t>(i * n + k)] = value;
    }
  }
  return true;
}

// Yields values a file may store either as floats or as normalised integers: 51 in an unsigned
// byte gives 0.2. Floats go straight through. signedForms admits BYTE and SHORT as well; without
// it they are refused.
bool S3DModelGLTFImporter::ReadAccessorFractions(const std::vector<tinygltf::Buffer> &buffers,
                                                 const std::vector<tinygltf::BufferView> &views,
                                                 SSystem::SArray<double> &out, const tinygltf::Accessor &accessor,
                                                 bool signedForms) {
  if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) return ReadAccessorDoubles(buffers, views, out, accessor);
  if (!accessor.normalized) return false;
  // Signed forms (animated rotations and weights) reach -1 one step early: glTF's max(c / 127, -1).
  const auto fraction = [type = accessor.componentType](uint32_t value) -> double {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return value / 255.0;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return value / 65535.0;
      // A zero-extended 128 becomes -128 again in the cast, and -128 / 127 is clamped to -1.
      case TINYGLTF_COMPONENT_TYPE_BYTE: return std::max(static_cast<int8_t>(value) / 127.0, -1.0);
      default: return std::max(static_cast<int16_t>(value) / 32767.0, -1.0);
    }
  };
  const int type = accessor.componentType;
  const bool unsignedForm = type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  const bool signedForm = type == TINYGLTF_COMPONENT_TYPE_BYTE || type == TINYGLTF_COMPONENT_TYPE_SHORT;
  // 32-bit integers stop here, which leaves SHORT as the only type that reaches the default case
  // above.
  if (!unsignedForm && !(signedForms && signedForm)) return false;
  std::vector<uint32_t> values;
  if (!ReadAccessorUnsigned(buffers, views, values, accessor)) return false;
  const auto total = static_cast<uint32_t>(values.size());  // at most UINT32_MAX: the reader checks
  if (out.GetLength() < total && !out.SetLength(total)) return false;
  for (uint32_t i = 0; i < total; ++i) out[i] = fraction(values[i]);
  return true;
}

// Looks up an optional number, real or integer. A missing key, or a member of another type such as
// a string, gives the fallback as well.
double S3DModelGLTFImporter::GetNumberProperty(const tinygltf::Value &value, const char *key, double fallback) {
  // tinygltf asserts on a member lookup in anything but an object.
  if (!value.IsObject()) return fallback;
  const tinygltf::Value &member = value.Get(key);
  if (member.IsReal() || member.IsInt()) return member.GetNumberAsDouble();
  return fallback;
}

}  // namespace MovenaGL
