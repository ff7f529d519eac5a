#pragma once

#include "platform/TextRecognition.h"

namespace platform {

// Text recognition with Tesseract, Korean then English, one result line per text line.
class TesseractTextRecognition final : public TextRecognitionEngine {
public:
    std::variant<QStringList, QString> recognize(const QImage& image) override;
};

} // namespace platform
