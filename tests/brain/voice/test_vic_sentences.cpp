/*
 * Runs the voice controller, vic, with recording fakes around it: tts for speech, asr for
 * recognition, brain for the coordinator and audio for the sound route. Tests call the controller
 * or feed it recognised words through result(), move speech along with speakToEnd and its
 * relatives, and check the texts read, the commands sent and the modes reached. Queued reading,
 * one-off sentences, the advertisement gate and the recognition modes affect each other, so the
 * order of calls within a test is part of what it checks. Records pile up during a test, and the
 * table-driven tests clear them or look only at the newest entries.
 */
#include "VicFixture.h"

using namespace tavrel;
using namespace tavrel::test;

// ---- arbitration ----

TEST_F(VicTest, EqualPriorityIsRejectedHigherInterruptsAndHoldsBalance) {
    login();
    RecordingSentenceListener first, second, third;
    // After the listener come the priority, whether the queue goes on afterwards, and whether the
    // text is the advertisement.
    vic->readUnInterruptedSentence("first", &first, 1, false, false);
    EXPECT_TRUE(vic->isNonIntrruptActive());
    EXPECT_EQ(brain.holds, 1);
    EXPECT_EQ(vic->currentState(), VoiceStateSpeakOnly);  // the microphone is held off
    vic->readUnInterruptedSentence("second", &second, 1, false, false);
    EXPECT_EQ(second.events, QStringList{"rejected"});
    // A sentence that may be interrupted carries no priority and is turned away as long as an
    // uninterruptible one is active.
    vic->readInterruptedSentence("interrupting", &second, false, false);
    EXPECT_EQ(second.events, (QStringList{"rejected", "rejected"}));
    // Priority 2 beats 1, so "first" is cut off and its listener hears of that at once, before
    // "third" has been read.
    vic->readUnInterruptedSentence("third", &third, 2, false, false);
    EXPECT_EQ(first.events, QStringList{"interrupted"});
    EXPECT_EQ(lastRead(), "third");
    // The hold passes from one sentence to the next. A second hold here would leave 1 standing
    // after "third" ends, and the coordinator would stay held.
    EXPECT_EQ(brain.holds, 1);
    speakToEnd(tts);
    EXPECT_EQ(third.events, QStringList{"finished"});
    EXPECT_EQ(first.events, QStringList{"interrupted"});  // never finished
    EXPECT_FALSE(vic->isNonIntrruptActive());
    EXPECT_EQ(brain.holds, 0);
    // Entering and releasing have to balance even though "first" was interrupted and never reached
    // its normal end.
    EXPECT_EQ(brain.entered, brain.released);
    EXPECT_EQ(vic->currentState(), VoiceStateActive);  // the microphone is back
}

TEST_F(VicTest, SpeechOffDropsAndTheAdvertisementGateRejects) {
    login();
    RecordingSentenceListener listener;
    vic->respondToSignal(VoiceSignalSpeechOff);
    vic->readInterruptedSentence("a", &listener, false, false);
    vic->readUnInterruptedSentence("b", &listener, 5, false, false);
    EXPECT_EQ(listener.events, (QStringList{"dropped", "dropped"}));
    // Speech is still off here, yet the answer changes from "dropped" to "rejected": the gate is
    // looked at before the speech setting.
    vic->setQuilHasBeenRequseted(true);
    vic->readInterruptedSentence("a", &listener, false, false);
    vic->readUnInterruptedSentence("b", &listener, 5, false, false);
    EXPECT_EQ(listener.events.mid(2), (QStringList{"rejected", "rejected"}));
    vic->respondToSignal(VoiceSignalSpeechOn);
    vic->readInterruptedSentence("ad text", &listener, false, true);  // the advertisement itself passes
    EXPECT_EQ(lastRead(), "ad text");
    // Neither the refused uninterruptible sentences nor the interruptible advertisement may leave
    // a hold behind.
    EXPECT_EQ(brain.holds, 0);
}

TEST_F(VicTest, InterruptingSentenceReplacesTheListenerAndResumesTheQueueWhenAsked) {
    login();
    RecordingSentenceListener a, b;
    vic->readSpokenSentences(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);
    speechStarts(tts);  // "One" half read
    vic->readInterruptedSentence("news flash", &a, true, false);
    // Two replacements in a row: "One" was put back when the first flash cut it, and the second
    // flash cuts only the first. The queue goes on once, after the flash that is read to its end.
    vic->readInterruptedSentence("newer flash", &b, true, false);
    EXPECT_EQ(a.events, QStringList{"interrupted"});
    speakToEnd(tts);
    EXPECT_EQ(b.events, QStringList{"finished"});
    EXPECT_EQ(lastRead(), "One \\pause=250 ");  // the cut sentence again, from its start
}

