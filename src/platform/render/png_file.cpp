#include "platform/render/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/files.h"
#include "platform/render/render_device.h"

namespace {
// Most significant byte first, as PNG requires: 1280 is appended as 00 00 05 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC also covers the four type bytes, so even an
// empty chunk has one.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4));
  PutU32(out, static_cast<uint32_t>(crc));
}
}  // namespace

bool WritePng(const FrameImage& image, const std::filesystem::path& file, int level,
              std::string& error) {
  const size_t w = static_cast<size_t>(std::max(image.width, 0));
  const size_t h = static_cast<size_t>(std::max(image.height, 0));
  if (w == 0 || h == 0 || image.rgba.size() < w * h * 4) {
    error = "no picture to write";
    return false;
  }
  // Every row starts with its filter byte; "Sub" stores each byte as its difference from the
  // same channel one pixel to the left, which turns runs of one colour into runs of zeros.
  const size_t stride = w * 4;
  std::vector<uint8_t> filtered((stride + 1) * h);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* src = &image.rgba[y * stride];
    uint8_t* dst = &filtered[y * (stride + 1)];
    dst[0] = 1;  // Sub
    std::copy(src, src + 4, dst + 1);
    for (size_t i = 4; i < stride; ++i)
      dst[1 + i] = static_cast<uint8_t>(src[i] - src[i - 4]);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                std::clamp(level, 1, 9)) != Z_OK) {
    error = "compression failed";
    return false;
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(w));
  PutU32(header, static_cast<uint32_t>(h));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filtered, progressive
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "IDAT", packed.data(), packedSize);
  PutChunk(out, "IEND", nullptr, 0);

  // Through the same replace as saved data: a device, folder or pipe at `file` is refused and a
  // link there is written through, so a screenshot never replaces what is not a picture.
  std::string why;
  if (!Files::WriteAtomically(file, std::string(out.begin(), out.end()), &why)) {
    error = "cannot write " + file.string() + ": " + why;
    return false;
  }
  return true;
}
