#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QImage;

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// Runs the event loop for a while, so queued calls and zero-delay timers have run.
void spin(int ms = 0);

// Runs the event loop until the zero-delay timers and queued calls posted before this call have
// run, and what they posted in turn (a timer that queues a call): the sign that the code under
// test has handled what it handed to the event loop, also when it then did nothing.
bool waitForQueuedWork(int timeoutMs = 20000);

// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// The template of a temporary folder for local sockets (a D-Bus daemon's, a local server's):
// under /tmp, because the suite's own temporary folder lies below the checkout, which may be
// deeper than a socket address (107 bytes) allows.
inline constexpr const char* socketFolderTemplate = "/tmp/sorvel-test-XXXXXX";

// The permission bits of a file or folder (a link's own), or 0 when there is none.
unsigned fileMode(const QString& path);

// A folder made read-only for this process: by its mode, or, for root, whom modes do not stop,
// by a read-only bind mount over it (lazily unmounted, so files still open below it keep their
// connection). Undone when the object goes; check ok (false where neither works here).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    void undo();

    bool ok { false };

private:
    QString m_folder;
    bool m_mounted { false };
};

// The image in a file format ("PNG", "BMP", …), as another program would copy or save it.
QByteArray encoded(const QImage& image, const char* format);

// The colour that covers most of a picture (a window's background) and the contrast, by the given
// measure, of the pixel that stands out from it most (its strongest text).
std::pair<QRgb, double> backgroundAndTextContrast(const QImage& image,
                                                  const std::function<double(const QColor&, const QColor&)>& contrast);

} // namespace testsupport
