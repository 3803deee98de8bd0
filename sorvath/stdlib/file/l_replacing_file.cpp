/*
 * Passes the script file interface on to an SReplacingStream, which the object owns; the path and
 * the directory are kept just for their getters.
 */
#include "sorvath/stdlib/file/l_replacing_file.h"

#include "system/file/s_replacing_stream.h"

namespace Sorvath {

// The directory is a bare pointer that is not owned here, so it must outlive the uses of
// GetDirectory.
LReplacingFile::LReplacingFile(std::unique_ptr<SSystem::SReplacingStream> stream, LString path, LDirectory *directory)
    : m_stream(std::move(stream)), m_path(std::move(path)), m_pDirectory(directory) {}

LReplacingFile::~LReplacingFile() = default;  // the stream commits when it was not closed

uint64_t LReplacingFile::Read(void *buf, uint64_t bytes) { return m_stream->Read(buf, bytes); }

uint64_t LReplacingFile::Write(const void *buf, uint64_t bytes) { return m_stream->Write(buf, bytes); }

// While others still hold the file the stream is told to Keep, not to Close; either way the
// stream's own success is the result.
bool LReplacingFile::Close(bool stillHeld) { return stillHeld ? m_stream->Keep() : m_stream->Close(); }

void LReplacingFile::Seek(int64_t pos) { m_stream->Seek(pos, SSystem::SeekBegin); }

void LReplacingFile::Skip(int64_t bytes) { m_stream->Seek(bytes, SSystem::SeekCurrent); }

int64_t LReplacingFile::GetPosition() const { return static_cast<int64_t>(m_stream->GetPosition()); }

int64_t LReplacingFile::GetLength() const {
  return m_stream->IsOpen() ? static_cast<int64_t>(m_stream->GetLength()) : 0;
}

void LReplacingFile::Truncate() { m_stream->SetEndOfFile(); }

}  // namespace Sorvath
