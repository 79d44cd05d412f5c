// Quillora: the configurator window, or the player on every monitor.
#include "browser/start_up.h"

int main() { return quillora::runQuillora(); }
