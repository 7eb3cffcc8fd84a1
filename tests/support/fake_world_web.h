#pragma once
// A stand-in for the world's web view: records what is made, loaded and run, and lets the test
// post messages from a page at an address of its choosing.

#include "world/world_web.h"

#include <QJsonValue>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace moxiwell::test {

class FakeWorldWeb final : public WorldWeb {
public:
    explicit FakeWorldWeb(const WorldWebOptions& options) : options(options), shown(options.url) {}

    QObject* item() override { return &object; }
    void place(QObject* target) override { host = target; }
    [[nodiscard]] QUrl url() const override { return shown; }
    void run(const QString& script) override { scripts << script; }
    void run(const QString& script, std::function<void(const QVariant&)> done) override
    {
        scripts << script;
        if (answer)
            answer(script, std::move(done));
        else if (done)
            done(QVariant());
    }

    void reload() override { ++reloads; }

    // The page's renderer ends.
    void endRenderer()
    {
        if (onRendererEnded)
            onRendererEnded();
    }

    // A message from the page the view shows now.
    void post(const QJsonValue& body)
    {
        if (onPost)
            onPost(body);
    }

    WorldWebOptions options;
    QUrl shown;
    QObject object;
    QObject* host = nullptr;
    QStringList scripts;
    int reloads = 0;
    // Answers the scripts whose result is awaited (without it: at once, with no result); it
    // may keep done for later, or never call it.
    std::function<void(const QString&, std::function<void(const QVariant&)>)> answer;
};

// Makes fake views and keeps the last one for the test.
struct FakeWorldWebFactory {
    WorldWebFactory factory()
    {
        return [this](const WorldWebOptions& options) {
            ++made;
            auto web = std::make_unique<FakeWorldWeb>(options);
            last = web.get();
            return web;
        };
    }

    int made = 0;
    FakeWorldWeb* last = nullptr;
};

} // namespace moxiwell::test
