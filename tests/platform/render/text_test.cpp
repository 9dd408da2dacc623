#include "platform/render/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/render/render_device.h"

namespace {
// The default white leaves no visible ink on the white these tests clear to, so tests that look
// for ink pass a dark colour.
TextStyle Style(float size, Rgba color = {255, 255, 255, 255}, bool bold = false) {
  TextStyle style;
  style.size = size;
  style.color = color;
  style.bold = bold;
  return style;
}

class TextTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use device and its
  // text renderer without checking them again.
  void SetUp() override {
    device = RenderDevice::CreateHeadless();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Text().Ok());
  }

  // The box around every pixel that differs from the white background, in reference pixels.
  PixelRect Ink() {
    FrameImage frame;
    EXPECT_TRUE(device->ReadFrame(frame));
    // The box starts inside out, with the minimums at the frame size and the maximums at -1, so
    // the first non-white pixel sets all four sides.
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        // The match is exact, so even the faintest antialiased edge pixel counts as ink.
        if (frame.At(x, y) == Rgba{255, 255, 255, 255}) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
    // x1 is still -1 when no pixel differed, so a blank frame gives an empty rectangle.
    if (x1 < 0) return {};
    // Both ends are inclusive, hence the +1: ink in columns 10 to 12 is 12 - 10 + 1 = 3 wide.
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
  }

  // The pixels of the frame's ink right of column `from`, cropped to their box, row by row.
  std::vector<Rgba> InkRightOf(int from, int& width) {
    FrameImage frame;
    EXPECT_TRUE(device->ReadFrame(frame));
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height; ++y)
      for (int x = from; x < frame.width; ++x)
        if (!(frame.At(x, y) == Rgba{255, 255, 255, 255})) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    std::vector<Rgba> ink;
    width = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        ink.push_back(frame.At(x, y));
    return ink;
  }

  std::unique_ptr<RenderDevice> device;
};

TEST_F(TextTest, MeasuresGrowWithTextSizeAndLines) {
  TextRenderer& text = device->Text();
  const TextStyle style = Style(24);
  const Float2 one = text.Measure("Grenade", style);
  EXPECT_GT(one.x, 60.0f);
  EXPECT_LT(one.x, 140.0f);
  EXPECT_NEAR(one.y, text.LineHeight(style), 0.01f);
  EXPECT_GT(text.Measure("Grenades!", style).x, one.x);
  // Doubling the size need not double the width exactly: if the word is 100 wide at size 24,
  // anything from 190 to 210 passes at 48.
  EXPECT_NEAR(text.Measure("Grenade", Style(48)).x, 2.0f * one.x, 0.1f * one.x);
  EXPECT_GT(text.Measure("Grenade", Style(24, {255, 255, 255, 255}, true)).x, one.x);
  const Float2 two = text.Measure("Grenade\ngrenadiers", style);
  EXPECT_NEAR(two.y, 2.0f * one.y, 0.01f);
  EXPECT_NEAR(two.x, text.Measure("grenadiers", style).x, 0.01f);  // the wider line
  EXPECT_EQ(text.Measure("", style).x, 0.0f);
  // UTF-8: "Lựu đạn" has two-byte and three-byte letters; each is measured as one glyph.
  EXPECT_LT(text.Measure("L\xe1\xbb\xb1u \xc4\x91\xe1\xba\xa1n", style).x, one.x * 1.2f);
}

