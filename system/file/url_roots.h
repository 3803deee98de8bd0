// The URL roots of the process: "assets://", "fragments://", "storage://", "local://", "sd://",
// "data://" and "disc://" mapped onto the host's folders, and the confinement of native paths
// to the same folders. System start registers them, system end releases them (both through
// the start hooks, which hold these functions from the start).
#pragma once

namespace SSystem {

// Makes the process-wide virtual URL opener the default opener and appends the roots of the
// configured system paths in their fixed order; installs the confinement folders.
void RegisterURLRoots();
// Deletes the root openers, empties the table and clears the default opener and the
// confinement folders.
void ReleaseURLRoots();
// Forgets the installed application environment (system end, before the roots go).
void ForgetEnvironment();

}  // namespace SSystem
