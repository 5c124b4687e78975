-- The same tables as SQLite's first schema, in PostgreSQL's types.
CREATE TABLE players(
    id BIGSERIAL PRIMARY KEY,
    player_id TEXT NOT NULL UNIQUE,
    name TEXT, avatar_url TEXT, email TEXT, google_id TEXT, apple_id TEXT,
    last_login TEXT,
    created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    apple BIGINT NOT NULL DEFAULT 0, golden_apple BIGINT NOT NULL DEFAULT 0,
    winned_game BIGINT NOT NULL DEFAULT 0, losed_game BIGINT NOT NULL DEFAULT 0,
    win_rate BIGINT NOT NULL DEFAULT 0, total_games BIGINT NOT NULL DEFAULT 0,
    stats_created_at TEXT NOT NULL, stats_updated_at TEXT NOT NULL);
CREATE TABLE puppies(
    id BIGSERIAL PRIMARY KEY,
    player BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    id_puppy BIGINT NOT NULL, unlocked BIGINT NOT NULL,
    created_at TEXT, updated_at TEXT,
    puppy_exp BIGINT NOT NULL, puppy_level BIGINT NOT NULL,
    UNIQUE(player, id_puppy));
CREATE TABLE history(
    id BIGSERIAL PRIMARY KEY,
    player BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    record TEXT NOT NULL, received_at TEXT NOT NULL);
CREATE TABLE packets(
    packet_id TEXT PRIMARY KEY, path TEXT NOT NULL,
    status BIGINT NOT NULL, answer TEXT NOT NULL, received_at BIGINT NOT NULL);
CREATE INDEX packets_by_age ON packets(received_at);
CREATE TABLE dead_letters(
    id BIGSERIAL PRIMARY KEY,
    packet_id TEXT, path TEXT NOT NULL, player_id TEXT,
    body BYTEA NOT NULL, reason TEXT NOT NULL, received_at TEXT NOT NULL);
CREATE TABLE dungeons(
    id BIGSERIAL PRIMARY KEY, bytes BYTEA NOT NULL, received_at TEXT NOT NULL);
