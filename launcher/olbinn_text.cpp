#include "launcher/olbinn_text.h"

// Placeholder until the media library's OLBINN decoder is available to this library.
namespace ruxal::launcher {

std::string DecodeOlbinnPrefix(SSystem::SInputStream &, size_t) { return std::string(); }

}  // namespace ruxal::launcher
