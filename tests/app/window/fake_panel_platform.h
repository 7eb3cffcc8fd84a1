#pragma once

#include "app/window/panel_controller.h"
#include "app/window/panel_platform.h"
#include "app/window/panel_state.h"

#include "support/fake_world_web.h"
#include "support/log_capture.h"
#include "support/manual_scheduler.h"

#include <QMetaMethod>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace moxiwell::test {

// What happened to one fake window; it outlives the window so that tests can look back.
struct WindowLog {
    int number = 0;
    std::vector<std::pair<QRectF, bool>> frames{}; // every setFrame with its display flag
    QRectF frame{};
    bool visible = false;
    int keyed = 0;
    int orderedOut = 0;
    bool detached = false;
    bool destroyed = false;
};

class FakeWindow final : public PanelWindowPort {
public:
    explicit FakeWindow(std::shared_ptr<WindowLog> log) : log_(std::move(log)) {}
    ~FakeWindow() override { log_->destroyed = true; }

    void setFrame(const QRectF& frame, bool display) override
    {
        log_->frames.emplace_back(frame, display);
        log_->frame = frame;
    }
    [[nodiscard]] QRectF frame() const override { return log_->frame; }
    void makeKeyAndOrderFront() override
    {
        ++log_->keyed;
        log_->visible = true;
    }
    void orderOut() override
    {
        ++log_->orderedOut;
        log_->visible = false;
    }
    [[nodiscard]] bool shown() const override { return log_->visible; }
    void detach() override
    {
        log_->detached = true;
        onCancel = nullptr;
        onResignKey = nullptr;
    }
    [[nodiscard]] WindowReport report() const override
    {
        return {.visible = log_->visible, .onScreen = log_->visible, .frame = log_->frame};
    }

private:
    std::shared_ptr<WindowLog> log_;
};

// Screens, pointer and windows set by the test; the monitors are the signals' connections.
class FakePanelPlatform final : public PanelPlatform {
public:
    QList<ScreenInfo> screenList{};
    std::optional<ScreenInfo> main{};
    QPointF pointerAt{};
    std::vector<std::shared_ptr<WindowLog>> windows{};
    // The root view lays the card out at the expected size whenever the geometry changes;
    // tests of the draw check turn that off.
    bool drawsCard = true;

    [[nodiscard]] QList<ScreenInfo> screens() const override { return screenList; }
    [[nodiscard]] std::optional<ScreenInfo> mainScreen() const override { return main; }
    [[nodiscard]] QPointF pointer() const override { return pointerAt; }
    [[nodiscard]] std::unique_ptr<PanelWindowPort> makeWindow(PanelState& state, WorldModel&) override
    {
        if (windows.empty()) {
            const auto layOut = [this, &state] {
                if (drawsCard)
                    state.setCardDrawn(expectedCardSize(state.geometry()));
            };
            layOut();
            connect(&state, &PanelState::geometryChanged, this, layOut);
        }
        auto log = std::make_shared<WindowLog>();
        log->number = static_cast<int>(windows.size());
        windows.push_back(log);
        return std::make_unique<FakeWindow>(log);
    }
    [[nodiscard]] QString frontmostApplication() const override { return QStringLiteral("?"); }

    [[nodiscard]] int listeners(void (PanelPlatform::*signal)()) const
    {
        const QByteArray signature = "2" + QMetaMethod::fromSignal(signal).methodSignature();
        return receivers(signature.constData());
    }
    [[nodiscard]] WindowLog& current() const { return *windows.back(); }
};

// A plain screen without a camera housing, in the panel's bottom-left coordinates; the
// desktop's top bar is 28 points.
inline ScreenInfo plainScreen(QRectF frame)
{
    return {.frame = frame,
            .visibleFrame = QRectF(frame.x(), frame.y(), frame.width(), frame.height() - 28)};
}


// The controller on one 1440×900 screen with the pointer mid-screen, a manual scheduler and
// the panel's log captured.
class PanelFixture : public ::testing::Test {
protected:
    static inline const ScreenInfo mainScreen = plainScreen(QRectF(0, 0, 1440, 900));

    explicit PanelFixture(std::function<void()> reloadStore = nullptr)
    {
        platform.screenList = {mainScreen};
        platform.main = mainScreen;
        platform.pointerAt = {700, 500};
        controller = std::make_unique<PanelController>(platform, scheduler, std::move(reloadStore));
        controller->world().setWebFactory(webs.factory());
    }

    PanelState& state() { return controller->state(); }
    WindowLog& window() { return platform.current(); }

    ManualScheduler scheduler;
    FakePanelPlatform platform;
    FakeWorldWebFactory webs;
    LogCapture log;
    std::unique_ptr<PanelController> controller;
};

} // namespace moxiwell::test
