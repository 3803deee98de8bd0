// What the file layer uses of the archive and coder library (media/), which stands above it:
// media/ installs these entry points at start-up. Until it does, archives, enciphered views
// and olbna-coded fragments cannot be opened and the callers fail cleanly.
#pragma once

#include <cstdint>

namespace SSystem {

class SFileInterface;
class SFileOpener;
class SInputStream;

struct ArchiveServices {
  // A new archive over `file` (which it owns from now on, also when it fails), opened for
  // reading and keyed with `key` (null: no key); an opener of its entries, or null when the
  // file is not an archive.
  SFileOpener *(*openArchive)(SFileInterface *file, const wchar_t *key);
  // A new Decrypt32 view over `file` (owned from now on) keyed with `key`; null when its
  // 24-byte header cannot be read (the file is destroyed then).
  SFileInterface *(*openDecrypt32)(SFileInterface *file, const wchar_t *key);
  // A new stream of the bytes that the olbna code read from `source` (not owned) decodes
  // to, every code tree starting empty; deleting it frees the decoder, not the source.
  SInputStream *(*openOlbnaDecoder)(SInputStream *source);
  // A new Encrypt32 writer over `file` (owned from now on) keyed with `key`: what is written
  // to it reaches the file enciphered, readable again through openDecrypt32. Null when it
  // cannot be made (the file is destroyed then).
  SFileInterface *(*openEncrypt32Writer)(SFileInterface *file, const wchar_t *key);
};

void SetArchiveServices(const ArchiveServices &services);
ArchiveServices GetArchiveServices();

// The process-wide archive key (Decrypt32 views made by the environment): empty unless set.
// It is a secret: never log it.
void SetArchiveKey(const wchar_t *key);
const wchar_t *GetArchiveKey();

}  // namespace SSystem
