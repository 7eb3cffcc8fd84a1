#pragma once
// The springs every view animates with.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// A spring given as its response (seconds) and damping fraction, turned into the
// parameters of QML's SpringAnimation. QML's spring steps a velocity every 16 ms:
// v += spring · (target − x) − damping · v, x += v · 0.016; that is a mass–spring of
// stiffness spring / 0.016 and friction damping / 0.016 per unit mass. A spring of
// response T and damping fraction ζ has stiffness (2π / T)² and friction 4πζ / T.
struct SpringParameters {
    Q_GADGET
    QML_VALUE_TYPE(springParameters)
    Q_PROPERTY(double spring MEMBER spring CONSTANT)
    Q_PROPERTY(double damping MEMBER damping CONSTANT)
    Q_PROPERTY(int delay MEMBER delay CONSTANT)

public:
    double spring = 0;
    double damping = 0;
    int delay = 0; // ms before the spring starts

    [[nodiscard]] static SpringParameters of(double response, double dampingFraction,
                                             int delay = 0);
    friend bool operator==(const SpringParameters&, const SpringParameters&) = default;
};

// QML's access to the springs: `Springs.of(0.22, 0.85)`.
class Springs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] static moxiwell::SpringParameters of(double response,
                                                                   double dampingFraction,
                                                                   int delay = 0);
};

} // namespace moxiwell