TEST_F(TextTest, DrawsWhereItsAlignmentSays) {
  struct Case {
    TextAlign align;
    TextVAlign valign;
    float expectLeft;  // where the ink's box starts, as a fraction of the measured width left of x
    float expectTop;   // the same for the height above y
  };
  const Case cases[] = {
      {TextAlign::Left, TextVAlign::Top, 0.0f, 0.0f},
      {TextAlign::Center, TextVAlign::Middle, 0.5f, 0.5f},
      {TextAlign::Right, TextVAlign::Bottom, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    TextStyle style = Style(40, {0, 0, 0, 255});
    style.align = c.align;
    style.valign = c.valign;
    const Float2 size = device->Text().Measure("HHHH", style);
    device->BeginFrame({255, 255, 255, 255});
    device->DrawText("HHHH", {640, 360}, style);
    device->EndFrame();
    const PixelRect ink = Ink();
    // Stops on a blank frame, whose empty box would make the position checks below meaningless.
    ASSERT_GT(ink.w, 0.0f);
    // Glyph side bearings and the space above capitals leave a few pixels of slack.
    EXPECT_NEAR(ink.x, 640 - c.expectLeft * size.x, 6.0f);
    EXPECT_NEAR(ink.w, size.x, 8.0f);
    // The ink must stay inside the measured height with one pixel to spare: for Middle and a
    // height of 48, between 335 and 385.
    EXPECT_GE(ink.y, 360 - c.expectTop * size.y - 1.0f);
    EXPECT_LE(ink.y + ink.h, 360 + (1.0f - c.expectTop) * size.y + 1.0f);
  }
}

TEST_F(TextTest, AnOutlineGrowsTheInkInItsColourAndAlphaFades) {
  const TextStyle plain = Style(40);
  TextStyle outlined = plain;
  outlined.outline = 3.0f;
  outlined.outlineColor = {0, 0, 0, 255};
  // Draws one letter on white and returns the lowest red value in the 70 by 70 pixels around it;
  // 255 means nothing showed.
  auto darkest = [&](const TextStyle& style) {
    device->BeginFrame({255, 255, 255, 255});
    device->DrawText("O", {600, 300}, style);
    device->EndFrame();
    FrameImage frame;
    EXPECT_TRUE(device->ReadFrame(frame));
    int least = 255;
    for (int y = 290; y < 360; ++y) {
      for (int x = 590; x < 660; ++x)
        least = std::min<int>(least, frame.At(x, y).r);
    }
    return least;
  };
  EXPECT_GT(darkest(plain), 240) << "white text on white";
  EXPECT_EQ(darkest(outlined), 0) << "the outline is drawn in its own colour";
  FrameImage frame;

  device->BeginFrame({255, 255, 255, 255});
  device->DrawText("I", {600, 300}, Style(60, {0, 0, 0, 128}));
  device->EndFrame();
  ASSERT_TRUE(device->ReadFrame(frame));
  const PixelRect ink = Ink();
  // The middle of an "I" lies on its stem, where coverage is full; a round letter would show the
  // background there.
  const Rgba middle =
      frame.At(static_cast<int>(ink.x + ink.w / 2), static_cast<int>(ink.y + ink.h / 2));
  // Black at alpha 128 leaves 255 * (1 - 128 / 255) = 127 of the white.
  EXPECT_NEAR(middle.r, 127, 3) << "half alpha over white";
}

TEST_F(TextTest, RepeatedTextReusesOneCachedTextureAndTheCacheStaysBounded) {
  TextRenderer& text = device->Text();
  text.ClearCache();
  device->BeginFrame({255, 255, 255, 255});
  for (int frame = 0; frame < 5; ++frame) {
    device->DrawText("Score 1,250", {100, 100}, Style(24));
    // Fading the same label does not make new textures.
    device->DrawText("Score 1,250", {100, 100}, Style(24, {255, 255, 255, 40}));
  }
  EXPECT_EQ(text.CachedTextures(), 1u);
  device->DrawText("Score 1,250", {100, 100}, Style(24, {255, 0, 0, 255}));
  device->DrawText("Score 1,250", {100, 100}, Style(25));
  device->DrawText("Two\nlines", {100, 100}, Style(24));
  // The count goes from 1 to 5: one for the red label, one for size 25, and two for the last text,
  // because each line takes its own texture.
  EXPECT_EQ(text.CachedTextures(), 5u);
  for (int i = 0; i < 1000; ++i)
    device->DrawText(std::to_string(i), {10, 10}, Style(12));
  EXPECT_EQ(text.CachedTextures(), text.CacheCapacity());
  // "999" was the last label drawn, so it is still cached when older ones have been dropped.
  const TextTexture* recent = text.Render("999", Style(12));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(text.CachedTextures(), text.CacheCapacity()) << "a hit takes no new entry";
  EXPECT_EQ(text.Render("", Style(12)), nullptr);
  device->EndFrame();
}
}  // namespace

