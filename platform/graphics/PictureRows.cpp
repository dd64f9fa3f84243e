#include "platform/graphics/PictureRows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace halvorine::d3d {

void UprightPosition(int orientation, int w, int h, int x, int y, int* ux, int* uy) {
  switch (orientation) {
    case 2: *ux = w - 1 - x, *uy = y; break;
    case 3: *ux = w - 1 - x, *uy = h - 1 - y; break;
    case 4: *ux = x, *uy = h - 1 - y; break;
    case 5: *ux = y, *uy = x; break;
    case 6: *ux = h - 1 - y, *uy = x; break;
    case 7: *ux = h - 1 - y, *uy = w - 1 - x; break;
    case 8: *ux = y, *uy = w - 1 - x; break;
    default: *ux = x, *uy = y;
  }
}

namespace {

// Writes the stored rows of a width x height picture into the upright image.
class UprightWriter {
 public:
  void Start(int width, int height, int orientation, Image* image) {
    w_ = width, h_ = height, orientation_ = (orientation >= 1 && orientation <= 8) ? orientation : 1;
    image_ = image;
    const bool turned = orientation_ >= 5;
    image->width = turned ? height : width;
    image->height = turned ? width : height;
    image->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  }
  void Write(int y, const std::uint8_t* row) {
    std::uint8_t* out = image_->rgba.data();
    const std::size_t upright_width = static_cast<std::size_t>(image_->width);
    if (orientation_ == 1 || orientation_ == 4) {  // whole rows, possibly in reverse order
      int uy = orientation_ == 1 ? y : h_ - 1 - y;
      std::memcpy(out + static_cast<std::size_t>(uy) * upright_width * 4, row, static_cast<std::size_t>(w_) * 4);
      return;
    }
    for (int x = 0; x < w_; ++x) {
      int ux = 0, uy = 0;
      UprightPosition(orientation_, w_, h_, x, y, &ux, &uy);
      std::memcpy(out + (static_cast<std::size_t>(uy) * upright_width + static_cast<std::size_t>(ux)) * 4,
                  row + static_cast<std::size_t>(x) * 4, 4);
    }
  }

 private:
  int w_ = 0, h_ = 0, orientation_ = 1;
  Image* image_ = nullptr;
};

class Whole final : public RowSink {
 public:
  bool Begin(int width, int height, int orientation, std::string* error) override {
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > kPictureMemoryBudget) {
      *error = "picture too large to hold at its own size (" + std::to_string(width) + " x " + std::to_string(height) +
               ")";
      return false;
    }
    writer_.Start(width, height, orientation, &image_);
    width_ = width, height_ = height;
    return true;
  }
  void Row(const std::uint8_t* rgba) override {
    if (next_ < height_) writer_.Write(next_++, rgba);
  }
  void FillRemainingRows(const std::uint8_t rgba[4]) override {
    PixelBuffer row(static_cast<std::size_t>(width_) * 4);
    for (std::size_t i = 0; i < row.size(); i += 4) std::memcpy(&row[i], rgba, 4);
    while (next_ < height_) writer_.Write(next_++, row.data());
  }
  Image Finish() override {
    static const std::uint8_t kBlack[4] = {0, 0, 0, 255};
    if (next_ < height_) FillRemainingRows(kBlack);  // never leave rows unwritten
    return std::move(image_);
  }

 private:
  UprightWriter writer_;
  Image image_;
  int width_ = 0, height_ = 0, next_ = 0;
};

