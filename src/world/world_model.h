#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace moxiwell {

class Store;

// The world page's model: whether the page is ready, its web view once built, and the
// callbacks the page triggers. The web view here is a plain object standing in until the
// web engine is wired in; script calls are announced through scriptRequested.
class WorldModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit WorldModel(Store* store = nullptr, QObject* parent = nullptr);

    [[nodiscard]] bool ready() const { return ready_; }
    // Set when the page reports "ready".
    void setReady(bool ready);

    // The web view, absent until webView() first builds it.
    [[nodiscard]] QObject* web() const { return web_.get(); }
    // Builds the web view on first use at the given size (the check flag goes into the page
    // address); later calls return the same view whatever the sizes.
    QObject* webView(bool check, double width, double height);

    // Sends the page its data when it is ready and a web view exists.
    void push();

    // Evaluates a script in the page without waiting for a result; nothing without a view.
    void evaluate(const QString& script);

    std::function<void()> onClose;
    std::function<void(const QString& id)> onOpenTask;
    double topInset = 38;

signals:
    void readyChanged();
    // A script for the page; the web view runs it.
    void scriptRequested(const QString& script);

private:
    Store* store_ = nullptr;
    bool ready_ = false;
    std::unique_ptr<QObject> web_;
};

} // namespace moxiwell
