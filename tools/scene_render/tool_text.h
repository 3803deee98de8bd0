// The tool's texts between the command line's UTF-8 and the engine's wide strings.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace scene_render {

inline std::wstring Wide(const std::string &utf8) {
  SSystem::SString text;
  text.AssignUTF8(utf8.c_str());
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? std::wstring(wide) : std::wstring();
}

inline std::string Narrow(const wchar_t *wide) {
  SSystem::SString text(wide != nullptr ? wide : L"");
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

inline std::string Narrow(const std::wstring &wide) { return Narrow(wide.c_str()); }

}  // namespace scene_render
