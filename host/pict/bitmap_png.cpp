/*
 * Encodes the first bitmap's rows to PNG as the picture reader delivers them, and only flags other
 * drawing. Whether that PNG can stand for the picture is known once the walk has ended, so Result
 * comes after ReadPict.
 */
#include "host/pict/bitmap_png.h"

#include <memory>

#include "host/pict/pict_reader.h"
#include "host/pict/png_writer.h"

namespace mwp1::host::pict {
namespace {

// Writes the first bitmap as PNG, and notes anything that would make it not the whole picture.
class OneBitmap : public Canvas {
public:
    void Line(const DrawState &, Point, Point) override { other_ = true; }
    void DrawShape(const DrawState &, const Shape &) override { other_ = true; }
    void Text(const DrawState &, Point, const std::string &) override { other_ = true; }
    bool BeginBitmap(const Bitmap &bitmap) override {
        // Refusing a second bitmap makes ReadPict pass over its rows without calling EndBitmap;
        // the count of 2 then makes Result return nothing.
        if (++bitmaps_ > 1) return false;
        bitmap_ = bitmap;
        writer_ = std::make_unique<PngWriter>(png_, bitmap.width, bitmap.height);
        return true;
    }
    void BitmapRow(const uint8_t *rgb) override {
        if (writer_) writer_->Row(rgb);
    }
    void EndBitmap() override {
        if (writer_) writer_->Finish();
        writer_.reset();
    }

    // The PNG when the picture was this bitmap alone, filling `frame`.
    BitmapPng Result(const PictInfo &info) {
        const Rect &d = bitmap_.destination, &f = info.frame;
        // EndBitmap also runs when the rows break off early, so a finished PNG proves nothing
        // without info.ok, set at the end-of-picture opcode.
        const bool whole = info.ok && bitmaps_ == 1 && !other_ && d.top == f.top &&
                           d.left == f.left && d.bottom == f.bottom && d.right == f.right;
        if (!whole) return {};
        // Moves png_ out, so Result can deliver it only once.
        return {std::move(png_), bitmap_.width, bitmap_.height};
    }

private:
    bool other_ = false;
    int bitmaps_ = 0;
    Bitmap bitmap_;
    std::string png_;
    std::unique_ptr<PngWriter> writer_;
};

}  // namespace

BitmapPng PictBitmapAsPng(const uint8_t *data, size_t size) {
    OneBitmap canvas;
    const PictInfo info = ReadPict(data, size, canvas);
    return canvas.Result(info);
}

}  // namespace mwp1::host::pict
