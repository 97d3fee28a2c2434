// orvtool new and list: making a folder, listing it.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <vector>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/json_line.h"

namespace orv::tool {

namespace {

// The name is taken as New Folder takes it, with the default extension.
int New(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError("new FOLDER", a.error);
  std::string path;
  Status s = NewFolderPath(a.positional[0], ".ORV", &path);
  std::unique_ptr<Folder> folder;
  if (s.ok()) s = Folder::Create(path, &folder);
  if (!s.ok()) return Fail(s.message());
  return 0;
}

// Lines go out as the index is read, in chunks of 128 KiB, so a folder of
// any size lists in little memory. The header waits for the first block: a
// folder refused at the start prints nothing.
class ListingOutput {
 public:
  explicit ListingOutput(std::uint16_t settings) : settings_(settings) {}

  void Add(std::span<const DOC> block) {
    Start();
    for (const DOC& doc : block) {
      if (static_cast<std::size_t>(chunk_.get() + kChunkSize - p_) < kMaxListingLineBytes + 1)
        WriteHeld();
      p_ = WriteListingLine(doc, settings_, p_);
      *p_++ = '\n';
    }
  }
  // The header (if no block came) and the lines still held; false when a
  // write failed.
  bool Finish() {
    Start();
    WriteHeld();
    return std::fflush(stdout) == 0;
  }
  // The lines still held, and nothing more: for a folder found damaged.
  void Flush() {
    WriteHeld();
    std::fflush(stdout);
  }

 private:
  void Start() {
    if (started_) return;
    started_ = true;
    std::string header = ListingHeader(settings_) + '\n';
    std::fwrite(header.data(), 1, header.size(), stdout);
  }
  void WriteHeld() {
    std::fwrite(chunk_.get(), 1, static_cast<std::size_t>(p_ - chunk_.get()), stdout);
    p_ = chunk_.get();
  }

  static constexpr std::size_t kChunkSize = 128 * 1024;
  const std::uint16_t settings_;
  std::unique_ptr<char[]> chunk_{new char[kChunkSize]};  // not zeroed: written before it is read
  char* p_ = chunk_.get();
  bool started_ = false;
};

constexpr char kListUsage[] = "list FOLDER [--settings N] [--json]";

// --json: one object per document, every field decoded.
class JsonOutput {
 public:
  void Add(std::span<const DOC> block) {
    for (const DOC& doc : block) text_ += DocumentJson(doc);
    if (text_.size() >= (1 << 17)) Flush();
  }
  void Flush() {
    std::fwrite(text_.data(), 1, text_.size(), stdout);
    text_.clear();
  }
  bool Finish() {
    Flush();
    return std::fflush(stdout) == 0;
  }

 private:
  std::string text_;
};

template <typename Output>
int ListInto(const std::string& path, Output& out) {
  Status s = Folder::Scan(path, [&out](std::span<const DOC> block) { out.Add(block); });
  if (!s.ok()) {
    out.Flush();  // the lines of the blocks before the damage
    return Fail(s.message());
  }
  return out.Finish() ? kExitDone : Fail("?Write failed: " + ErrnoText(errno));
}

int List(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {"json"});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kListUsage, a.error);
  std::uint16_t word = settings::kAll;
  if (!ParseSettingsOption(a, &word)) return Fail("?Settings must be a number from 0 to 65535");
  if (a.has("json")) {
    JsonOutput out;
    return ListInto(a.positional[0], out);
  }
  ListingOutput out(word);
  return ListInto(a.positional[0], out);
}

OrvtoolCommand new_command({"new", "new FOLDER", New});
OrvtoolCommand list_command({"list", kListUsage, List});

}  // namespace

}  // namespace orv::tool
