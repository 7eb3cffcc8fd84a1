#pragma once

#include <functional>

namespace moxiwell {

// The two consents dictation needs. Each answer may come later (from the event loop) or at
// once; it is delivered on the main thread.
class SpeechPermissions {
public:
    using Answer = std::function<void(bool granted)>;
    virtual ~SpeechPermissions();
    virtual void requestSpeech(Answer answer) = 0;
    virtual void requestMicrophone(Answer answer) = 0;
};

// Linux has no per-application consent for speech recognition, so speech is granted; the
// microphone is granted when a default audio input exists. Answers come from the event loop.
class DesktopSpeechPermissions final : public SpeechPermissions {
public:
    void requestSpeech(Answer answer) override;
    void requestMicrophone(Answer answer) override;
};

} // namespace moxiwell
