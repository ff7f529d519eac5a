#pragma once

#include "platform/TextRecognition.h"

namespace platform {

// Text recognition with Tesseract 5, Korean and English: the image is cut into its pieces of text
// (recognition/TextRegions), each piece is turned dark on light, scaled to the line height Tesseract reads
// best and read as one line, on up to six threads (never more than half of the cores); each
// word comes from the Korean or the English model, whichever read it better. One result line per
// piece, in reading order. Pieces of very low confidence (the noise Tesseract reads into icons,
// pictures and ragged edges) and blank lines are dropped.
//
// Thread safety: recognize() may be called on any thread but the main one; it hands the pieces to
// up to six reading threads and waits for them. Each reading thread gets its own engine, loaded
// on its first piece (loading the two languages takes about 0.2 s) and ended with the thread
// after half a minute without work, when its memory is given back to the system.
//
// Tesseract wants two settings of the whole process, which only main() can make safely, before
// the threads that could read them start: LC_NUMERIC "C" (Tesseract reads the numbers of its
// data files with the C library) and OMP_THREAD_LIMIT=1 (where Tesseract loads the OpenMP
// runtime itself, the runtime reads its limit then). The engine only checks the first.
class TesseractTextRecognition final : public TextRecognitionEngine {
public:
    std::variant<QStringList, QString> recognize(const QImage& image) override;
};

} // namespace platform
