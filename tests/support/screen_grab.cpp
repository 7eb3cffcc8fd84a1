// Saves a picture of the whole X screen, and prints the colour of one of its pixels.
// Usage: screen_grab FILE.png [X Y]   (prints "#rrggbb" for the pixel at X, Y)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fputs("usage: screen_grab FILE.png [X Y]\n", stderr);
        return 2;
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    if (argc == 4) {
        const QPoint at(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
        if (!image.rect().contains(at))
            return 1;
        std::printf("%s\n", qPrintable(image.pixelColor(at).name()));
    }
    return 0;
}
