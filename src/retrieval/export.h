// Exporting a folder: every document written into a directory under a
// readable name (ExportFileName), with manifest.csv listing what was
// written, so that the documents can be read without this program.
//
// An export never overwrites: the directory is made when it does not
// exist, and one that already holds any of the names (or manifest.csv) is
// refused before anything is written; every file is created exclusively.
// Exported bytes are the stored bytes. An external document is copied from
// its volume when that is mounted, else listed in the manifest as missing.
//
// The manifest (RFC 4180, CRLF line ends) has a header and one record per
// document exported: ID, file written, stored name, size, date, To, From,
// Subject, kind ("stored", "external" or "missing"), the SHA-256 of the
// file written, and what the folder's catalogue keeps of it: the whole
// name, the tags (blank-separated) and the notes (one a line). The export
// names a document by its whole name when the catalogue keeps one. Its
// last record is "digest", the number of documents
// exported and, in the SHA-256 column, the digest of those documents
// (folder_digest.h), which `orvtool verify` checks against the folder.
//
// Documents are exported one step at a time, in the order of the index,
// so that a window can show progress and stop between two documents;
// Finish then makes them durable (one syncfs for all) and writes the
// manifest of those exported.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "retrieval/folder_digest.h"
#include "base/status.h"

namespace orv {

class Folder;

inline constexpr char kManifestName[] = "manifest.csv";

class FolderExport {
 public:
  // The root of the mounted volume with a label, or nullopt.
  using VolumeFinder = std::function<std::optional<std::string>(const std::string& label)>;

  // Plans the export of `folder` (which must outlive it) into `dir`: makes
  // `dir` when it is missing, refuses it when it holds any of the names.
  // `volumes` finds the volumes of external documents (MountedVolumeRoot
  // when empty).
  static Status Start(const Folder& folder, const std::string& dir,
                      std::unique_ptr<FolderExport>* out, VolumeFinder volumes = {});

  std::size_t total() const { return names_.size(); }
  std::size_t done() const { return rows_.size(); }
  bool finished() const { return done() == total(); }
  // External documents listed as missing so far.
  std::size_t missing() const { return missing_; }

  // Exports the next document. A failure leaves no part of its file behind.
  Status ExportNext();

  // Writes the manifest of the documents exported so far.
  Status Finish();

  // The digest of the documents exported so far.
  FolderDigest digest() const { return {chain_.count(), chain_.value()}; }

 private:
  FolderExport(const Folder& folder, std::string dir, VolumeFinder volumes);

  struct Row {
    std::string file;  // empty for a missing document
    std::string kind;
    std::string sha256;
  };
  Status WriteDocument(const DOC& doc, Row* row);

  const Folder& folder_;
  std::string dir_;
  VolumeFinder volumes_;
  catalogue::Catalogue catalogue_;
  std::vector<std::string> names_;  // one per document, in index order
  std::vector<Row> rows_;
  DigestChain chain_;
  std::size_t missing_ = 0;
};

}  // namespace orv
