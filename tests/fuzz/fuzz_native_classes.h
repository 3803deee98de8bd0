// The native classes that the object-heap target makes from class-import numbers 4 on, and
// that the seed tool saves there: both sides number them the same way (new classes go last,
// so the numbers in checked-in inputs keep their meaning).
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>

namespace fuzz_native_classes {

constexpr uint32_t kFirstNativeClass = 4;
constexpr const wchar_t *kTypeNames[] = {
    L"SSystem::File",           L"SSystem::MemoryReferenceFile", L"SSystem::HttpFile",
    L"SSystem::Socket",         L"SSystem::Module",              L"SSystem::VolatileObject",
    L"SSystem::SignalEvent",    L"SSystem::Semaphore",           L"SSystem::Mutex",
    L"SSystem::ProgressiveDialog", L"SSystem::Movena2VM",        L"MovenaGL::UI::JoyStick",
    L"MovenaGL::UI::Vibrator",  L"MovenaGL::Image",              L"MovenaGL::Font",
    L"MovenaGL::Material",      L"MovenaGL::VertexBuffer",       L"MovenaGL::PaintContext",
    L"MovenaGL::RenderContext", L"MovenaGL::HybridRenderContext", L"MovenaGL::WindowMenu",
    L"MovenaGL::AudioDecoder",  L"MovenaGL::AudioPlayer",        L"MovenaGL::SoundPlayer",
    L"MovenaGL::SoundRecorder", L"MovenaGL::MediaPlayer",
};
constexpr uint32_t kNativeClassCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// The class-import number of a type name; 0 (a blob) for any other name.
inline uint32_t ImportOf(const wchar_t *typeName) {
  for (uint32_t i = 0; typeName != nullptr && i < kNativeClassCount; ++i) {
    if (std::wcscmp(kTypeNames[i], typeName) == 0) return kFirstNativeClass + i;
  }
  return 0;
}

// The class row of a type name ("SSystem::File" is the row "SSystem_File").
inline std::wstring RowOf(const wchar_t *typeName) {
  std::wstring row;
  for (const wchar_t *p = typeName; *p != 0; ++p) {
    if (p[0] == L':' && p[1] == L':') {
      row.push_back(L'_');
      ++p;
    } else {
      row.push_back(*p);
    }
  }
  return row;
}

}  // namespace fuzz_native_classes
