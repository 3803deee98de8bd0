// Names between the compiler's wide text and the UTF-8 of its messages and file names.
#pragma once

#include <string>

#include "base/e_wide_string.h"

std::string NameToUTF8(const wchar_t* name);
EWideString NameFromUTF8(const char* text);
