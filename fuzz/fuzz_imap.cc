// What a fetch reads of a mail server's answers and of its own record: the
// bounded answer text fed in pieces, the UIDVALIDITY, EXISTS, SEARCH and
// LIST lines, a message's Message-ID and the record's lines. None may read
// outside the data; what each gives holds only what its form allows, and
// a record written from the lines read reads back as the same lines.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/fetch_record.h"
#include "fetch/imap_answers.h"
#include "fetch/imap_session.h"
#include "fetch/mail_account.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv::fetch;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The answer collected in pieces, under a bound below its size.
  const std::size_t limit = size / 2 + 1;
  AnswerText answer(limit);
  const std::size_t piece = size > 0 ? 1 + data[0] % 13 : 1;
  for (std::size_t at = 0; at < size; at += piece) answer.Append(bytes.substr(at, piece));
  if (answer.text().size() > limit) std::abort();
  if (answer.text() != bytes.substr(0, answer.text().size())) std::abort();

  if (auto v = FindUidValidity(bytes); v && *v == 0) std::abort();
  (void)FindExists(bytes);
  std::vector<std::uint32_t> uids;
  (void)ReadSearch(bytes, &uids);
  for (std::uint32_t u : uids)
    if (u == 0) std::abort();
  for (const std::string& name : ReadList(bytes))
    if (name.empty() || name.size() > kMaxMailboxName || name.find('\n') != std::string::npos)
      std::abort();
  std::string id = RecordedMessageId(MessageIdOf(bytes));
  if (id.size() > kMaxMessageIdBytes || id.find_first_of(" \t\r\n") != std::string::npos)
    std::abort();
  MailAccount account;
  if (ParseMailAccount(bytes, &account).ok()) {
    if (account.RecordKey().find_first_of(" \t\r\n") != std::string::npos) std::abort();
    MailAccount again;
    if (!ParseMailAccount(account.RecordKey(), &again).ok() ||
        again.RecordKey() != account.RecordKey())
      std::abort();
  }

  std::vector<RecordLine> lines = ParseRecord(bytes);
  std::vector<RecordLine> back = ParseRecord(RecordText(lines));
  if (back.size() != lines.size()) std::abort();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (back[i].mailbox != lines[i].mailbox || back[i].uid != lines[i].uid ||
        back[i].uidvalidity != lines[i].uidvalidity || back[i].sha != lines[i].sha ||
        back[i].message_id != lines[i].message_id)
      std::abort();
  return 0;
}
