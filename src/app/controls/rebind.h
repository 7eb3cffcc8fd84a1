// The shape every view-model setter of an object-valued property shares (the store, the
// panel's state, a controller): nothing when the object is the same; otherwise the old
// object's connections to the receiver are dropped before the new one is taken.
#pragma once

#include <QObject>
#include <QPointer>

#include <type_traits>

namespace moxiwell {

// Points `member` at `next`. Returns false when it already pointed there; otherwise the
// caller connects the new object's signals (when it is not null) and emits the change.
template <typename T>
bool rebind(QPointer<T>& member, std::type_identity_t<T>* next, const QObject* receiver)
{
    if (member == next)
        return false;
    if (member)
        QObject::disconnect(member, nullptr, receiver, nullptr);
    member = next;
    return true;
}

} // namespace moxiwell
