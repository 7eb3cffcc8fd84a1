/*
 * Builds what a CaptureModel depends on and keeps handles to the fakes, so that a test can change
 * an answer or speak a result while the model runs. Toggling dictation asks the permission fake,
 * then the recogniser, which hands out a ScriptedTask; say() on that task emits the result that
 * reaches the model's text through Dictation. The order of members in CaptureRig matters, since
 * later ones are built from earlier ones and destroyed before them.
 */
#pragma once
// A capture model on a store and a panel state pinned to Kyiv, 15 March 2025 10:00, with a
// dictation whose permissions, microphone and recogniser are fakes the test drives.

#include "app/dictation/dictation.h"
#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "panel/capture/capture_model.h"
#include "platform/audio_source.h"
#include "platform/speech_permissions.h"
#include "platform/speech_recognizer.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QPointer>

#include <memory>

namespace moxiwell::test {

// One flag answers both requests, inside the call itself, so a test can change it between two
// starts.
struct AllowAll final : SpeechPermissions {
    bool allow = true;
    void requestSpeech(Answer answer) override { answer(allow); }
    void requestMicrophone(Answer answer) override { answer(allow); }
};

struct SilentMicrophone final : AudioSource {
    bool start() override { return true; }
    void stop() override {}
};

// A recognition the test speaks through: say() reports the transcription so far.
struct ScriptedTask final : RecognitionTask {
    using RecognitionTask::RecognitionTask;
    void append(const QByteArray&) override {}
    void endAudio() override {}
    void cancel() override {}
    void say(const QString& text, bool isFinal = false) { emit result(text, isFinal); }
};

struct ScriptedRecognizer final : SpeechRecognizer {
    // The latest recognition. Its parent owns it and may delete it, after which this reads as
    // null.
    QPointer<ScriptedTask> last;
    bool available(const QString&) const override { return true; }
    RecognitionTask* recognize(const QString&, QObject* parent) override
    {
        last = new ScriptedTask(parent);
        return last;
    }
};

struct CaptureRig {
    Calendar cal = kyiv();
    qint64 clockMs = local(cal, 2025, 3, 15, 10, 0);
    // The clock is read through this at each call, so changing clockMs moves the store's time. It
    // also ties the rig to its address: a copied or moved rig would leave the store reading the
    // old one.
    Store store{QStringLiteral(":memory:"), cal, [this] { return clockMs; }};
    PanelState state{std::nullopt, clockMs};
    Staging staging;
    // The dictation below takes ownership of this and the recogniser. The raw pointers are for the
    // test to steer them and must not be deleted.
    AllowAll* permissions = new AllowAll;
    ScriptedRecognizer* recognizer = new ScriptedRecognizer;
    Dictation dictation{Dictation::Services{
        .permissions = std::unique_ptr<SpeechPermissions>(permissions),
        .audio = std::make_unique<SilentMicrophone>(),
        .recognizer = std::unique_ptr<SpeechRecognizer>(recognizer),
        .preferredLanguages = [] { return QStringList{QStringLiteral("uk-UA")}; },
        .currentLocale = [] { return QStringLiteral("uk-UA"); },
    }};
    // Declared last, so it is destroyed before the store, state, staging and dictation it points
    // to.
    CaptureModel model;

    CaptureRig()
    {
        model.setStore(&store);
        model.setState(&state);
        model.setStaging(&staging);
        model.setDictation(&dictation);
    }

    [[nodiscard]] QString projectId(const QString& name) const
    {
        for (const Project& p : store.projects())
            if (p.name == name)
                return p.id;
        return {};
    }
    // The one stored task (the test adds at most one).
    [[nodiscard]] std::optional<TaskItem> only() const
    {
        // None and several both give nullopt, so a task added twice fails a test just as a missing
        // one does.
        if (store.tasks().size() != 1)
            return std::nullopt;
        return store.tasks().first();
    }
    [[nodiscard]] qint64 at(int day, int hour, int minute = 0) const
    {
        return local(cal, 2025, 3, day, hour, minute);
    }
};

} // namespace moxiwell::test
