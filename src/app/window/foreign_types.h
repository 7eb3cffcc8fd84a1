#pragma once
// QML names for objects of the libraries below the views (the store, the world model), so
// that views can take them as typed required properties and hand them to their view-models.

#include "model/store.h"
#include "world/world_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

struct StoreForeign {
    Q_GADGET
    QML_FOREIGN(moxiwell::Store)
    QML_NAMED_ELEMENT(Store)
    QML_UNCREATABLE("The store is created by the application")
};

struct WorldModelForeign {
    Q_GADGET
    QML_FOREIGN(moxiwell::WorldModel)
    QML_NAMED_ELEMENT(WorldModel)
    QML_UNCREATABLE("The world model is owned by the panel controller")
};

} // namespace moxiwell
