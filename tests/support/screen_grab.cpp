// Saves a picture of the whole X screen, and prints the colour of some of its pixels.
// Usage: screen_grab FILE.png [X Y]...   (prints "#rrggbb" for each pixel X, Y, one a line;
//                                         FILE "-" saves no picture)
// The pixels come from one picture, so that they can be compared with each other.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc % 2 != 0) {
        std::fputs("usage: screen_grab FILE.png [X Y]...\n", stderr);
        return 2;
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (image.isNull())
        return 1;
    const QByteArray file(argv[1]);
    if (file != "-" && !image.save(QString::fromLocal8Bit(file)))
        return 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        const QPoint at(QByteArray(argv[i]).toInt(), QByteArray(argv[i + 1]).toInt());
        if (!image.rect().contains(at))
            return 1;
        std::printf("%s\n", qPrintable(image.pixelColor(at).name()));
    }
    return 0;
}
