// What the media library gives the file layer below it: the archive reader, the
// enciphered-file reader and the olbna decoder of fragment files, installed into the file
// layer's archive services. The shared
// library installs them while it loads; a program linking the media library on its own calls
// InstallArchiveServices before it opens archives.
#pragma once

namespace OLBIN {

// Fills in the archive and enciphered-file entry points; others already installed stay.
void InstallArchiveServices();

}  // namespace OLBIN
