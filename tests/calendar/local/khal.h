#pragma once
// khal, the desktop's calendar program that keeps the same vdir folders, run as a test's
// peer: one configuration per local time zone, in a home folder of the test's own.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace moxiwell::test {

class Khal {
public:
    // `home` holds khal's configuration and cache; `calendar` is the folder of the calendar
    // it knows as "work".
    Khal(QString home, QString calendar) : home_(std::move(home)), calendar_(std::move(calendar)) {}

    // Runs khal with its local time zone set to `zone`, answering its prompts with `input`;
    // its standard output.
    QString run(const QStringList& arguments, const QString& zone = QStringLiteral("Europe/Kyiv"),
                const QByteArray& input = {}) const
    {
        const QString name = QString(zone).replace(u'/', u'-');
        const QString conf = home_ + QStringLiteral("/khal-%1.conf").arg(name);
        QFile file(conf);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[calendars]\n[[work]]\npath = %1\ntype = calendar\n"
                                  "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                  "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                  "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                  "local_timezone = %2\ndefault_timezone = %2\n"
                                  "[sqlite]\npath = %3/khal-%4.db\n")
                       .arg(calendar_, zone, home_, name)
                       .toUtf8());
        file.close();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_);
        // The process runs in UTC: khal stamps DTSTAMP with the process's local time marked as
        // UTC, which elsewhere puts the stamp hours off (in Kyiv ahead, which would pass for a
        // change after every edit).
        env.insert("TZ", "UTC");
        env.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(env);
        process.start("khal", QStringList{"-c", conf} + arguments);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60'000)) << "khal did not finish";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // "start title" lines of the events from one day to another, as khal lists them.
    QStringList list(const QString& from, const QString& to,
                     const QString& zone = QStringLiteral("Europe/Kyiv")) const
    {
        return run({"list", "--format", "{start} {title}", "--day-format", "", from, to}, zone)
            .split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString home_;
    QString calendar_;
};

} // namespace moxiwell::test
