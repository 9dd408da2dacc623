#include "platform/render/software_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GRENADIER_RASTER_SSE2 1
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define GRENADIER_RASTER_NEON 1
#endif

namespace {
// --- Integer helpers ----------------------------------------------------------------------------

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return -FloorDiv(-a, b);
}

// round(x * y / 255) for x, y in 0..255, exactly, in operations that also fit 16-bit lanes.
inline int Mul255(int x, int y) {
  const int t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

inline uint32_t Pack(int r, int g, int b, int a, bool bgra) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(bgra ? b : r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(bgra ? r : b), static_cast<uint8_t>(a)};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// --- Triangles ----------------------------------------------------------------------------------

// A run of one pixel value: most of a frame's pixels are filled this way (the sky, the ground,
// panels), four at a time where the processor can.
inline void FillRun(uint32_t* out, int n, uint32_t value) {
  int k = 0;
#if GRENADIER_RASTER_SSE2
  const __m128i four = _mm_set1_epi32(static_cast<int>(value));
  for (; k + 3 < n; k += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), four);
#endif
  for (; k < n; ++k)
    out[k] = value;
}

// Positions in half pixels, as SDL's rasteriser holds them: pixel centres are odd numbers.
struct HalfPoint {
  int64_t x;
  int64_t y;
};

// The pixels of the target's clip that a triangle with corners `d` (in half pixels) can cover:
// columns x0..x1 and rows y0..y1, ends excluded; empty when x0 >= x1 or y0 >= y1.
struct PixelBox {
  int x0, x1, y0, y1;
};
PixelBox ClippedBox(const RasterTarget& target, const HalfPoint d[3]) {
  const int64_t minX = std::min({d[0].x, d[1].x, d[2].x});
  const int64_t maxX = std::max({d[0].x, d[1].x, d[2].x});
  const int64_t minY = std::min({d[0].y, d[1].y, d[2].y});
  const int64_t maxY = std::max({d[0].y, d[1].y, d[2].y});
  return {static_cast<int>(std::max<int64_t>(target.clipX0, minX / 2)),
          static_cast<int>(std::min<int64_t>(target.clipX1, maxX / 2)),
          static_cast<int>(std::max<int64_t>(target.clipY0, minY / 2)),
          static_cast<int>(std::min<int64_t>(target.clipY1, maxY / 2))};
}

