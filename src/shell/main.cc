// orv: the desktop program. `orv [FOLDER]`, the whole argument text being
// the folder's path.
#include <csignal>

#include "shell/startup.h"

int main(int argc, char** argv) {
  // A file size limit then fails the write (EFBIG), which is reported,
  // instead of killing the program in the middle of an addition.
  std::signal(SIGXFSZ, SIG_IGN);
  return orv::ui::RunOrv(argc, argv);
}
