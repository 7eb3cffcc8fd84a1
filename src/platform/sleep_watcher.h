#pragma once

#include <QObject>

namespace moxiwell {

// Reports the machine waking from sleep, from logind's PrepareForSleep signal on the system
// bus. Without a system bus it stays silent.
class SleepWatcher : public QObject {
    Q_OBJECT

public:
    explicit SleepWatcher(QObject* parent = nullptr);

signals:
    void woke();

private slots:
    void prepareForSleep(bool sleeping);
};

} // namespace moxiwell
