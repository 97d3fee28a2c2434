// make_folder FOLDER COUNT [BLOCKS_FILE]: writes a folder of COUNT small
// letters straight from the format (no syncs), and optionally a file that
// holds just its index blocks' bytes, for the tools it is compared with.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_folder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_folder FOLDER COUNT [BLOCKS_FILE]\n");
    return 1;
  }
  auto blocks = orv::bench::WriteFolder(argv[1], std::atoi(argv[2]));
  if (argc > 3) {
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(argv[3], std::ios::binary);
    for (std::uint32_t b : blocks) out.write(bytes.data() + b, orv::kBlockSize);
  }
  return 0;
}
