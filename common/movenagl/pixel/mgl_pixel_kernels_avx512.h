// AVX-512 forms of the 32-bit blend rows, sixteen pixels a step, for processors with the
// AVX-512 byte instructions. Masked loads and stores take the row's ends, so each does a whole
// row. Lane for lane the same formulas as the SSE2 helpers.
#pragma once

#include <cstdint>

namespace MovenaGL::Pixel512 {

// True where these rows run: the processor has AVX-512 with its byte instructions and tests
// have not turned them off.
bool Enabled();
void SetEnabledForTesting(bool enabled);

// Rows whose source and target lie at least sixteen pixels apart (or are the same row) give
// the same pixels read sixteen at a time as one at a time.
inline bool Apart(const uint32_t *d, const uint32_t *s) { return d == s || d + 16 <= s || s + 16 <= d; }

// Saturated per byte, all n pixels.
void AddRow(uint32_t *d, const uint32_t *s, uint32_t n);

}  // namespace MovenaGL::Pixel512
