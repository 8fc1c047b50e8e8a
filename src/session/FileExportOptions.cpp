/*
 * Defines the default constructor and destructor of the file export options base out of line.
 */
#include "session/FileExportOptions.h"

TFileExportOptions::TFileExportOptions() = default;
TFileExportOptions::~TFileExportOptions() = default;
