// Decodes OLBINN-coded bytes from a stream up to a limit, for the launcher's two small uses:
// an IDR_PERIAN resource and the header of a compressed entry script.
#pragma once

#include <cstddef>
#include <string>

namespace SSystem {
class SInputStream;
}

namespace ruxal::launcher {

// At most `limit` decoded bytes; fewer when the code ends first (or is not OLBINN at all).
std::string DecodeOlbinnPrefix(SSystem::SInputStream &input, size_t limit);

}  // namespace ruxal::launcher
