-- As in SQLite: the player an answer names, for erasing it, and indexes for
-- deleting a player.
ALTER TABLE packets ADD COLUMN player_id TEXT;
UPDATE packets SET player_id = answer::jsonb ->> 'player_id' WHERE answer LIKE '{%';
CREATE INDEX packets_by_player ON packets(player_id);
CREATE INDEX history_by_player ON history(player);
CREATE INDEX dead_letters_by_player ON dead_letters(player_id);
