// Making a folder and the regular files directly inside it durable on disk.
#pragma once

#include <string>

namespace PDRuxalTez {

// 0 when every fsync succeeded, -1 when the folder cannot be opened or any fsync failed.
int SyncDirectory(const std::string &path);

}  // namespace PDRuxalTez
