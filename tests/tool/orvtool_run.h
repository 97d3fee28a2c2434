// Runs the orvtool program built beside the tests.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

namespace orv::test {

struct ToolResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The arguments go straight to the program without a shell, so spaces, quotes and empty strings
// arrive as given. An empty `cwd` keeps the test's own directory. Waits at most 60 seconds before
// collecting the output.
inline ToolResult RunOrvtool(const std::vector<std::string>& args, const std::string& cwd = {}) {
  QProcess p;
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  if (!cwd.empty()) p.setWorkingDirectory(QString::fromStdString(cwd));
  p.start(QStringLiteral(ORV_BIN_DIR "/orvtool"), list);
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

}  // namespace orv::test