inline int64_t Cross(HalfPoint a, HalfPoint b, int64_t cx, int64_t cy) {
  return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// Which edges own the pixel centres that lie exactly on them.
inline bool TopLeft(HalfPoint a, HalfPoint b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// Edge i of a triangle is the one facing corner i; its function is corner i's barycentric
// weight times the area (made positive by `sign`). Per pixel to the right it changes by stepX.
struct TriangleEdge {
  HalfPoint a;
  HalfPoint b;
  int64_t stepX;
  int64_t bias;  // -1 on edges that do not own the pixel centres lying on them
};
void EdgesOf(const HalfPoint d[3], bool clockwise, TriangleEdge e[3]) {
  const int64_t sign = clockwise ? 1 : -1;
  for (int i = 0; i < 3; ++i) {
    const HalfPoint a = d[(i + 1) % 3];
    const HalfPoint b = d[(i + 2) % 3];
    e[i] = {a, b, -(b.y - a.y) * 2 * sign, TopLeft(a, b, clockwise) ? 0 : -1};
  }
}

// The pixels of row `y` between columns x0 and x1 that the triangle covers: x0 + lo .. x0 + hi,
// end excluded; false when none. `w` receives each edge function at the centre of pixel x0.
bool RowSpan(const TriangleEdge e[3], int64_t sign, int x0, int x1, int y, int64_t w[3],
             int64_t& lo, int64_t& hi) {
  lo = 0;
  hi = x1 - x0;
  for (int i = 0; i < 3; ++i) {
    w[i] =
        Cross(e[i].a, e[i].b, 2 * static_cast<int64_t>(x0) + 1, 2 * static_cast<int64_t>(y) + 1) *
        sign;
    // Inside where w + stepX * k + bias >= 0.
    const int64_t at = w[i] + e[i].bias;
    if (e[i].stepX > 0) {
      lo = std::max(lo, CeilDiv(-at, e[i].stepX));
    } else if (e[i].stepX < 0) {
      hi = std::min(hi, FloorDiv(at, -e[i].stepX) + 1);
    } else if (at < 0) {
      hi = lo;
    }
  }
  return lo < hi;
}

// SDL cuts each position to whole pixels towards zero. Far-off positions (where SDL's own
// integer arithmetic would overflow) are held to a range this arithmetic keeps exact.
inline int64_t WholePixel(float v) {
  constexpr float kFar = 1 << 20;
  return static_cast<int64_t>(std::clamp(v, -kFar, kFar));
}

// One channel along a row: the interpolated numerator divided by the area, kept as quotient and
// remainder so that stepping a pixel stays exact without dividing.
struct ChannelStep {
  int64_t q = 0;
  int64_t r = 0;
  int64_t dq = 0;
  int64_t dr = 0;

  // The step per pixel is the triangle's; the start is the row's.
  void SetStep(int64_t step, int64_t area) {
    dq = FloorDiv(step, area);
    dr = step - dq * area;
  }
  void Start(int64_t numerator, int64_t area) {
    q = numerator / area;  // numerator >= 0 inside the triangle
    r = numerator - q * area;
  }
  void Next(int64_t area) {
    q += dq;
    r += dr;
    if (r >= area) {
      r -= area;
      ++q;
    }
  }
};

void FillTriangle(const RasterTarget& target, const RenderVertex* const v[3], Float2 scale,
                  int offsetX, int offsetY) {
  HalfPoint d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = {(WholePixel(v[i]->position.x * scale.x) + offsetX) * 2,
            (WholePixel(v[i]->position.y * scale.y) + offsetY) * 2};
  }
  int64_t area = Cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return;
  const PixelBox box = ClippedBox(target, d);
  const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
  if (x0 >= x1 || y0 >= y1) return;

  const bool clockwise = area > 0;
  const int64_t sign = clockwise ? 1 : -1;
  area *= sign;
  TriangleEdge e[3];
  EdgesOf(d, clockwise, e);
  const Rgba c[3] = {v[0]->color, v[1]->color, v[2]->color};
  const bool uniform = c[0] == c[1] && c[1] == c[2];
  const uint32_t flat = Pack(c[0].r, c[0].g, c[0].b, c[0].a, target.bgra);
  auto channel = [&](int i, int k) {
    const Rgba& x = c[i];
    return k == 0 ? x.r : k == 1 ? x.g : k == 2 ? x.b : x.a;
  };
  ChannelStep ch[4];
  bool constant = true;  // along the rows (a gradient across them, like the sky's)
  for (int k = 0; k < 4; ++k) {
    int64_t step = 0;
    for (int i = 0; i < 3; ++i)
      step += e[i].stepX * channel(i, k);
    ch[k].SetStep(step, area);
    constant = constant && step == 0;
  }

  for (int y = y0; y < y1; ++y) {
    int64_t w[3], lo, hi;
    if (!RowSpan(e, sign, x0, x1, y, w, lo, hi)) continue;
    auto* row = reinterpret_cast<uint32_t*>(target.pixels + static_cast<size_t>(y) * target.pitch);
    uint32_t* out = row + x0 + lo;
    const int n = static_cast<int>(hi - lo);
    if (uniform) {
      FillRun(out, n, flat);
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      int64_t numerator = 0;
      for (int i = 0; i < 3; ++i)
        numerator += (w[i] + e[i].stepX * lo) * channel(i, k);
      ch[k].Start(numerator, area);
    }
    if (constant) {
      FillRun(out, n,
              Pack(static_cast<int>(ch[0].q), static_cast<int>(ch[1].q), static_cast<int>(ch[2].q),
                   static_cast<int>(ch[3].q), target.bgra));
      continue;
    }
    for (int k = 0; k < n; ++k) {
      out[k] = Pack(static_cast<int>(ch[0].q), static_cast<int>(ch[1].q), static_cast<int>(ch[2].q),
                    static_cast<int>(ch[3].q), target.bgra);
      for (ChannelStep& s : ch)
        s.Next(area);
    }
  }
}

// --- Pictures -----------------------------------------------------------------------------------

struct Direction {
  float x;
  float y;
};

const Direction* Directions() {
  static const auto table = [] {
    std::array<Direction, PictureOutline::kSides> d{};
    for (int k = 0; k < PictureOutline::kSides; ++k) {
      const double angle = 2.0 * std::numbers::pi * k / PictureOutline::kSides;
      d[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)),
                                   static_cast<float>(std::sin(angle))};
    }
    return d;
  }();
  return table.data();
}

// How a tint scales premultiplied texels: colour by its colour times its alpha, alpha by alpha.
struct TintFactors {
  bool white = true;
  int m[4] = {255, 255, 255, 255};
};

TintFactors FactorsOf(Rgba tint) {
  TintFactors f;
  f.white = tint == Rgba{};
  f.m[0] = Mul255(tint.r, tint.a);
  f.m[1] = Mul255(tint.g, tint.a);
  f.m[2] = Mul255(tint.b, tint.a);
  f.m[3] = tint.a;
  return f;
}

// Texel coordinates of a row's samples: 16.16 fixed point texel indices (the sample sits between
// texel fu >> 16 and the next, the fraction the weight of the next), stepping per pixel.
struct RowSamples {
  int64_t fu;  // at pixel xa
  int64_t fv;
  int64_t du;
  int64_t dv;
  int xa;
};

