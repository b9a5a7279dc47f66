#include "app/program.h"

int main(int argc, char** argv) { return snapfit::Main(argc, argv); }
