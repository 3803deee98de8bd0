// RuxalTez4Test.CommitRecordingDevice: a software render device that keeps the time-out its
// last image commit came with, for lastCommitTimeout() to tell.
#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace sorvath_sprite_test {

namespace {

// The engine works this device through the S3DRenderDevice base, and the script reads the result
// back through the second native below.
class CommitRecordingDevice : public MovenaGL::MGLSoftwareRenderDevice {
 public:
  // Nothing is committed: the image is ignored and 0 goes back, so a later call simply overwrites
  // the time-out of the one before.
  int32_t CommitImage(MovenaGL::MGLImageObject *, int64_t timeoutMs) override {
    m_lastTimeout = timeoutMs;
    return 0;
  }
  int64_t LastTimeout() const { return m_lastTimeout; }

 private:
  // Stays -2 until the first CommitImage, which tells "no commit yet" from a commit that came with
  // 0 or -1.
  int64_t m_lastTimeout = -2;
};

SORVATH_NATIVE(RuxalTez4Test_CommitRecordingDevice_init) {
  Sorvath::LNativeArgs args(context);
  args.Construct<MovenaGL::S3DRenderDevice>(new CommitRecordingDevice());
}

SORVATH_NATIVE(RuxalTez4Test_CommitRecordingDevice_lastCommitTimeout) {
  Sorvath::LNativeArgs args(context);
  // The object was constructed under its base type, so the cast finds the recording class again;
  // for any other device it gives null and no result is set.
  auto *device = dynamic_cast<CommitRecordingDevice *>(args.NeedEngineObject<MovenaGL::S3DRenderDevice>());
  if (device != nullptr) context.SetResultInteger(device->LastTimeout());
}

Sorvath::LNativeFuncEntry deviceNatives[] = {
    {U"RuxalTez4Test_CommitRecordingDevice_<init>", &sorvath_func_RuxalTez4Test_CommitRecordingDevice_init, nullptr},
    {U"RuxalTez4Test_CommitRecordingDevice_lastCommitTimeout",
     &sorvath_func_RuxalTez4Test_CommitRecordingDevice_lastCommitTimeout, nullptr},
};

// Initialising this constant runs the loop, so the natives are registered without any call from a
// test. The entries are static and outlive each short-lived link.
const bool deviceRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : deviceNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sorvath_sprite_test