TEST_F(VicTest, ScreenContentWaitsWhileTheGateIsSet) {
    login();
    vic->setQuilHasBeenRequseted(true);
    vic->changeCurrentReadableHeader("Your news");
    EXPECT_TRUE(tts.reads.isEmpty());
    // The header is queued as usual, a marker and its text, and only the handing over waits.
    EXPECT_EQ(vic->speechEngine()->spokenSentencesQueue().size(), 2);
}

// ---- screen reading ----

TEST_F(VicTest, HeaderThenCueThenContent) {
    login();
    RecordingTalkingListener view;
    vic->setCurrentSpeechListener(&view);
    vic->changeCurrentReadableHeader("Your news");
    vic->changeCurrentReadableContent({"First item", "Second item"});
    // Content that arrives while the header's marker is still playing must not cut in; so far just
    // that marker has been handed over.
    EXPECT_EQ(tts.reads, QStringList{". "});
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "Your news \\pause=1500 ");
    speakToEnd(tts);  // header done: the content follows at once
    EXPECT_EQ(tts.reads.mid(2), QStringList{". "});
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "First item \\pause=1500 ");
    // The view follows its own content from the moment it took over.
    EXPECT_EQ(view.events.mid(1), (QStringList{"item start 0", "sentence start First item \\pause=1500 @0"}));
}

// The header ends with nothing behind it, so its end cannot start the content, and readContent has
// to. Three texts follow: a ". " as the cue, a second ". " as the item's marker, then the item
// itself.
TEST_F(VicTest, ContentArrivingAfterTheHeaderIsStartedByReadContent) {
    login();
    vic->changeCurrentReadableHeader("Your news");
    speakToEnd(tts);
    speakToEnd(tts);  // header read, no content yet: nothing more
    EXPECT_EQ(lastRead(), "Your news \\pause=1500 ");
    vic->changeCurrentReadableContent({"Item"});
    vic->readContent();
    EXPECT_EQ(lastRead(), ". ");
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), ". ");  // the item's marker
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "Item \\pause=1500 ");
}

TEST_F(VicTest, ReadAgainAndNoContent) {
    login();
    vic->readCurrentViewContainer();
    EXPECT_EQ(lastRead(), "there is no content to read");
    RecordingTalkingListener view;
    vic->setCurrentSpeechListener(&view);
    vic->changeCurrentReadableHeader("Your news");
    // Takes the view's listener off the engine, so that the "beginning" below can reach the view
    // only if reading again installs it anew.
    vic->speechEngine()->setSpeechListener(nullptr);
    result("read again", "vic", "7", "read again");
    EXPECT_EQ(view.events, QStringList{"beginning"});
    EXPECT_EQ(lastRead(), ". ");
    // A change of context forgets the readable header and content, which brings back the answer
    // for an empty screen.
    vic->contextChanged();
    vic->readCurrentViewContainer();
    EXPECT_EQ(lastRead(), "there is no content to read");
}

// ---- the sound control bar ----

TEST_F(VicTest, StopButtonAngersWhileReadingAndTheThirdIdleStopGetsAnAnswer) {
    login();
    // Gives the first stop something to cut off. That stop raises the emotion and does not count
    // as an idle one, so of the four calls below it is the last, the third idle one, that asks for
    // a candidate.
    vic->readSpokenSentences(buildSpokenSentences({"Story"}));
    vic->speak(false);
    EXPECT_EQ(brain.emotions, (QList<QPair<int, int>>{{15, 30}}));
    vic->speak(false);
    vic->speak(false);
    EXPECT_TRUE(brain.candidates.isEmpty());
    vic->speak(false);
    EXPECT_EQ(brain.candidates, QStringList{"13|||3"});
    EXPECT_EQ(lastRead(), "candidate sentence");
}

