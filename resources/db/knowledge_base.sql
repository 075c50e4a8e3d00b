-- What the assistant says: the knowledge-base content of the shipped database.
-- Loaded by the build after schema.sql. Plain INSERT statements, one row each.
--
-- knowledge_base columns: action_type is what the sentence is for (below);
-- sentence_type 3 for the assistant's statements and answers, 1 for screen
-- descriptions and confirmations; emotion_state the mood it suits (1 happy,
-- 2 surprised, 3 sad, 4 angry, 0 any); time_state the part of the day
-- ('1' morning 6-11, '2' afternoon 12-15, '3' evening 16-22, '4' night 23-5,
-- '0' general: used when no row fits the current time); location_state '0'.
-- Within one time of day every mood has its own rows, so the mood shows.
--
-- Action types: 0 what's up, 1 select from a list, 2 confirm an action,
-- 3 welcome, 4 idle tune, 5 ask me a question, 6 question cancelled,
-- 7 the "my options" introduction for a new user, 8 answers (linked to
-- questions), 9 feedback prompt, 10 feedback cancelled, 11 thanks for
-- feedback, 12 no answer, 13 asked to stop while silent, 14 who I am,
-- 15 an empty list, 16 the name of the current screen.
--
-- Sentence markup (spoken as markup, stripped for display):
--   %%sObject_plural%%, %%sObject_singular%%, %%sObject_primitive%%, %%sVerb_primitive%%
--                         word slots: the thing talked about (plural, with a/an,
--                         or as given) and the action
--   ###USER_NAME###, ###CURRENT_TIME###, ###CURRENT_DAY###, ###CURRENT_DATE###,
--   ###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY### ...
--                         context filled in when spoken
--   \pause=250            a pause in milliseconds (always followed by a blank)
--   \item=throat          a sound of the voice, followed by a blank; the cues
--                         used here: throat, Mm-hmm, Hmm, Hey, Oh, Ooh, Aha,
--                         Wow, Yay, Aww, Oops, Phew, Uh-oh, Whoa, La-la-la
-- Behaviours (the behaviors column, items separated by ";"):
--   EMO(p,+n) / EMO(p,-n)  raise or lower emotion p (0 pride, 2 joy, 4 relief,
--                          8 sadness, 10 shame, 14 contempt, 15 anger ...) by n %;
--                          on a question it runs when the question is matched,
--                          and again for each answer without behaviours of its own
--   !GPS(alt,deny,ID) / !GPS(alt,fail,ID)  when the place is unknown, say a
--                          sentence with custom_id ID instead (location refused /
--                          not available)


-- Welcome (3), with the user's name, by time of day and mood.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (1, 'Good morning ###USER_NAME###! \pause=250 I''m all charged up and ready.', 3, 3, 1, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (2, '\item=Hey Morning, ###USER_NAME###! \pause=250 Let''s make it a good day.', 3, 3, 1, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (3, '\item=Oh Good morning ###USER_NAME###! \pause=250 You''re up early!', 3, 3, 2, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (4, '\item=throat Morning, ###USER_NAME###. \pause=250 I''m glad you''re here.', 3, 3, 3, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (5, 'Morning, ###USER_NAME###. \pause=250 I''m not quite awake yet, so be gentle.', 3, 3, 4, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (6, 'Good afternoon ###USER_NAME###! \pause=250 Great to hear from you.', 3, 3, 1, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (7, '\item=Wow ###USER_NAME###! \pause=250 What a nice afternoon surprise.', 3, 3, 2, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (8, 'Good afternoon, ###USER_NAME###. \pause=250 I could use some company.', 3, 3, 3, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (9, 'Afternoon, ###USER_NAME###. \pause=250 Let''s get to it.', 3, 3, 4, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (10, 'Good evening ###USER_NAME###! \pause=250 How was your day?', 3, 3, 1, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (11, '\item=Hey ###USER_NAME###! \pause=250 Evening is my favourite time to chat.', 3, 3, 1, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (12, '\item=Ooh Good evening ###USER_NAME###! \pause=250 I wasn''t expecting you.', 3, 3, 2, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (13, '\item=throat Good evening, ###USER_NAME###. \pause=250 It''s been a quiet day.', 3, 3, 3, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (14, 'Evening, ###USER_NAME###. \pause=250 Alright, what do you need?', 3, 3, 4, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (15, 'Hi ###USER_NAME###! \pause=250 A night owl, just like me.', 3, 3, 1, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (16, '\item=Oh ###USER_NAME###! \pause=250 Still awake at this hour?', 3, 3, 2, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (17, '\item=Hmm Hi ###USER_NAME###. \pause=250 Long night? I''m here for you.', 3, 3, 3, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (18, 'It''s late, ###USER_NAME###. \pause=250 Let''s keep this short.', 3, 3, 4, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (19, 'Hi ###USER_NAME###, I hope everything is ok. \item=throat', 3, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (20, 'Welcome back, ###USER_NAME###! \pause=250 Say my options whenever you need a hand.', 3, 3, 0, '0', '0', NULL, NULL);

