// Runs the orvtool program built beside the tests, as a user runs it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace orv::test {

struct ToolRun {
  int status = -1;  // the exit status
  std::string out;
  std::string err;
};

inline ToolRun Orvtool(const QStringList& args, const QString& cwd = {}) {
  QProcess p;
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.start(QStringLiteral(ORV_BIN_DIR "/orvtool"), args);
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

inline ToolRun RunOrvtool(const std::vector<std::string>& args, const std::string& cwd = {}) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  return Orvtool(list, QString::fromStdString(cwd));
}

}  // namespace orv::test
