#pragma once
// The cursor of the Oracle provider over OCI: describes a statement's columns, defines
// fetch buffers for them and reads rows in batches.
#include <memory>
#include <string>

#include "db/oracle/OracleUniProvider.h"

// Prepares and runs sql on owner's session; a query's cursor is ready to fetch.
std::unique_ptr<TProviderCursor> OracleOpenCursor(TOracleUniProvider* owner, const std::string& sql,
                                                  const TCursorOptions& options);
