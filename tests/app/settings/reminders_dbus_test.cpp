#include "app/settings/reminders.h"

#include "platform/notifications.h"
#include "support/fake_notifications.h"
#include "support/kyiv.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeNotificationServer;
using moxiwell::test::kyiv;
using moxiwell::test::local;

// A reminder travels over a private session bus to the desktop's notification service, and
// a click on it there opens the panel.
TEST(ReminderDelivery, NotifyCarriesTheTaskAndAClickOpensThePanel)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.registered());

    FreedesktopNotifications notifications;
    Reminders reminders(notifications);
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 14, 12, 0);
    reminders.setClock([now] { return now; });
    reminders.setCalendar(cal);
    int opened = 0;
    reminders.onOpen = [&] { ++opened; };

    // Fires 1 ms after now, in the current second: delivered at once.
    reminders.reschedule({TaskItem{.id = "t1",
                                   .title = "Купити хліб",
                                   .dueAt = now + 15 * 60'000 + 1,
                                   .remindBefore = 15}});
    QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 1, 5000);
    const test::NotifyCall call = server.calls().first();
    EXPECT_EQ(call.hints.value(FreedesktopNotifications::idHint).toString(), "t1");
    EXPECT_EQ(call.summary, "Купити хліб");
    EXPECT_EQ(call.body, "О 12:15");

    ASSERT_TRUE(test::handledEarlierReplies(notifications)); // the Notify reply is recorded
    server.invokeAction(call.returnedId + 100, "default"); // somebody else's notification
    server.invokeAction(call.returnedId, "default");
    QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 5000);
    // Both clicks have arrived: somebody else's opened nothing.
    ASSERT_TRUE(test::handledEarlierReplies(notifications));
    EXPECT_EQ(opened, 1);
}