// One 2 x 2 box-filter halving, a row at a time: each pair of input rows
// gives one output row, (a + b + c + d + 2) / 4, as a whole-picture halving
// would. An odd last row or column is left out.
class Halving {
 public:
  void Start(int width, int height) {
    out_width_ = std::max(1, width / 2);
    out_height_ = std::max(1, height / 2);
    pending_.assign(static_cast<std::size_t>(out_width_) * 4, 0);
    out_.resize(static_cast<std::size_t>(out_width_) * 4);
    row_ = 0;
  }
  int out_width() const { return out_width_; }
  int out_height() const { return out_height_; }
  // The halved row, when this input row completed one.
  const std::uint8_t* Push(const std::uint8_t* in) {
    const int row = row_++;
    if (row >= 2 * out_height_) return nullptr;  // the odd last row
    if (row % 2 == 0) {
      for (int x = 0; x < out_width_; ++x)
        for (int k = 0; k < 4; ++k)
          pending_[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(k)] =
              static_cast<std::uint16_t>(in[(2 * x) * 4 + k] + in[(2 * x + 1) * 4 + k]);
      return nullptr;
    }
    for (int x = 0; x < out_width_; ++x)
      for (int k = 0; k < 4; ++k) {
        std::size_t at = static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(k);
        out_[at] = static_cast<std::uint8_t>(
            (pending_[at] + in[(2 * x) * 4 + k] + in[(2 * x + 1) * 4 + k] + 2) / 4);
      }
    return out_.data();
  }

 private:
  int out_width_ = 0, out_height_ = 0, row_ = 0;
  std::vector<std::uint16_t> pending_;
  PixelBuffer out_;
};

class Resampling final : public RowSink {
 public:
  Resampling(int width, int height) : upright_width_(width), upright_height_(height) {}

  bool Begin(int width, int height, int orientation, std::string* error) override {
    // A few rows of the stored width at a time: refused only when even that is too much.
    if (static_cast<std::uint64_t>(width) * 16 > kPictureMemoryBudget) {
      *error = "picture too wide (" + std::to_string(width) + " pixels)";
      return false;
    }
    // The target in the stored picture's terms, turned upright at the end.
    target_width_ = upright_width_, target_height_ = upright_height_;
    StoredSize(orientation, &target_width_, &target_height_);
    writer_.Start(target_width_, target_height_, orientation, &image_);
    in_height_ = height;
    stored_width_ = width;

    int w = width, h = height;
    while (w >= 2 * target_width_ && h >= 2 * target_height_) {
      halvings_.emplace_back();
      halvings_.back().Start(w, h);
      w = halvings_.back().out_width();
      h = halvings_.back().out_height();
    }
    last_width_ = w, last_height_ = h;
    // Per output column: the two source columns and the second one's weight.
    x0_.resize(static_cast<std::size_t>(target_width_));
    x1_.resize(x0_.size());
    wx_.resize(x0_.size());
    const double sx = static_cast<double>(w) / target_width_;
    for (int x = 0; x < target_width_; ++x) {
      double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, w - 1.0);
      x0_[static_cast<std::size_t>(x)] = static_cast<int>(fx);
      x1_[static_cast<std::size_t>(x)] = std::min(x0_[static_cast<std::size_t>(x)] + 1, w - 1);
      wx_[static_cast<std::size_t>(x)] = static_cast<int>((fx - x0_[static_cast<std::size_t>(x)]) * 256 + 0.5);
    }
    sy_ = static_cast<double>(h) / target_height_;
    for (auto& row : across_) row.resize(static_cast<std::size_t>(target_width_) * 4);
    out_row_.resize(static_cast<std::size_t>(target_width_) * 4);
    return true;
  }

  void Row(const std::uint8_t* rgba) override {
    if (rows_in_ >= in_height_) return;
    ++rows_in_;
    const std::uint8_t* row = rgba;
    for (Halving& halving : halvings_) {
      row = halving.Push(row);
      if (!row) return;
    }
    LastLevelRow(row);
  }

  void FillRemainingRows(const std::uint8_t rgba[4]) override {
    if (rows_in_ >= in_height_) return;
    // A constant row stays constant through every step. Once each halving
    // has been fed enough of them to pass only constant rows on, and the
    // last step holds two, every output row still to come is that colour.
    const std::size_t settle = (std::size_t{4} << halvings_.size()) + 4;
    PixelBuffer constant(static_cast<std::size_t>(stored_width_) * 4);
    for (std::size_t i = 0; i < constant.size(); i += 4) std::memcpy(&constant[i], rgba, 4);
    for (std::size_t i = 0; i < settle && rows_in_ < in_height_; ++i) Row(constant.data());
    PixelBuffer out(static_cast<std::size_t>(target_width_) * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) std::memcpy(&out[i], rgba, 4);
    while (next_out_ < target_height_) writer_.Write(next_out_++, out.data());
    rows_in_ = in_height_;
  }

  Image Finish() override {
    static const std::uint8_t kBlack[4] = {0, 0, 0, 255};
    if (rows_in_ < in_height_) FillRemainingRows(kBlack);  // never leave rows unwritten
    return std::move(image_);
  }

 private:
  // The last step: bilinear, horizontally into `across_`, then between two rows.
  void LastLevelRow(const std::uint8_t* row) {
    const int r = last_rows_++;
    std::vector<std::uint16_t>& across = across_[r % 2];
    for (int x = 0; x < target_width_; ++x) {
      const std::uint8_t* a = row + x0_[static_cast<std::size_t>(x)] * 4;
      const std::uint8_t* b = row + x1_[static_cast<std::size_t>(x)] * 4;
      const int w = wx_[static_cast<std::size_t>(x)];
      for (int k = 0; k < 4; ++k)
        across[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(k)] =
            static_cast<std::uint16_t>(a[k] * (256 - w) + b[k] * w);
    }
    // Every output row whose lower source row is this one.
    while (next_out_ < target_height_) {
      double fy = std::clamp((next_out_ + 0.5) * sy_ - 0.5, 0.0, last_height_ - 1.0);
      int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, last_height_ - 1);
      if (y1 > r) break;
      const int wy = static_cast<int>((fy - y0) * 256 + 0.5);
      const std::vector<std::uint16_t>& top = across_[y0 % 2];
      const std::vector<std::uint16_t>& bottom = across_[y1 % 2];
      for (std::size_t i = 0; i < out_row_.size(); ++i)
        out_row_[i] = static_cast<std::uint8_t>((top[i] * (256 - wy) + bottom[i] * wy + 32768) >> 16);
      writer_.Write(next_out_++, out_row_.data());
    }
  }

  int upright_width_, upright_height_;
  int target_width_ = 0, target_height_ = 0;
  int in_height_ = 0, rows_in_ = 0, stored_width_ = 0;
  std::vector<Halving> halvings_;
  int last_width_ = 0, last_height_ = 0, last_rows_ = 0, next_out_ = 0;
  std::vector<int> x0_, x1_, wx_;
  double sy_ = 1;
  std::vector<std::uint16_t> across_[2];
  PixelBuffer out_row_;
  UprightWriter writer_;
  Image image_;
};