// Halves away from zero, as std::llround, without a library call.
inline int64_t RoundToInt(float x) {
  return static_cast<int64_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

// Where along each row of a quad the pixels worth visiting lie: bounds of the form n . (u, v) <=
// limit on the texel index coordinates of the samples (the picture's rectangle, a picture's
// outline). Along a row, each bound limits the pixels on one side, and where that limit lies
// moves linearly from row to row, so a row costs a multiply-add per bound. Rounding is met with
// a pixel of slack at each end: these bounds only save work, the caller settles the ends.
class RowBounds {
 public:
  static constexpr int kMax = PictureOutline::kSides + 4;

  // Samples of pixel x of row y sit at texel indices
  // (u, v) = start + (x - xa) * step + (y - ya) * down.
  RowBounds(Float2 start, Float2 step, Float2 down, int xa, int ya)
      : m_start(start), m_step(step), m_down(down), m_xa(xa), m_ya(ya) {}

  void Add(float nx, float ny, float limit) {
    const float at = nx * m_start.x + ny * m_start.y;  // along n at (xa, ya)
    const float perPixel = nx * m_step.x + ny * m_step.y;
    const float perRow = nx * m_down.x + ny * m_down.y;
    if (std::fabs(perPixel) < 1e-6f) {
      // Along the rows: only which rows lie inside moves.
      m_rowLimit[m_flat] = limit - at;
      m_rowStep[m_flat] = perRow;
      ++m_flat;
      return;
    }
    // The row's limit, at x = base + (y - ya) * slope.
    const float base = static_cast<float>(m_xa) + (limit - at) / perPixel;
    const float slope = -perRow / perPixel;
    if (perPixel > 0.0f) {
      m_hiBase[m_his] = base;
      m_hiSlope[m_his] = slope;
      ++m_his;
    } else {
      m_loBase[m_los] = base;
      m_loSlope[m_los] = slope;
      ++m_los;
    }
  }

  // A footprint lies within one texel of its sample in each axis, so a sample further than
  // |n.x| + |n.y| beyond the outline along a direction n reads only transparent texels.
  void AddOutline(const PictureOutline& outline) {
    const Direction* dir = Directions();
    for (int k = 0; k < PictureOutline::kSides; ++k) {
      Add(dir[k].x, dir[k].y,
          outline.reach[k] + std::fabs(dir[k].x) + std::fabs(dir[k].y) + 1.0f / 64.0f);
    }
  }

  void Narrow(int y, int& lo, int& hi) const {
    const float dy = static_cast<float>(y - m_ya);
    for (int k = 0; k < m_flat; ++k) {
      if (m_rowStep[k] * dy > m_rowLimit[k] + 0.01f) {
        hi = lo;
        return;
      }
    }
    float loF = static_cast<float>(lo);
    float hiF = static_cast<float>(hi);
    for (int k = 0; k < m_los; ++k)
      loF = std::max(loF, m_loBase[k] + m_loSlope[k] * dy);
    for (int k = 0; k < m_his; ++k)
      hiF = std::min(hiF, m_hiBase[k] + m_hiSlope[k] * dy);
    // Whole pixels with the slack; the clamps keep the conversion defined.
    const int loI = static_cast<int>(std::clamp(loF, -1e7f, 1e7f)) - 2;
    const int hiI = static_cast<int>(std::clamp(hiF, -1e7f, 1e7f)) + 2;
    lo = std::max(lo, loI);
    hi = std::min(hi, hiI);
    if (hi < lo) hi = lo;
  }

 private:
  Float2 m_start;
  Float2 m_step;
  Float2 m_down;
  int m_xa;
  int m_ya;
  int m_flat = 0;
  int m_los = 0;
  int m_his = 0;
  float m_rowLimit[kMax];
  float m_rowStep[kMax];
  float m_loBase[kMax];
  float m_loSlope[kMax];
  float m_hiBase[kMax];
  float m_hiSlope[kMax];
};

// --- Per pixel: sample, tint, blend. The vector and the plain versions compute the same numbers.

// Bilinear on premultiplied texels, into p (R G B A, 0..255): down the two columns, then across,
// each a step towards the far texel by a 7-bit weight, rounded.
inline int Towards(int from, int to, int weight) {
  return from + (((to - from) * weight + 64) >> 7);
}

inline void SampleBilinear(const uint8_t* s00, int stride, int fu, int fv, int p[4]) {
  const uint8_t* s10 = s00 + 4;
  const uint8_t* s01 = s00 + static_cast<size_t>(stride) * 4;
  const uint8_t* s11 = s01 + 4;
  const int wu = (fu >> 9) & 127;
  const int wv = (fv >> 9) & 127;
  for (int c = 0; c < 4; ++c)
    p[c] = Towards(Towards(s00[c], s01[c], wv), Towards(s10[c], s11[c], wv), wu);
}

// Premultiplied p (R G B A) tinted and laid over the target pixel d.
inline void BlendPixel(uint8_t* d, int p[4], const TintFactors& tint, bool bgra) {
  if (!tint.white) {
    for (int c = 0; c < 4; ++c)
      p[c] = Mul255(p[c], tint.m[c]);
  }
  if (bgra) std::swap(p[0], p[2]);
  const int keep = 255 - p[3];
  for (int c = 0; c < 4; ++c)
    d[c] = static_cast<uint8_t>(std::min(255, p[c] + Mul255(d[c], keep)));
}

void BilinearRowPlain(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                      const TintFactors& tint, bool bgra) {
  for (int k = 0; k < n; ++k, d += 4, fu += du, fv += dv) {
    const uint8_t* s00 =
        page.texels + (static_cast<size_t>(fv >> 16) * page.stride + (fu >> 16)) * 4;
    int p[4];
    SampleBilinear(s00, page.stride, fu, fv, p);
    BlendPixel(d, p, tint, bgra);
  }
}

void CopyRowPlain(uint8_t* d, int n, const uint8_t* s, const TintFactors& tint, bool bgra) {
  for (int k = 0; k < n; ++k, d += 4, s += 4) {
    int p[4] = {s[0], s[1], s[2], s[3]};
    BlendPixel(d, p, tint, bgra);
  }
}

#if GRENADIER_RASTER_SSE2
// x * y / 255 rounded, in each 16-bit lane (x, y in 0..255).
inline __m128i Mul255x8(__m128i x, __m128i y) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Tints two premultiplied pixels (R G B A in 16-bit lanes 0-3 and 4-7) and lays them over the
// two target pixels at d. `m`: the tint factors, in both halves.
template <bool kWhite, bool kBgra>
inline __m128i TintAndSwap(__m128i p, __m128i m) {
  if constexpr (!kWhite) p = Mul255x8(p, m);
  if constexpr (kBgra) {
    p = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 0, 1, 2)),
                            _MM_SHUFFLE(3, 0, 1, 2));
  }
  return p;
}

