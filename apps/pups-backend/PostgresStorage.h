#pragma once

#include "Storage.h"

#include <memory>
#include <string>

namespace Pups::Backend {
// A connection to the PostgreSQL server of a postgresql:// address; throws
// StorageUnavailable, with the password masked, when it cannot connect.
std::unique_ptr<Connection> OpenPostgres(const std::string& address);
} // namespace Pups::Backend
