// The query language on any text: parsing must end with a query or a
// message that points into the text, and a query that parses must run on
// an index without failing (every word, phrase and field becomes a match
// expression SQLite accepts).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "index/folder_index.h"
#include "index/query.h"
#include "index/query_run.h"
#include "store/folder_format.h"

namespace {

// A small index of a few documents, made once in a directory of its own.
orv::index::FolderIndex& Index() {
  static std::unique_ptr<orv::index::FolderIndex> index = [] {
    char dir[] = "/tmp/orv_fuzz_query.XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    ::setenv("XDG_CACHE_HOME", dir, 1);
    static std::string file(orv::kHeaderSize, '\0');
    static orv::DocList docs;
    for (const char* text :
         {"the rent is due", "M\xC3\xBCller and the lease", "\xE6\x9D\xB1\xE4\xBA\xAC"}) {
      orv::DOC& d = docs.emplace_back();
      d.iUDI = static_cast<std::uint16_t>(docs.size());
      d.lpPointer = static_cast<std::uint32_t>(file.size());
      d.ulByteCount = static_cast<std::uint32_t>(std::strlen(text));
      d.zsFrom = "Anna";
      file += text;
    }
    orv::index::ReadFn read = [](std::uint64_t offset, orv::Bytes dst, std::size_t* got) {
      *got = offset >= file.size() ? 0 : std::min(dst.size(), file.size() - offset);
      std::memcpy(dst.data(), file.data() + offset, *got);
      return orv::Status::Ok();
    };
    std::unique_ptr<orv::index::FolderIndex> made;
    orv::index::UpdateReport report;
    if (!orv::index::FolderIndex::Open({"/fuzz/F.ORV", 1, 1}, &made).ok() ||
        !made->Update(docs, read, {}, &report).ok())
      std::abort();
    return made;
  }();
  return *index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  orv::index::QueryNode query;
  orv::Status s = orv::index::ParseQuery(text, &query);
  if (!s.ok()) {
    if (s.code() != orv::Status::Code::kInvalidArgument || s.message().rfind("?Query: ", 0) != 0)
      std::abort();
    return 0;
  }
  std::vector<std::size_t> hits;
  for (bool rank : {false, true})
    if (!orv::index::RunQuery(Index(), query, 3, rank, &hits).ok()) std::abort();
  return 0;
}
