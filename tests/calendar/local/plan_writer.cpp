// Writes plans into a calendar of the local store without end: 200 events made, then
// retitled and moved, then removed, again and again, until it is killed. The kill test
// SIGKILLs it at random moments and checks every file it left. Given a file reader and
// "read", it only reads the calendar's events, again and again, with that reader: the kill
// test checks that the reader ends with it.
#include "calendar/local/local_calendar.h"

#include "model/calendar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace moxiwell;

namespace {

QByteArray plan(const QJsonArray& create, const QJsonArray& update, const QJsonArray& remove)
{
    return QJsonDocument(QJsonObject{{"create", create}, {"update", update}, {"remove", remove}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: plan_writer ROOT CALENDAR [READER read]\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString reader =
        argc == 5 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(MOXIWELL_CALENDAR_READER);
    const Calendar calendar(QStringLiteral("Europe/Kyiv"));
    LocalCalendarStore store([root] { return LocalCalendarConfig{root, {}}; }, calendar,
                             LocalCalendarStore::Clock{}, reader);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (argc == 5)
        (void)QCoro::waitFor(store.ownEventsJSON(target, now - 86'400'000, now + 86'400'000, {}));
    for (qint64 round = 1;; ++round) {
        QJsonArray create;
        for (int i = 0; i < 200; ++i)
            create.append(QJsonObject{{"taskId", QStringLiteral("t%1").arg(i)}, {"v", round},
                                      {"title", QStringLiteral("Task %1").arg(i)},
                                      {"due", now + i * 60'000}});
        QCoro::waitFor(store.applyPlan(target, plan(create, {}, {})));
        const QJsonArray own =
            QJsonDocument::fromJson(QCoro::waitFor(
                                        store.ownEventsJSON(target, now - 86'400'000, now + 86'400'000, {})))
                .array();
        QJsonArray update;
        QJsonArray remove;
        for (const QJsonValue& v : own) {
            const QJsonObject o = v.toObject();
            update.append(QJsonObject{{"eventId", o.value("eventId")}, {"taskId", o.value("taskId")},
                                      {"v", round + 1},
                                      {"title", o.value("title").toString() + QStringLiteral(" (moved)")},
                                      {"due", o.value("due").toInteger() + 3'600'000}});
            remove.append(o.value("eventId"));
        }
        QCoro::waitFor(store.applyPlan(target, plan({}, update, {})));
        QCoro::waitFor(store.applyPlan(target, plan({}, {}, remove)));
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
