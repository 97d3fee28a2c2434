// Archiving an IMAP mailbox into a folder: each message a mail document
// named MSGnnnnn.EML (nnnnn the ID it gets), its fields read by the reader
// as for an .eml file, added in durable batches. Each batch ends with a
// catalogue document (catalogue.h) of one fetched line a message, added in
// the same Folder::AddDocuments: the line names the document by the ID it
// gets and the SHA-256 of the fetched bytes, and says the mailbox
// (MailAccount::RecordKey), its UIDVALIDITY, the UID and the Message-ID.
// A line counts only when the folder holds a mail document with that ID
// and those bytes, so the record never runs ahead of what is stored, and
// salvage carries it to the documents' new IDs.
//
// Which messages are asked for:
// - the catalogue names this mailbox under its UIDVALIDITY today: the
//   UIDs above the highest one recorded;
// - it names the mailbox under another UIDVALIDITY only (the server
//   numbered it afresh): every UID, each first asked for its Message-ID
//   alone, and only those whose Message-ID the folder does not hold are
//   fetched whole;
// - it does not name the mailbox: every UID.
// A message whose Message-ID the folder holds already (a recorded one, or
// the Message-ID header of a stored .EML document), or without one whose
// SHA-256 is that of a stored .EML document, is skipped: its fetched line
// names the document that holds it, so it is not asked for again.
//
// A fetch killed at any moment leaves whole batches only; run again, it
// goes on after the last one. The folder must be open for writing (the
// lock keeps a second fetch out); the messages wait in a private
// directory beside it, removed at the end, and one left by a killed fetch
// is removed at the start of the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/status.h"
#include "fetch/imap_session.h"
#include "fetch/mail_account.h"
#include "store/doc.h"
#include "store/folder.h"

namespace orv::fetch {

struct FetchOptions {
  // The IMAP date of --since ("1-Jan-2024"); empty for every message.
  std::string since;
  // A batch is added when it has this many messages or bytes.
  std::size_t batch_messages = 500;
  std::uint64_t batch_bytes = 64u << 20;
  // Told each time a message is done, of how many.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Asked between messages (and by the session within one): true stops
  // the fetch once the messages fetched so far are added ("Cancelled").
  std::function<bool()> cancelled;
};

struct FetchSummary {
  std::size_t added = 0;
  std::size_t skipped = 0;     // already in the folder
  bool by_message_id = false;  // the UIDVALIDITY had changed
};

Status FetchMailbox(Folder& folder, ImapSession& session, const MailAccount& account,
                    const FetchOptions& options, FetchSummary* summary);

// The mailbox the folder's catalogue names last in a fetched line (the
// account last fetched into it), for a form to start from; false when it
// names none.
bool LastRecordedAccount(const Folder& folder, MailAccount* account);

// The IMAP date ("15-Mar-1992") of a date.
std::string ImapDate(const date& day);

// "12 messages added to LETTERS.ORV from imaps://...; 3 already in the folder, skipped".
std::string SummaryText(const FetchSummary& summary, const std::string& folder,
                        const MailAccount& account);

}  // namespace orv::fetch