inline __m128i Over(__m128i p, __m128i under) {
  const __m128i alpha =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  return _mm_add_epi16(p, Mul255x8(under, keep));
}

template <bool kWhite, bool kBgra>
inline void BlendTwo(uint8_t* d, __m128i p, __m128i m) {
  p = TintAndSwap<kWhite, kBgra>(p, m);
  __m128i* at = reinterpret_cast<__m128i*>(d);
  // Most of a sprite is opaque: then what is under it does not matter (the same numbers).
  const __m128i opaque = _mm_cmpeq_epi16(p, _mm_set1_epi16(255));
  if ((_mm_movemask_epi8(opaque) & 0xC0C0) == 0xC0C0) {
    _mm_storel_epi64(at, _mm_packus_epi16(p, p));
    return;
  }
  const __m128i under = _mm_unpacklo_epi8(_mm_loadl_epi64(at), _mm_setzero_si128());
  const __m128i out = Over(p, under);
  _mm_storel_epi64(at, _mm_packus_epi16(out, out));
}

template <bool kWhite, bool kBgra>
inline void BlendOne(uint8_t* d, __m128i p, __m128i m) {
  p = TintAndSwap<kWhite, kBgra>(p, m);
  int32_t pixel;
  std::memcpy(&pixel, d, 4);
  const __m128i under = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), _mm_setzero_si128());
  const __m128i out = Over(p, under);
  pixel = _mm_cvtsi128_si32(_mm_packus_epi16(out, out));
  std::memcpy(d, &pixel, 4);
}

// from + (to - from) * weight / 128, rounded, in each 16-bit lane.
inline __m128i TowardsSse2(__m128i from, __m128i to, __m128i weight) {
  const __m128i step = _mm_mullo_epi16(_mm_sub_epi16(to, from), weight);
  return _mm_add_epi16(from, _mm_srai_epi16(_mm_add_epi16(step, _mm_set1_epi16(64)), 7));
}

inline __m128i FactorsSse2(const TintFactors& tint) {
  const auto f = [&](int c) { return static_cast<int16_t>(tint.m[c]); };
  return _mm_setr_epi16(f(0), f(1), f(2), f(3), f(0), f(1), f(2), f(3));
}

// Two pixels at a time: each one's texel pair of the upper row and of the lower row are blended
// down, then the two pixels' left and right columns across.
template <bool kWhite, bool kBgra>
void BilinearRowSse2(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                     __m128i m) {
  const uint8_t* texels = page.texels;
  const size_t stride = static_cast<size_t>(page.stride);
  const size_t rowBytes = stride * 4;
  const __m128i zero = _mm_setzero_si128();
  const __m128i low7 = _mm_set1_epi32(127);
  __m128i f = _mm_setr_epi32(fu, fv, fu + du, fv + dv);
  const __m128i twoSteps = _mm_setr_epi32(2 * du, 2 * dv, 2 * du, 2 * dv);
  int k = 0;
  for (; k + 1 < n; k += 2, d += 8) {
    // 16-bit lanes: wu0 wv0 wu1 wv1, twice.
    __m128i w = _mm_and_si128(_mm_srai_epi32(f, 9), low7);
    w = _mm_packs_epi32(w, w);
    const __m128i wv0 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 1, 1, 1)),
                                           _mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128i wv1 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)),
                                           _mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128i wu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(0, 0, 0, 0)),
                                           _MM_SHUFFLE(2, 2, 2, 2));
    const uint8_t* a = texels + ((fv >> 16) * stride + static_cast<size_t>(fu >> 16)) * 4;
    const uint8_t* b =
        texels + (((fv + dv) >> 16) * stride + static_cast<size_t>((fu + du) >> 16)) * 4;
    fu += 2 * du;
    fv += 2 * dv;
    f = _mm_add_epi32(f, twoSteps);
    auto row = [&](const uint8_t* s) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
    };
    const __m128i down0 = TowardsSse2(row(a), row(a + rowBytes), wv0);  // left0 right0
    const __m128i down1 = TowardsSse2(row(b), row(b + rowBytes), wv1);  // left1 right1
    const __m128i p =
        TowardsSse2(_mm_unpacklo_epi64(down0, down1), _mm_unpackhi_epi64(down0, down1), wu);
    BlendTwo<kWhite, kBgra>(d, p, m);
  }
  if (k < n) {
    int p[4];
    SampleBilinear(texels + ((fv >> 16) * stride + static_cast<size_t>(fu >> 16)) * 4, page.stride,
                   fu, fv, p);
    BlendOne<kWhite, kBgra>(
        d,
        _mm_setr_epi16(static_cast<int16_t>(p[0]), static_cast<int16_t>(p[1]),
                       static_cast<int16_t>(p[2]), static_cast<int16_t>(p[3]), 0, 0, 0, 0),
        m);
  }
}

template <bool kWhite, bool kBgra>
void CopyRowSse2(uint8_t* d, int n, const uint8_t* s, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  int k = 0;
  for (; k + 1 < n; k += 2, d += 8, s += 8) {
    const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
    BlendTwo<kWhite, kBgra>(d, p, m);
  }
  if (k < n) {
    int32_t texel;
    std::memcpy(&texel, s, 4);
    BlendOne<kWhite, kBgra>(d, _mm_unpacklo_epi8(_mm_cvtsi32_si128(texel), zero), m);
  }
}

