// What a fetch reads of a server's answers, of an address and of a
// message's Message-ID. (Its record is the catalogue's fetched lines:
// tests/catalogue.)
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fetch/imap_answers.h"
#include "fetch/imap_session.h"
#include "fetch/mail_account.h"

namespace orv::fetch {
namespace {

TEST(ImapAnswersTest, SearchLines) {
  const struct {
    const char* answer;
    bool good;
    std::vector<std::uint32_t> uids;
  } cases[] = {
      {"* SEARCH 2 3 5\r\n", true, {2, 3, 5}},
      {"* SEARCH\r\n", true, {}},
      {"* search 7 \r\n* SEARCH 9\r\n", true, {7, 9}},
      {"* OK still here\r\n* SEARCH 4294967295\r\n", true, {4294967295u}},
      {"* SEARCH 4294967296\r\n", false, {}},
      {"* SEARCH 0\r\n", false, {}},
      {"* SEARCH 1,2\r\n", false, {1}},
      {"* SEARCH  1\r\n", false, {}},
      {"* SEARCHX\r\n", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> uids;
    EXPECT_EQ(ReadSearch(c.answer, &uids), c.good) << c.answer;
    if (c.good) {
      EXPECT_EQ(uids, c.uids) << c.answer;
    }
  }
}

TEST(ImapAnswersTest, UidValidity) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"* 3 EXISTS\r\n* OK [UIDVALIDITY 1798191204] UIDs valid\r\n", 1798191204u},
      {"* OK [UIDVALIDITY 12]", 12u},
      {"* OK [UIDVALIDITY 12 ] x\r\n", std::nullopt},
      {"* OK [UIDVALIDITY 99999999999]\r\n", std::nullopt},
      {"* OK [UIDNEXT 4]\r\n", std::nullopt},
      {"a OK [UIDVALIDITY 5]\r\n", std::nullopt},
  };
  for (const auto& [answer, want] : cases) EXPECT_EQ(FindUidValidity(answer), want) << answer;
  EXPECT_EQ(FindExists("* FLAGS ()\r\n* 2000 EXISTS\r\n* 0 RECENT\r\n"), 2000u);
  EXPECT_EQ(FindExists("* 0 EXISTS\r\n"), 0u);
  EXPECT_EQ(FindExists("* 12 EXISTSX\r\n* 4294967296 EXISTS\r\n"), std::nullopt);
}

TEST(ImapAnswersTest, ListLines) {
  const char* answer =
      "* LIST (\\HasNoChildren) \".\" INBOX\r\n"
      "* LIST () \"/\" \"Sent Items\"\r\n"
      "* LIST (\\Noselect) \"/\" Archive\r\n"
      "* LIST () NIL \"a\\\"b\"\r\n"
      "* LIST () \"/\" {5}\r\n"
      "* LIST () \"/\" \"unclosed\r\n"
      "* LIST (\\Marked \"/\" Broken\r\n";
  EXPECT_EQ(ReadList(answer), (std::vector<std::string>{"INBOX", "Sent Items", "a\"b"}));
}

TEST(ImapAnswersTest, AnswerStopsAtItsBound) {
  AnswerText a(5);
  EXPECT_TRUE(a.Append("abc"));
  EXPECT_FALSE(a.Append("def"));
  EXPECT_FALSE(a.Append("g"));
  EXPECT_EQ(a.text(), "abc");
  EXPECT_TRUE(a.overflowed());
}

