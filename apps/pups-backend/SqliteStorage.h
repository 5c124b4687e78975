#pragma once

#include "Storage.h"

#include <memory>
#include <string>

namespace Pups::Backend {
// A connection to a SQLite file, created when missing unless read-only. With
// `checkpointAside` (the one writer) the log is copied back into the file by
// a thread of the connection's own instead of inside a commit.
std::unique_ptr<Connection> OpenSqlite(const std::string& file, bool readOnly, bool checkpointAside = false);
} // namespace Pups::Backend
