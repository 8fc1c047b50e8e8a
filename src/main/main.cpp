/*
 * Process entry: passes the arguments to RunSheetmere and returns its exit code.
 */
#include "main/Sheetmere.h"

int main(int argc, char** argv) {
    return RunSheetmere(argc, argv);
}
