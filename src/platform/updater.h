#pragma once

#include <QObject>

namespace moxiwell {

// The update hook. On Linux the program is updated by whoever installed it (the package
// manager, or a new checkout built with scripts/run); the controller exists so that the
// status menu's entry keeps its place, and reports that in the log when asked.
class Updater : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start();
    virtual void checkForUpdates();

    [[nodiscard]] bool started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace moxiwell
