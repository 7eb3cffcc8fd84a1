/*
 * Builds the text of a cloud error and turns a change token into a fixed 20-byte form and back.
 * Reading is strict, so stored bytes that are damaged or of another kind give no token instead of
 * a wrong position.
 */
#include "platform/cloud_database/cloud_database.h"

#include <QDataStream>
#include <QIODevice>

namespace moxiwell {

namespace {

// "MXCT": the first four bytes of an archived change token.
constexpr quint32 tokenMagic = 0x4d584354;
constexpr qsizetype tokenBytes = 4 + 8 + 8;

} // namespace

// The what() text is made here because what() returns a bare pointer and needs bytes that live as
// long as the error. It reads the member message_, since the parameter has been moved from; this
// relies on message_ being declared before what_.
CloudError::CloudError(int code, QString message)
    : code_(code),
      message_(std::move(message)),
      what_(QStringLiteral("cloud error %1: %2").arg(code).arg(message_).toUtf8())
{
}

QByteArray CloudChangeToken::archive() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << tokenMagic << generation << sequence;
    return bytes;
}

std::optional<CloudChangeToken> CloudChangeToken::unarchive(const QByteArray& bytes)
{
    if (bytes.size() != tokenBytes)
        return std::nullopt;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0;
    CloudChangeToken token;
    in >> magic >> token.generation >> token.sequence;
    // Sequence 0 is valid, the position of a zone without changes, but generation 0 is not: a
    // default token can be archived yet is not read back.
    if (in.status() != QDataStream::Ok || magic != tokenMagic || token.generation < 1
        || token.sequence < 0)
        return std::nullopt;
    return token;
}

} // namespace moxiwell
