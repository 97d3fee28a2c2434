#include "shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "volumes/file_box.h"

namespace orv {

SingleInstance::SingleInstance(QString lock_path)
    : lock_(std::make_unique<QLockFile>(lock_path.isEmpty() ? DefaultLockPath() : lock_path)) {
  // A held lock never goes stale by age; only a dead owner frees it.
  lock_->setStaleLockTime(0);
}

QString SingleInstance::DefaultLockPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + "/orvane.lock";
}

bool SingleInstance::TryLock() {
  if (lock_->tryLock(0)) return true;
  return lock_->error() != QLockFile::LockFailedError;
}

namespace {

QString RuntimeDirectory() {
  // Qt makes the directory (0700) when XDG_RUNTIME_DIR is unset.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return dir.isEmpty() ? QDir::tempPath() : dir;
}

// The running copy's answer to a folder handed over.
constexpr char kTaken[] = "ok\n";

}  // namespace

FolderHandoff::FolderHandoff(OpenFn open, QString socket_path, QObject* parent)
    : QObject(parent),
      open_(std::move(open)),
      path_(socket_path.isEmpty() ? DefaultSocketPath() : std::move(socket_path)) {}

FolderHandoff::~FolderHandoff() = default;

QString FolderHandoff::DefaultSocketPath() { return RuntimeDirectory() + "/orvane.socket"; }

bool FolderHandoff::Listen() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);  // 0700: the user alone
  // Called only by the copy that holds the lock: a socket there is a dead
  // copy's.
  QLocalServer::removeServer(path_);
  if (!server_->listen(path_)) {
    server_.reset();
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &FolderHandoff::TakeConnection);
  return true;
}

void FolderHandoff::TakeConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      QByteArray line = socket->readLine();
      line.chop(1);
      socket->write(kTaken);
      socket->flush();
      open_(line.toStdString());
    });
  }
}

bool HandFolderToRunningCopy(const std::string& folder, QString socket_path, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(socket_path.isEmpty() ? FolderHandoff::DefaultSocketPath()
                                               : socket_path);
  if (!socket.waitForConnected(timeout_ms)) return false;
  // The running copy has another current directory.
  std::string line = (folder.empty() ? std::string() : AbsolutePath(folder)) + "\n";
  if (line.find('\n') != line.size() - 1) return false;  // a name with a line feed
  socket.write(line.data(), static_cast<qint64>(line.size()));
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(timeout_ms)) return false;
  return socket.readLine() == kTaken;
}

}  // namespace orv
