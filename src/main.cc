// twin6: finds duplicate and near-duplicate records in dBase III tables.
#include "session/main_program.h"

int main(int argc, char** argv) { return twin::RunProgram(argc, argv); }
