// fuzz-libs: ruxal_sorvath_bindings ruxal_sorvath ruxal_scene3d
// Bytes read as a member's documentation comment (UTF-8) and parsed as a property definition
// for members of every primitive kind and access; a definition must never crash the reader,
// and whatever it accepts carries a caption and a key.
#include <cstddef>
#include <cstdint>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"

namespace {

using namespace Sorvath;

class Host : public S3DSceneCustomProperty {
 public:
  MovenaGL::S3DSceneComposer::Composition *GetComposition() override { return nullptr; }
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  LString text;
  text.FromUtf8(data, size);
  Host host;
  for (int32_t kind : {LType::typeBoolean, LType::typeUint32, LType::typeInt64, LType::typeDouble, LType::typeObject}) {
    for (uint32_t access : {1u, 3u}) {
      LType::LComment comment(text.c_str());
      LType type(kind, access);
      type.m_pComment = &comment;
      auto record = host.ParsePropertyDefinition(type, LString(U"member"));
      if (record) {
        Check(access == 1 && !record->caption.IsEmpty() && !record->key.IsEmpty());
        Check((record->parameterFlags & 0x7000) == 0x7000);
      }
      // A second read uses the kept document and must agree.
      auto again = host.ParsePropertyDefinition(type, LString(U"member"));
      Check((record != nullptr) == (again != nullptr));
    }
  }
  return 0;
}
