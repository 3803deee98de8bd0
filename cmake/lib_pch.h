// Standard headers most library sources include: parsed once for every library batch instead
// of once a batch (see ruxal_subsystem). A header here costs a unit that does not use it next to
// nothing; one left out is parsed again by every batch that includes it (the threading headers
// alone by nearly every one, through the sync objects).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The SIMD kernels' intrinsics, which the entropy coders' headers pull into every unit that
// reads or writes an archive. The kernels pick their instruction sets per function, so the
// header is the same for all of them.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
