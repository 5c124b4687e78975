-- Erasing a player rewrote every kept answer that named it, found by parsing
-- each answer of the packet table; the player now has a column of its own.
-- Deleting a player also went through its history and dead letters row by row.
ALTER TABLE packets ADD COLUMN player_id TEXT;
UPDATE packets SET player_id = CASE WHEN json_valid(answer) THEN json_extract(answer, '$.player_id') END;
CREATE INDEX packets_by_player ON packets(player_id);
CREATE INDEX history_by_player ON history(player);
CREATE INDEX dead_letters_by_player ON dead_letters(player_id);
