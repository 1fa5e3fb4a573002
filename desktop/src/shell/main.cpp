// Quillspan desktop: the process entry. The program takes no command-line
// arguments; any that are given are ignored.
#include "app_main.h"

int main() {
  quillspan::shell::app_main();
  return 0;
}
