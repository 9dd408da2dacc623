// The picture loop in NEON, for ARM64 (every phone): the same numbers as the plain loop and the
// SSE2 one, two pixels at a time in eight 16-bit lanes (R G B A of one pixel, then the other's).
// Included by software_raster.cpp inside its unnamed namespace, where the plain helpers
// (SampleBilinear, TintFactors) are; nothing else includes it.

// x * y / 255 rounded, in each 16-bit lane (x, y in 0..255): the largest x * y + 128 fits.
inline uint16x8_t Mul255Neon(uint16x8_t x, uint16x8_t y) {
  const uint16x8_t t = vmlaq_u16(vdupq_n_u16(128), x, y);
  return vshrq_n_u16(vsraq_n_u16(t, t, 8), 8);
}

// Lanes picked by bytes: each 16-bit lane is two bytes, low first.
inline uint16x8_t ShuffleNeon(uint16x8_t p, const uint8_t (&bytes)[16]) {
  return vreinterpretq_u16_u8(vqtbl1q_u8(vreinterpretq_u8_u16(p), vld1q_u8(bytes)));
}

template <bool kWhite, bool kBgra>
inline uint16x8_t TintAndSwapNeon(uint16x8_t p, uint16x8_t m) {
  if constexpr (!kWhite) p = Mul255Neon(p, m);
  if constexpr (kBgra) {
    static constexpr uint8_t kSwapRB[16] = {4, 5, 2, 3, 0, 1, 6, 7, 12, 13, 10, 11, 8, 9, 14, 15};
    p = ShuffleNeon(p, kSwapRB);
  }
  return p;
}

// Premultiplied p over `under`; a sum above 255 saturates when narrowed, as the plain min does.
inline uint16x8_t OverNeon(uint16x8_t p, uint16x8_t under) {
  static constexpr uint8_t kAlphas[16] = {6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15};
  const uint16x8_t keep = vsubq_u16(vdupq_n_u16(255), ShuffleNeon(p, kAlphas));
  return vaddq_u16(p, Mul255Neon(under, keep));
}

template <bool kWhite, bool kBgra>
inline void BlendTwoNeon(uint8_t* d, uint16x8_t p, uint16x8_t m) {
  p = TintAndSwapNeon<kWhite, kBgra>(p, m);
  // Most of a sprite is opaque: then what is under it does not matter (the same numbers).
  if (vgetq_lane_u16(p, 3) == 255 && vgetq_lane_u16(p, 7) == 255) {
    vst1_u8(d, vqmovn_u16(p));
    return;
  }
  const uint16x8_t under = vmovl_u8(vld1_u8(d));
  vst1_u8(d, vqmovn_u16(OverNeon(p, under)));
}

template <bool kWhite, bool kBgra>
inline void BlendOneNeon(uint8_t* d, uint16x8_t p, uint16x8_t m) {
  p = TintAndSwapNeon<kWhite, kBgra>(p, m);
  uint32_t pixel;
  std::memcpy(&pixel, d, 4);
  const uint16x8_t under = vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(pixel)));
  pixel = vget_lane_u32(vreinterpret_u32_u8(vqmovn_u16(OverNeon(p, under))), 0);
  std::memcpy(d, &pixel, 4);
}

// from + (to - from) * weight / 128, rounded (the rounding shift adds the 64), in each lane.
inline int16x8_t TowardsNeon(int16x8_t from, int16x8_t to, int16x8_t weight) {
  return vaddq_s16(from, vrshrq_n_s16(vmulq_s16(vsubq_s16(to, from), weight), 7));
}

inline uint16x8_t FactorsNeon(const TintFactors& tint) {
  const uint16_t f[8] = {static_cast<uint16_t>(tint.m[0]), static_cast<uint16_t>(tint.m[1]),
                         static_cast<uint16_t>(tint.m[2]), static_cast<uint16_t>(tint.m[3]),
                         static_cast<uint16_t>(tint.m[0]), static_cast<uint16_t>(tint.m[1]),
                         static_cast<uint16_t>(tint.m[2]), static_cast<uint16_t>(tint.m[3])};
  return vld1q_u16(f);
}

