// Oniguruma, opened privately. Its library also exports the POSIX names regcomp, regexec,
// regfree and regerror: linked into a program it would take those names from everything else
// in the process (GL drivers, the test framework), which then mix its pattern records with the
// C library's matcher wherever a sanitizer forwards one of the calls and not the other. Opened
// with RTLD_LOCAL, the process keeps the C library's names and RegExp reaches only the
// functions listed here.
#pragma once

#include <oniguruma.h>

namespace RXS {

struct tOnigurumaLibrary {
  decltype(&onig_initialize) initialize = nullptr;
  decltype(&onig_new) compile = nullptr;
  decltype(&onig_free) free = nullptr;
  decltype(&onig_search) search = nullptr;
  decltype(&onig_region_new) regionNew = nullptr;
  decltype(&onig_region_free) regionFree = nullptr;
  decltype(&onig_error_code_to_str) errorText = nullptr;
  decltype(&onig_end) end = nullptr;
  OnigEncoding utf16le = nullptr;
  OnigSyntaxType *perl = nullptr;
};

// The library, opened on first use and kept for the process; nullptr when it cannot be opened
// or lacks a name (OnigurumaError() says which).
const tOnigurumaLibrary *Oniguruma();
const char *OnigurumaError();

// The library if some RegExp has already opened it, else nullptr: for the tear-down, which must
// not open it just to close it.
const tOnigurumaLibrary *OnigurumaIfOpened();

}  // namespace RXS
