// Adding an mbox file as many documents: each message becomes a document of
// its own, its bytes a plain message (reader/mbox_split.h: the "From " line
// removed, mboxrd un-escaping), stored under the name MSG<n>.EML with n its
// number in the mbox (five digits, from 00001).
//
// The mbox is streamed: its messages are written to files of a private
// directory beside the folder, which the batch then adds as any files are
// added, in one durable batch; the directory goes with the MboxMessages
// object, and with SIGINT or SIGTERM or the process's exit; a lock file
// inside tells a later addition that a directory of a killed process is
// stale (RemoveStaleSplits). Each message is streamed to its file, so that
// memory stays bounded whatever a message's size. Nothing is written when
// the messages would not fit: a split that
// would pass the last document ID (65,535) or the folder's 4 GiB is refused
// first, saying how many messages would fit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/folder.h"
#include "base/status.h"
#include "base/unique_fd.h"

namespace orv {

// The split files of one mbox.
class MboxMessages {
 public:
  MboxMessages() = default;
  ~MboxMessages();
  MboxMessages(const MboxMessages&) = delete;
  MboxMessages& operator=(const MboxMessages&) = delete;

  // The message files, in mbox order.
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  friend Status SplitMboxForAdd(Folder& folder, std::uint16_t queued, const std::string& mbox,
                                const std::function<bool()>& cancelled, MboxMessages* out);
  std::string dir_;
  std::vector<std::string> paths_;
  UniqueFd lock_;  // the lock file inside dir_, locked while it lives
  int slot_ = -1;  // where the signal handler finds dir_
};

// Removes the split directories (".orv-split-XXXXXX") in `dir` of this
// user that no running process holds: their lock file is not locked (a
// process that was killed), or they have none and are over a minute old.
void RemoveStaleSplits(const std::string& dir);

// The stored name of message `number` (1-based): "MSG00042.EML".
std::string MboxMessageName(std::uint64_t number);

// Splits `mbox` for an addition to `folder`, after `queued` documents of
// the same batch that are not in the folder yet. `cancelled` is asked
// between messages; when it says so the split stops with a kInvalidArgument
// "Cancelled" and nothing is left behind.
Status SplitMboxForAdd(Folder& folder, std::uint16_t queued, const std::string& mbox,
                       const std::function<bool()>& cancelled, MboxMessages* out);

}  // namespace orv
