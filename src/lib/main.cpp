#include "run.h"

// The process entry: the plug-ins read the command line themselves.
int main(int argc, char** argv) { return velka::lib::run({argv, argv + argc}); }
