#include "app/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/level_check.h"
#include "app/level_run.h"
#include "level/level_intro.h"
#include "platform/core/paths.h"
#include "platform/render/render_device.h"
#include "platform/render/text.h"
#include "play/attacks.h"

namespace {
constexpr int kShrink = 4;
constexpr int kColumns = 5;
constexpr int kGap = 8;
// The label is drawn full size on a strip of the frame and shrunk with the picture.
constexpr int kLabelHeight = 240;
// Long enough for the layout's props to come to rest on the ground.
constexpr double kSettleSeconds = 1.0;
// The level intro holds the props and enemies invisible for its first seconds; the picture is
// taken once they show (or after this long, for a scene without the intro).
constexpr double kMaxIntroSeconds = 6.0;

// True at once when the scene has no intro, as the loop then has nothing to visit. With several,
// all must have revealed their props.
bool IntroOver() {
  for (CreateLevelAnim* intro : FindObjectsOfType<CreateLevelAnim>())
    if (!intro->revealed()) return false;
  return true;
}

// Box filter: every output pixel is the mean of a kShrink x kShrink block.
FrameImage Shrink(const FrameImage& in, int height) {
  // `height` limits how many rows of the input are used, from the top: 240 gives 60 output rows.
  // Sizes are divided as integers, so columns or rows that do not fill a whole block are dropped.
  FrameImage out;
  out.width = in.width / kShrink;
  out.height = std::min(height, in.height) / kShrink;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Sixteen bytes add up to as much as 4080, so the sum needs more than a uint8_t.
        int sum = 0;
        for (int dy = 0; dy < kShrink; ++dy)
          for (int dx = 0; dx < kShrink; ++dx)
            sum +=
                in.rgba[(static_cast<size_t>(y * kShrink + dy) * in.width + x * kShrink + dx) * 4 +
                        c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
            static_cast<uint8_t>(sum / (kShrink * kShrink));
      }
  return out;
}

// Copies pixels without blending and skips those outside the sheet, so an oversized part is
// clipped.
void Paste(FrameImage& sheet, const FrameImage& part, int left, int top) {
  for (int y = 0; y < part.height; ++y) {
    if (top + y < 0 || top + y >= sheet.height) continue;
    for (int x = 0; x < part.width; ++x) {
      if (left + x < 0 || left + x >= sheet.width) continue;
      const size_t from = (static_cast<size_t>(y) * part.width + x) * 4;
      const size_t to = (static_cast<size_t>(top + y) * sheet.width + left + x) * 4;
      std::copy_n(&part.rgba[from], 4, &sheet.rgba[to]);
    }
  }
}

// Small shares keep one decimal: 0.034 gives "3.4%" and 0.25 gives "25%".
std::string Percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, share < 0.1 ? "%.1f%%" : "%.0f%%", share * 100);
  return buf;
}

bool Label(RenderDevice& device, const std::string& title, const std::string& figures, bool good,
           FrameImage& out) {
  device.BeginFrame(good ? Rgba{46, 52, 64, 255} : Rgba{140, 40, 40, 255});
  TextStyle big;
  big.size = 104;
  big.bold = true;
  device.DrawText(title, {24, 8}, big);
  TextStyle small;
  small.size = 64;
  small.color = {230, 235, 240, 255};
  device.DrawText(figures, {24, 132}, small);
  FrameImage frame;
  const bool read = device.ReadFrame(frame);
  device.EndFrame();
  if (read) out = Shrink(frame, kLabelHeight);
  return read;
}
}  // namespace

int WriteContactSheet(const std::filesystem::path& file) {
  auto device = RenderDevice::CreateHeadless();
  if (!device) return 1;
  AttemptRunner runner;  // for the figures; its attempts draw nothing
  struct Cell {
    FrameImage picture, label;
  };
  std::vector<Cell> cells;
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / "grenadier-contact-sheet";
  int broken = 0;
  for (int level = 1; Attacks::Exists(level); ++level) {
    std::string error;
    auto report = ReportLevel(runner, level, 1, error);
    std::string openError;
    bool drawn = false;
    Cell cell;
    {
      std::error_code ec;
      std::filesystem::remove_all(data, ec);
      GameSession session;
      SessionConfig config;
      config.headless = true;
      config.dataDir = data;
      config.startScene = -1;
      config.device = device.get();
      if (session.Start(config, openError) && OpenLevel(session, level, openError)) {
        for (double t = 0; t < kSettleSeconds || (!IntroOver() && t < kMaxIntroSeconds);
             t += GameSession::kHeadlessFrame)
          session.Step();
        FrameImage frame;
        drawn = device->ReadFrame(frame);
        if (drawn) cell.picture = Shrink(frame, frame.height);
      }
    }
    std::string figures = "does not load";
    if (report) {
      // A two-throw level is graded by the pairs of throws that win it: no first throw alone
      // does, so its grid share would read 0 % whatever its difficulty.
      const bool byPairs = report->grid && report->grid->pairTries > 0;
      figures = std::string(byPairs ? "pairs " : "grid ") +
                (report->grid ? Percent(report->grid->figure()) : std::string("?")) + "  aim " +
                std::to_string(report->aimWins) + "/" + std::to_string(report->aimTries) +
                "  seeds " + std::to_string(report->seedWins) + "/" +
                std::to_string(report->seedTries);
    }
    if (!Label(*device, "Level " + std::to_string(level), figures, report && report->ok(),
               cell.label))
      return 1;
    cells.push_back(std::move(cell));
    // A level that does not load still gets its red cell, so the sheet shows where the pack
    // broke; the run ends with a failure status and says why.
    if (report && drawn) {
      std::fprintf(stderr, "level %d drawn\n", level);
    } else {
      ++broken;
      const std::string& why = !error.empty() ? error : openError;
      std::fprintf(stderr, "level %d does not load: %s\n", level,
                   why.empty() ? "no picture" : why.c_str());
    }
  }
  {
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }
  if (cells.empty()) return 1;
  const int cellWidth = kReferenceWidth / kShrink;
  const int cellHeight = kReferenceHeight / kShrink + kLabelHeight / kShrink;
  const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
  FrameImage sheet;
  sheet.width = kColumns * cellWidth + (kColumns + 1) * kGap;
  sheet.height = rows * cellHeight + (rows + 1) * kGap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = 24;
    sheet.rgba[i + 1] = 26;
    sheet.rgba[i + 2] = 32;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    const int left = kGap + col * (cellWidth + kGap), top = kGap + row * (cellHeight + kGap);
    Paste(sheet, cells[i].picture, left, top);
    Paste(sheet, cells[i].label, left, top + kReferenceHeight / kShrink);
  }
  if (!RenderDevice::SavePng(sheet, file)) return 1;
  return broken == 0 ? 0 : 1;
}
