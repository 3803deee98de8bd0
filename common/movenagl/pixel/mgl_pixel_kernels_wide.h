// AVX2 forms of the 32-bit blend rows, eight pixels a step, for processors that have AVX2.
// Each does the first n rounded down to a multiple of 8 pixels and returns that count; the
// SSE2 rows finish the rest. Lane for lane the same formulas as the SSE2 helpers.
#pragma once

#include <cstdint>

namespace MovenaGL::PixelWide {

// True where the wider rows run: the processor has AVX2 and tests have not turned them off.
bool Enabled();
void SetEnabledForTesting(bool enabled);

// Rows whose source and target lie at least eight pixels apart (or are the same row) give the
// same pixels read eight at a time as four at a time.
inline bool Apart(const uint32_t *d, const uint32_t *s) { return d == s || d + 8 <= s || s + 8 <= d; }

// Saturated per byte. It may first take up to seven pixels one at a time to align the target,
// so it returns how many it did: all but fewer than 8.
uint32_t AddRow(uint32_t *d, const uint32_t *s, uint32_t n);
uint32_t OverRow(uint32_t *d, const uint32_t *s, uint32_t n);  // premultiplied s over d

}  // namespace MovenaGL::PixelWide
