#include "shell/single_instance.h"

#include <QDir>
#include <QStandardPaths>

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

}  // namespace orv
