// orv: the desktop program. `orv [FOLDER]`, the whole argument text being
// the folder's path.
#include "shell/startup.h"

int main(int argc, char** argv) { return orv::ui::RunOrv(argc, argv); }
