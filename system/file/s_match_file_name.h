// Wildcard matching of bare file names, as typed for a directory listing ("*.*", "save??.dat").
#pragma once

namespace SSystem {

// One forward scan without backtracking: a '*' commits to the first occurrence of the
// character after it, and '?' stands for one character or none. Both texts must be non-null
// and zero-terminated; ASCII letters compare without case except the character searched
// for after a '*', which must match exactly.
bool MatchFileName(const wchar_t *pattern, const wchar_t *name);

}  // namespace SSystem
