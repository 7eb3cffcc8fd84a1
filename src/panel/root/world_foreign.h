#pragma once
// The world model's QML name, so that the panel root takes it as a typed property.

#include "world/world_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

struct WorldModelForeign {
    Q_GADGET
    QML_FOREIGN(moxiwell::WorldModel)
    QML_NAMED_ELEMENT(WorldModel)
    QML_UNCREATABLE("The world model is owned by the panel controller")
};

} // namespace moxiwell
