// Quillora: the configurator window, or the player on every monitor.
#include "browser/start_up.h"

int main(int argc, char** argv) { return quillora::runQuillora(argc, argv); }
