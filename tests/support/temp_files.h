// Files for tests: a temporary directory that goes with the test, and
// helpers that write, read and damage bytes in it.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orv::test {

class TempDir {
 public:
  std::string path(const std::string& name = {}) const {
    std::string base = dir_.path().toStdString();
    return name.empty() ? base : base + "/" + name;
  }

  // Writes `bytes` to `name` and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }

 private:
  QTemporaryDir dir_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Overwrites bytes of a file at `offset`.
inline void SetBytes(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

}  // namespace orv::test
