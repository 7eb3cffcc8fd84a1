// One pass of sync mode "icloud" in a process of its own, for the tests that kill it midway:
//   icloud_pass_tool STORE ZONE sync       pull then push; exit 0 when both succeeded
//   icloud_pass_tool STORE ZONE seed N     N dirty tasks added to the store
#include "cloud/icloud/icloud_pass.h"
#include "cloud/icloud/icloud_rows.h"
#include "model/store.h"
#include "platform/cloud_database/sqlite_cloud_database.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace moxiwell;

namespace {

QCoro::Task<int> sync(ICloudPass& pass)
{
    try {
        co_await pass.pull();
        co_await pass.push();
        co_return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sync failed: %s\n", e.what());
        co_return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    Store store(args[1]);
    const QString zoneFile = args[2];
    SqliteCloudDatabase zone([zoneFile] { return zoneFile; });
    ICloudRows rows(zone);
    ICloudPass pass(store, rows);
    if (args[3] == QLatin1String("seed") && args.size() == 5) {
        store.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                  " INSERT INTO tasks (id, title, notes, effort, priority, created_at)"
                  " SELECT 'k' || i, 'Задача ' || i, '', 1, 2, 1 FROM n",
                  {qint64(args[4].toLongLong())});
        return 0;
    }
    if (args[3] == QLatin1String("sync"))
        return QCoro::waitFor(sync(pass));
    return 2;
}
