-- The local database shipped with the application ("Morvane_DB.sqlite").
-- The build runs this file, then knowledge_base.sql, through the sqlite3 shell.
-- The program never creates tables: it copies this file into the documents
-- folder, and a stored file without db_info is replaced by a fresh copy.

-- Marker: its presence means the file has the current layout.
CREATE TABLE db_info (
    name  TEXT PRIMARY KEY,
    value TEXT
);
INSERT INTO db_info (name, value) VALUES ('schema_version', '1');

-- Settings rows. A missing user is stored as '%'. "replace into" replaces the
-- row with the same owner, id, name and user.
CREATE TABLE setting_table (
    owner   TEXT,
    id      TEXT,
    name    TEXT,
    value   TEXT,
    user_id TEXT NOT NULL DEFAULT '%',
    UNIQUE (owner, id, name, user_id)
);

-- Cached skill structures (the whole XML text of a skill element).
CREATE TABLE skill (
    id        INTEGER NOT NULL UNIQUE,
    name      TEXT,
    structure TEXT,
    version   TEXT,
    icon_name TEXT
);

-- Skills a user has already been shown. A NULL username means every user.
CREATE TABLE stored_skills (
    id       INTEGER NOT NULL,
    version  TEXT,
    username TEXT
);
CREATE INDEX stored_skills_by_id ON stored_skills (id);

-- Time (seconds since 1970) of a user's latest action of each kind. Missing
-- ids and users are stored as '-1'.
CREATE TABLE user_activities (
    type               INTEGER NOT NULL,
    id                 TEXT NOT NULL DEFAULT '-1',
    parent_id          TEXT NOT NULL DEFAULT '-1',
    last_activity_date REAL,
    user_id            TEXT NOT NULL DEFAULT '-1',
    action             INTEGER NOT NULL,
    UNIQUE (type, id, parent_id, user_id, action)
);

-- Stored emotion wheels: state 0 the personality, 4 the current mood; one
-- row (the newest) per state and user. Emotion values are kept as the text
-- written; date_time is numeric so that the newest row sorts first.
CREATE TABLE emotion_state (
    state        INTEGER NOT NULL,
    pride        TEXT,
    elation      TEXT,
    joy          TEXT,
    satisfaction TEXT,
    relief       TEXT,
    hope         TEXT,
    interest     TEXT,
    surprise     TEXT,
    sadness      TEXT,
    fear         TEXT,
    shame        TEXT,
    guilt        TEXT,
    envy         TEXT,
    disgust      TEXT,
    contempt     TEXT,
    anger        TEXT,
    date_time    REAL,
    user_id      TEXT NOT NULL DEFAULT '%',
    UNIQUE (state, user_id)
);

-- The knowledge base: the sentences the assistant can say.
--   action_type    the SentenceActionType the sentence serves
--   sentence_type  3 statements and answers, 1 screen descriptions
--   emotion_state  the mood 1-4 it suits, 0 for every mood
--   time_state     time-of-day category '1'-'4', '0' for general rows
--   location_state '0' for general rows
--   behaviors      behaviour list run when the sentence is used
--   custom_id      name by which behaviours pick alternatives
CREATE TABLE knowledge_base (
    id             INTEGER PRIMARY KEY,
    sentence       TEXT,
    action_type    INTEGER NOT NULL DEFAULT 0,
    sentence_type  INTEGER NOT NULL DEFAULT 3,
    emotion_state  INTEGER NOT NULL DEFAULT 0,
    time_state     TEXT NOT NULL DEFAULT '0',
    location_state TEXT NOT NULL DEFAULT '0',
    cache_flag     INTEGER NOT NULL DEFAULT 0,
    repeated       INTEGER NOT NULL DEFAULT 0,
    behaviors      TEXT,
    custom_id      TEXT
);
CREATE INDEX knowledge_base_by_action ON knowledge_base (action_type, sentence_type);
CREATE INDEX knowledge_base_by_custom_id ON knowledge_base (custom_id);

-- Questions the assistant recognises, and the knowledge_base rows answering them.
CREATE TABLE questions (
    id          INTEGER PRIMARY KEY,
    question    TEXT,
    search_keys TEXT,
    behaviors   TEXT
);

CREATE TABLE question_answers (
    question_id INTEGER NOT NULL,
    answer_id   INTEGER NOT NULL,
    PRIMARY KEY (question_id, answer_id)
);

-- Server announcements waiting to be spoken to a user.
CREATE TABLE announcements (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT,
    sentence TEXT
);
