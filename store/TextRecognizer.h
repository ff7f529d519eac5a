#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {
class Platform;
}

// Reads the text in image files, one image at a time, on a private serial worker (a pool of one
// low-priority thread named "com.tavrilo.app.text", created on first use and kept for the life of
// the process). Knows nothing of the history: the store decides what to read and keeps the result.
// The engine may read the pieces of one image on helper threads of its own, beside the worker.
//
// Thread safety: read() is called on the main thread and calls its completion there; only the
// engine (platform.textRecognition()) and the image decoding run on the worker.
namespace TextRecognizer {

// What reading one image file gave.
struct Reading {
    // The recognised lines joined with "\n" (no trailing line feed); the empty string when no
    // text was found or the file does not decode as an image; none when the engine failed.
    std::optional<QString> text;
    // The engine's error when text is none.
    QString error;
};

// Returns at once. The file is read on the worker; the completion is called once, on the main
// thread, with the text (none when the engine failed, after the error was logged), unless the
// context was destroyed meanwhile, in which case nothing is called or logged. Completions arrive
// in the order of the calls.
void read(platform::Platform& platform, const QString& imagePath, QObject* context,
          std::function<void(std::optional<QString>)> completion);

// The synchronous reading of one image file on the calling thread; read() runs it on the worker.
// Logs nothing.
Reading recognize(platform::Platform& platform, const QString& imagePath);

// The end of the run: the images still queued are dropped (their entries stay pending and are
// read at the next start), and the one being read is waited for up to `timeout`. True when no
// reading runs any more, on the worker or the engine's helpers; false when one still does, and
// the process must then end without running its static destructors under it.
bool finish(std::chrono::milliseconds timeout);

// Blocks until the worker has finished everything queued so far (the completions may still be
// waiting in the main thread's event queue). For tests and benchmarks, whose platform must
// outlive the work.
void waitForIdle();

} // namespace TextRecognizer
