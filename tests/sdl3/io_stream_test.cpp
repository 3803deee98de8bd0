// Streams over memory, files and caller callbacks, and the status each call leaves behind.
#include <SDL3/SDL.h>
#include <SDL3/SDL_iostream.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The process id keeps two runs that share a temporary directory apart, and the suffix keeps the
// files of different tests apart.
std::string TempPath(const char *name) { return ::testing::TempDir() + "/io_stream_" + std::to_string(getpid()) + name; }

// Each call of open makes a fresh stream, which the caller owns and must close.
struct Kind {
  const char *name;
  std::function<SDL_IOStream *()> open;  // a stream holding "abcdef", positioned at 0
};

// Seven bytes with the terminator. The streams are given a length of 6, so the terminator never
// counts as data.
const char kData[] = "abcdef";

std::vector<Kind> Kinds() {
  return {
      {"const memory", [] { return SDL_IOFromConstMem(kData, 6); }},
      {"memory",
       [] {
         // Static because the stream works directly on this memory, which has to outlive the
         // lambda that returns the stream.
         static char buf[6];
         std::memcpy(buf, kData, 6);
         return SDL_IOFromMem(buf, 6);
       }},
      {"dynamic memory",
       [] {
         SDL_IOStream *s = SDL_IOFromDynamicMem();
         SDL_WriteIO(s, kData, 6);
         // The write leaves the position at 6. Without the rewind the first read would find
         // nothing.
         SDL_SeekIO(s, 0, SDL_IO_SEEK_SET);
         return s;
       }},
      {"file",
       [] {
         const std::string path = TempPath("kinds");
         SDL_IOStream *w = SDL_IOFromFile(path.c_str(), "wb");
         SDL_WriteIO(w, kData, 6);
         // Closing flushes the bytes to the file, so the reader opened next sees all six.
         SDL_CloseIO(w);
         return SDL_IOFromFile(path.c_str(), "rb");
       }},
  };
}

}  // namespace

TEST(IOStream, ReadStatusRulesForEveryKind) {
  for (const Kind &k : Kinds()) {
    SCOPED_TRACE(k.name);
    SDL_IOStream *s = k.open();
    ASSERT_NE(s, nullptr) << SDL_GetError();
    // Zeroed and larger than any read below, so the text in it stays terminated for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(SDL_GetIOSize(s), 6);
    EXPECT_EQ(SDL_ReadIO(s, buf, 4), 4u);
    EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_READY);
    EXPECT_EQ(SDL_TellIO(s), 4);
    EXPECT_EQ(SDL_ReadIO(s, buf, 4), 2u);  // short, but something came: still ready
    // The second read had only "ef" left to deliver. It overwrote the first two bytes of "abcd"
    // and left "cd" from the read before.
    EXPECT_STREQ(buf, "efcd");
    EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_READY);
    // End of file is reported only once a read delivers nothing, not by the short read that used
    // up the data.
    EXPECT_EQ(SDL_ReadIO(s, buf, 4), 0u);
    EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_EOF);
    EXPECT_EQ(SDL_ReadIO(s, buf, 0), 0u);  // asks nothing, changes nothing
    EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_EOF);
    // Three back from the end is 6 - 3 = 3, the offset of 'd'. The read that follows must take the
    // status from end of file back to ready.
    EXPECT_EQ(SDL_SeekIO(s, -3, SDL_IO_SEEK_END), 3);
    EXPECT_EQ(SDL_ReadIO(s, buf, 1), 1u);
    EXPECT_EQ(buf[0], 'd');
    EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_READY);
    EXPECT_EQ(SDL_SeekIO(s, 0, static_cast<SDL_IOWhence>(7)), -1);
    EXPECT_TRUE(SDL_CloseIO(s));
  }
}

