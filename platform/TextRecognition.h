#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <variant>

// Finds the lines of text in an image, Korean first, then English.
//
// Thread safety: recognize() is called on the one recognition worker thread only; an engine may
// keep per-thread state (Tesseract is initialised once on that thread).
namespace platform {

class TextRecognitionEngine {
public:
    virtual ~TextRecognitionEngine() = default;
    // The recognised lines in reading order, or the error's description.
    virtual std::variant<QStringList, QString> recognize(const QImage& image) = 0;
};

} // namespace platform