// The row functions for each tint and byte order, chosen once per quad.
template <bool kWhite, bool kBgra>
void BilinearRowOf(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                   const TintFactors& tint) {
  BilinearRowSse2<kWhite, kBgra>(d, n, fu, fv, du, dv, page, FactorsSse2(tint));
}
template <bool kWhite, bool kBgra>
void CopyRowOf(uint8_t* d, int n, const uint8_t* s, const TintFactors& tint) {
  CopyRowSse2<kWhite, kBgra>(d, n, s, FactorsSse2(tint));
}
#elif GRENADIER_RASTER_NEON
#include "platform/render/software_raster_neon.inl"
#else
template <bool kWhite, bool kBgra>
void BilinearRowOf(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                   const TintFactors& tint) {
  BilinearRowPlain(d, n, fu, fv, du, dv, page, tint, kBgra);
}
template <bool kWhite, bool kBgra>
void CopyRowOf(uint8_t* d, int n, const uint8_t* s, const TintFactors& tint) {
  CopyRowPlain(d, n, s, tint, kBgra);
}
#endif

using BilinearRowFn = void (*)(uint8_t*, int, int, int, int, int, const TexelPage&,
                               const TintFactors&);
using CopyRowFn = void (*)(uint8_t*, int, const uint8_t*, const TintFactors&);

BilinearRowFn PickBilinearRow(bool white, bool bgra) {
  if (white) return bgra ? BilinearRowOf<true, true> : BilinearRowOf<true, false>;
  return bgra ? BilinearRowOf<false, true> : BilinearRowOf<false, false>;
}
CopyRowFn PickCopyRow(bool white, bool bgra) {
  if (white) return bgra ? CopyRowOf<true, true> : CopyRowOf<true, false>;
  return bgra ? CopyRowOf<false, true> : CopyRowOf<false, false>;
}
}  // namespace

const char* PictureLoopKind() {
#if GRENADIER_RASTER_SSE2
  return "sse2";
#elif GRENADIER_RASTER_NEON
  return "neon";
#else
  return "plain";
#endif
}

void FillTriangles(const RasterTarget& target, std::span<const RenderVertex> vertices,
                   const int* indices, int count, Float2 scale, int offsetX, int offsetY) {
  if (target.clipX0 >= target.clipX1 || target.clipY0 >= target.clipY1) return;
  for (int t = 0; t + 2 < count; t += 3) {
    const RenderVertex* v[3] = {&vertices[static_cast<size_t>(indices[t])],
                                &vertices[static_cast<size_t>(indices[t + 1])],
                                &vertices[static_cast<size_t>(indices[t + 2])]};
    FillTriangle(target, v, scale, offsetX, offsetY);
  }
}

PictureOutline OutlineOf(const uint8_t* texels, int stride, int width, int height, int x, int y) {
  PictureOutline outline;
  const Direction* dir = Directions();
  std::fill(std::begin(outline.reach), std::end(outline.reach), -1e30f);
  for (int j = 0; j < height; ++j) {
    const uint8_t* row = texels + static_cast<size_t>(j) * stride * 4;
    int first = -1;
    int last = -1;
    for (int i = 0; i < width; ++i) {
      if (row[i * 4 + 3] == 0) continue;
      if (first < 0) first = i;
      last = i;
    }
    if (first < 0) continue;
    outline.empty = false;
    // The outline of a row's texels is that of its two ends.
    for (const int i : {first, last}) {
      const float px = static_cast<float>(x + i);
      const float py = static_cast<float>(y + j);
      for (int k = 0; k < PictureOutline::kSides; ++k)
        outline.reach[k] = std::max(outline.reach[k], dir[k].x * px + dir[k].y * py);
    }
  }
  return outline;
}

void Premultiply(const uint8_t* rgba, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i, rgba += 4, out += 4) {
    const int a = rgba[3];
    out[0] = static_cast<uint8_t>(Mul255(rgba[0], a));
    out[1] = static_cast<uint8_t>(Mul255(rgba[1], a));
    out[2] = static_cast<uint8_t>(Mul255(rgba[2], a));
    out[3] = static_cast<uint8_t>(a);
  }
}

