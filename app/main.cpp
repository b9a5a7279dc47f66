/*
 * Hands the command line to snapfit::Main and returns its exit status.
 */
#include "app/run.h"

int main(int argc, char** argv) { return snapfit::Main(argc, argv); }
