// The default window icon, drawn at compile time into constant pixels: a
// dark slate rounded square with a white bar at the left and a white block
// over a pale blue block at the right, edges anti-aliased.
#include <array>

#include "context/context.h"

namespace tovrik::context {
namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis, for edge coverage

struct Rgb {
  int r, g, b;
};
constexpr Rgb kSlate{52, 70, 93};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kPaleBlue{157, 179, 206};

constexpr bool in_rect(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The 28 x 28 square on a 2-pixel margin, corners rounded with radius 6.
constexpr bool in_square(double x, double y) {
  constexpr double lo = 2, hi = 30, r = 6;
  if (!in_rect(x, y, lo, lo, hi, hi)) return false;
  double cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
  double cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
  double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

constexpr Rgb colour_at(double x, double y) {
  if (in_rect(x, y, 8, 8, 12, 24)) return kWhite;      // the bar, 4 x 16
  if (in_rect(x, y, 15, 8, 24, 15)) return kWhite;     // upper block
  if (in_rect(x, y, 15, 17, 24, 24)) return kPaleBlue;  // lower block
  return kSlate;
}

constexpr std::array<uint8_t, kSize * kSize * 4> draw() {
  std::array<uint8_t, kSize * kSize * 4> px{};
  for (int py = 0; py < kSize; ++py) {
    for (int pxl = 0; pxl < kSize; ++pxl) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = pxl + (sx + 0.5) / kSamples;
          double y = py + (sy + 0.5) / kSamples;
          if (!in_square(x, y)) continue;
          Rgb c = colour_at(x, y);
          r += c.r, g += c.g, b += c.b, ++covered;
        }
      }
      auto* out = &px[static_cast<size_t>((py * kSize + pxl) * 4)];
      if (covered == 0) continue;
      out[0] = static_cast<uint8_t>(r / covered);
      out[1] = static_cast<uint8_t>(g / covered);
      out[2] = static_cast<uint8_t>(b / covered);
      out[3] = static_cast<uint8_t>(255 * covered / (kSamples * kSamples));
    }
  }
  return px;
}

constexpr auto kPixels = draw();

}  // namespace

std::span<const uint8_t> default_window_icon_pixels() { return kPixels; }

}  // namespace tovrik::context
