#include "store/own_additions.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace orv {

namespace {

// The additions of a long session are many; the latest are what an index
// one update behind needs.
constexpr std::size_t kKept = 4096;

struct Additions {
  std::mutex mutex;
  std::map<std::pair<std::uint64_t, std::uint64_t>,
           std::vector<std::pair<std::string, std::string>>>
      steps;  // (before, after) per file, oldest first
};

Additions& Noted() {
  static Additions* a = new Additions;  // lives to the end, for any thread
  return *a;
}

std::string StampOf(const struct stat& st) {
  auto ns = [](const timespec& t) {
    return std::to_string(static_cast<std::int64_t>(t.tv_sec)) + "." + std::to_string(t.tv_nsec);
  };
  return std::to_string(st.st_size) + " " + ns(st.st_mtim) + " " + ns(st.st_ctim);
}

}  // namespace

std::string FileStamp(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? StampOf(st) : std::string();
}

std::string FileStamp(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? StampOf(st) : std::string();
}

void NoteOwnAddition(std::uint64_t device, std::uint64_t inode, const std::string& before,
                     const std::string& after) {
  if (before.empty() || after.empty() || before == after) return;
  Additions& a = Noted();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto& steps = a.steps[{device, inode}];
  if (steps.size() == kKept) steps.erase(steps.begin());
  steps.emplace_back(before, after);
}

bool FollowsByOwnAdditions(std::uint64_t device, std::uint64_t inode, const std::string& recorded,
                           const std::string& now) {
  if (recorded == now) return true;
  if (recorded.empty()) return false;
  Additions& a = Noted();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.steps.find({device, inode});
  if (it == a.steps.end()) return false;
  const auto& steps = it->second;
  // Each step starts where an earlier one ended: walked forward from the
  // recorded stamp.
  std::size_t from = 0;
  std::string at = recorded;
  for (;;) {
    std::size_t k = from;
    while (k < steps.size() && steps[k].first != at) ++k;
    if (k == steps.size()) return false;
    at = steps[k].second;
    if (at == now) return true;
    from = k + 1;
  }
}

}  // namespace orv
