#pragma once
// Reading a big zip entry on two threads: a sheet of a million rows inflates
// to some hundred megabytes, and inflating it takes about as long as parsing
// what comes out.
#include <cstddef>
#include <functional>

#include "workbook/ZipReader.h"

// Streams the inflated bytes of an entry to sink as TZipReader::Read does; a
// big deflated entry is inflated on a second thread, ahead of sink.
void ZipReadAhead(TZipReader& zip, const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink);