TEST_F(VicTest, PauseAndContinueButton) {
    login();
    vic->readSpokenSentences(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);
    speechStarts(tts);
    vic->speak(true);  // pause
    EXPECT_TRUE(vic->speechEngine()->pauseRead());
    EXPECT_EQ(brain.soundCodes.last(), SoundChangeReadingPaused);
    // The agent's end of speech arrives after the pause, as it would from a real synthesiser, and
    // must not start the queue by itself.
    speechStopsAfterStop(tts);
    // The same call both pauses and continues; which one it does depends on whether reading is
    // paused.
    vic->speak(true);  // continue
    EXPECT_FALSE(vic->speechEngine()->pauseRead());
    EXPECT_EQ(lastRead(), "One \\pause=250 ");
}

// ---- recognition results to voice commands ----

TEST_F(VicTest, EveryBaseTypeBecomesItsVoiceCommand) {
    login();
    // Navigation, view and custom results carry an index into these lists, so the sets have to be
    // in place and committed before any result is fed in.
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"next", "back"}}, {"indexed", "false"}},
                               CommandSetTypeAcoustic);
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"tweet"}}, {"commandKeys", QStringList{"tweet_it"}}},
                               CommandSetTypeCustom);
    vic->changeCurrentCommands(
        CommandSet{{"commands", QStringList{"share", "delete"}}, {"commandKeys", QStringList{"share", "delete_item"}}},
        CommandSetTypeView);
    vic->commitCurrentCommands();
    struct Row {
        const char* baseType;
        const char* type;
        const char* value;
        QString cmd, sentence;
        int index, subType;
    };
    // The type picks the entry and the key of that entry becomes the command: view_action with
    // type 1 finds "delete" and sends "delete_item", with index -1. Navigation type 1 sends "back"
    // as both command and sentence and keeps its index. For a confirmation the type is a word, and
    // true becomes index 1, false index 0.
    const Row rows[] = {
        {"system", "14", "help", "help", "said words", 14, 0},
        {"navigation", "1", "back", "back", "back", 1, 1},
        {"view_action", "1", "delete", "delete_item", "said words", -1, 2},
        {"view_cust_action", "0", "tweet", "tweet_it", "said words", -1, 2},
        {"phone_call_option", "1", "contact", "contact", "said words", 1, 4},
        {"number", "0", "5", "5", "5", -1, 5},  // words that are no digits: the tag's value
        {"letter", "0", "b", "b", "b", -1, 6},
        {"confirmation", "true", "yes", "yes", "said words", 1, 7},
        {"confirmation", "false", "no", "no", "said words", 0, 7},
        {"contact", "1", "Bob Stone", "Bob Stone", "said words", 1, 8},
        {"cancel", "0", "cancel", "cancel", "said words", 0, 9},
        {"dialog", "2", "ok", "ok", "said words", 2, 10},
        {"garbage", "0", "garbage", "garbage", "said words", 0, 11},
    };
    for (const Row& r : rows) {
        brain.commands.clear();
        result("said words", r.baseType, r.type, r.value, 0.7f, 33);
        // Has to be an ASSERT, since front() on an empty list is undefined behaviour.
        ASSERT_EQ(brain.commands.size(), 1u) << r.baseType;
        const SentCommand& c = brain.commands.front();
        EXPECT_EQ(c.cmd, r.cmd) << r.baseType;
        EXPECT_EQ(c.sentence, r.sentence) << r.baseType;
        EXPECT_EQ(c.index, r.index) << r.baseType;
        EXPECT_EQ(c.subType, r.subType) << r.baseType;
        EXPECT_FLOAT_EQ(c.confidence, 0.7f);
        EXPECT_FLOAT_EQ(c.snr, 33);
    }
}

TEST_F(VicTest, NumbersAndSpellingsAreReadFromTheWordsSaid) {
    login();
    struct Case {
        const char* text;
        const char* baseType;
        const char* value;
        QString expected;
    };
    // The tag holds a single value, so longer input is put together from the words. "five five
    // five oh one two" gives 555012, with "oh" as 0, although the tag says 2. For letters each
    // word gives its first letter in lower case: "bravo x-ray Charlie" becomes "bxc".
    const Case cases[] = {
        {"five five five oh one two", "number", "2", "555012"},
        {"4 2", "number", "2", "42"},
        {"seven", "number", "7", "7"},
        {"b o b", "letter", "b", "bob"},
        {"bravo x-ray Charlie", "letter", "c", "bxc"},
        {"something else", "number", "9", "9"},  // words of another kind: the tag's value stands
    };
    for (const Case& c : cases) {
        brain.commands.clear();
        result(c.text, c.baseType, "0", c.value);
        ASSERT_EQ(brain.commands.size(), 1u) << c.text;
        EXPECT_EQ(brain.commands.front().cmd, c.expected) << c.text;
        // For numbers and letters the sentence carries the assembled text as well, not the words
        // as they were said.
        EXPECT_EQ(brain.commands.front().sentence, c.expected) << c.text;
    }
}

