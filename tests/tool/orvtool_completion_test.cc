// The bash completion for orvtool (data/completion/orvtool), in a real bash,
// completing against the orvtool built beside the tests, named by its path.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>

#include "support/temp_files.h"

namespace orv {
namespace {

// What bash offers for the words after "orvtool", the last one being
// completed, in `cwd`.
std::string Completions(const std::string& words, const std::string& cwd) {
  const std::string script = "source '" ORV_SOURCE_DIR
                             "/data/completion/orvtool'; COMP_WORDS=('" ORV_BIN_DIR "/orvtool' " +
                             words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _orvtool; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
  QProcess bash;
  bash.setWorkingDirectory(QString::fromStdString(cwd));
  bash.start("bash", {"--norc", "-c", QString::fromStdString(script)});
  bash.waitForFinished(30000);
  return bash.readAllStandardOutput().toStdString();
}

TEST(OrvtoolCompletionTest, CommandsOptionsAndFolders) {
  test::TempDir dir;
  dir.Write("LETTERS.ORV", "");
  dir.Write("LETTER.TXT", "");
  struct Case {
    std::string words, offered;
  } cases[] = {
      {"ex", "export extract "},
      {"help v", "verify view "},
      {"list --", "--all --help --json --reverse --settings --sort "},
      {"add LETTERS.ORV A.TXT --s", "--skip-duplicates --split --subject "},
      {"query --", "--all --help --rank --settings "},
      {"list L", "LETTERS.ORV "},
      {"list LETTERS.ORV --sort s", "size subject "},
      {"add LETTERS.ORV L", "LETTER.TXT LETTERS.ORV "},
      {"search LETTERS.ORV L", " "},  // TEXT: nothing to offer
  };
  for (const Case& c : cases) EXPECT_EQ(Completions(c.words, dir.path()), c.offered) << c.words;
}

}  // namespace
}  // namespace orv