void DrawPictureQuad(const RasterTarget& target, const TexelPage& page, const Float2 p[4],
                     const Float2 t[4], Rgba tint, const PictureOutline* outline, bool reference) {
  if (tint.a == 0 || (outline && outline->empty)) return;
  if (reference) outline = nullptr;
  // Output pixels to texels, through corners 0, 1 and 3.
  const Float2 f1 = p[1] - p[0];
  const Float2 f2 = p[3] - p[0];
  const Float2 e1 = t[1] - t[0];
  const Float2 e2 = t[3] - t[0];
  const float det = f1.x * f2.y - f1.y * f2.x;
  if (!(std::fabs(det) >= 1e-6f)) return;
  const float i00 = f2.y / det, i01 = -f2.x / det, i10 = -f1.y / det, i11 = f1.x / det;
  const float m00 = e1.x * i00 + e2.x * i10, m01 = e1.x * i01 + e2.x * i11;
  const float m10 = e1.y * i00 + e2.y * i10, m11 = e1.y * i01 + e2.y * i11;
  // More than 256 texels per pixel is no picture of the atlas.
  if (!(std::fabs(m00) < 256.0f && std::fabs(m01) < 256.0f && std::fabs(m10) < 256.0f &&
        std::fabs(m11) < 256.0f))
    return;
  const int u0 = static_cast<int>(std::min({t[0].x, t[1].x, t[2].x, t[3].x}));
  const int u1 = static_cast<int>(std::max({t[0].x, t[1].x, t[2].x, t[3].x}));
  const int v0 = static_cast<int>(std::min({t[0].y, t[1].y, t[2].y, t[3].y}));
  const int v1 = static_cast<int>(std::max({t[0].y, t[1].y, t[2].y, t[3].y}));
  const float left = std::floor(std::min({p[0].x, p[1].x, p[2].x, p[3].x}));
  const float right = std::ceil(std::max({p[0].x, p[1].x, p[2].x, p[3].x}));
  const float top = std::floor(std::min({p[0].y, p[1].y, p[2].y, p[3].y}));
  const float bottom = std::ceil(std::max({p[0].y, p[1].y, p[2].y, p[3].y}));
  if (!(left > -1e6f && right < 1e6f && top > -1e6f && bottom < 1e6f)) return;
  const int xa = static_cast<int>(left);
  const int x0 = std::max(target.clipX0, xa);
  const int x1 = std::min(target.clipX1, static_cast<int>(right));
  const int y0 = std::max(target.clipY0, static_cast<int>(top));
  const int y1 = std::min(target.clipY1, static_cast<int>(bottom));
  if (x0 >= x1 || y0 >= y1) return;
  const TintFactors factors = FactorsOf(tint);
  const bool bgra = target.bgra;
  auto pixelAt = [&](int x, int y) {
    return target.pixels + static_cast<size_t>(y) * target.pitch + static_cast<size_t>(x) * 4;
  };

  const float offX = t[0].x - p[0].x;
  const float offY = t[0].y - p[0].y;
  const bool copy = std::fabs(m00 - 1.0f) < 1e-4f && std::fabs(m11 - 1.0f) < 1e-4f &&
                    std::fabs(m01) < 1e-4f && std::fabs(m10) < 1e-4f &&
                    std::fabs(offX - std::round(offX)) < 1e-3f &&
                    std::fabs(offY - std::round(offY)) < 1e-3f;
  if (copy) {
    const CopyRowFn copyRow = PickCopyRow(factors.white, bgra);
    const int dx = static_cast<int>(std::round(offX));
    const int dy = static_cast<int>(std::round(offY));
    const int ya = std::max(y0, v0 - dy);
    RowBounds bounds(Float2{static_cast<float>(xa + dx), static_cast<float>(ya + dy)},
                     Float2{1.0f, 0.0f}, Float2{0.0f, 1.0f}, xa, ya);
    if (outline) bounds.AddOutline(*outline);
    for (int y = ya; y < std::min(y1, v1 - dy); ++y) {
      int lo = std::max(x0, u0 - dx);
      int hi = std::min(x1, u1 - dx);
      if (outline) bounds.Narrow(y, lo, hi);
      if (lo >= hi) continue;
      const uint8_t* s = page.texels + (static_cast<size_t>(y + dy) * page.stride + (lo + dx)) * 4;
      if (reference) {
        CopyRowPlain(pixelAt(lo, y), hi - lo, s, factors, bgra);
      } else {
        copyRow(pixelAt(lo, y), hi - lo, s, factors);
      }
    }
    return;
  }

  // A sample reads its texel and the ones right of and below it, all inside the picture.
  const int64_t uMin = static_cast<int64_t>(u0) << 16;
  const int64_t uMax = (static_cast<int64_t>(u1 - 1) << 16) - 1;
  const int64_t vMin = static_cast<int64_t>(v0) << 16;
  const int64_t vMax = (static_cast<int64_t>(v1 - 1) << 16) - 1;
  const BilinearRowFn bilinearRow = PickBilinearRow(factors.white, bgra);
  const int64_t du = RoundToInt(m00 * 65536.0f);
  const int64_t dv = RoundToInt(m10 * 65536.0f);
  const float cxa = static_cast<float>(xa) + 0.5f - p[0].x;
  const float cy0 = static_cast<float>(y0) + 0.5f - p[0].y;
  RowBounds bounds(
      Float2{t[0].x + m00 * cxa + m01 * cy0 - 0.5f, t[0].y + m10 * cxa + m11 * cy0 - 0.5f},
      Float2{m00, m10}, Float2{m01, m11}, xa, y0);
  bounds.Add(-1.0f, 0.0f, -static_cast<float>(u0));
  bounds.Add(1.0f, 0.0f, static_cast<float>(u1 - 1));
  bounds.Add(0.0f, -1.0f, -static_cast<float>(v0));
  bounds.Add(0.0f, 1.0f, static_cast<float>(v1 - 1));
  if (outline) bounds.AddOutline(*outline);
  for (int y = y0; y < y1; ++y) {
    const float cy = static_cast<float>(y) + 0.5f - p[0].y;
    const RowSamples s{RoundToInt((t[0].x + m00 * cxa + m01 * cy - 0.5f) * 65536.0f),
                       RoundToInt((t[0].y + m10 * cxa + m11 * cy - 0.5f) * 65536.0f), du, dv, xa};
    if (reference) {
      for (int x = x0; x < x1; ++x) {
        const int64_t fu = s.fu + (x - xa) * du;
        const int64_t fv = s.fv + (x - xa) * dv;
        if (fu < uMin || fu > uMax || fv < vMin || fv > vMax) continue;
        BilinearRowPlain(pixelAt(x, y), 1, static_cast<int>(fu), static_cast<int>(fv), 0, 0, page,
                         factors, bgra);
      }
      continue;
    }
    int lo = x0;
    int hi = x1;
    bounds.Narrow(y, lo, hi);
    // The pixels whose samples stay inside the picture are one run; settle its ends exactly.
    auto inside = [&](int x) {
      const int64_t fu = s.fu + (x - xa) * du;
      const int64_t fv = s.fv + (x - xa) * dv;
      return fu >= uMin && fu <= uMax && fv >= vMin && fv <= vMax;
    };
    while (lo < hi && !inside(lo))
      ++lo;
    while (hi > lo && !inside(hi - 1))
      --hi;
    if (lo >= hi) continue;
    bilinearRow(pixelAt(lo, y), hi - lo, static_cast<int>(s.fu + (lo - xa) * du),
                static_cast<int>(s.fv + (lo - xa) * dv), static_cast<int>(du), static_cast<int>(dv),
                page, factors);
  }
}

