#include "pictures/PictureRows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace halvorine::pictures {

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

// The four bytes of a pixel spread to the four 16-bit lanes of a 64-bit
// number, so that one multiplication weighs all four channels (no lane can
// overflow into the next: 255 x 256 < 65536). Stored, the lanes are four
// 16-bit channel values in order, on a little-endian machine.
inline std::uint64_t Spread(const std::uint8_t* pixel) {
  std::uint32_t v;
  std::memcpy(&v, pixel, 4);
  return (v & 0xFFu) | (static_cast<std::uint64_t>(v & 0xFF00u) << 8) | (static_cast<std::uint64_t>(v & 0xFF0000u) << 16) |
         (static_cast<std::uint64_t>(v & 0xFF000000u) << 24);
}
inline std::uint32_t Pack(std::uint64_t lanes) {
  return static_cast<std::uint32_t>((lanes & 0xFF) | ((lanes >> 8) & 0xFF00) | ((lanes >> 16) & 0xFF0000) |
                                    ((lanes >> 24) & 0xFF000000));
}
constexpr std::uint64_t kLaneLow8 = 0x00FF00FF00FF00FFull;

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
    if (row % 2 == 0) {  // the sums of pairs of pixels, kept for the next row
      for (int x = 0; x < out_width_; ++x) {
        std::uint64_t sum = Spread(in + 8 * x) + Spread(in + 8 * x + 4);
        std::memcpy(&pending_[static_cast<std::size_t>(x) * 4], &sum, 8);
      }
      return nullptr;
    }
    for (int x = 0; x < out_width_; ++x) {
      std::uint64_t above;
      std::memcpy(&above, &pending_[static_cast<std::size_t>(x) * 4], 8);
      // (a + b + c + d + 2) / 4 in every lane; a lane's sum stays below
      // 1024, and what a shift moves into the lane below is masked off.
      std::uint64_t sum = above + Spread(in + 8 * x) + Spread(in + 8 * x + 4) + 0x0002000200020002ull;
      std::uint32_t pixel = Pack((sum >> 2) & kLaneLow8);
      std::memcpy(&out_[static_cast<std::size_t>(x) * 4], &pixel, 4);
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
#ifdef __SSE2__
    weights_.resize(x0_.size());
    for (std::size_t x = 0; x < x0_.size(); ++x) {
      auto first = static_cast<std::int16_t>(256 - wx_[x]), second = static_cast<std::int16_t>(wx_[x]);
      weights_[x] = {first, first, first, first, second, second, second, second};
    }
#endif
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
    WeighAcross(row, across_[r % 2].data());
    // Every output row whose lower source row is this one.
    while (next_out_ < target_height_) {
      double fy = std::clamp((next_out_ + 0.5) * sy_ - 0.5, 0.0, last_height_ - 1.0);
      int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, last_height_ - 1);
      if (y1 > r) break;
      const int wy = static_cast<int>((fy - y0) * 256 + 0.5);
      WeighDown(across_[y0 % 2].data(), across_[y1 % 2].data(), wy, out_row_.data(), out_row_.size());
      writer_.Write(next_out_++, out_row_.data());
    }
  }

  // Each output column from its two source pixels: a(256 - w) + bw, in
  // 16 bits a channel.
  void WeighAcross(const std::uint8_t* row, std::uint16_t* across) const {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x < target_width_; ++x) {
      const auto i = static_cast<std::size_t>(x);
      std::uint32_t a, b;
      std::memcpy(&a, row + x0_[i] * 4, 4);
      std::memcpy(&b, row + x1_[i] * 4, 4);
      // Both pixels in eight 16-bit lanes, times their weights; the halves added.
      __m128i lanes = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)),
                                                           _mm_cvtsi32_si128(static_cast<int>(b))),
                                        zero);
      __m128i weighed = _mm_mullo_epi16(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_[i].data())));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(across + i * 4), _mm_add_epi16(weighed, _mm_srli_si128(weighed, 8)));
    }
#endif
    for (; x < target_width_; ++x) {
      const auto i = static_cast<std::size_t>(x);
      const auto w = static_cast<std::uint64_t>(wx_[i]);
      std::uint64_t weighed = Spread(row + x0_[i] * 4) * (256 - w) + Spread(row + x1_[i] * 4) * w;
      std::memcpy(across + i * 4, &weighed, 8);
    }
  }

  // Each output channel from the weighed rows above and below:
  // (top(256 - wy) + bottom wy + 32768) / 65536.
  static void WeighDown(const std::uint16_t* top, const std::uint16_t* bottom, int wy, std::uint8_t* out, std::size_t n) {
    const std::uint32_t upper = 256 - static_cast<std::uint32_t>(wy), lower = static_cast<std::uint32_t>(wy);
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i up = _mm_set1_epi16(static_cast<short>(upper)), low = _mm_set1_epi16(static_cast<short>(lower));
    const __m128i half = _mm_set1_epi32(32768);
    for (; i + 8 <= n; i += 8) {
      __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
      // 32-bit products from their low and high halves.
      __m128i tl = _mm_mullo_epi16(t, up), th = _mm_mulhi_epu16(t, up);
      __m128i bl = _mm_mullo_epi16(b, low), bh = _mm_mulhi_epu16(b, low);
      __m128i first = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh)), half);
      __m128i second = _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh)), half);
      first = _mm_srli_epi32(first, 16);
      second = _mm_srli_epi32(second, 16);
      // Each result fits a byte: packed down through signed 16 bits (all below 256).
      __m128i words = _mm_packs_epi32(first, second);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<std::uint8_t>((top[i] * upper + bottom[i] * lower + 32768) >> 16);
  }

  int upright_width_, upright_height_;
  int target_width_ = 0, target_height_ = 0;
  int in_height_ = 0, rows_in_ = 0, stored_width_ = 0;
  std::vector<Halving> halvings_;
  int last_width_ = 0, last_height_ = 0, last_rows_ = 0, next_out_ = 0;
  std::vector<int> x0_, x1_, wx_;
#ifdef __SSE2__
  std::vector<std::array<std::int16_t, 8>> weights_;  // per output column: four of 256 - w, four of w
#endif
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

}  // namespace halvorine::pictures
