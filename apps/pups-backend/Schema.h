#pragma once

#include "Storage.h"

#include <string_view>
#include <vector>

namespace Pups::Backend {
// One numbered file of migrations/<engine>/.
struct Migration {
    std::string_view Engine;
    int Version;
    std::string_view Name;
    std::string_view Sql;
};

const std::vector<Migration>& AllMigrations();
// The version the migrations of `engine` lead to.
int LatestSchemaVersion(std::string_view engine);

// The version recorded in the database: 0 when it is empty, 1 for a database
// of the first backend (which kept no version).
int SchemaVersion(Connection& connection);

struct MigrationResult {
    int From = 0;
    int To = 0;
};

// Applies the missing migrations in one transaction, so a failed one leaves
// the database as it was. Refuses a database newer than this server.
MigrationResult Migrate(Storage& storage);
} // namespace Pups::Backend
