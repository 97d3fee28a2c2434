// Extract: writes one document of the open folder to a new file, with the
// Extract dialog (and, for a document on an external volume, the Mount
// Volume dialog), and then starts the file's application when "Launch to
// Application" is set.
//
// An existing file is never overwritten: while the output name cannot be
// created, its message is shown and the dialog comes again for the same
// document. Extraction only reads the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "retrieval/extract.h"
#include "retrieval/extract_volume.h"

class QWidget;

namespace orv {
class Folder;
}

namespace orv::ui {

// Everything one extraction reads, and the settings word it may change.
struct ExtractContext {
  const Folder* folder = nullptr;  // the open folder; nullptr when none is
  int iSelectedRecord = -1;        // the document for requests 0 and 9993
  std::size_t hDOC = 0;            // the document (its position) for 9994
  // In and out: the dialog's working copy lands here whichever way the
  // dialog ends. The caller writes the profile when it changed.
  std::uint16_t wSettings = 0xFFFF;
  std::string zsPathName;      // the directory of the default output name
  ExtensionLookup extensions;  // the profile's [Extensions]; none: no keys
  VolumeFinder find_volume = MountedVolumeRoot;
  // The whole file name the folder's catalogue keeps of a document (its
  // ID), proposed as the output name in place of the stored one; empty:
  // none.
  std::function<std::string(std::uint16_t id)> whole_name;
  // Starts what the plan names; tests replace it.
  std::function<void(const LaunchPlan&)> launch;
  QWidget* owner = nullptr;  // owns the dialogs; the focus window when null
};

enum class ExtractOutcome {
  kNoDocument,  // nothing to extract; said so, nothing written
  kCancelled,   // a dialog was cancelled; nothing written
  kFailed,      // the copy failed; said so, nothing left behind
  kWritten,     // the file is written and durable
};

struct ExtractResult {
  ExtractOutcome outcome = ExtractOutcome::kNoDocument;
  std::string output;  // the file written
};

// "?No document to extract": the list is empty, or has no such position.
extern const char kNoDocumentText[];

// One extraction. dwParam: kExtractSelected (the dialog is shown),
// kExtractAtOnce (the default name is taken; the dialog only comes when
// that name cannot be created), kExtractDocument (the document hDOC, the
// dialog shown). Any other value behaves as kExtractSelected.
ExtractResult Extract(ExtractContext& context, int dwParam);

// Starts the plan's program with the file as its only argument (no shell
// sees the name), or the desktop's default application for the file.
// Returns whether something was started.
bool Launch(const LaunchPlan& plan);

}  // namespace orv::ui
