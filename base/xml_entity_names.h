// The named entities of description-tree XML.
#pragma once

#include "base/e_wide_string.h"

// The character that `name` (lt, gt, quot, amp, nbsp) stands for; 0 for any other name.
wchar_t NamedEntityCharacter(const EWideString& name);