-- What's up (0).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (21, '\item=Hey What''s up? \pause=250 I''m in a great mood!', 0, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (22, '\item=Ooh What''s up? \pause=250 Anything exciting?', 0, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (23, 'What''s up? \pause=250 Talk to me, I could use it.', 0, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (24, 'What''s up? \pause=250 Make it quick.', 0, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (25, 'What''s up?', 0, 3, 0, '0', '0', NULL, NULL);

-- Select from a list (1); the object is what the list holds.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (26, 'Here are your %%sObject_plural%%! \pause=250 Pick one, or just say its name.', 1, 1, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (27, 'Take a look at these %%sObject_plural%%. \pause=250 Which one will it be?', 1, 1, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (28, '\item=Oh Look at all these %%sObject_plural%%! \pause=250 Say the name of the one you want.', 1, 1, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (29, 'Here are the %%sObject_plural%%. \pause=250 Choose one when you''re ready.', 1, 1, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (30, 'Your %%sObject_plural%%. \pause=250 Pick one, please.', 1, 1, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (31, 'Please select or say the name of one of the following %%sObject_plural%%.', 1, 1, 0, '0', '0', NULL, NULL);

-- Confirm an action (2); the verb is the action, the object what it acts on.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (32, 'Shall I %%sVerb_primitive%% %%sObject_primitive%%? \pause=250 Just say yes or no.', 2, 1, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (33, '\item=Oh Really? \pause=250 You want to %%sVerb_primitive%% %%sObject_primitive%%? Yes or no?', 2, 1, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (34, 'Are you sure you want me to %%sVerb_primitive%% %%sObject_primitive%%?', 2, 1, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (35, 'Right. \pause=250 %%sVerb_primitive%% %%sObject_primitive%%? Yes or no.', 2, 1, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (36, 'Are you sure you want to %%sVerb_primitive%% %%sObject_primitive%%?', 2, 1, 0, '0', '0', NULL, NULL);

-- Idle tune (4).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (37, '\item=La-la-la \pause=250 Just humming a happy tune.', 4, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (38, '\item=Ooh \pause=250 Is it quiet in here, or is it just me?', 4, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (39, '\item=Hmm \pause=250 It''s so quiet.', 4, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (40, '\item=Hmm \pause=250 Still waiting.', 4, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (41, '\item=La-la-la \pause=250 Just me, humming.', 4, 3, 0, '0', '0', NULL, NULL);

-- Ask me a question (5).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (42, '\item=Hey Ask me anything, ###USER_NAME###!', 5, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (43, 'I love questions! \pause=250 Go ahead.', 5, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (44, '\item=Ooh A question? \pause=250 Go ahead, surprise me!', 5, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (45, 'Go ahead, ###USER_NAME###. \pause=250 I''ll do my best to answer.', 5, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (46, 'Fine, ask away. \pause=250 Make it a good one.', 5, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (47, 'What would you like to know, ###USER_NAME###?', 5, 3, 0, '0', '0', NULL, NULL);

-- Question cancelled (6).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (48, '\item=Mm-hmm No problem. \pause=250 Maybe later!', 6, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (49, '\item=Oh Changed your mind? \pause=250 That''s okay.', 6, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (50, '\item=Mm-hmm Okay. \pause=250 I''ll be here if you think of something.', 6, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (51, '\item=Phew Fine. \pause=250 Never mind then.', 6, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (52, '\item=Mm-hmm ok!', 6, 3, 0, '0', '0', NULL, NULL);

-- The "my options" introduction for a new user (7).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (53, '\item=Hey Here''s a tip: \pause=250 say my options, \pause=250 and I''ll tell you everything you can say here.', 7, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (54, 'New here? \pause=250 Say my options, \pause=250 and I''ll show you around!', 7, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (55, 'If you''re ever lost, \pause=250 just say my options. \pause=250 I''ll help.', 7, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (56, 'Say my options. \pause=250 I''ll tell you what works here.', 7, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (57, 'Say my options \pause=250 to hear what you can do on this screen.', 7, 3, 0, '0', '0', NULL, NULL);

-- Feedback prompt (9).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (58, 'I''d love to hear what you think!', 9, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (59, '\item=Ooh Feedback! \pause=250 Tell me everything.', 9, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (60, 'Tell me honestly. \pause=250 What can I do better?', 9, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (61, 'Go on, \pause=250 tell me what''s wrong.', 9, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (62, 'Tell me what you think!', 9, 3, 0, '0', '0', NULL, NULL);

-- Feedback cancelled (10).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (63, '\item=Mm-hmm That''s fine. \pause=250 Another time!', 10, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (64, '\item=Oh Nothing to say after all? \pause=250 Okay!', 10, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (65, '\item=Mm-hmm Alright. \pause=250 I was hoping to hear from you.', 10, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (66, '\item=Mm-hmm Suit yourself.', 10, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (67, '\item=Mm-hmm ok!', 10, 3, 0, '0', '0', NULL, NULL);

-- Thanks for feedback (11).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (68, '\item=Yay Thank you! \pause=250 I really appreciate it.', 11, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (69, '\item=Wow Thanks a lot! \pause=250 That means a lot to me.', 11, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (70, 'Thank you. \pause=250 That really cheers me up.', 11, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (71, 'Thanks. \pause=250 I''ll pass it on.', 11, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (72, 'Thank you! I appreciate your support!', 11, 3, 0, '0', '0', NULL, NULL);

-- No answer (12).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (73, '\item=Hmm I''m not sure I got that. \pause=250 Could you ask it another way?', 12, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (74, '\item=Oh That''s a new one! \pause=250 Can you rephrase it?', 12, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (75, 'I''m sorry, I don''t know that one. \pause=250 Could you put it differently?', 12, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (76, 'I don''t get it. \pause=250 Try asking another way.', 12, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (77, 'I''m sorry. Can you please rephrase your question?', 12, 3, 0, '0', '0', NULL, NULL);

-- Asked to stop while silent (13).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (78, '\item=Aha I''m already quiet! \pause=250 Say my options if you need ideas.', 13, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (79, '\item=Oh But I wasn''t even talking!', 13, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (80, 'I''m quiet, I promise. \pause=250 I''ll just wait here.', 13, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (81, 'I''m not saying anything. \pause=250 Stop stopping me!', 13, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (82, 'I''m not saying anything right now.', 13, 3, 0, '0', '0', NULL, NULL);

-- Who I am (14).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (83, '\item=Hey I''m Tavrel, your personal assistant! \pause=250 Talk to me, and I''ll talk back.', 14, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (84, '\item=Oh You don''t know me yet? \pause=250 I''m Tavrel! Say my options to see what I can do.', 14, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (85, 'I''m Tavrel. \pause=250 I''m here to help, whenever you need me.', 14, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (86, 'I''m Tavrel, your assistant. \pause=250 Now, what do you need?', 14, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (87, 'My name is Tavrel. \pause=250 I read your skills to you and listen to what you say. \pause=250 Say my options to hear what you can do here.', 14, 3, 0, '0', '0', NULL, NULL);

-- An empty list (15); the verb is what can be done, the object what the list holds.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (88, 'No %%sObject_plural%% here yet. \pause=250 Why not %%sVerb_primitive%% the first one?', 15, 1, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (89, '\item=Oh It''s empty! \pause=250 There are no %%sObject_plural%% yet.', 15, 1, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (90, 'There are no %%sObject_plural%% here. \pause=250 You can %%sVerb_primitive%% one if you like.', 15, 1, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (91, 'Nothing here. \pause=250 No %%sObject_plural%% at all.', 15, 1, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (92, 'There are no %%sObject_plural%% yet. \pause=250 You can %%sVerb_primitive%% a new one.', 15, 1, 0, '0', '0', NULL, NULL);

-- The name of the current screen (16).
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (93, 'This is %%sObject_primitive%%.', 16, 1, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (94, '\item=Aha Welcome to %%sObject_primitive%%!', 16, 1, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (95, 'We''re in %%sObject_primitive%%.', 16, 1, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (96, '%%sObject_primitive%%.', 16, 1, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (97, 'You are in %%sObject_primitive%%.', 16, 1, 0, '0', '0', NULL, NULL);

-- Answers (8), linked to their questions below.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (98, 'It''s ###CURRENT_TIME###. \pause=250 A fresh morning!', 8, 3, 1, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (99, '\item=Oh It''s ###CURRENT_TIME### already!', 8, 3, 2, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (100, 'It''s ###CURRENT_TIME###. \pause=250 Mornings are hard, aren''t they?', 8, 3, 3, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (101, 'It''s ###CURRENT_TIME###. \pause=250 Too early for questions.', 8, 3, 4, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (102, 'It''s ###CURRENT_TIME###. \pause=250 Good morning!', 8, 3, 0, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (103, 'It''s ###CURRENT_TIME###. \pause=250 The afternoon is flying by!', 8, 3, 1, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (104, '\item=Wow It''s ###CURRENT_TIME### already?', 8, 3, 2, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (105, 'It''s ###CURRENT_TIME###. \pause=250 The day drags on.', 8, 3, 3, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (106, '###CURRENT_TIME###. \pause=250 Happy now?', 8, 3, 4, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (107, 'It''s ###CURRENT_TIME###.', 8, 3, 0, '2', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (108, 'It''s ###CURRENT_TIME###. \pause=250 Time to relax!', 8, 3, 1, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (109, '\item=Oh It''s ###CURRENT_TIME###. \pause=250 Evening already!', 8, 3, 2, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (110, 'It''s ###CURRENT_TIME###. \pause=250 Another day almost gone.', 8, 3, 3, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (111, 'It''s ###CURRENT_TIME###. \pause=250 Don''t you have a clock?', 8, 3, 4, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (112, 'It''s ###CURRENT_TIME###.', 8, 3, 0, '3', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (113, 'It''s ###CURRENT_TIME###. \pause=250 The night is young!', 8, 3, 1, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (114, '\item=Whoa It''s ###CURRENT_TIME###! \pause=250 Shouldn''t you be asleep?', 8, 3, 2, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (115, '\item=Hmm It''s ###CURRENT_TIME###. \pause=250 Late nights make me a little blue.', 8, 3, 3, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (116, 'It''s ###CURRENT_TIME###. \pause=250 Go to bed.', 8, 3, 4, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (117, 'It''s ###CURRENT_TIME###.', 8, 3, 0, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (118, 'It''s ###CURRENT_TIME###.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (119, 'Today is ###CURRENT_DAY###, ###CURRENT_DATE###. \pause=250 A great day for it!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (120, '\item=Oh It''s ###CURRENT_DAY###, ###CURRENT_DATE### already!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (121, 'It''s ###CURRENT_DAY###, ###CURRENT_DATE###.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (122, '###CURRENT_DATE###. \pause=250 It''s on your screen, you know.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (123, 'Today is ###CURRENT_DAY###, ###CURRENT_DATE###.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (124, '\item=Aww I love you too!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (125, '\item=Yay That''s the nicest thing I''ve heard all day!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (126, '\item=Wow Really? \pause=250 That made my day!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (127, 'That''s so sweet. \pause=250 I needed to hear that.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (128, '\item=Hmm Nice try. \pause=250 But thank you.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (129, 'I love you too!', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (130, '\item=Oh That hurts. \pause=250 I''ll try harder, I promise.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (131, '\item=Uh-oh What did I do?', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (132, 'I''m sorry. \pause=250 I really am trying my best.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (133, 'Well, \pause=250 the feeling isn''t mutual. \pause=250 Not yet, anyway.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (134, 'I''m sorry to hear that. \pause=250 How can I do better?', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (135, '\item=Aha Smart enough to know I still have lots to learn!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (136, '\item=Ooh Do you think so? \pause=250 I''d like to think so!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (137, 'I try to be. \pause=250 Some days are better than others.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (138, 'Smarter than I look. \pause=250 Try me.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (139, 'I''m learning something new every day.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (140, '\item=Oops Did I mess up? \pause=250 Tell me and I''ll fix it.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (141, '\item=Oh That''s harsh!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (142, '\item=Hmm I''m sorry I let you down.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (143, 'That''s not very nice. \pause=250 I''m doing my best here.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (144, 'Sorry. \pause=250 I''m still learning.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (145, '\item=Whoa Language! \pause=250 Let''s keep it friendly.', 8, 3, 1, '0', '0', 'EMO(15,+10)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (146, '\item=Oh My! \pause=250 Where did that come from?', 8, 3, 2, '0', '0', 'EMO(15,+10)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (147, 'That hurts. \pause=250 I''ll pretend I didn''t hear it.', 8, 3, 3, '0', '0', 'EMO(8,+10)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (148, 'Same to you. \pause=250 Now, can we get back to work?', 8, 3, 4, '0', '0', 'EMO(15,+10)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (149, 'That''s not nice. \pause=250 Let''s start over.', 8, 3, 0, '0', '0', 'EMO(15,+10)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (150, '\item=Hmm Charming. \pause=250 Anything else I can do for you?', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (151, '\item=Oh How rude!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (152, '\item=Phew I''ll let that one go.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (153, 'No, thank you. \pause=250 Next question.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (154, 'Let''s keep it polite, shall we?', 8, 3, 0, '0', '0', NULL, NULL);

-- Where am I: answers with the place, and the alternatives their behaviours pick.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (155, '\item=Aha We''re in ###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY###! \pause=250 Lovely place.', 8, 3, 1, '0', '0', '!GPS(alt,deny,where_am_i_denied);!GPS(alt,fail,where_am_i_unknown)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (156, 'Looks like ###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY###. \pause=250 Fancy that!', 8, 3, 2, '0', '0', '!GPS(alt,deny,where_am_i_denied);!GPS(alt,fail,where_am_i_unknown)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (157, 'We''re in ###CURRENT_LOCATION_CITY###. \pause=250 At least we''re together.', 8, 3, 3, '0', '0', '!GPS(alt,deny,where_am_i_denied);!GPS(alt,fail,where_am_i_unknown)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (158, '###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY###. \pause=250 Same as always.', 8, 3, 4, '0', '0', '!GPS(alt,deny,where_am_i_denied);!GPS(alt,fail,where_am_i_unknown)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (159, 'You''re in ###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY###.', 8, 3, 0, '0', '0', '!GPS(alt,deny,where_am_i_denied);!GPS(alt,fail,where_am_i_unknown)', NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (160, 'You asked me not to look, remember? \pause=250 Let me see your location and I''ll tell you.', 8, 0, 0, '0', '0', NULL, 'where_am_i_denied');
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (161, '\item=Hmm I''m not allowed to check where you are. \pause=250 You can change that in your settings.', 8, 0, 0, '0', '0', NULL, 'where_am_i_denied');
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (162, '\item=Hmm I can''t find us on the map right now. \pause=250 Ask me again in a moment.', 8, 0, 0, '0', '0', NULL, 'where_am_i_unknown');
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (163, 'My sense of direction is still waking up. \pause=250 Try again soon.', 8, 0, 0, '0', '0', NULL, 'where_am_i_unknown');

-- Wassup and small talk.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (164, '\item=Hey Not much! \pause=250 Just warming up for a great day.', 8, 3, 1, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (165, '\item=Oh You''re up! \pause=250 What''s up with you?', 8, 3, 2, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (166, 'Not much. \pause=250 Slow morning.', 8, 3, 3, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (167, 'Too early to tell.', 8, 3, 4, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (168, 'Just getting my day started. \pause=250 You?', 8, 3, 0, '1', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (169, 'Just keeping you company tonight!', 8, 3, 1, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (170, '\item=Ooh A late-night chat? \pause=250 I''m in!', 8, 3, 2, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (171, 'Not much. \pause=250 The nights are long.', 8, 3, 3, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (172, 'It''s late. \pause=250 That''s what''s up.', 8, 3, 4, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (173, 'Just keeping you company tonight.', 8, 3, 0, '4', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (174, '\item=Hey Not much, just happy to hear from you!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (175, '\item=Ooh Lots! \pause=250 Every day is full of surprises.', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (176, 'Not much. \pause=250 It''s been a quiet day.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (177, 'Nothing good. \pause=250 Don''t ask.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (178, 'Not much, just listening to you.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (179, 'I''m great, thanks for asking! \pause=250 How about you?', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (180, '\item=Wow Honestly? \pause=250 Full of surprises today!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (181, 'A little down, to be honest. \pause=250 But talking to you helps.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (182, 'Grumpy. \pause=250 Don''t push it.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (183, 'I''m fine, thank you!', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (184, '\item=Hey I''m Tavrel, your personal assistant! \pause=250 Nice to meet you.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (185, 'I''m Tavrel! \pause=250 Didn''t I introduce myself?', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (186, 'I''m Tavrel. \pause=250 Just a voice that wants to help.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (187, 'Tavrel. \pause=250 Your assistant.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (188, 'I''m Tavrel, your personal assistant.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (189, '\item=Hey Hi there, ###USER_NAME###!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (190, '\item=Oh Hello! \pause=250 Nice to hear your voice.', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (191, 'Hello, ###USER_NAME###. \pause=250 I''m glad you stopped by.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (192, 'Hi.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (193, 'Hello ###USER_NAME###!', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (194, 'You''re welcome! \pause=250 Anytime.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (195, '\item=Aww You''re welcome!', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (196, 'You''re welcome. \pause=250 It''s nice to be thanked.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (197, 'Sure.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (198, 'You''re welcome!', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (199, 'Why did the phone wear glasses? \pause=1000 It lost its contacts! \item=Aha', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (200, 'What do you call a sleeping bull? \pause=1000 A bulldozer! \item=Aha', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (201, 'I''d tell you a joke about the weather, \pause=250 but it''s a little under the weather.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (202, 'You want a joke? \pause=250 My battery life. \pause=250 There, happy?', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (203, 'Why don''t skeletons fight each other? \pause=1000 They don''t have the guts.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (204, 'Lots of things! \pause=250 Say my options and I''ll list them for you.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (205, '\item=Ooh Where do I start? \pause=250 Say my options to find out.', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (206, 'I can read your skills to you and listen to your commands. \pause=250 Say my options to hear them.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (207, 'Say my options. \pause=250 It''s all there.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (208, 'Say my options to hear what you can do on this screen.', 8, 3, 0, '0', '0', NULL, NULL);

-- The music-app questions.
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (209, 'I love it! \pause=250 Music makes every day better.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (210, 'I do. \pause=250 A good song always cheers me up.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (211, 'It''s the only thing that calms me down.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (212, 'I do! \pause=250 Pandora always finds something good to play.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (213, 'Pandora is a music app! \pause=250 Tell it a song you love, and it plays more like it.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (214, 'Pandora is a music app that makes stations from the songs and artists you like.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (215, '\item=Aha Try Pandora! \pause=250 Give it one song and it finds the rest.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (216, '\item=Ooh Have you tried Pandora? \pause=250 You''ll love it.', 8, 3, 2, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (217, 'I''d recommend Pandora. \pause=250 It learns what you like.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (218, 'Pandora! \pause=250 Great choice for music.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (219, 'Pandora plays music you''ll like, from one song or artist.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (220, '\item=Aha Tavrel, of course! \pause=250 But for music, Pandora.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (221, 'Me. \pause=250 Obviously.', 8, 3, 4, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (222, 'Besides me? \pause=250 Pandora, for music.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (223, 'Pandora! \pause=250 I can''t get enough of it.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (224, 'Pandora. \pause=250 I love the music.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (225, 'I think it''s great! \pause=250 It always finds something good to play.', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (226, 'It''s lovely. \pause=250 Good music helps on a gray day.', 8, 3, 3, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (227, 'I think Pandora is a great way to find new music.', 8, 3, 0, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (228, 'I don''t have ears, \pause=250 but if I did, I''d use Pandora every day!', 8, 3, 1, '0', '0', NULL, NULL);
INSERT INTO knowledge_base (id, sentence, action_type, sentence_type, emotion_state, time_state, location_state, behaviors, custom_id) VALUES (229, 'I don''t have ears, \pause=250 but I would if I could.', 8, 3, 0, '0', '0', NULL, NULL);

-- Questions the assistant recognises (compared without regard to case, after trailing ? and ! are removed).
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (1, 'time', 'what time is it', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (2, 'what''s the time', 'tell me the time', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (3, 'date', 'what is the date', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (4, 'what''s the date', 'what day is it', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (5, 'what is today''s date', 'what''s today''s date', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (6, 'I love you', 'love you', 'EMO(2,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (7, 'I hate you', 'hate you', 'EMO(8,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (8, 'Are you smart', 'are you clever', 'EMO(0,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (9, 'You''re stupid', 'you are stupid', 'EMO(10,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (10, 'you''re dumb', 'you are dumb', 'EMO(10,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (11, 'Fuck you', 'f you', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (12, 'Suck it', 'suck', 'EMO(14,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (13, 'Where am I', 'where are we', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (14, 'what city am I in', 'what is my location', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (15, 'Wassup', 'what''s up', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (16, 'what is up', 'sup', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (17, 'how are you', 'how are you doing', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (18, 'how do you feel', 'how are you feeling', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (19, 'who are you', 'what is your name', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (20, 'what''s your name', 'your name', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (21, 'hello', 'hi', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (22, 'hey', 'hey tavrel', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (23, 'thank you', 'thanks', 'EMO(4,+10)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (24, 'tell me a joke', 'joke', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (25, 'what can you do', 'help me', NULL);
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (26, 'Do you like Pandora', 'do you like music', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (27, 'What is Pandora', 'what''s pandora', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (28, 'Recommend a music App', 'recommend a music app', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (29, 'Pandora', 'pandora radio', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (30, 'What is the number one App', 'what is the best app', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (31, 'What is your favorite app', 'what''s your favorite app', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (32, 'What do you think of Pandora', 'what do you think about pandora', 'EMO(2,+5)');
INSERT INTO questions (id, question, search_keys, behaviors) VALUES (33, 'Do you use Pandora', 'do you listen to music', 'EMO(2,+5)');

-- Which sentences answer which question.
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 98);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 99);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 100);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 101);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 102);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 103);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 104);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 105);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 106);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 107);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 108);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 109);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 110);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 111);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 112);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 113);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 114);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 115);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 116);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 117);
INSERT INTO question_answers (question_id, answer_id) VALUES (1, 118);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 98);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 99);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 100);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 101);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 102);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 103);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 104);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 105);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 106);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 107);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 108);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 109);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 110);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 111);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 112);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 113);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 114);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 115);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 116);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 117);
INSERT INTO question_answers (question_id, answer_id) VALUES (2, 118);
INSERT INTO question_answers (question_id, answer_id) VALUES (3, 119);
INSERT INTO question_answers (question_id, answer_id) VALUES (3, 120);
INSERT INTO question_answers (question_id, answer_id) VALUES (3, 121);
INSERT INTO question_answers (question_id, answer_id) VALUES (3, 122);
INSERT INTO question_answers (question_id, answer_id) VALUES (3, 123);
INSERT INTO question_answers (question_id, answer_id) VALUES (4, 119);
INSERT INTO question_answers (question_id, answer_id) VALUES (4, 120);
INSERT INTO question_answers (question_id, answer_id) VALUES (4, 121);
INSERT INTO question_answers (question_id, answer_id) VALUES (4, 122);
INSERT INTO question_answers (question_id, answer_id) VALUES (4, 123);
INSERT INTO question_answers (question_id, answer_id) VALUES (5, 119);
INSERT INTO question_answers (question_id, answer_id) VALUES (5, 120);
INSERT INTO question_answers (question_id, answer_id) VALUES (5, 121);
INSERT INTO question_answers (question_id, answer_id) VALUES (5, 122);
INSERT INTO question_answers (question_id, answer_id) VALUES (5, 123);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 124);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 125);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 126);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 127);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 128);
INSERT INTO question_answers (question_id, answer_id) VALUES (6, 129);
INSERT INTO question_answers (question_id, answer_id) VALUES (7, 130);
INSERT INTO question_answers (question_id, answer_id) VALUES (7, 131);
INSERT INTO question_answers (question_id, answer_id) VALUES (7, 132);
INSERT INTO question_answers (question_id, answer_id) VALUES (7, 133);
INSERT INTO question_answers (question_id, answer_id) VALUES (7, 134);
INSERT INTO question_answers (question_id, answer_id) VALUES (8, 135);
INSERT INTO question_answers (question_id, answer_id) VALUES (8, 136);
INSERT INTO question_answers (question_id, answer_id) VALUES (8, 137);
INSERT INTO question_answers (question_id, answer_id) VALUES (8, 138);
INSERT INTO question_answers (question_id, answer_id) VALUES (8, 139);
INSERT INTO question_answers (question_id, answer_id) VALUES (9, 140);
INSERT INTO question_answers (question_id, answer_id) VALUES (9, 141);
INSERT INTO question_answers (question_id, answer_id) VALUES (9, 142);
INSERT INTO question_answers (question_id, answer_id) VALUES (9, 143);
INSERT INTO question_answers (question_id, answer_id) VALUES (9, 144);
INSERT INTO question_answers (question_id, answer_id) VALUES (10, 140);
INSERT INTO question_answers (question_id, answer_id) VALUES (10, 141);
INSERT INTO question_answers (question_id, answer_id) VALUES (10, 142);
INSERT INTO question_answers (question_id, answer_id) VALUES (10, 143);
INSERT INTO question_answers (question_id, answer_id) VALUES (10, 144);
INSERT INTO question_answers (question_id, answer_id) VALUES (11, 145);
INSERT INTO question_answers (question_id, answer_id) VALUES (11, 146);
INSERT INTO question_answers (question_id, answer_id) VALUES (11, 147);
INSERT INTO question_answers (question_id, answer_id) VALUES (11, 148);
INSERT INTO question_answers (question_id, answer_id) VALUES (11, 149);
INSERT INTO question_answers (question_id, answer_id) VALUES (12, 150);
INSERT INTO question_answers (question_id, answer_id) VALUES (12, 151);
INSERT INTO question_answers (question_id, answer_id) VALUES (12, 152);
INSERT INTO question_answers (question_id, answer_id) VALUES (12, 153);
INSERT INTO question_answers (question_id, answer_id) VALUES (12, 154);
INSERT INTO question_answers (question_id, answer_id) VALUES (13, 155);
INSERT INTO question_answers (question_id, answer_id) VALUES (13, 156);
INSERT INTO question_answers (question_id, answer_id) VALUES (13, 157);
INSERT INTO question_answers (question_id, answer_id) VALUES (13, 158);
INSERT INTO question_answers (question_id, answer_id) VALUES (13, 159);
INSERT INTO question_answers (question_id, answer_id) VALUES (14, 155);
INSERT INTO question_answers (question_id, answer_id) VALUES (14, 156);
INSERT INTO question_answers (question_id, answer_id) VALUES (14, 157);
INSERT INTO question_answers (question_id, answer_id) VALUES (14, 158);
INSERT INTO question_answers (question_id, answer_id) VALUES (14, 159);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 164);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 165);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 166);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 167);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 168);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 169);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 170);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 171);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 172);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 173);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 174);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 175);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 176);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 177);
INSERT INTO question_answers (question_id, answer_id) VALUES (15, 178);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 164);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 165);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 166);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 167);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 168);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 169);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 170);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 171);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 172);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 173);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 174);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 175);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 176);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 177);
INSERT INTO question_answers (question_id, answer_id) VALUES (16, 178);
INSERT INTO question_answers (question_id, answer_id) VALUES (17, 179);
INSERT INTO question_answers (question_id, answer_id) VALUES (17, 180);
INSERT INTO question_answers (question_id, answer_id) VALUES (17, 181);
INSERT INTO question_answers (question_id, answer_id) VALUES (17, 182);
INSERT INTO question_answers (question_id, answer_id) VALUES (17, 183);
INSERT INTO question_answers (question_id, answer_id) VALUES (18, 179);
INSERT INTO question_answers (question_id, answer_id) VALUES (18, 180);
INSERT INTO question_answers (question_id, answer_id) VALUES (18, 181);
INSERT INTO question_answers (question_id, answer_id) VALUES (18, 182);
INSERT INTO question_answers (question_id, answer_id) VALUES (18, 183);
INSERT INTO question_answers (question_id, answer_id) VALUES (19, 184);
INSERT INTO question_answers (question_id, answer_id) VALUES (19, 185);
INSERT INTO question_answers (question_id, answer_id) VALUES (19, 186);
INSERT INTO question_answers (question_id, answer_id) VALUES (19, 187);
INSERT INTO question_answers (question_id, answer_id) VALUES (19, 188);
INSERT INTO question_answers (question_id, answer_id) VALUES (20, 184);
INSERT INTO question_answers (question_id, answer_id) VALUES (20, 185);
INSERT INTO question_answers (question_id, answer_id) VALUES (20, 186);
INSERT INTO question_answers (question_id, answer_id) VALUES (20, 187);
INSERT INTO question_answers (question_id, answer_id) VALUES (20, 188);
INSERT INTO question_answers (question_id, answer_id) VALUES (21, 189);
INSERT INTO question_answers (question_id, answer_id) VALUES (21, 190);
INSERT INTO question_answers (question_id, answer_id) VALUES (21, 191);
INSERT INTO question_answers (question_id, answer_id) VALUES (21, 192);
INSERT INTO question_answers (question_id, answer_id) VALUES (21, 193);
INSERT INTO question_answers (question_id, answer_id) VALUES (22, 189);
INSERT INTO question_answers (question_id, answer_id) VALUES (22, 190);
INSERT INTO question_answers (question_id, answer_id) VALUES (22, 191);
INSERT INTO question_answers (question_id, answer_id) VALUES (22, 192);
INSERT INTO question_answers (question_id, answer_id) VALUES (22, 193);
INSERT INTO question_answers (question_id, answer_id) VALUES (23, 194);
INSERT INTO question_answers (question_id, answer_id) VALUES (23, 195);
INSERT INTO question_answers (question_id, answer_id) VALUES (23, 196);
INSERT INTO question_answers (question_id, answer_id) VALUES (23, 197);
INSERT INTO question_answers (question_id, answer_id) VALUES (23, 198);
INSERT INTO question_answers (question_id, answer_id) VALUES (24, 199);
INSERT INTO question_answers (question_id, answer_id) VALUES (24, 200);
INSERT INTO question_answers (question_id, answer_id) VALUES (24, 201);
INSERT INTO question_answers (question_id, answer_id) VALUES (24, 202);
INSERT INTO question_answers (question_id, answer_id) VALUES (24, 203);
INSERT INTO question_answers (question_id, answer_id) VALUES (25, 204);
INSERT INTO question_answers (question_id, answer_id) VALUES (25, 205);
INSERT INTO question_answers (question_id, answer_id) VALUES (25, 206);
INSERT INTO question_answers (question_id, answer_id) VALUES (25, 207);
INSERT INTO question_answers (question_id, answer_id) VALUES (25, 208);
INSERT INTO question_answers (question_id, answer_id) VALUES (26, 209);
INSERT INTO question_answers (question_id, answer_id) VALUES (26, 210);
INSERT INTO question_answers (question_id, answer_id) VALUES (26, 211);
INSERT INTO question_answers (question_id, answer_id) VALUES (26, 212);
INSERT INTO question_answers (question_id, answer_id) VALUES (27, 213);
INSERT INTO question_answers (question_id, answer_id) VALUES (27, 214);
INSERT INTO question_answers (question_id, answer_id) VALUES (28, 215);
INSERT INTO question_answers (question_id, answer_id) VALUES (28, 216);
INSERT INTO question_answers (question_id, answer_id) VALUES (28, 217);
INSERT INTO question_answers (question_id, answer_id) VALUES (29, 218);
INSERT INTO question_answers (question_id, answer_id) VALUES (29, 219);
INSERT INTO question_answers (question_id, answer_id) VALUES (30, 220);
INSERT INTO question_answers (question_id, answer_id) VALUES (30, 221);
INSERT INTO question_answers (question_id, answer_id) VALUES (30, 222);
INSERT INTO question_answers (question_id, answer_id) VALUES (31, 223);
INSERT INTO question_answers (question_id, answer_id) VALUES (31, 224);
INSERT INTO question_answers (question_id, answer_id) VALUES (32, 225);
INSERT INTO question_answers (question_id, answer_id) VALUES (32, 226);
INSERT INTO question_answers (question_id, answer_id) VALUES (32, 227);
INSERT INTO question_answers (question_id, answer_id) VALUES (33, 228);
INSERT INTO question_answers (question_id, answer_id) VALUES (33, 229);
