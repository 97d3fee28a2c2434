// The folder's catalogue, measured: the document IDs that names and tags
// use (1,000 single additions of long-named files, 100 tag edits), the way
// orvtool writes them (one catalogue per command) and the way the desktop
// program does (pending, one catalogue at the close); and the load of a
// full folder, 65,035 documents and 500 catalogues, against 65,535
// documents without any: the folder opened and its catalogues applied, as
// the program does when it opens a folder.
//
// usage: catalogue_bench DIR   (DIR: a directory for the folders)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/coding.h"
#include "bench_folder.h"
#include "catalogue/catalogue.h"
#include "shell/catalogue_state.h"
#include "store/chain.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "store/read_at.h"

namespace orv {
namespace {

std::string LongName(int i) {
  return "Correspondence with the tax office " + std::to_string(i) + ".docx";
}

// 1,000 single additions of long-named files: each keeps its name in a catalogue.
int SingleAdds(const std::string& dir, bool pending) {
  const std::string path = dir + (pending ? "/DESK.ORV" : "/TOOL.ORV");
  std::remove(path.c_str());
  std::unique_ptr<Folder> folder;
  if (!Folder::Create(path, &folder).ok()) return -1;
  CatalogueState state;
  for (int i = 0; i < 1000; ++i) {
    PendingDocument p;
    p.path = dir + "/" + LongName(i);
    std::ofstream(p.path) << "letter " << i << "\n";
    p.day = {1, 3, 126};
    if (!folder->AddDocument(p).ok()) return -1;
    std::vector<catalogue::Line> lost;
    catalogue::LostLines(folder->docs().back(), p, "", "", "", ReaderOf(*folder), &lost);
    std::remove(p.path.c_str());
    if (pending)
      state.Keep(lost);  // written at the close
    else if (!catalogue::WriteCatalogue(*folder, lost).ok())  // orvtool add: one per command
      return -1;
  }
  if (pending && !state.Write(*folder).ok()) return -1;
  return folder->last_id();
}

// 100 tag edits of the folder above.
int TagEdits(const std::string& dir, bool pending) {
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(dir + (pending ? "/DESK.ORV" : "/TOOL.ORV"), &folder).ok()) return -1;
  const int before = folder->last_id();
  CatalogueState state;
  for (int i = 0; i < 100; ++i) {
    std::vector<catalogue::Line> lines;
    if (!TagEditLines(*folder, folder->docs()[static_cast<std::size_t>(i)], "+tax", &lines).ok())
      return -1;
    if (pending)
      state.Keep(lines);
    else if (!catalogue::WriteCatalogue(*folder, lines).ok())
      return -1;
  }
  if (pending && !state.Write(*folder).ok()) return -1;
  return folder->last_id() - before;
}

// A full folder: 65,535 documents, the last `catalogues` of them catalogues
// of 20 lines each, naming documents before them by ID and hash.
void WriteFullFolder(const std::string& path, int catalogues) {
  constexpr int kCount = kMaxDocumentId;
  const int plain = kCount - catalogues;
  bench::WriteFolder(path, plain);
  // The catalogues appended as the store would: a new block when the last
  // is full, the bytes, the entry.
  std::unique_ptr<Folder> folder;
  if (!Folder::Open(path, &folder).ok()) return;
  const ReadAtFn read = ReaderOf(*folder);
  const DocList docs = folder->docs();
  folder.reset();
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekg(0, std::ios::end);
  std::uint64_t end = static_cast<std::uint64_t>(f.tellg());
  std::string bytes(end, '\0');
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(end));
  std::uint32_t last_block = 0;
  for (std::uint32_t b = kHeaderSize; b != 0; b = getl(reinterpret_cast<std::uint8_t*>(&bytes[b])))
    last_block = b;
  std::uint32_t used = static_cast<std::uint32_t>(plain % kDefaultIndexSize);
  if (used == 0 && plain > 0) used = kDefaultIndexSize;
  auto hash_of = [&](const DOC& d) {
    Sha256 h;
    h.Update(std::string_view(bytes.data() + d.lpPointer, d.ulByteCount));
    return h.Finish();
  };
  for (int c = 0; c < catalogues; ++c) {
    std::vector<catalogue::Line> lines;
    for (int k = 0; k < 20; ++k) {
      const DOC& d = docs[static_cast<std::size_t>((c * 131 + k * 3301) % plain)];
      catalogue::Line line{d.iUDI, hash_of(d), k % 2 ? catalogue::Field::kTag
                                                     : catalogue::Field::kName,
                           false, k % 2 ? "tax" : LongName(d.iUDI)};
      lines.push_back(line);
    }
    if (used == kDefaultIndexSize) {
      const std::uint32_t block = static_cast<std::uint32_t>(bytes.size());
      bytes.resize(bytes.size() + kBlockSize, '\0');
      putl(block, reinterpret_cast<std::uint8_t*>(&bytes[last_block]));
      last_block = block;
      used = 0;
    }
    const std::string text = catalogue::CatalogueText(lines);
    DOC doc;
    doc.iUDI = static_cast<std::uint16_t>(plain + c + 1);
    doc.lpPointer = static_cast<std::uint32_t>(bytes.size());
    doc.ulByteCount = static_cast<std::uint32_t>(text.size());
    doc.zsFrom = std::string(catalogue::kFrom);
    doc.zsSubject = std::string(catalogue::kSubject);
    doc.iYear = 126;
    doc.iMonth = 12;
    doc.iDay = 25;
    doc.cOldFileName = kProgramStoredName;
    bytes += text;
    bytes += static_cast<char>(kDocumentEnd);
    EncodeEntry(doc, EntryAt(reinterpret_cast<std::uint8_t*>(&bytes[last_block]), used));
    ++used;
  }
  putw(static_cast<std::uint16_t>(kCount), reinterpret_cast<std::uint8_t*>(&bytes[kLastIdOffset]));
  f.seekp(0);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The median of 9 loads, in milliseconds: until the listing can show (the
// folder opened, its catalogue documents left out, the documents copied
// for the reader beside the window), and the catalogues' read beside it.
struct Load {
  double listing = 0, catalogues = 0;
  std::size_t facts = 0;
};
Load LoadMs(const std::string& path) {
  std::vector<double> listing, catalogues;
  Load out;
  for (int run = 0; run < 9; ++run) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Folder> folder;
    if (!Folder::Open(path, &folder, {.access = FolderAccess::kRead}).ok()) return {};
    CatalogueState state;
    state.Begin(folder.get());
    std::vector<std::size_t> hidden = state.Hidden(folder->docs());
    const DocList& docs = folder->docs();
    DocList snapshot;
    if (std::any_of(docs.begin(), docs.end(), catalogue::IsCatalogueEntry)) snapshot = docs;
    listing.push_back(Since(start));
    start = std::chrono::steady_clock::now();
    catalogue::Catalogue read = catalogue::ReadCatalogue(snapshot, ReaderOf(*folder));
    catalogues.push_back(Since(start));
    out.facts = read.all().size();
  }
  out.listing = Median(listing);
  out.catalogues = Median(catalogues);
  return out;
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: catalogue_bench DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::printf("1,000 single adds of long-named files: orvtool %d IDs, desktop %d IDs\n",
              orv::SingleAdds(dir, false), orv::SingleAdds(dir, true));
  std::printf("100 tag edits: orvtool %d IDs, desktop %d IDs\n", orv::TagEdits(dir, false),
              orv::TagEdits(dir, true));
  orv::WriteFullFolder(dir + "/PLAIN.ORV", 0);
  orv::WriteFullFolder(dir + "/CATS.ORV", 500);
  const orv::Load plain = orv::LoadMs(dir + "/PLAIN.ORV");
  const orv::Load cats = orv::LoadMs(dir + "/CATS.ORV");
  std::printf("listing of 65,535 documents shown after %.2f ms; of 65,035 and 500 catalogues "
              "after %.2f ms: %.2fx\n",
              plain.listing, cats.listing, cats.listing / plain.listing);
  std::printf("their catalogues read beside the window: %.1f ms (%zu documents with facts; "
              "the whole load %.2fx)\n",
              cats.catalogues, cats.facts, (cats.listing + cats.catalogues) / plain.listing);
  return 0;
}
