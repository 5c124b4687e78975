-- The schema of the first backend, which had no version table: a database
-- without one but with these tables is at this version.
CREATE TABLE players(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id TEXT NOT NULL UNIQUE,
    name TEXT, avatar_url TEXT, email TEXT, google_id TEXT, apple_id TEXT,
    last_login TEXT,
    created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    apple INTEGER NOT NULL DEFAULT 0, golden_apple INTEGER NOT NULL DEFAULT 0,
    winned_game INTEGER NOT NULL DEFAULT 0, losed_game INTEGER NOT NULL DEFAULT 0,
    win_rate INTEGER NOT NULL DEFAULT 0, total_games INTEGER NOT NULL DEFAULT 0,
    stats_created_at TEXT NOT NULL, stats_updated_at TEXT NOT NULL);
CREATE TABLE puppies(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    id_puppy INTEGER NOT NULL, unlocked INTEGER NOT NULL,
    created_at TEXT, updated_at TEXT,
    puppy_exp INTEGER NOT NULL, puppy_level INTEGER NOT NULL,
    UNIQUE(player, id_puppy));
CREATE TABLE history(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    record TEXT NOT NULL, received_at TEXT NOT NULL);
CREATE TABLE packets(
    packet_id TEXT PRIMARY KEY, path TEXT NOT NULL,
    status INTEGER NOT NULL, answer TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE INDEX packets_by_age ON packets(received_at);
CREATE TABLE dead_letters(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    packet_id TEXT, path TEXT NOT NULL, player_id TEXT,
    body BLOB NOT NULL, reason TEXT NOT NULL, received_at TEXT NOT NULL);
CREATE TABLE dungeons(
    id INTEGER PRIMARY KEY AUTOINCREMENT, bytes BLOB NOT NULL, received_at TEXT NOT NULL);
