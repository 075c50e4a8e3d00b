#pragma once

// The plain integer codes shared by the coordinator and the voice
// interaction controller. They are plain ints on purpose: callers pass
// values through unchanged, including ones outside the named range.
namespace tavrel {

// Bit 0: speech allowed; bit 1: listening.
enum VoiceState : int {
    VoiceStateAsleep = 0,
    VoiceStateSpeakOnly = 1,
    VoiceStateListenOnly = 2,
    VoiceStateActive = 3,
};

// The argument of respondToSignal().
enum VoiceSignal : int {
    VoiceSignalSpeechOff = 0,
    VoiceSignalMicOff = 1,
    VoiceSignalSleep = 2,
    VoiceSignalWake = 3,
    VoiceSignalSpeechOn = 4,
    VoiceSignalMicOn = 5,
};

// Which grammars the recogniser listens with.
enum RecognitionMode : int {
    RecognitionModeAttention = 0,
    RecognitionModeGeneral = 1,
    RecognitionModeContactOrNumberChoice = 2,
    RecognitionModeYesNo = 3,
    RecognitionModePhoneCallOptions = 4,
    RecognitionModeContactNames = 5,
    RecognitionModeDigits = 6,
    RecognitionModeLetters = 7,
};

// The three command sets a view reports.
enum CommandSetType : int {
    CommandSetTypeAcoustic = 0,  // prefix "navigation"
    CommandSetTypeCustom = 1,    // prefix "view_cust_action"
    CommandSetTypeView = 2,      // prefix "view_action"
};

// The status codes passed to TavrelBrain::notifySoundChangeListeners().
enum SoundChangeCode : int {
    SoundChangeReadingStarted = 0,
    SoundChangeReadingStopped = 1,
    SoundChangeReadingPaused = 2,
    SoundChangeBecameDeaf = 3,
    SoundChangeAttentionLost = 4,
    SoundChangeAttentionBegun = 5,
};

}  // namespace tavrel
