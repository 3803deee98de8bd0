// Save files of the script File: a title object and either one script object or the whole
// execution context, optionally behind a BMP thumbnail, built and verified in memory and only
// then committed over the destination in one piece; and their readers, including the older
// object record format.
#pragma once

#include <cstdint>
#include <vector>

class BSLFileObject;
class BVSContextServices;
class BVSFile;
class BVSObject;
class BMCFile;
class EMemoryFile;

namespace SaveFiles {

// Results are null for success, a small code (BVSContext::ResultCode) or a message.

// Marks every save-data stream of the File so that closing it commits nothing: from here on only
// a finished save changes the destination.
void MarkSaveDestinations(BVSFile *file);

// A save of an object ("SaveObject") or of the whole context ("SaveContext"), with its title.
const char *WriteSave(BVSFile *file, BVSObject *object, BVSObject *title, bool context, bool raw,
                      BVSContextServices *services);
// "SaveContext": WriteSave of the context, its failure logged.
const char *SaveContextLogged(BVSFile *file, BVSObject *title, bool raw, BVSContextServices *services);

// The title ("LoadContextTitle") or the object ("LoadObject") of the save at the stream's
// position; *out stays null when the record holds no object. The stream does not move.
const char *ReadSavedTitle(BVSFile *file, BVSObject **out, BVSContextServices *services);
const char *ReadSavedObject(BVSFile *file, BVSObject **out, BVSContextServices *services);
// Reads one of them and hands it to the target's Assign, which takes it.
const char *LoadInto(BVSFile *file, BVSContextServices *services, BVSObject *target, bool object);

// "LoadContext": restores the context from a duplicate of the stream after closing the File;
// pushes the status (on the restored context) or fails the call when the context stopped.
const char *LoadContextMember(BVSFile *file, BVSContextServices *services, bool rawOnly);
const char *RestoreSavedContext(BVSFile *file, BVSContextServices *services, bool rawOnly);

// The picture of a sprite as a complete BMP file: 0, or a failure code. Installed by the sprite
// library; until then thumbnails cannot be made.
using ThumbnailCapture = int32_t (*)(BVSObject *sprite, uint32_t width, uint32_t height,
                                     std::vector<uint8_t> &bmp);
void InstallThumbnailCapture(ThumbnailCapture capture);
const char *SaveThumbnail(BVSFile *file, BVSObject *sprite, int64_t width, int64_t height);
const char *SaveThumbnailMember(BVSFile *file, BVSContextServices *services, BVSObject *sprite, int64_t width,
                                int64_t height);

// "DumpObject" (an object) and "DumpContext" (null): the dump text written to the stream; a status.
int32_t DumpObjectInto(BVSFile *file, BVSContextServices *services, BVSObject *object);

// Building blocks, open for tests and fuzzing.
// Opens the save container at the stream's position, skipping a BMP thumbnail in front: 0 or 1.
int32_t OpenSaveContainer(BMCFile &record, BSLFileObject *stream);
// Decodes a compressed record (u32 decoded size, OLBINN code) into the memory file.
const char *DecodeSaveRecord(BMCFile &record, EMemoryFile &memory, const char *label);
// One object of the older record format filling the whole memory file: 0 or 1.
int32_t ReadLegacyObjectFile(EMemoryFile &memory, BVSContextServices *services, BVSObject **out);
// Replaces the stream's bytes from `position` on with the image, in one piece.
const char *CommitSaveImage(BVSFile *file, const void *bytes, uint64_t length, uint64_t position);

}  // namespace SaveFiles