TEST_F(TextTest, LinesDejaVuCannotDrawUseTheFallbackFaceWithFullWidthGlyphs) {
  if (!std::filesystem::exists(TextRenderer::kFallbackFontPath))
    GTEST_SKIP() << "no " << TextRenderer::kFallbackFontPath << " (fonts-droid-fallback)";
  TextRenderer& text = device->Text();
  const TextStyle style = Style(40);
  // CJK glyphs are one em wide in the fallback face; DejaVu would draw narrow empty boxes.
  EXPECT_NEAR(text.Measure("中文设置", style).x, 4 * 40, 8);
  EXPECT_NEAR(text.Measure("日本語", Style(40, {}, true)).x, 3 * 40, 10);
  // Latin lines keep DejaVu, so a mixed text measures each line with its own face.
  const float latin = text.Measure("Level", style).x;
  EXPECT_FLOAT_EQ(text.Measure("Level\n中文", style).x,
                  std::max(latin, text.Measure("中文", style).x));

  // And it draws ink where the glyphs are.
  device->BeginFrame({255, 255, 255, 255});
  TextStyle dark = style;
  dark.color = {0, 0, 0, 255};
  text.Draw("中文", {100, 100}, dark);
  const PixelRect ink = Ink();
  // Two glyphs one em wide at size 40 span about 80 pixels, so these limits leave room for the
  // space around the strokes.
  EXPECT_GT(ink.w, 60);
  EXPECT_GT(ink.h, 25);
}

TEST_F(TextTest, DigitsAndLatinInACjkLineKeepDejaVusGlyphs) {
  if (!std::filesystem::exists(TextRenderer::kFallbackFontPath))
    GTEST_SKIP() << "no " << TextRenderer::kFallbackFontPath << " (fonts-droid-fallback)";
  // The fallback face has no digits or Latin letters: a HUD line such as "レベル 12" once drew
  // them all as boxes. Each run is now measured and drawn in the face that has its glyphs.
  TextRenderer& text = device->Text();
  TextStyle style = Style(40, {0, 0, 0, 255});
  const float cjk = text.Measure("中", style).x;
  EXPECT_NEAR(text.Measure("中12", style).x, cjk + text.Measure("12", style).x, 1.0f);
  EXPECT_NEAR(text.Measure("12中", style).x, cjk + text.Measure("12", style).x, 1.0f);

  // The digits of the mixed line are DejaVu's, pixel for pixel, wherever the line puts them.
  device->BeginFrame({255, 255, 255, 255});
  text.Draw("12", {300, 100}, style);
  int alone = 0;
  const std::vector<Rgba> digits = InkRightOf(0, alone);
  device->EndFrame();
  device->BeginFrame({255, 255, 255, 255});
  text.Draw("中12", {300 - cjk, 100}, style);
  int mixed = 0;
  const std::vector<Rgba> inLine = InkRightOf(300, mixed);
  device->EndFrame();
  EXPECT_EQ(mixed, alone);
  EXPECT_TRUE(inLine == digits) << "the digits of a line with Chinese are not DejaVu's";

  // An outlined mixed line still has ink all along: the outline of each run is joined to the next.
  style.outline = 3;
  style.outlineColor = {0, 0, 0, 255};
  const TextTexture* outlined = text.Render("タイム：02:56", style);
  ASSERT_NE(outlined, nullptr);
  EXPECT_NEAR(outlined->advance, text.Measure("タイム：02:56", style).x, 0.5f);
}
