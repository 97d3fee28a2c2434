// What a fetch reads of a mail server's answers: the bounded answer text
// fed in pieces, the UIDVALIDITY, EXISTS, SEARCH and LIST lines, a
// message's Message-ID and an address. None may read outside the data, and
// what each gives holds only what its form allows. (The catalogue's
// fetched lines are fuzz_catalogue's.)
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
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
    // What the fetch records of a message from it is a fetched line the
    // catalogue reads back.
    if (account.RecordKey().size() <= orv::catalogue::kMaxMailbox) {
      const orv::catalogue::Fetched f{account.RecordKey(), 1, 4294967295u, id};
      orv::catalogue::Fetched back;
      if (!orv::catalogue::ParseFetched(orv::catalogue::FetchedValue(f), &back) ||
          back.mailbox != f.mailbox || (back.message_id != id && !back.message_id.empty()))
        std::abort();
    }
  }
  return 0;
}
