// The web engine's plugin: the program loads it when the world first opens.
#include "world/web/engine_view.h"

#include <QObject>
#include <QtPlugin>

namespace moxiwell {

class WorldWebEngine final : public QObject, public WorldWebPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MoxiwellWorldWebPlugin_iid)
    Q_INTERFACES(moxiwell::WorldWebPlugin)

public:
    std::unique_ptr<WorldWeb> create(const WorldWebOptions& options) override
    {
        return std::make_unique<EngineView>(options);
    }
};

} // namespace moxiwell

#include "plugin.moc"
