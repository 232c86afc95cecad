// Tolmo: the whole program runs inside app::run.
#include "app/run.h"

int main(int, char** argv) { return app::run(argv); }
