// One running copy per user: a lock file in the user's runtime directory
// ($XDG_RUNTIME_DIR, or the 0700 directory of the user's own that Qt makes
// without it). A lock left by a copy that died is taken over. A second
// `orv FOLDER` hands FOLDER to the running copy through a local socket
// beside the lock (only the user may connect), which opens it and comes
// to the front; the second copy then ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace orv {

// The running copy's end of the socket: each folder another copy hands
// over (an absolute path; empty: none, only come to the front) goes to
// `open`.
class FolderHandoff : public QObject {
  Q_OBJECT

 public:
  using OpenFn = std::function<void(const std::string& folder)>;
  // `socket_path` empty: orvane.socket in the runtime directory.
  explicit FolderHandoff(OpenFn open, QString socket_path = {}, QObject* parent = nullptr);
  ~FolderHandoff() override;

  // Starts listening (a socket left by a copy that died is replaced);
  // false when it cannot.
  bool Listen();

  static QString DefaultSocketPath();

 private:
  void TakeConnection();

  OpenFn open_;
  QString path_;
  std::unique_ptr<QLocalServer> server_;
};

// From a second copy: hands `folder` (made absolute here; empty for none)
// to the running copy. True when it took it, within `timeout_ms`.
bool HandFolderToRunningCopy(const std::string& folder, QString socket_path = {},
                             int timeout_ms = 3000);

class SingleInstance {
 public:
  // `lock_path` empty: orvane.lock in the runtime directory.
  explicit SingleInstance(QString lock_path = {});

  // False when another running copy holds the lock. True otherwise, with
  // the lock held while this lives, or, when no lock file can be made in
  // the directory at all, without one: that is no sign of a second copy.
  bool TryLock();

  static QString DefaultLockPath();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orv
