// One running copy per user: a lock file in the user's runtime directory
// ($XDG_RUNTIME_DIR). A lock left by a copy that died is taken over.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace orv {

class SingleInstance {
 public:
  // `lock_path` empty: orvane.lock in the runtime directory.
  explicit SingleInstance(QString lock_path = {});

  // True when this is the only copy; the lock is held while this lives.
  bool TryLock();

  static QString DefaultLockPath();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orv
