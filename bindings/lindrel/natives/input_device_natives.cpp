// The joystick, vibrator and clipboard natives. Without a platform device or clipboard they
// check their arguments, keep what the devices are given and answer "not available".
#include <atomic>
#include <cstring>
#include <vector>

#include "vm/natives/family_support.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/input_device_objects.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {
namespace {

// Shared by the whole process and null until a resolver is installed. It is atomic because a swap
// may happen while other threads are resolving windows.
std::atomic<CaptureWindowResolver> captureWindowResolver{nullptr};

// Widens through int64_t so that a negative status keeps its sign in the 64-bit register: -1
// becomes all ones, while 1 stays 1.
void SetDeviceResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// The window argument: the object and the window behind it (no message either way).
MovenaGL::MGLWindow *DeviceWindowArgument(ProcessorContext *context, uint64_t address, Object *&object) {
  // Address 0 skips the lookup and gives a null object. The object is handed back even when no
  // window stands behind it, since the caller needs both to decide what to record.
  object = address != 0 ? LookUpObject<Object>(context, address) : nullptr;
  return ResolveCaptureWindow(object);
}

Object *NewJoyStickObject(ProcessorContext *, uint32_t) { return new JoyStickObject; }
Object *NewVibratorObject(ProcessorContext *, uint32_t) { return new VibratorObject; }

const wchar_t *JoyStickNative_BeginCapture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *joystick = LookUpObject<JoyStickObject>(c, args[0]);
  if (joystick == nullptr) return L"invalid this pointer at JoyStick::BeginCapture";
  Object *object = nullptr;
  MovenaGL::MGLWindow *window = DeviceWindowArgument(c, args[1], object);
  // The joystick takes both: the object supplies the selector that a saved heap can keep, the
  // window is what the device is asked to capture. Without a window the call still goes through,
  // and the device's answer becomes the result.
  SetDeviceResult(c, joystick->CaptureWindow(object, window, static_cast<uint32_t>(args[2])));
  return nullptr;
}

const wchar_t *JoyStickNative_WaitReadyCapture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *joystick = LookUpObject<JoyStickObject>(c, args[0]);
  if (joystick == nullptr) return L"invalid this pointer at JoyStick::WaitReadyCapture";
  // The argument keeps all 64 bits and is read as signed, so a register of all ones arrives as -1.
  SetDeviceResult(c, joystick->WaitReadyCapture(static_cast<int64_t>(args[1])));
  return nullptr;
}

const wchar_t *JoyStickNative_ReleaseCapture(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *joystick = LookUpObject<JoyStickObject>(c, args[0]);
  if (joystick == nullptr) return L"invalid this pointer at JoyStick::ReleaseCapture";
  Object *object = nullptr;
  MovenaGL::MGLWindow *window = DeviceWindowArgument(c, args[1], object);
  // Only the window is passed on. The joystick forgets its recorded window whichever window is
  // named here, even a null one.
  SetDeviceResult(c, joystick->ReleaseWindow(window));
  return nullptr;
}

const wchar_t *JoyStickNative_PollJoyStick(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *joystick = LookUpObject<JoyStickObject>(c, args[0]);
  if (joystick == nullptr) return L"invalid this pointer at JoyStick::PollJoyStick";
  // A null state pointer is allowed and reaches the device as null. A pointer that does not
  // translate for 56 bytes also leaves state null, so the next test looks at the argument again to
  // tell the two apart.
  uint8_t *state = args[1] != 0 ? CheckPointer(c, args[1], 56) : nullptr;
  if (args[1] != 0 && state == nullptr) return L"invalid pointer for joyState at JoyStick::PollJoyStick";
  SetDeviceResult(c, joystick->PollJoyStick(state, static_cast<uint32_t>(args[2])));
  return nullptr;
}

const wchar_t *VibratorNative_SetPattern(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Looks for the library's vibrator class rather than VibratorObject, as the other vibrator
  // natives do; the joystick natives need JoyStickObject itself, because it keeps the capture
  // record.
  auto *vibrator = LookUpObject<MovenaGL::UI::MGLVibrator>(c, args[0]);
  if (vibrator == nullptr) return L"invalid this pointer at Vibrator::SetPattern";
  const uint64_t count = args[2];
  std::vector<uint32_t> pattern;
  if (args[1] != 0 && count != 0) {
    // The count is bounded before it is multiplied. A count of 2^62 would otherwise make 4 * count
    // wrap to 0, and the check would cover no bytes at all. The bound also keeps the later cast of
    // the size to 32 bits exact.
    const uint8_t *entries = count <= UINT32_MAX ? CheckPointer(c, args[1], 4 * count) : nullptr;
    if (entries == nullptr) return L"invalid pointer for Vibrator::SetPattern";
    pattern.resize(count);
    // Copied because the machine's bytes need not be aligned for uint32_t, and so that the device
    // is given an array apart from machine memory.
    std::memcpy(pattern.data(), entries, 4 * count);
  }
  // A null pattern is an empty one, whatever the count says.
  vibrator->SetPattern(pattern.empty() ? nullptr : pattern.data(), static_cast<uint32_t>(pattern.size()),
                       args[3] != 0, static_cast<int64_t>(args[4]));
  return nullptr;
}