// Saying "no" is answered aloud but keeps the yes-or-no mode, as the one who asked may still need
// it; only "cancel" leads back to general commands.
TEST_F(VicTest, NoAndCancelSayCanceledAndCancelReturnsToCommands) {
    login();
    vic->switchToRecognitionMode(RecognitionModeYesNo);
    result("no", "confirmation", "false", "no");
    EXPECT_EQ(lastRead(), "Canceled");
    EXPECT_EQ(mode(), RecognitionModeYesNo);
    result("cancel", "cancel", "0", "cancel");
    EXPECT_EQ(mode(), RecognitionModeGeneral);
}

// A "no" answered at once by the coordinator (the confirmation's own
// "canceld") is answered once: the general "Canceled" gives way to it.
TEST_F(VicTest, ANoAnsweredByItsQuestionSaysOnlyThatAnswer) {
    login();
    struct Case {
        const char* answer;  // what the coordinator says at once; null: nothing
        QStringList heard;
    } cases[] = {{"canceld", {"canceld"}}, {nullptr, {"Canceled"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "nothing");
        // Runs inside the delivery of the command, so an answer given here is already being read
        // when the controller decides about its own "Canceled".
        brain.onCommand = [&](const auto&) {
            if (c.answer) vic->readUnInterruptedSentence(c.answer, nullptr, 0, false, false);
        };
        vic->switchToRecognitionMode(RecognitionModeYesNo);
        // Reads pile up over both cases, so only those from this point on belong to the current
        // one.
        const qsizetype from = tts.reads.size();
        result("no", "confirmation", "false", "no");
        ASSERT_FALSE(brain.commands.empty());
        EXPECT_EQ(brain.commands.back().index, 0);
        EXPECT_EQ(brain.commands.back().subType, 7);
        EXPECT_EQ(tts.reads.mid(from), c.heard);
        // Ends the answer by hand. An uninterruptible sentence left active would turn away the
        // "Canceled" expected in the second case.
        vic->readPartFinished();  // the answer has been said
    }
    // The lambda refers to the loop's local case, which is gone by now, while brain lives on until
    // the fixture is torn down.
    brain.onCommand = nullptr;
}

// In the table above a garbage result is passed on as a command; while listening for the attention
// word it must not reach the coordinator.
TEST_F(VicTest, GarbageInAttentionModeGivesNoCommand) {
    login();
    vic->switchToRecognitionMode(RecognitionModeAttention);
    result("um", "garbage", "-1", "garbage");
    EXPECT_TRUE(brain.commands.empty());
}

TEST_F(VicTest, UnknownBaseTypeIsAnsweredAloud) {
    login();
    result("banana split", "dessert", "1", "x");
    // The answer repeats the words heard, not the value "x" from the tag.
    EXPECT_EQ(lastRead(), "there is no such command like: banana split");
    EXPECT_TRUE(brain.commands.empty());
}

// An index is valid only below the size of the list that stands now. With one view command, index
// 1 is already out of range, and with two contacts index 2 is. An index equal to the size has to
// be dropped like any larger one.
TEST_F(VicTest, IndexesBeyondTheCurrentListsAreDropped) {
    LogCapture capture;
    login();
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"share"}}, {"commandKeys", QStringList{"share"}}},
                               CommandSetTypeView);
    vic->commitCurrentCommands();
    result("two", "view_action", "1", "two");   // a key from a grammar since replaced
    result("Carl", "contact", "2", "Carl");     // two contacts only
    result("next", "navigation", "0", "next");  // no acoustic commands on this screen
    result("x", "view_cust_action", "0", "x");  // no custom set
    EXPECT_TRUE(brain.commands.empty());
    EXPECT_TRUE(capture.contains("VIC: dropped view command 1 of 1"));
    EXPECT_TRUE(capture.contains("VIC: dropped contact index 2 of 2"));
    EXPECT_TRUE(capture.contains("VIC: dropped navigation index 0 of 0"));
    // The phone-call choices count as the navigation phrases while they stand.
    vic->generateCustomContextCommands({QString(), QString(), QString()});
    // Three choices stand, so index 2 is the last valid one. It is accepted even though the choice
    // and the value are both empty, because only the index counts.
    result("3", "navigation", "2", QString());
    ASSERT_EQ(brain.commands.size(), 1u);
    EXPECT_EQ(brain.commands.front().index, 2);
}

