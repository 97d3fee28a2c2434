// orvtool print FOLDER --pdf OUT.pdf [--settings N]: the folder's listing
// printed into a new PDF file, as the Print command prints it. Built into
// orvtool-print, which orvtool print runs (see relayed.h).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPdfWriter>
#include <iostream>
#include <memory>

#include "foundation/settings.h"
#include "print/pdf_output.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

// The printed listing's painter and PDF writer live with the print dialogs.
using namespace orv::ui;

namespace {

// Fonts and the PDF writer need a Gui application; orvtool has no display,
// so it runs on the offscreen platform.
std::unique_ptr<QGuiApplication> StartGui() {
  if (QCoreApplication::instance()) return nullptr;
  static int argc = 3;
  static char arg0[] = "orvtool", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

int RunPrint(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {"pdf", "settings"}, {});
  if (!parsed.error.empty() || parsed.positional.size() != 1 || !parsed.values.count("pdf"))
    return UsageError(kPrintUsage, parsed.error);
  std::uint16_t settings = settings::kAll;
  if (!ParseSettingsOption(parsed, &settings))
    return Fail("orvtool print: --settings takes a number from 0 to 65535");

  const std::string& folder_path = parsed.positional[0];
  const std::string& out = parsed.values["pdf"];
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(folder_path, &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());

  std::unique_ptr<PdfTarget> target;
  s = PdfTarget::Open(out, PdfExisting::kRefuse, &target);
  if (!s.ok()) return Fail(s.message());

  std::unique_ptr<QGuiApplication> app = StartGui();
  ListingSource source{&folder->docs(), settings, folder_path};
  PrintOutcome outcome;
  {
    std::unique_ptr<QPdfWriter> writer = MakePdfWriter(target.get(), folder_path);
    s = PaintListing(writer.get(), source, {}, &outcome);
  }  // the writer lets go of the file before it is committed
  if (s.ok()) s = target->Commit();
  if (!s.ok()) return Fail(s.message());
  std::cout << out << ": " << outcome.pages << (outcome.pages == 1 ? " page" : " pages") << '\n';
  return 0;
}

OrvtoolCommand registered({"print", kPrintUsage, RunPrint});

}  // namespace

}  // namespace orv::tool
