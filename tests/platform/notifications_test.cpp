/*
 * Runs the D-Bus notification client against a fake server: a task goes out as a Notify call, and
 * a click comes back as the id of its task. The link between the two is the id the server returns,
 * which also lets a second reminder replace the first. Calls and replies are asynchronous, so the
 * tests wait in the event loop before they check a result.
 */
#include "platform/notifications.h"

#include "support/fake_notifications.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeNotificationServer;

// Runs under dbus-run-session: the session bus is private to this test.
TEST(FreedesktopNotifications, ShowsWithTheIdAndReportsClicksOnOursOnly)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.registered());

    FreedesktopNotifications notifications;
    bool available = false;
    notifications.checkAvailable([&](bool a) { available = a; });
    QTRY_VERIFY_WITH_TIMEOUT(available, 5000);

    notifications.show({.id = "t1", .title = "Купити <b>хліб</b>", .body = "О 14:30"});
    QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 1, 5000);
    const test::NotifyCall call = server.calls().first();
    EXPECT_EQ(call.appName, "Moxiwell");
    EXPECT_EQ(call.summary, "Купити <b>хліб</b>") << "the summary is plain text by protocol";
    EXPECT_EQ(call.body, "О 14:30");
    EXPECT_EQ(call.hints.value(FreedesktopNotifications::idHint).toString(), "t1");
    EXPECT_TRUE(call.actions.contains("default"));

    QSignalSpy clicked(&notifications, &NotificationService::activated);
    // A click carries only the server's id, so it can be matched to "t1" only once the client has
    // that id from the reply.
    ASSERT_TRUE(test::handledEarlierReplies(notifications)); // the Notify reply is recorded
    // This goes out before the real click, so a foreign id accepted by mistake would be the first
    // entry in the spy.
    server.invokeAction(call.returnedId + 100, "default"); // somebody else's notification
    server.invokeAction(call.returnedId, "default");
    QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 5000);
    EXPECT_EQ(clicked.first().first().toString(), "t1");

    // A second reminder of the same task replaces the first notification.
    notifications.show({.id = "t1", .title = "Купити хліб", .body = "Час: 15:00"});
    QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 2, 5000);
    EXPECT_EQ(server.calls().at(1).replacesId, call.returnedId);
}

TEST(FreedesktopNotifications, WithoutAServiceNothingIsAvailable)
{
    FreedesktopNotifications notifications;
    // An optional tells "answered no" from "not answered yet"; a plain false would pass without
    // the callback having run.
    std::optional<bool> available;
    notifications.checkAvailable([&](bool a) { available = a; });
    QTRY_VERIFY_WITH_TIMEOUT(available.has_value(), 30000);
    EXPECT_FALSE(*available);
}
