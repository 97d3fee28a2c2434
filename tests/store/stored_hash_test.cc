// The hash of a document's stored bytes: the whole of them, or a failure.
#include "store/stored_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// The reader reports success even when it gives fewer bytes than asked, so the hash has to compare
// the count itself. A hash of the shorter bytes would look like any other.
TEST(StoredHashTest, ShortReadsFailInsteadOfHashingFewerBytes) {
  // 3 MiB takes several reads, so the data can run out in the middle of one or exactly between
  // two.
  const std::string file = "xx" + std::string(3 << 20, 'a');  // stored bytes from offset 2
  DOC doc;
  doc.iUDI = 7;
  doc.lpPointer = 2;
  Sha256 whole;
  // The two bytes before the document are left out, so a hash that ignored lpPointer would not
  // match.
  whole.Update(std::string_view(file).substr(2));
  const Sha256Value expected = whole.Finish();
  struct Case {
    const char* what;
    std::uint32_t count;    // the document's byte count
    std::size_t file_size;  // what the reader can reach
  } cases[] = {
      {"whole", static_cast<std::uint32_t>(file.size() - 2), file.size()},
      {"cut in its last block", static_cast<std::uint32_t>(file.size() - 2), file.size() - 5},
      {"cut at a block's end", static_cast<std::uint32_t>(file.size() - 2), 2 + (1 << 20)},
      {"count past the file", static_cast<std::uint32_t>(file.size()), file.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.ulByteCount = c.count;
    // Plays a file of `file_size` bytes: a read across its end is shortened, and one at the end
    // gives 0 bytes with an Ok status.
    ReadAtFn read = [&](std::uint64_t offset, Bytes dst, std::size_t* got) {
      *got = offset >= c.file_size ? 0 : std::min<std::size_t>(dst.size(), c.file_size - offset);
      std::copy_n(file.data() + offset, *got, dst.data());
      return Status::Ok();
    };
    Sha256Value value{};
    Status s = HashStoredBytes(read, doc, &value);
    // True only for the first case; the others lack bytes or claim two more than there are.
    if (c.file_size == file.size() && c.count == file.size() - 2) {
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_EQ(value, expected);
    } else {
      EXPECT_EQ(s.code(), Status::Code::kCorruption);
      EXPECT_EQ(s.message(), "?The stored bytes of document 7 end before their size");
    }
  }
}

TEST(StoredHashTest, APassThatSkipsBytesFails) {
  const std::string file = "abcdefgh";
  DOC doc;
  doc.ulByteCount = 8;
  // Fills the whole buffer each time, so the gap is the only thing that can make the pass fail.
  ReadAtFn read = [&](std::uint64_t offset, Bytes dst, std::size_t* got) {
    *got = dst.size();
    std::copy_n(file.data() + offset, *got, dst.data());
    return Status::Ok();
  };
  std::uint8_t buffer[4];
  StoredHash hash(doc);
  // The wrapped reader passes reads on and hashes what goes by, so a caller reading the document
  // anyway gets its hash without a second pass.
  ReadAtFn reading = hash.Reading(read);
  std::size_t got = 0;
  ASSERT_TRUE(reading(0, Bytes(buffer, 4), &got).ok());
  ASSERT_TRUE(reading(5, Bytes(buffer, 3), &got).ok());  // byte 4 never read
  Sha256Value value{};
  // The reads succeed one by one, and the last byte is reached; only Finish reports that the pass
  // does not cover all 8 bytes.
  EXPECT_EQ(hash.Finish(&value).code(), Status::Code::kCorruption);
}

}  // namespace
}  // namespace orv
