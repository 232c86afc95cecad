// Tolmo: the whole program runs inside lib::run.
#include "shell/run.h"

int main(int, char** argv) { return lib::run(argv); }