TEST(IOStream, WriteStatusRules) {
  SDL_IOStream *c = SDL_IOFromConstMem(kData, 6);
  EXPECT_EQ(SDL_WriteIO(c, "x", 1), 0u);
  EXPECT_EQ(SDL_GetIOStatus(c), SDL_IO_STATUS_READONLY);
  SDL_CloseIO(c);

  char buf[4] = {};
  SDL_IOStream *m = SDL_IOFromMem(buf, 4);
  EXPECT_EQ(SDL_WriteIO(m, "abc", 3), 3u);
  EXPECT_EQ(SDL_GetIOStatus(m), SDL_IO_STATUS_READY);
  // Three of the four bytes are taken, so only 'd' fits. Unlike a short read, a short write counts
  // as an error.
  EXPECT_EQ(SDL_WriteIO(m, "def", 3), 1u);  // the block is full
  EXPECT_EQ(SDL_GetIOStatus(m), SDL_IO_STATUS_ERROR);
  // The full block has no room for a terminator, so the string is built with an explicit length.
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(SDL_SeekIO(m, 100, SDL_IO_SEEK_SET), 4);  // memory seeks are clamped
  // From position 4 this would land on -96, and the clamp makes it 0.
  EXPECT_EQ(SDL_SeekIO(m, -100, SDL_IO_SEEK_CUR), 0);
  SDL_CloseIO(m);

  const std::string path = TempPath("modes");
  SDL_IOStream *w = SDL_IOFromFile(path.c_str(), "wb");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SDL_WriteIO(w, "hello", 5), 5u);
  EXPECT_EQ(SDL_ReadIO(w, buf, 1), 0u);  // write-only file
  EXPECT_EQ(SDL_GetIOStatus(w), SDL_IO_STATUS_ERROR);
  // The refused read must not spoil the stream for its own purpose: flushing, asking the size and
  // closing still succeed.
  EXPECT_TRUE(SDL_FlushIO(w));
  EXPECT_EQ(SDL_GetIOSize(w), 5);
  EXPECT_TRUE(SDL_CloseIO(w));
  SDL_IOStream *r = SDL_IOFromFile(path.c_str(), "rb");
  EXPECT_EQ(SDL_WriteIO(r, "x", 1), 0u);  // read-only file
  EXPECT_EQ(SDL_GetIOStatus(r), SDL_IO_STATUS_ERROR);
  // In contrast to the memory stream above, position 10 in this 5-byte file is accepted as it is,
  // and the next read reports end of file.
  EXPECT_EQ(SDL_SeekIO(r, 10, SDL_IO_SEEK_SET), 10);  // files may be sought past the end
  EXPECT_EQ(SDL_ReadIO(r, buf, 1), 0u);
  EXPECT_EQ(SDL_GetIOStatus(r), SDL_IO_STATUS_EOF);
  SDL_CloseIO(r);
  std::remove(path.c_str());
}

namespace {

// A caller-made stream whose callbacks answer as the test says.
struct Script {
  size_t read_result = 0;
  // READY here means that the callback leaves the status untouched, so the library's own rule
  // decides the outcome.
  SDL_IOStatus read_status = SDL_IO_STATUS_READY;
  const char *read_error = nullptr;
  size_t write_result = 0;
  bool closed = false;
};

// Reports a count without filling the buffer, so tests using it may check counts and statuses but
// not the bytes.
size_t SDLCALL ScriptRead(void *u, void *, size_t, SDL_IOStatus *status) {
  auto *s = static_cast<Script *>(u);
  if (s->read_status != SDL_IO_STATUS_READY) *status = s->read_status;
  if (s->read_error) SDL_SetError("%s", s->read_error);
  return s->read_result;
}
size_t SDLCALL ScriptWrite(void *u, const void *, size_t, SDL_IOStatus *) { return static_cast<Script *>(u)->write_result; }
// Records the call before failing, so a test can tell a close that ran and failed from one that
// never reached the callback.
bool SDLCALL ScriptClose(void *u) {
  static_cast<Script *>(u)->closed = true;
  return false;  // as if a last flush failed
}

}  // namespace

