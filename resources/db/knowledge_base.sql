-- What the assistant says: the knowledge-base content of the shipped database.
-- Loaded by the build after schema.sql. Plain INSERT statements, one row each.
-- Columns left out take the schema's defaults (sentence_type 3, emotion_state 0
-- for every mood, time_state and location_state '0' for the general rows).

-- Welcome (action type 3), for every mood, and one for the morning.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state) VALUES (1, 'Hi ###USER_NAME###, good to hear from you.', 3, 3, 0, '0');
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state) VALUES (2, 'Good morning ###USER_NAME###!', 3, 3, 0, '1');
-- Ask-a-question prompt (action type 5) in a happy mood only.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state) VALUES (3, 'Go ahead ###USER_NAME###, ask me anything!', 5, 3, 1, '0');
-- Answers (action type 8).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, behaviors) VALUES (4, 'It is ###TIME### now.', 8, 3, 0, '0', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, behaviors) VALUES (5, 'Not much, just listening to you.', 8, 3, 0, '0', NULL);
-- A sentence that behaviours pick by name.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, custom_id) VALUES (6, 'I am not sure where we are.', 0, 3, 0, '0', 'unknown_location');

INSERT INTO questions (id, question, search_keys, behaviors) VALUES (1, 'what time is it', 'time', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (2, 'wassup', 'what''s up', NULL);

INSERT INTO question_answers (question_id, answer_id) VALUES (1, 4);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 5);
