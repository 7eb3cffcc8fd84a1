/*
 * Turns the argument list into one launch plan by testing the flags in a fixed order and returning
 * at the first mode that matches. The instance and opening rules are set before those tests, so
 * they hold in every mode, while panelCheck is filled only when no mode flag matched.
 */
#include "app/entry/launch.h"

namespace moxiwell {

namespace {

// The argument after the first occurrence of flag, or nothing when the flag is absent or
// the last argument.
std::optional<QString> valueAfter(const QStringList& args, const QString& flag)
{
    const qsizetype i = args.indexOf(flag);
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    return args[i + 1];
}

} // namespace

LaunchPlan LaunchPlan::decide(const QStringList& arguments, bool dbPathSet, bool loginLaunch)
{
    LaunchPlan plan;
    plan.singleInstance = !dbPathSet;

    bool dashed = false;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        dashed = dashed || arguments[i].startsWith(QLatin1String("--"));
    plan.openAtLaunch = !dashed && !loginLaunch;

    // With nothing after it, as in "app --snapshot", the flag selects no mode and the later tests
    // still run.
    if (const auto dir = valueAfter(arguments, QStringLiteral("--snapshot"))) {
        plan.mode = Mode::Snapshot;
        plan.path = *dir;
        return plan;
    }
    if (const auto file = valueAfter(arguments, QStringLiteral("--world-check"))) {
        plan.mode = Mode::WorldCheck;
        plan.path = *file;
        return plan;
    }
    if (arguments.contains(QStringLiteral("--edit-check"))) {
        plan.mode = Mode::EditCheck;
        return plan;
    }
    const qsizetype check = arguments.indexOf(QStringLiteral("--panel-check"));
    // A bare flag stores false, which still counts as present; "--panel-check world" stores true.
    if (check >= 0)
        plan.panelCheck = check + 1 < arguments.size() && arguments[check + 1] == u"world";
    return plan;
}

} // namespace moxiwell
