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

  // False when another running copy holds the lock. True otherwise, with
  // the lock held while this lives, or, when no lock file can be made in
  // the directory at all, without one: that is no sign of a second copy.
  bool TryLock();

  static QString DefaultLockPath();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orv