// ---- voice-control commands ----

TEST_F(VicTest, OptionsWithoutAndWithCommands) {
    login();
    result("my options", "vic", "0", "options");
    EXPECT_EQ(lastRead(), "Sorry, there is no context options now. try others!");
    EXPECT_EQ(vic->listeningEngine()->volatileRecognitionMode(), RecognitionModeAttention);
    // The options count as introduced even when there were none to offer.
    EXPECT_TRUE(vic->commandsContainer().introduced);

    vic->setCommandsContainerCurrentView("This is your inbox.");
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"next"}}, {"indexed", "true"}},
                               CommandSetTypeAcoustic);
    vic->commitCurrentCommands();
    tts.reads.clear();
    result("my options", "vic", "0", "options");
    speakToEnd(tts);
    speakToEnd(tts);
    // The screen's own text comes first, then the lead-in, then the phrases. With "indexed" set, a
    // phrase is offered with its number as well, counted from 1.
    EXPECT_EQ(tts.reads, (QStringList{"This is your inbox.", " say:", "1 ,or, next"}));
}

TEST_F(VicTest, MoreOptionsReadsTheGuideAndListensForTheAttentionWord) {
    login();
    result("more options", "vic", "1", "more options");
    EXPECT_EQ(lastRead(), ". ");
    // Only the marker has been handed over so far; the guide's first sentence follows when that
    // ends.
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "you can say the following Options:  \\pause=1500 ");
    EXPECT_EQ(mode(), RecognitionModeAttention);
}

TEST_F(VicTest, RepeatSpeechOffContinueAndUnknown) {
    login();
    // Nothing has been said since login, so there is nothing to repeat.
    result("repeat", "vic", "6", "repeat");
    EXPECT_EQ(lastRead(), "I said nothing");
    vic->readInterruptedSentence("It is sunny", nullptr, false, false);
    result("repeat", "vic", "6", "repeat");
    EXPECT_EQ(lastRead(), "I said! It is sunny");
    result("continue", "vic", "10", "continue");  // nothing remembered: still says it and continues
    EXPECT_EQ(lastRead(), "let's continue!");
    EXPECT_FALSE(vic->speechEngine()->pauseRead());
    LogCapture capture;
    result("what", "vic", "13", "what");
    EXPECT_TRUE(capture.contains("error Recognition: command not supported ... what"));
    // Turning speech off leaves recognition running but narrows it to the attention word.
    result("be quiet", "vic", "9", "speech off");
    EXPECT_EQ(vic->currentState(), VoiceStateListenOnly);
    EXPECT_EQ(mode(), RecognitionModeAttention);
    result("sleep", "vic", "8", "sleep");
    EXPECT_EQ(vic->currentState(), VoiceStateAsleep);
}

TEST_F(VicTest, ContinueFromWhereTheOptionsInterruptedTheContent) {
    login();
    RecordingTalkingListener view;
    vic->setCurrentSpeechListener(&view);
    vic->changeCurrentReadableHeader("News");
    vic->changeCurrentReadableContent({"A", "B"});
    speakToEnd(tts);
    speakToEnd(tts);  // header done: cue and first marker handed over
    speakToEnd(tts);  // "A" started
    speakToEnd(tts);  // second marker started: one of four left
    result("my options", "vic", "0", "options");
    // The content was queued as four entries: marker, "A", marker, "B". One is left, so 4 - 1 = 3,
    // the zero-based place of "B". The second marker, though cut off, is not read again.
    EXPECT_EQ(vic->readableContainer().getIndexToStart(), 3);
    result("continue", "vic", "10", "continue");
    EXPECT_EQ(vic->speechEngine()->spokenSentencesQueue().size(), 1);
    EXPECT_EQ(vic->speechEngine()->numberOfSpokedSentences(), 2);
    // The remembered place is used up by continuing, so a later "continue" cannot jump back to it.
    EXPECT_EQ(vic->readableContainer().getIndexToStart(), VoiceReadableContainer::kNoIndex);
    EXPECT_EQ(lastRead(), "let's continue!");
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "B \\pause=1500 ");
    EXPECT_EQ(view.events.last(), "sentence start B \\pause=1500 @0");
}