// --- Blended triangles, as SDL's software renderer blends them
// ------------------------------------

namespace {
// floor(x / 255) for 0 <= x <= 65534, in operations that also fit 16-bit lanes.
inline int Div255(int x) {
  return (x + 1 + ((x + 1) >> 8)) >> 8;
}

// What SDL's blend leaves of a pixel: s (premultiplied, alpha last) over d, channel by channel,
// with keep = 255 - the source's alpha.
inline uint8_t OverChannel(int s, int d, int keep) {
  return static_cast<uint8_t>(s + Div255(keep * d));
}

// One colour laid over `n` pixels (the source premultiplied and already in the target's byte
// order): fades and the translucent fringes of plain meshes.
void BlendSpanConstant(uint8_t* d, int n, const int s[4], int keep) {
  int k = 0;
#if GRENADIER_RASTER_SSE2
  const __m128i src = _mm_setr_epi16(static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
                                     static_cast<int16_t>(s[2]), static_cast<int16_t>(s[3]),
                                     static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
                                     static_cast<int16_t>(s[2]), static_cast<int16_t>(s[3]));
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(keep));
  const __m128i one = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  auto blend = [&](__m128i under) {  // 16-bit lanes
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(under, factor), one);
    return _mm_add_epi16(src, _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8));
  };
  for (; k + 3 < n; k += 4, d += 16) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i lo = blend(_mm_unpacklo_epi8(four, zero));
    const __m128i hi = blend(_mm_unpackhi_epi8(four, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; k < n; ++k, d += 4) {
    for (int c = 0; c < 4; ++c)
      d[c] = OverChannel(s[c], d[c], keep);
  }
}