// A mailbox of `exists` messages asked about span by span while another
// client expunges one message before any span: every message still there
// at the end is in some span's answer.
TEST(ImapSearchSpansTest, AnExpungeBetweenSpansPassesNoMessageOver) {
  for (std::uint32_t exists : {0u, 1u, kSearchSpan, kSearchSpan + 1, 2 * kSearchSpan + 500}) {
    const std::vector<SearchSpan> spans = SearchSpans(exists);
    std::uint32_t covered = 0;
    for (const SearchSpan& span : spans) covered += span.high - span.low + 1;
    EXPECT_EQ(covered, exists);
    for (std::size_t moment = 0; moment < spans.size(); ++moment) {
      for (std::uint32_t gone : {1u, kSearchSpan, kSearchSpan + 1, exists}) {
        if (gone == 0 || gone > exists) continue;
        std::vector<std::uint32_t> mailbox(exists);  // UIDs by message number - 1
        for (std::uint32_t n = 0; n < exists; ++n) mailbox[n] = 10 * n + 7;
        std::set<std::uint32_t> found;
        for (std::size_t k = 0; k < spans.size(); ++k) {
          if (k == moment) mailbox.erase(mailbox.begin() + (gone - 1));
          for (std::uint32_t n = spans[k].low; n <= spans[k].high && n <= mailbox.size(); ++n)
            found.insert(mailbox[n - 1]);
        }
        for (std::uint32_t uid : mailbox)
          EXPECT_EQ(found.count(uid), 1u) << exists << " messages, number " << gone
                                          << " expunged before span " << moment;
      }
    }
  }
}

TEST(MailAccountTest, Addresses) {
  const struct {
    const char* text;
    const char* server;  // nullptr: refused
    const char* key;
    const char* mailbox;
  } cases[] = {
      {"imaps://jo@Mail.Example/INBOX", "imaps://mail.example:993/",
       "imaps://jo@mail.example/INBOX", "INBOX"},
      {"imaps://jo@example.com@mail.example:1993", "imaps://mail.example:1993/",
       "imaps://jo%40example.com@mail.example:1993/INBOX", "INBOX"},
      {"imap://jo@mail.example/Sent%20Items", "imap://mail.example:143/",
       "imap://jo@mail.example/Sent%20Items", "Sent Items"},
      {"imaps://jo@[::1]:99/a/b", "imaps://[::1]:99/", "imaps://jo@[::1]:99/a/b", "a/b"},
      {"imaps://jo:pw@mail.example/INBOX", nullptr, "", ""},
      {"http://jo@mail.example/", nullptr, "", ""},
      {"imaps://mail.example/INBOX", nullptr, "", ""},
      {"imaps://jo@mail.example:0/", nullptr, "", ""},
      {"imaps://jo@mail.example:70000/", nullptr, "", ""},
      {"imaps://jo@mail.example:/", nullptr, "", ""},
      {"imaps://jo@mail_example/", nullptr, "", ""},
      {"imaps://jo@mail.example/a%0Ab", nullptr, "", ""},
      {"imaps://jo@mail.example/a%4", nullptr, "", ""},
  };
  for (const auto& c : cases) {
    MailAccount a;
    Status s = ParseMailAccount(c.text, &a);
    EXPECT_EQ(s.ok(), c.server != nullptr) << c.text << ": " << s.message();
    if (!s.ok() || !c.server) continue;
    EXPECT_EQ(a.ServerUrl(), c.server) << c.text;
    EXPECT_EQ(a.RecordKey(), c.key) << c.text;
    EXPECT_EQ(a.mailbox, c.mailbox) << c.text;
  }
}

TEST(FetchMessageIdTest, MessageIds) {
  const std::pair<const char*, const char*> cases[] = {
      {"Message-ID: <a@b>\r\nSubject: x\r\n\r\n", "<a@b>"},
      {"Subject: x\r\nmessage-id:\r\n <long@\r\n\tfolded>\r\nTo: y\r\n", "<long@folded>"},
      {"Subject: x\r\n\r\nMessage-ID: <in@body>\r\n", ""},
      {"X-Message-ID: <no@b>\r\n", ""},
  };
  for (const auto& [head, id] : cases) EXPECT_EQ(MessageIdOf(head), id) << head;
  EXPECT_EQ(RecordedMessageId("<a b@c>"), "<ab@c>");
  EXPECT_EQ(RecordedMessageId(std::string(999, 'x')), "");
  EXPECT_EQ(RecordedMessageId(std::string(998, 'x')), std::string(998, 'x'));
  EXPECT_EQ(RecordedMessageId(" - "), "");
}

}  // namespace
}  // namespace orv::fetch