TEST(IOStream, CallerInterfaceStatusRules) {
  Script script;
  SDL_IOStreamInterface iface;
  // Clears the structure and stores its size as the version. Callbacks not assigned afterwards
  // stay null, and the checks on missing ones below rely on that.
  SDL_INIT_INTERFACE(&iface);
  EXPECT_EQ(iface.version, sizeof(iface));
  iface.read = ScriptRead;
  iface.close = ScriptClose;
  SDL_IOStream *s = SDL_OpenIO(&iface, &script);
  ASSERT_NE(s, nullptr);
  char buf[4];
  // The first two rows differ only in the error text: nothing read without an error is end of
  // file, with one it is a failure. The last two show that a status set by the callback stands
  // even when bytes came.
  struct Row {
    size_t result;
    SDL_IOStatus set;
    const char *error;
    SDL_IOStatus expected;
  } rows[] = {{0, SDL_IO_STATUS_READY, nullptr, SDL_IO_STATUS_EOF},
              {0, SDL_IO_STATUS_READY, "disk on fire", SDL_IO_STATUS_ERROR},
              {0, SDL_IO_STATUS_NOT_READY, nullptr, SDL_IO_STATUS_NOT_READY},
              {2, SDL_IO_STATUS_READY, nullptr, SDL_IO_STATUS_READY},
              {2, SDL_IO_STATUS_EOF, nullptr, SDL_IO_STATUS_EOF}};
  for (const Row &r : rows) {
    script.read_result = r.result;
    script.read_status = r.set;
    script.read_error = r.error;
    EXPECT_EQ(SDL_ReadIO(s, buf, 4), r.result);
    EXPECT_EQ(SDL_GetIOStatus(s), r.expected) << r.result << " " << r.set;
  }
  EXPECT_EQ(SDL_WriteIO(s, "x", 1), 0u);  // no write callback
  EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_READONLY);
  EXPECT_EQ(SDL_GetIOSize(s), -1);       // neither size nor seek
  EXPECT_EQ(SDL_TellIO(s), -1);
  EXPECT_FALSE(SDL_CloseIO(s));
  EXPECT_TRUE(script.closed);

  // The same structure is reused for a stream that can only be written. Its version is still valid
  // and its close callback still returns false, so the result of the later close isn't checked.
  iface.read = nullptr;
  iface.write = ScriptWrite;
  script.write_result = 1;
  s = SDL_OpenIO(&iface, &script);
  EXPECT_EQ(SDL_ReadIO(s, buf, 4), 0u);
  EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_WRITEONLY);
  // The callback accepts 1 of 3 bytes, and the short count alone turns the status into an error.
  EXPECT_EQ(SDL_WriteIO(s, "abc", 3), 1u);
  EXPECT_EQ(SDL_GetIOStatus(s), SDL_IO_STATUS_ERROR);
  SDL_CloseIO(s);

  // All zero, so the version is 0 and doesn't match any real structure size.
  SDL_IOStreamInterface old = {};
  EXPECT_EQ(SDL_OpenIO(&old, nullptr), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Invalid interface, should be initialized with SDL_INIT_INTERFACE()");
  EXPECT_EQ(SDL_OpenIO(nullptr, nullptr), nullptr);
  EXPECT_FALSE(SDL_CloseIO(nullptr));
  EXPECT_EQ(SDL_ReadIO(nullptr, buf, 1), 0u);
}