TEST_F(VicTest, SelectTheItemJustRead) {
    login();
    vic->readSpokenSentences(buildSpokenSentences({"A", "B. C"}));
    for (int i = 0; i < 4; ++i) speakToEnd(tts);  // "B" being read: item 1
    // The index sent is that of the item, not of the sentence. "B. C" is the second text of the
    // list, so it is 1 whichever of its two sentences is current. Subtype 1 makes it a navigation
    // command.
    result("select this", "vic", "11", "select");
    ASSERT_EQ(brain.commands.size(), 1u);
    EXPECT_EQ(brain.commands.front().index, 1);
    EXPECT_EQ(brain.commands.front().subType, 1);
    EXPECT_EQ(brain.commands.front().cmd, "select");
    vic->readInterruptedSentence("what", nullptr, false, false);  // ad-hoc: the next queued one decides
    result("select this", "vic", "11", "select");
    EXPECT_EQ(brain.commands.back().index, 1);
}

TEST_F(VicTest, SoundOutputTable) {
    login();
    struct Row {
        int route;
        QMap<int, int> changes;
        const char* value;
        QString reply;  // empty: nothing said
        QList<int> requests;
    };
    // Each row gives the route at the start, the route each request leads to, the words said, the
    // reply and the requests expected in order. Turning bluetooth off from 64 asks for 32 first;
    // if that leads to 0, 16 is asked for, hence {32, 16}. Turning the speakers off from 16 takes
    // the same two steps, but the second only leads back to the speakers, so it ends with an
    // apology.
    const Row rows[] = {
        {64, {}, "bluetooth_on", "I am already speaking through blue-tooth!", {}},
        {16, {{64, 64}}, "bluetooth_on", QString(), {64}},
        {16, {}, "bluetooth_on", "Sorry, I can't connect to blue-tooth", {64}},
        {16, {}, "bluetooth_off", "what blue-tooth?!", {}},
        {64, {{32, 32}}, "bluetooth_off", QString(), {32}},
        {64, {}, "bluetooth_off", QString(), {32, 16}},
        {64, {{32, 0}, {16, 16}}, "bluetooth_off", QString(), {32, 16}},
        {16, {}, "speaker_on", "I am already speaking through speakers", {}},
        {0, {}, "speaker_on", "Sorry, I can't connect to speakers", {16}},
        {32, {}, "speaker_off", "what speakers?! I don't use them", {}},
        {16, {{32, 32}}, "speaker_off", QString(), {32}},
        {16, {{32, 0}, {16, 16}}, "speaker_off", "Sorry, I can't disconnect from speakers", {32, 16}},
        {16, {}, "headset_on", QString(), {}},
    };
    for (const Row& r : rows) {
        audio.route = r.route;
        audio.routeChanges = r.changes;
        audio.routeRequests.clear();
        // An empty list stands for "nothing said" in the comparison below, so a reply from the row
        // before must not remain.
        tts.reads.clear();
        result("x", "vic", "12", r.value);
        EXPECT_EQ(audio.routeRequests, r.requests) << r.value << " from " << r.route;
        EXPECT_EQ(tts.reads.isEmpty() ? QString() : tts.reads.last(), r.reply) << r.value << " from " << r.route;
    }
}

// ---- command sets and the dynamic grammar ----

