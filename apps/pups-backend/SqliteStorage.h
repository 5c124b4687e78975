#pragma once

#include "Storage.h"

#include <memory>
#include <string>

namespace Pups::Backend {
// A connection to a SQLite file, created when missing unless read-only.
std::unique_ptr<Connection> OpenSqlite(const std::string& file, bool readOnly);
} // namespace Pups::Backend
