/*
 * Looks up each setting once and tests the stored variant's exact type before converting it, so a
 * number or other unexpected type gives nullopt instead of a QVariant conversion. A missing key
 * reads as an invalid variant, which matches none of the tested types.
 */
#include "platform/defaults.h"

#include <QVariant>

namespace moxiwell {

std::optional<bool> storedBool(const QSettings& defaults, const QString& key)
{
    const QVariant v = defaults.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // The match is exact and case-sensitive: "True" or "1" counts as absent.
        if (s == u"true")
            return true;
        if (s == u"false")
            return false;
    }
    return std::nullopt;
}

std::optional<QString> storedString(const QSettings& defaults, const QString& key)
{
    const QVariant v = defaults.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> storedStringList(const QSettings& defaults, const QString& key)
{
    const QVariant v = defaults.value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // The INI format reads a one-element list back as a plain text.
    if (v.typeId() == QMetaType::QString)
        return QStringList{v.toString()};
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        // One item that is not text rejects the whole list; an empty list comes back empty, not
        // absent.
        for (const QVariant& item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out << item.toString();
        }
        return out;
    }
    return std::nullopt;
}

} // namespace moxiwell
