// The POSIX file calls of the file layer and the atomic saves, replaceable so that tests can make
// the system interrupt a call, move fewer bytes than asked or fail at a chosen step (tests run as
// root, where permissions cannot make I/O fail). A test fills only the calls it changes; the
// others keep the system's.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace SSystem {

// open(2) and openat(2) with their mode argument always given.
int SystemOpen(const char *path, int flags, mode_t mode);
int SystemOpenAt(int folder, const char *name, int flags, mode_t mode);
// mkstemp(3) in a folder given by its descriptor: the template's last six "X" become letters and
// digits chosen at random, and the name is created with O_CREAT | O_EXCL | O_NOFOLLOW
// (read-write, mode 0600, close-on-exec), another choice taken while the name exists. The
// template holds the name made; the descriptor, or -1 with errno (EINVAL for a bad template).
int SystemMakeTemporaryAt(int folder, char *nameTemplate);

struct PosixIo {
  ssize_t (*read)(int fd, void *buffer, size_t count) = nullptr;
  ssize_t (*write)(int fd, const void *buffer, size_t count) = nullptr;
  int (*open)(const char *path, int flags, mode_t mode) = nullptr;
  int (*openat)(int folder, const char *name, int flags, mode_t mode) = nullptr;
  int (*mkstempat)(int folder, char *nameTemplate) = nullptr;
  ssize_t (*pread)(int fd, void *buffer, size_t count, off_t offset) = nullptr;
  ssize_t (*pwrite)(int fd, const void *buffer, size_t count, off_t offset) = nullptr;
  int (*ftruncate)(int fd, off_t length) = nullptr;
  int (*fstat)(int fd, struct stat *status) = nullptr;
  int (*fsync)(int fd) = nullptr;
  int (*renameat)(int fromFolder, const char *from, int toFolder, const char *to) = nullptr;
  int (*unlinkat)(int folder, const char *name, int flags) = nullptr;
};

// The calls in use: the system's, or a test's with its unset calls taken from the system.
const PosixIo &CurrentPosixIo();
// Replaces the calls; null returns to the system's. Returns the previous ones (the caller's own
// record, or null for the system's), so that a test can put them back.
const PosixIo *SetPosixIoForTesting(const PosixIo *io);

// Makes a folder's entries (creations, renames, removals) durable: opens the folder itself
// (folder only, no following of a link, close-on-exec) and fsyncs it. False when it cannot be
// opened or the fsync fails; errno tells why.
bool SyncFolder(const std::string &path);

// A listing of the folder a descriptor is on, from its first entry, with an offset of its own
// (the folder reopened through "."); the descriptor stays the caller's. Null with errno.
DIR *ListFolder(int folder);

}  // namespace SSystem
