// A document list whose stored bytes live in memory (a header's room, then
// each document's bytes and end byte), read through a ReadAtFn as Find and
// the index read a folder.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "store/doc.h"
#include "store/folder_format.h"
#include "store/read_at.h"

namespace orv::test {

struct MemoryFolder {
  DocList docs;
  std::string file = std::string(kHeaderSize, '\0');

  DOC& Add(const std::string& name, const std::string& bytes, const std::string& to = "",
           const std::string& from = "", const std::string& subject = "", date day = {1, 1, 126}) {
    DOC doc;
    doc.iUDI = static_cast<std::uint16_t>(docs.size() + 1);
    doc.lpPointer = static_cast<std::uint32_t>(file.size());
    doc.cOldFileName = StoredName(name);
    doc.zsTo = to;
    doc.zsFrom = from;
    doc.zsSubject = subject;
    doc.iDay = day.d;
    doc.iMonth = day.m;
    doc.iYear = day.y;
    doc.ulByteCount = static_cast<std::uint32_t>(bytes.size());
    file += bytes;
    file += '\x1A';
    docs.push_back(doc);
    return docs.back();
  }

  ReadAtFn Reader() const {
    return [this](std::uint64_t offset, Bytes dst, std::size_t* got) {
      std::size_t n = offset >= file.size() ? 0 : std::min(dst.size(), file.size() - offset);
      std::memcpy(dst.data(), file.data() + offset, n);
      *got = n;
      return Status::Ok();
    };
  }
};

}  // namespace orv::test
