// Installs the built-in classes into the core's hook record.
#pragma once

namespace RXS {

void InstallClassHooks();

}  // namespace RXS