void BlendTriangle(const RasterTarget& target, const TexelImage* image,
                   const RenderVertex* const v[3], Float2 scale, int offsetX, int offsetY) {
  HalfPoint d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = {(WholePixel(v[i]->position.x * scale.x) + offsetX) * 2,
            (WholePixel(v[i]->position.y * scale.y) + offsetY) * 2};
  }
  int64_t area = Cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return;
  // Texel indices of the corners; the interpolation reaches them, so the far edge of their
  // rectangle is pulled in by one to stay inside the texels.
  int64_t su[3] = {0, 0, 0};
  int64_t sv[3] = {0, 0, 0};
  if (image) {
    for (int i = 0; i < 3; ++i) {
      su[i] = static_cast<int>(v[i]->uv.x * static_cast<float>(image->width));
      sv[i] = static_cast<int>(v[i]->uv.y * static_cast<float>(image->height));
    }
    for (int64_t* s : {su, sv}) {
      const int64_t lo = std::min({s[0], s[1], s[2]});
      const int64_t hi = std::max({s[0], s[1], s[2]});
      if (hi > lo) {
        for (int i = 0; i < 3; ++i)
          if (s[i] == hi) --s[i];
      }
    }
  }
  const PixelBox box = ClippedBox(target, d);
  const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
  if (x0 >= x1 || y0 >= y1) return;

  const bool clockwise = area > 0;
  const int64_t sign = clockwise ? 1 : -1;
  area *= sign;
  TriangleEdge e[3];
  EdgesOf(d, clockwise, e);
  const Rgba c[3] = {v[0]->color, v[1]->color, v[2]->color};
  const bool uniform = c[0] == c[1] && c[1] == c[2];
  bool modulateColour = false;
  bool modulateAlpha = false;
  for (const Rgba& x : c) {
    modulateColour = modulateColour || x.r != 255 || x.g != 255 || x.b != 255;
    modulateAlpha = modulateAlpha || x.a != 255;
  }
  const int red = target.bgra ? 2 : 0;  // where the target keeps red and blue
  const int blue = 2 - red;

  // Interpolated per pixel: the texel indices (0, 1) and, unless the corners agree, the
  // modulating colour (2..5).
  int64_t corner[6][3];
  int channels = image ? 2 : 0;
  const int firstColour = channels;
  for (int i = 0; i < 3; ++i) {
    corner[0][i] = su[i];
    corner[1][i] = sv[i];
  }
  if (!uniform) {
    for (int i = 0; i < 3; ++i) {
      corner[firstColour][i] = c[i].r;
      corner[firstColour + 1][i] = c[i].g;
      corner[firstColour + 2][i] = c[i].b;
      corner[firstColour + 3][i] = c[i].a;
    }
    channels += 4;
  }
  ChannelStep ch[6];
  for (int k = 0; k < channels; ++k) {
    int64_t step = 0;
    for (int i = 0; i < 3; ++i)
      step += e[i].stepX * corner[k][i];
    ch[k].SetStep(step, area);
  }

  // With one colour and no texels the source is the same at every pixel.
  int flat[4] = {};
  int flatKeep = 255;
  if (!image && uniform) {
    int s[4] = {255, 255, 255, 255};
    if (modulateColour) {
      s[0] = Div255(s[0] * c[0].r);
      s[1] = Div255(s[1] * c[0].g);
      s[2] = Div255(s[2] * c[0].b);
    }
    if (modulateAlpha) s[3] = Div255(s[3] * c[0].a);
    if (s[3] < 255) {
      for (int k = 0; k < 3; ++k)
        s[k] = Div255(s[k] * s[3]);
    }
    if (s[3] == 0) return;  // covers nothing
    flat[red] = s[0];
    flat[1] = s[1];
    flat[blue] = s[2];
    flat[3] = s[3];
    flatKeep = 255 - s[3];
  }
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

  for (int y = y0; y < y1; ++y) {
    int64_t w[3], lo, hi;
    if (!RowSpan(e, sign, x0, x1, y, w, lo, hi)) continue;
    uint8_t* out = target.pixels + static_cast<size_t>(y) * target.pitch +
                   (static_cast<size_t>(x0) + static_cast<size_t>(lo)) * 4;
    const int n = static_cast<int>(hi - lo);
    if (!image && uniform) {
      BlendSpanConstant(out, n, flat, flatKeep);
      continue;
    }
    if (!image) {
      // A colour running across the triangle changes by whole steps: between them the pixels
      // take one colour, laid over as a run.
      int64_t at[4];
      int64_t step[4];
      for (int k = 0; k < 4; ++k) {
        at[k] = 0;
        step[k] = 0;
        for (int i = 0; i < 3; ++i) {
          at[k] += (w[i] + e[i].stepX * lo) * corner[k][i];
          step[k] += e[i].stepX * corner[k][i];
        }
      }
      for (int x = 0; x < n;) {
        int64_t run = n - x;
        int src[4];
        for (int k = 0; k < 4; ++k) {
          const int64_t q = at[k] / area;
          const int64_t r = at[k] - q * area;
          src[k] = static_cast<int>(q);
          if (step[k] > 0) {
            run = std::min(run, CeilDiv(area - r, step[k]));
          } else if (step[k] < 0) {
            run = std::min(run, r / -step[k] + 1);
          }
        }
        int sc[4] = {255, 255, 255, 255};
        if (modulateColour) {
          for (int k = 0; k < 3; ++k)
            sc[k] = Div255(255 * src[k]);
        }
        if (modulateAlpha) sc[3] = Div255(255 * src[3]);
        if (sc[3] < 255) {
          for (int k = 0; k < 3; ++k)
            sc[k] = Div255(sc[k] * sc[3]);
        }
        const int ordered[4] = {target.bgra ? sc[2] : sc[0], sc[1], target.bgra ? sc[0] : sc[2],
                                sc[3]};
        if (sc[3] > 0) BlendSpanConstant(out, static_cast<int>(run), ordered, 255 - sc[3]);
        out += run * 4;
        x += static_cast<int>(run);
        for (int k = 0; k < 4; ++k)
          at[k] += run * step[k];
      }
      continue;
    }
    for (int k = 0; k < channels; ++k) {
      int64_t numerator = 0;
      for (int i = 0; i < 3; ++i)
        numerator += (w[i] + e[i].stepX * lo) * corner[k][i];
      ch[k].Start(numerator, area);
    }
    int m[4] = {c[0].r, c[0].g, c[0].b, c[0].a};
    for (int x = 0; x < n; ++x, out += 4) {
      const uint8_t* t = image ? image->rgba + static_cast<size_t>(ch[1].q) * image->pitch +
                                     static_cast<size_t>(ch[0].q) * 4
                               : kWhite;
      if (!uniform) {
        for (int k = 0; k < 4; ++k)
          m[k] = static_cast<int>(ch[firstColour + k].q);
      }
      for (int k = 0; k < channels; ++k)
        ch[k].Next(area);
      int s[4] = {t[0], t[1], t[2], t[3]};
      if (modulateColour) {
        for (int k = 0; k < 3; ++k)
          s[k] = Div255(s[k] * m[k]);
      }
      if (modulateAlpha) s[3] = Div255(s[3] * m[3]);
      if (s[3] < 255) {
        for (int k = 0; k < 3; ++k)
          s[k] = Div255(s[k] * s[3]);
      }
      const int keep = 255 - s[3];
      out[red] = OverChannel(s[0], out[red], keep);
      out[1] = OverChannel(s[1], out[1], keep);
      out[blue] = OverChannel(s[2], out[blue], keep);
      out[3] = OverChannel(s[3], out[3], keep);
    }
  }
}
}  // namespace

void BlendTriangles(const RasterTarget& target, const TexelImage* image,
                    std::span<const RenderVertex> vertices, const int* indices, int count,
                    Float2 scale, int offsetX, int offsetY) {
  if (target.clipX0 >= target.clipX1 || target.clipY0 >= target.clipY1) return;
  if (image && (!image->rgba || image->width <= 0 || image->height <= 0)) return;
  for (int t = 0; t + 2 < count; t += 3) {
    const RenderVertex* v[3] = {&vertices[static_cast<size_t>(indices[t])],
                                &vertices[static_cast<size_t>(indices[t + 1])],
                                &vertices[static_cast<size_t>(indices[t + 2])]};
    BlendTriangle(target, image, v, scale, offsetX, offsetY);
  }
}
