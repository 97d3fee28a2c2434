// A read-only byte stream with a position, on which the document readers
// work, and the small readers that take numbers and lines from it.
//
// The stream may be positioned anywhere, also past the end of the data;
// reading there gives "end of data" and sets eof() until the next Seek. A
// read error counts as the end of the data: the readers report no errors.
// Reads are buffered, so reading a byte at a time costs no system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace orv {

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // The next byte (0-255) and advances, or -1 at the end of the data
  // (the position then stays and eof() becomes true).
  int Get();
  // The next byte without advancing, or -1 at the end (eof() unchanged).
  int Peek();
  // Moves to an absolute offset and clears eof().
  void Seek(std::uint64_t offset);
  // Passes over n bytes (the position may go past the end).
  void Skip(std::uint64_t n) { Seek(position_ + n); }

  std::uint64_t position() const { return position_; }
  bool eof() const { return eof_; }

  // The bytes buffered from the position on, refilling the buffer when it
  // holds none; empty only at the end of the data (eof() is then set).
  // Valid until the next call on the stream. For readers that scan.
  std::string_view Buffered();
  // Advances over n of the bytes Buffered() gave.
  void Consume(std::size_t n) { position_ += n; }

 protected:
  // Reads up to n bytes at offset into dst; fewer (maybe 0) only at the end
  // of the data or on a read error.
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;

 private:
  bool Fill();  // loads the buffer at position_; false at the end

  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Not cleared before a read: a small file would pay for clearing all of it.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;        // bytes of buffer_ that hold data
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::uint64_t position_ = 0;
  std::uint64_t end_ = UINT64_MAX;  // the stream's end, once a read found it
  bool eof_ = false;
};

// A stream on bytes in memory; the bytes must outlive the stream.
class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}
  // A temporary string would be gone before the stream is read.
  explicit MemoryStream(std::string&&) = delete;

 protected:
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

 private:
  std::string_view bytes_;
};

// A stream on a regular file, opened read-only.
class FileStream : public ByteStream {
 public:
  // Null when the file cannot be opened or is not a regular file (a
  // directory, a device, a pipe).
  static std::unique_ptr<FileStream> Open(const std::string& path);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }
  // Up to `max` bytes from the start of the file, read to its end (which
  // may lie past size() by now); false when a read fails.
  bool ReadFromStart(std::size_t max, std::string* bytes);

 protected:
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

 private:
  FileStream(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// 16-bit little-endian word; 0xFFFF when a byte lies past the end.
std::uint16_t getw(ByteStream& stream);
// 32-bit little-endian value; a byte past the end counts as 0xFF, so a
// read wholly at the end gives 0xFFFFFFFF.
std::uint32_t getl(ByteStream& stream);

// Longest line the line reader keeps: a 128-byte line buffer less its NUL.
inline constexpr std::size_t kMaxLineLength = 127;

// Reads the next line into *line, without its end, and returns true; returns
// false (and leaves *line empty) when the stream is at its end.
//
// A line ends at a carriage return, at a line feed, or at a carriage return
// followed by a line feed (one end, not two); the last line of the data
// counts also without an end. Of a line longer than kMaxLineLength the first
// kMaxLineLength bytes are kept (fewer when a UTF-8 character lies across
// the cut: it goes whole) and the rest of that line is passed over, so
// text in the middle of a long line never reads as the start of a line.
// Other bytes (NUL and 0x1A included) are kept as they are.
bool getline(ByteStream& stream, std::string* line);

// Passes over the next line and its end as getline would, keeping nothing,
// and returns what getline would. A scan that looks only at some lines
// runs at memory speed through the others.
bool SkipLine(ByteStream& stream);

// Passes over whole lines, as getline ends them, until the start of one
// whose first byte is one of `first_bytes` (which holds no CR or LF); true
// there, false at the end of the data. Many short lines cost no call each.
bool SkipToLineBeginningWith(ByteStream& stream, std::string_view first_bytes);

}  // namespace orv
