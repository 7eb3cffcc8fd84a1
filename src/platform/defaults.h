#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace moxiwell {

// Typed reads of the user defaults (a QSettings). A value written as a Boolean reads back
// as a Boolean in memory and as the text "true" or "false" from the file, so both count.
// Anything else, or a missing key, is absent.
[[nodiscard]] std::optional<bool> storedBool(const QSettings& defaults, const QString& key);
[[nodiscard]] std::optional<QString> storedString(const QSettings& defaults, const QString& key);
// A list of texts; absent when the key is missing or holds anything else.
[[nodiscard]] std::optional<QStringList> storedStringList(const QSettings& defaults,
                                                          const QString& key);

} // namespace moxiwell