TEST_F(VicTest, CommandSetsBecomeTheDynamicGrammar) {
    login();
    vic->commandChanged();
    // With no commands set, the dynamic grammar stays out of the activation.
    EXPECT_FALSE(asr.activations.last().contains("dynamic"));
    vic->initCurrentCommandsByName(QString());
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"news"}}, {"indexed", "false"}},
                               CommandSetTypeAcoustic);
    vic->changeCurrentCommands(
        CommandSet{{"commands", QStringList{"share"}}, {"commandKeys", QStringList{"share"}}, {"indexed", "true"}},
        CommandSetTypeView);
    // An empty set is accepted but adds no alternative to the grammar.
    vic->changeCurrentCommands(CommandSet{}, CommandSetTypeCustom);
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"x"}}}, 7);  // ignored
    // Raised by hand to show that committing new commands lowers it again, as the new options have
    // not been introduced yet.
    vic->commandsContainer().setIntroduced(true);
    vic->commitCurrentCommands();
    EXPECT_FALSE(vic->commandsContainer().introduced);
    EXPECT_TRUE(asr.activations.last().contains("dynamic"));
    // Sets are joined as alternatives, each tagged with its own base type. "news" is not indexed
    // and stands alone, while "share" can also be chosen by saying "1". That number counts from 1,
    // but the type it carries is the zero-based index 0.
    EXPECT_TRUE(asr.grammars["dynamic"].endsWith(
        "public $dynamic=  ( (\"news\"{<@type \"0\">}{<@value \"news\">}  ){<@baseType \"navigation\">} | "
        "(\"share\"{<@type \"0\">}{<@value \"share\">} |\"1\"{<@type \"0\">}{<@value \"share\">}  )"
        "{<@baseType \"view_action\">} );"))
        << qPrintable(asr.grammars["dynamic"]);
    // Counts "news" and "share". The spoken "1" is another way to say "share" and adds nothing,
    // and the set of unknown type is not counted.
    EXPECT_EQ(vic->commandsContainer().getCommandsCounts(), 2);
}

TEST_F(VicTest, PromptsOfTheListeningEngineInterruptTheQueue) {
    login();
    vic->readSpokenSentences(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);
    speechStarts(tts);
    LogCapture capture;
    vic->say("Did you mean help", false);
    EXPECT_TRUE(capture.contains("in handleInterruption === One \\pause=250 "));
    EXPECT_EQ(lastRead(), "Did you mean help");
    // After a prompt the queue stays paused until something continues it: the lasting pause flag
    // is set and the volatile one is not.
    EXPECT_TRUE(vic->speechEngine()->pauseRead());
    EXPECT_FALSE(vic->speechEngine()->engineFlags().valotilePause);
}

// Both callbacks are called without a login, so they cannot count on anything a login sets up.
TEST_F(VicTest, EngineErrorsAreOnlyLogged) {
    LogCapture capture;
    vic->asrEngineError("mic gone");
    vic->ttsEngineError("no voice");
    EXPECT_TRUE(capture.contains("asr Error: something error happened: mic gone"));
    EXPECT_TRUE(capture.contains("tts Error: something error happened: no voice"));
}

TEST_F(VicTest, SentencesQueuedBehindTheGateAreReadWhenItDropsWithoutAnAdvertisement) {
    login();
    // Refused, busy or nothing to play: the gate drops and no advertisement
    // was read, so the queue starts by itself.
    vic->setQuilHasBeenRequseted(true);
    vic->changeCurrentReadableHeader("Your news");
    EXPECT_TRUE(tts.reads.isEmpty());
    // Lowering the gate is itself what starts the waiting queue; no call to read follows.
    vic->setQuilHasBeenRequseted(false);
    EXPECT_EQ(tts.reads, QStringList{". "});
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "Your news \\pause=1500 ");
    // Raising and dropping the gate again with nothing queued reads nothing.
    speakToEnd(tts);
    // The header has been read to its end and the queue is empty, so any further read would come
    // from the gate alone.
    const qsizetype read = tts.reads.size();
    vic->setQuilHasBeenRequseted(true);
    vic->setQuilHasBeenRequseted(false);
    EXPECT_EQ(tts.reads.size(), read);
}

TEST_F(VicTest, AnAdvertisementReadsOnIntoTheQueueAndTheGateDroppingStartsNothingTwice) {
    login();
    RecordingSentenceListener ad;
    vic->setQuilHasBeenRequseted(true);
    vic->changeCurrentReadableHeader("Your news");
    // The fourth argument lets the queue go on after the advertisement, and the last one lets its
    // text through the gate that holds back the header.
    vic->readUnInterruptedSentence("ad text", &ad, 31, true, true);
    speechStarts(tts);
    vic->setQuilHasBeenRequseted(false);  // its status comes while it is read
    // If the falling gate started the queue here, the header would cut into the advertisement, or
    // its marker would be read a second time when the advertisement ends.
    EXPECT_EQ(tts.reads, QStringList{"ad text"});
    speechEnds(tts);
    EXPECT_EQ(ad.events, QStringList{"finished"});
    EXPECT_EQ(tts.reads, (QStringList{"ad text", ". "}));
    speakToEnd(tts);
    EXPECT_EQ(lastRead(), "Your news \\pause=1500 ");
}