// A texel and the one right of it, widened to 16-bit lanes.
inline int16x8_t TexelPairNeon(const uint8_t* s) {
  return vreinterpretq_s16_u16(vmovl_u8(vld1_u8(s)));
}

// Two pixels at a time: each one's texel pair of the upper row and of the lower row are blended
// down, then the two pixels' left and right columns across.
template <bool kWhite, bool kBgra>
void BilinearRowNeon(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                     uint16x8_t m) {
  const uint8_t* texels = page.texels;
  const size_t stride = static_cast<size_t>(page.stride);
  const size_t rowBytes = stride * 4;
  int k = 0;
  for (; k + 1 < n; k += 2, d += 8) {
    const int fu1 = fu + du;
    const int fv1 = fv + dv;
    const uint8_t* a = texels + ((fv >> 16) * stride + static_cast<size_t>(fu >> 16)) * 4;
    const uint8_t* b = texels + ((fv1 >> 16) * stride + static_cast<size_t>(fu1 >> 16)) * 4;
    const int16x8_t wv0 = vdupq_n_s16(static_cast<int16_t>((fv >> 9) & 127));
    const int16x8_t wv1 = vdupq_n_s16(static_cast<int16_t>((fv1 >> 9) & 127));
    const int16x8_t wu = vcombine_s16(vdup_n_s16(static_cast<int16_t>((fu >> 9) & 127)),
                                      vdup_n_s16(static_cast<int16_t>((fu1 >> 9) & 127)));
    fu += 2 * du;
    fv += 2 * dv;
    const int16x8_t down0 = TowardsNeon(TexelPairNeon(a), TexelPairNeon(a + rowBytes), wv0);
    const int16x8_t down1 = TowardsNeon(TexelPairNeon(b), TexelPairNeon(b + rowBytes), wv1);
    const int16x8_t p = TowardsNeon(vcombine_s16(vget_low_s16(down0), vget_low_s16(down1)),
                                    vcombine_s16(vget_high_s16(down0), vget_high_s16(down1)), wu);
    BlendTwoNeon<kWhite, kBgra>(d, vreinterpretq_u16_s16(p), m);
  }
  if (k < n) {
    int p[4];
    SampleBilinear(texels + ((fv >> 16) * stride + static_cast<size_t>(fu >> 16)) * 4, page.stride,
                   fu, fv, p);
    const uint16_t lanes[8] = {static_cast<uint16_t>(p[0]),
                               static_cast<uint16_t>(p[1]),
                               static_cast<uint16_t>(p[2]),
                               static_cast<uint16_t>(p[3]),
                               0,
                               0,
                               0,
                               0};
    BlendOneNeon<kWhite, kBgra>(d, vld1q_u16(lanes), m);
  }
}

template <bool kWhite, bool kBgra>
void CopyRowNeon(uint8_t* d, int n, const uint8_t* s, uint16x8_t m) {
  int k = 0;
  for (; k + 1 < n; k += 2, d += 8, s += 8)
    BlendTwoNeon<kWhite, kBgra>(d, vmovl_u8(vld1_u8(s)), m);
  if (k < n) {
    uint32_t texel;
    std::memcpy(&texel, s, 4);
    BlendOneNeon<kWhite, kBgra>(d, vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(texel))), m);
  }
}

// The row functions for each tint and byte order, chosen once per quad.
template <bool kWhite, bool kBgra>
void BilinearRowOf(uint8_t* d, int n, int fu, int fv, int du, int dv, const TexelPage& page,
                   const TintFactors& tint) {
  BilinearRowNeon<kWhite, kBgra>(d, n, fu, fv, du, dv, page, FactorsNeon(tint));
}
template <bool kWhite, bool kBgra>
void CopyRowOf(uint8_t* d, int n, const uint8_t* s, const TintFactors& tint) {
  CopyRowNeon<kWhite, kBgra>(d, n, s, FactorsNeon(tint));
}
