// fuzz-libs: ruxal_movenagl ruxal_system ruxal_base
// Object records and reference records with the registered classes (the plain object and the
// devices): the first byte picks a plain read, a reference read with embedding, or a run of
// records; every object read is written back and read again, and the stream's position never
// passes its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/devices/mgl_joy_stick.h"
#include "common/movenagl/devices/mgl_posture_sensor.h"
#include "common/movenagl/devices/mgl_vibrator.h"
#include "common/movenagl/object/mgl_object.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"

namespace {

// Links the devices (and their registrations) in.
const BSLClassRecord *const kObjectStreamFuzzClasses[] = {
    &MovenaGL::UI::MGLJoyStick::kClassRecord, &MovenaGL::UI::MGLVibrator::kClassRecord,
    &MovenaGL::UI::MGLPostureSensor::kClassRecord};

void CheckObjectStreamRoundTrip(MovenaGL::MGLObject *object) {
  SSystem::SByteBuffer out;
  out.SetLength(4096);
  if (MovenaGL::MGLObject::WriteObject(object, &out) != 0) __builtin_trap();
  const uint64_t written = out.GetPosition();
  out.Seek(0, SSystem::SeekBegin);
  MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&out);
  if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass() || out.GetPosition() != written) {
    __builtin_trap();
  }
  delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  (void)kObjectStreamFuzzClasses;
  if (size == 0 || size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data + 1, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  const uint8_t mode = data[0] % 3;
  for (int round = 0; round < 8; ++round) {
    const uint64_t before = file.GetPosition();
    MovenaGL::MGLObject *object = mode == 1 ? MovenaGL::MGLObject::ReadObjectReference(nullptr, &file, true)
                                            : MovenaGL::MGLObject::ReadObject(&file);
    if (file.GetPosition() > file.GetLength()) __builtin_trap();
    if (object != nullptr) {
      CheckObjectStreamRoundTrip(object);
      delete object;
    }
    if (mode != 2 || file.GetPosition() == before) break;
  }
  return 0;
}