const wchar_t *VibratorNative_Start(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *vibrator = LookUpObject<MovenaGL::UI::MGLVibrator>(c, args[0]);
  if (vibrator == nullptr) return L"invalid this pointer at Vibrator::Start";
  SetDeviceResult(c, vibrator->Start());
  return nullptr;
}

const wchar_t *VibratorNative_Stop(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *vibrator = LookUpObject<MovenaGL::UI::MGLVibrator>(c, args[0]);
  if (vibrator == nullptr) return L"invalid this pointer at Vibrator::Stop";
  // Stop has no status to report, so the result register is not written here; SetPattern does the
  // same.
  vibrator->Stop();
  return nullptr;
}

const wchar_t *VibratorNative_IsInstalled(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *vibrator = LookUpObject<MovenaGL::UI::MGLVibrator>(c, args[0]);
  if (vibrator == nullptr) return L"invalid this pointer at Vibrator::IsInstalled";
  // True is all 64 bits set, not 1.
  ResultRegister(c) = vibrator->IsInstalled() ? ~uint64_t{0} : 0;
  return nullptr;
}

const wchar_t *ClipboardNative_HasPlaneText(ProcessorContext *c, uint64_t *) {
  ResultRegister(c) = 0;  // there is never text on the clipboard here
  return nullptr;
}

const wchar_t *ClipboardNative_GetPlaneText(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // The 16 bytes are checked although nothing is written to them, so that a bad pointer is still
  // reported as an error instead of being hidden behind the 0 result.
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strText at UI::Clipboard::GetPlaneText";
  ResultRegister(c) = 0;
  return nullptr;
}

const wchar_t *ClipboardNative_SetPlaneText(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string text;
  bool present = false;
  // The text is read only to have its pointer checked. It comes from the second argument; the
  // first is not looked at.
  if (!ReadOptionalText(c, args[1], text, present)) {
    return L"invalid pointer for pszText at UI::Clipboard::SetPlaneText";
  }
  ResultRegister(c) = 0;  // the text is dropped
  return nullptr;
}

}  // namespace

// Hands back the resolver that was in place, so a caller can put it back later. Passing null makes
// every later resolve answer null.
CaptureWindowResolver SetCaptureWindowResolver(CaptureWindowResolver resolver) {
  return captureWindowResolver.exchange(resolver);
}

MovenaGL::MGLWindow *ResolveCaptureWindow(Object *object) {
  // Loaded once, so the resolver tested for null is the one called even if another thread swaps it
  // in between. Both the natives above and the joystick's fix-up after a heap load come through
  // here.
  CaptureWindowResolver resolver = captureWindowResolver.load();
  return object != nullptr && resolver != nullptr ? resolver(object) : nullptr;
}

// Installs the other graphics families first, then the rows of this file.
void InstallGraphicsNatives() {
  InstallImageNatives();
  InstallImageKernelNatives();
  InstallFontMaterialNatives();
  InstallVertexBufferNatives();
  InstallPaintContextNatives();
  InstallWindowMenuNatives();
  InstallRenderContextNatives();
  InstallAudioNatives();
  InstallSoundNatives();
  InstallMediaPlayerNatives();
  InstallWindowNatives();
  // Class rows pair a class name with the function that makes its object; the rows below pair a
  // name with a native.
  InstallClassNativeRow(L"MovenaGL_UI_JoyStick", NewJoyStickObject);
  InstallClassNativeRow(L"MovenaGL_UI_Vibrator", NewVibratorObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_UI_Clipboard_GetPlaneText", ClipboardNative_GetPlaneText},
      {L"MovenaGL_UI_Clipboard_HasPlaneText", ClipboardNative_HasPlaneText},
      {L"MovenaGL_UI_Clipboard_SetPlaneText", ClipboardNative_SetPlaneText},
      {L"MovenaGL_UI_JoyStick_BeginCapture", JoyStickNative_BeginCapture},
      {L"MovenaGL_UI_JoyStick_PollJoyStick", JoyStickNative_PollJoyStick},
      {L"MovenaGL_UI_JoyStick_ReleaseCapture", JoyStickNative_ReleaseCapture},
      {L"MovenaGL_UI_JoyStick_WaitReadyCapture", JoyStickNative_WaitReadyCapture},
      {L"MovenaGL_UI_Vibrator_IsInstalled", VibratorNative_IsInstalled},
      {L"MovenaGL_UI_Vibrator_SetPattern", VibratorNative_SetPattern},
      {L"MovenaGL_UI_Vibrator_Start", VibratorNative_Start},
      {L"MovenaGL_UI_Vibrator_Stop", VibratorNative_Stop},
  };
  // A native added to this file needs a row in the table to be installed. The table ends with this
  // function, but the names are literals and stay valid.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