// On a laptop the microphone hears the speaker: the question "Did you mean
// ..." comes back through it, its first words heard as "do it" (a yes) or its
// last as the candidate itself. An answer whose utterance began while the
// question was played, or in its echo just after, is its own voice and leaves
// the question open; one begun after that, or typed, answers it.
TEST_F(VicTest, TheQuestionsOwnEchoIsNotTakenAsItsAnswer) {
    struct Case {
        const char* what;
        HeardResult answer;
        double began;  // s after the question was asked that a voice was heard starting; negative: none
        double played;  // s after it was asked that the speaker stopped; negative: still playing
        bool taken;
    };
    const HeardResult doIt = heard("do it", "confirmation", "true", "do it", 0.95f, "confirmation");
    const HeardResult yes = heard("yes", "confirmation", "true", "yes", 0.9f, "confirmation");
    const HeardResult help = heard("help", "system", "0", "help", 0.86f, "customized_context");
    HeardResult typedYes = yes;
    typedYes.typed = true;
    const Case cases[] = {
        {"its \"Did you\" while it plays", doIt, 0.3, -1, false},
        {"its \"Did you\", the speaker stopped before the result", doIt, 0.3, 1.2, false},
        {"its last word in the echo after the speaker stopped", help, 1.4, 1.2, false},
        {"a yes begun after the echo", yes, 2.0, 1.2, true},
        {"a yes with no voice heard starting since it was asked", yes, -1, -1, true},
        {"a yes typed while its echo is heard", typedYes, 0.3, -1, true},
        {"the candidate said after the echo", help, 2.0, 1.2, true},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brain.commands.clear();
        // Moves the clock far beyond the last case, so that no voice or speech time from there can
        // bear on this one.
        now += 60;
        const double asked = now;
        // Two candidates that are both too weak to act on make the engine ask about the better
        // one, "help" at 0.7.
        asr.listener->filterMultiRecognitionResults(
            {heard("help", "system", "14", "help", 0.7f, "system"), heard("repeat", "vic", "6", "repeat", 0.5f, "vic")});
        ASSERT_EQ(lastRead(), "Did you mean help");
        speechStarts(tts);
        ASSERT_TRUE(vic->listeningEngine()->isFilteringMode());
        // Events in the order of their times.
        const bool endsFirst = c.played >= 0 && (c.began < 0 || c.played < c.began);
        if (endsFirst) {
            now = asked + c.played;
            speechEnds(tts);
        }
        if (c.began >= 0) {
            now = asked + c.began;
            asr.listener->voiceDetected();
        }
        if (c.played >= 0 && !endsFirst) {
            now = asked + c.played;
            speechEnds(tts);
        }
        now += 1.0;  // the utterance's end silence
        // The result comes a second after the last event, so its arrival says little; what decides
        // is when the voice began. Begun at 0.3 with the speaker stopped at 1.2, it arrives at
        // 2.2, long after the question, and is still refused. Begun at 1.4 it falls into the echo,
        // while at 2.0, 0.8 s after the stop, it is accepted.
        asr.listener->recognitionResult(c.answer);
        if (c.taken) {
            ASSERT_EQ(brain.commands.size(), 1u);
            // A yes and the candidate's own name lead to the same command, the one the question
            // was about.
            EXPECT_EQ(brain.commands.front().cmd, "help");
            EXPECT_FALSE(vic->listeningEngine()->isFilteringMode());
            continue;
        }
        EXPECT_TRUE(brain.commands.empty());
        // The question is still open: the user's own "no" after it closes it.
        EXPECT_TRUE(vic->listeningEngine()->isFilteringMode());
        // A question still playing has to end first, or the user's "no" would begin during it and
        // be taken for its echo too.
        if (c.played < 0) {
            now = asked + 1.2;
            speechEnds(tts);
        }
        // In each refused case the speaker stopped at 1.2, so this voice begins 1.8 s later, well
        // after the echo.
        now = asked + 3.0;
        asr.listener->voiceDetected();
        now += 1.0;
        asr.listener->recognitionResult(heard("no", "confirmation", "false", "no", 0.9f, "confirmation"));
        EXPECT_TRUE(brain.commands.empty());
        EXPECT_EQ(lastRead(), "Oops, sorry! I am listening");
        EXPECT_FALSE(vic->listeningEngine()->isFilteringMode());
        // Lets the apology finish, so that it is not still being spoken when the next case asks
        // its question.
        speakToEnd(tts);
    }
}
