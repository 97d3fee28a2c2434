// What a fetch has stored, kept in the folder itself so that the next
// fetch asks the server only for what is new.
//
// The record is text documents of the folder, one added at the end of each
// batch of fetched messages, in the same durable batch (Folder::AddDocuments)
// as the messages it names, so it never runs ahead of what is stored. Each
// is stored under the name kFetchRecordName, From "Orvane", and reads:
//
//   Orvane fetch record 1
//   imaps://jo@mail.example/INBOX 1798191204 17 <64 hex digits> <a1@mail.example>
//   ...
//
// one line a message: the mailbox (MailAccount::RecordKey), its
// UIDVALIDITY, the message's UID, the SHA-256 of the document that holds
// it (the one just stored, or the one already in the folder it was found
// the same as) and its Message-ID without blanks, "-" when it has none.
// A line counts only when a document with that SHA-256 is in the folder
// (TrustedLines): a record document that a user added by hand, or one whose
// message failed to go in, names nothing that is not there.
//
// The documents are read back whole but no further than kMaxRecordBytes
// each; a line of another form is passed over.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "base/status.h"
#include "store/doc.h"
#include "store/folder_format.h"
#include "store/read_at.h"

namespace orv::fetch {

inline constexpr char kFetchRecordName[] = "FETCHREC.TXT";
inline constexpr char kFetchRecordFirstLine[] = "Orvane fetch record 1";
inline constexpr char kFetchRecordFrom[] = "Orvane";
inline constexpr std::size_t kMaxRecordBytes = 64u << 20;
// The longest Message-ID a line keeps; a longer one is recorded as none.
inline constexpr std::size_t kMaxMessageIdBytes = 998;

struct RecordLine {
  std::string mailbox;
  std::uint32_t uidvalidity = 0;
  std::uint32_t uid = 0;
  Sha256Value sha{};
  std::string message_id;  // empty for none
};

// `doc`'s stored name, blank-padded to its 12 characters ("MSG00001EML ").
std::string PaddedName(const DOC& doc);

// Whether `doc` is stored under the record's name (its text decides the rest).
bool IsRecordDocument(const DOC& doc);

// The lines of a record document's text; nothing when its first line is
// not kFetchRecordFirstLine.
std::vector<RecordLine> ParseRecord(std::string_view text);

// The text of a record document holding `lines`.
std::string RecordText(std::span<const RecordLine> lines);

// A Message-ID as a line keeps it: without blanks and control bytes, empty
// when nothing is left or it is longer than kMaxMessageIdBytes.
std::string RecordedMessageId(std::string_view id);

// Every line of every record document of `docs`, in the order of addition.
Status LoadRecord(const DocList& docs, const ReadAtFn& read, std::vector<RecordLine>* lines);

// The lines whose document is in the folder: its SHA-256 among `stored`.
std::vector<RecordLine> TrustedLines(std::vector<RecordLine> lines,
                                     const std::set<Sha256Value>& stored);

}  // namespace orv::fetch
