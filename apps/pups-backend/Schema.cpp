/*
 * Brings a database up to the newest schema its engine has migrations for. Migrate works in one
 * transaction: it takes the migration lock, reads the current version, then runs and records each
 * later migration in ascending order. The schema_version table gets one row per migration, and its
 * highest number is the database's version.
 */
#include "Schema.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Pups::Backend {
namespace {
constexpr std::string_view VERSION_TABLE =
    "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "applied_at BIGINT NOT NULL)";

std::int64_t UnixNow() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

// The version is the table's primary key, so recording the same one twice fails and undoes the
// transaction.
void Record(Connection& connection, const Migration& migration) {
    connection.Run("INSERT INTO schema_version(version, name, applied_at) VALUES($1, $2, $3)",
                   {std::int64_t{migration.Version}, migration.Name, UnixNow()});
}

std::vector<Migration> MigrationsOf(std::string_view engine) {
    std::vector<Migration> found;
    for (const Migration& migration : AllMigrations())
        if (migration.Engine == engine) found.push_back(migration);
    // Both Migrate, which applies them in this order, and LatestSchemaVersion, which takes the
    // last one, depend on the sort.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Version < b.Version; });
    return found;
}
} // namespace

int LatestSchemaVersion(std::string_view engine) {
    const auto migrations = MigrationsOf(engine);
    // An engine without migrations gives 0, so Migrate would refuse a database that has any
    // version.
    return migrations.empty() ? 0 : migrations.back().Version;
}

int SchemaVersion(Connection& connection) {
    if (connection.HasTable("schema_version"))
        return static_cast<int>(connection.Run("SELECT max(version) FROM schema_version").Int(0, 0));
    return connection.HasTable("players") ? 1 : 0;
}

MigrationResult Migrate(Storage& storage) {
    const auto migrations = MigrationsOf(storage.Engine());
    MigrationResult result;
    storage.Transact([&](Connection& connection) {
        // Comes before the version is read; otherwise two servers starting together could both see
        // the old version and apply the same migrations.
        connection.LockForMigration();
        result.From = result.To = SchemaVersion(connection);
        if (result.From > LatestSchemaVersion(storage.Engine()))
            throw StorageError("the database is at schema version " + std::to_string(result.From) +
                               ", newer than this server's " + std::to_string(LatestSchemaVersion(storage.Engine())));
        // Has to be read before the next line creates the table, after which the answer would
        // always be that it exists.
        const bool unrecorded = !connection.HasTable("schema_version");
        connection.Script(std::string(VERSION_TABLE));
        for (const Migration& migration : migrations) {
            // With migrations 1 to 3, a database that has players but no version table starts at
            // 1: number 1 is only recorded, 2 and 3 run, and To ends at 3. An empty one starts at
            // 0 and runs all three.
            if (migration.Version <= result.From) {
                // The first backend's tables are there already, without their version.
                if (unrecorded) Record(connection, migration);
                continue;
            }
            connection.Script(std::string(migration.Sql));
            Record(connection, migration);
            result.To = migration.Version;
        }
    });
    return result;
}
} // namespace Pups::Backend