class Cancellable final : public RowSink {
 public:
  Cancellable(std::unique_ptr<RowSink> sink, const std::atomic<bool>* cancelled)
      : sink_(std::move(sink)), cancelled_(cancelled) {}
  bool Begin(int width, int height, int orientation, std::string* error) override {
    Check();
    return sink_->Begin(width, height, orientation, error);
  }
  void Row(const std::uint8_t* rgba) override {
    if (++rows_ % 16 == 0) Check();
    sink_->Row(rgba);
  }
  void FillRemainingRows(const std::uint8_t rgba[4]) override { sink_->FillRemainingRows(rgba); }
  Image Finish() override { return sink_->Finish(); }

 private:
  void Check() const {
    if (cancelled_->load(std::memory_order_relaxed)) throw DecodeCancelled{};
  }
  std::unique_ptr<RowSink> sink_;
  const std::atomic<bool>* cancelled_;
  unsigned rows_ = 0;
};

}  // namespace

std::unique_ptr<RowSink> CancellableSink(std::unique_ptr<RowSink> sink, const std::atomic<bool>* cancelled) {
  return std::make_unique<Cancellable>(std::move(sink), cancelled);
}

std::unique_ptr<RowSink> WholePictureSink() { return std::make_unique<Whole>(); }
std::unique_ptr<RowSink> ResamplingSink(int width, int height) { return std::make_unique<Resampling>(width, height); }

}  // namespace halvorine::d3d