TEST(IOStream, DynamicMemoryGrowsAndCanBeTakenOver) {
  SDL_IOStream *s = SDL_IOFromDynamicMem();
  ASSERT_NE(s, nullptr);
  const SDL_PropertiesID props = SDL_GetIOProperties(s);
  ASSERT_NE(props, 0u);
  EXPECT_EQ(SDL_GetPointerProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr), nullptr);
  // Chunks of 100 bytes aren't a multiple of the 7-byte writes below, so some writes straddle a
  // chunk boundary.
  SDL_SetNumberProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_CHUNKSIZE_NUMBER, 100);
  std::string text;
  // Gives 10 lines of 7 bytes, 90 of 8 and 400 of 9, 4390 bytes in all. Written in sevens, that
  // leaves a single byte for the last write, hence the minimum.
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
  for (size_t at = 0; at < text.size(); at += 7)
    ASSERT_EQ(SDL_WriteIO(s, text.data() + at, std::min<size_t>(7, text.size() - at)), std::min<size_t>(7, text.size() - at));
  EXPECT_EQ(SDL_GetIOSize(s), static_cast<Sint64>(text.size()));
  // Fetched only after the writes, since growing may move the block and leave an earlier pointer
  // dangling.
  const char *mem = static_cast<const char *>(SDL_GetPointerProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(std::string(mem, text.size()), text);

  // Overwrite in the middle, then read back.
  ASSERT_EQ(SDL_SeekIO(s, 5, SDL_IO_SEEK_SET), 5);
  ASSERT_EQ(SDL_WriteIO(s, "X", 1), 1u);
  EXPECT_EQ(SDL_GetIOSize(s), static_cast<Sint64>(text.size()));
  char buf[6] = {};
  SDL_SeekIO(s, 0, SDL_IO_SEEK_SET);
  EXPECT_EQ(SDL_ReadIO(s, buf, 6), 6u);
  EXPECT_EQ(std::string(buf, 6), "line X");

  // Taking the memory over: closing leaves it to us.
  void *taken = SDL_GetPointerProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr);
  // The pointer has to be fetched before it is cleared here, and cleared before the close, which
  // would otherwise free the block.
  SDL_SetPointerProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr);
  EXPECT_TRUE(SDL_CloseIO(s));
  // Fourteen bytes cover the first two lines of seven, read after the stream is gone.
  EXPECT_EQ(std::memcmp(taken, "line X\nline 1\n", 14), 0);
  SDL_free(taken);

  // Left alone, the memory goes with the stream (the sanitiser build checks for the leak).
  s = SDL_IOFromDynamicMem();
  SDL_WriteIO(s, "abc", 3);
  EXPECT_TRUE(SDL_CloseIO(s));
}

TEST(IOStream, FilesOpenWithStdioModesOnly) {
  EXPECT_EQ(SDL_IOFromFile("/nonexistent/dir/file", "rb"), nullptr);
  // Finding the prefix at position 0 means the message starts with it. The rest is left open
  // because it holds the system's own reason.
  EXPECT_EQ(std::string(SDL_GetError()).rfind("Couldn't open /nonexistent/dir/file: ", 0), 0u) << SDL_GetError();
  EXPECT_EQ(SDL_IOFromFile(::testing::TempDir().c_str(), "rb"), nullptr);  // a directory
  EXPECT_EQ(SDL_IOFromFile(TempPath("mode").c_str(), "rw"), nullptr);
  EXPECT_EQ(SDL_IOFromFile(TempPath("mode").c_str(), ""), nullptr);
  EXPECT_EQ(SDL_IOFromFile(nullptr, "rb"), nullptr);

  const std::string path = TempPath("append");
  SDL_IOStream *a = SDL_IOFromFile(path.c_str(), "wb");
  SDL_WriteIO(a, "12", 2);
  SDL_CloseIO(a);
  // Append mode keeps the "12" already there, where "wb" would have emptied the file.
  a = SDL_IOFromFile(path.c_str(), "ab");
  SDL_WriteIO(a, "34", 2);
  SDL_CloseIO(a);
  size_t size = 0;
  char *all = static_cast<char *>(SDL_LoadFile(path.c_str(), &size));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(all, "1234");  // terminated
  SDL_free(all);
  std::remove(path.c_str());
}

TEST(IOStream, LoadFileReadsStreamsOfUnknownSize) {
  std::string big(100000, 'q');
  // A distinct last byte shows that the tail arrived, not just the right count.
  big[99999] = 'z';
  SDL_IOStream *src = SDL_IOFromConstMem(big.data(), big.size());
  size_t size = 0;
  // The last argument hands the stream over to be closed, so the test must not close it again.
  char *all = static_cast<char *>(SDL_LoadFile_IO(src, &size, true));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(size, big.size());
  EXPECT_EQ(all[99999], 'z');
  EXPECT_EQ(all[100000], 0);
  SDL_free(all);
  EXPECT_EQ(SDL_LoadFile("/nonexistent/file", &size), nullptr);
  // The variable still held 100000 from the load above, so a failed load has to reset it.
  EXPECT_EQ(size, 0u);
}
