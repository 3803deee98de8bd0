// Small readers shared by the environment's section readers and its game-file lists: flags and
// texts of configuration attributes, exact text comparison and the file name of a path.
#pragma once

#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {

// True only for the exact text "true"; the default when the attribute is missing or has no value.
bool GetAttrFlag(const SXMLDocument &element, const wchar_t *name, bool defaultValue = false);
// Same UTF-16 units (a null text is empty).
bool SameUnits(const SString &a, const SString &b);
bool SameUnits(const SString &stored, const wchar_t *text);
// The text after the last '/' or '\' (the whole path without one); never null.
SString FileNameOf(const SString &path);

}  // namespace SSystem
