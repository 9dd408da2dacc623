#pragma once
// The ad configuration document: pacing, the level from which interstitials are offered, and
// network lists per country. The same layout arrives from the configuration server and sits in
// the game's own text resource "jsonData" (README, "Remote configuration").
//
// Reading is strict about types and lenient about absence: a missing number reads as 0 and a
// missing string as empty, but a field of the wrong JSON type, a `countries` that is not an
// array of objects, or a document without a "global" entry is refused as a whole with a message
// naming what was wrong, so a half-understood document never drives the ads.

#include <optional>
#include <string>
#include <vector>

namespace Tarnix {

struct Country {
  std::string code;
  std::string banner;
  std::string inter;
  std::string reward;
  std::string native;
};

struct FileData {
  int remoteAds = 0;
  int LevelAllowADS = 0;
  int timeIntersitialDefault = 0;
  int timeIntersitialBonusPurchase = 0;
  /// The most seconds purchases may add to each gap. Unlike the other numbers, an absent value
  /// reads as this default, not 0, so that a document written before the bound existed cannot
  /// lift it; 0 means purchases add nothing.
  static constexpr int kDefaultBonusMax = 120;
  int timeIntersitialBonusMax = kDefaultBonusMax;
  int timeIntersitialNext = 0;
  int timeIntersitialReplay = 0;
  int firstTime = 0;
  int showVip = 0;
  /// 1 shows the card promoting another of the maker's apps on the level map (absent: off).
  int crossPromotion = 0;
  /// The promoted app: its icon's address and its store ids.
  std::string crossPromotionIcon;
  std::string crossPromotionAndroid;
  std::string crossPromotionIOS;
  std::vector<Country> countries;

  /// The first entry with this code (exact, case-sensitive), or null.
  const Country* Find(const std::string& code) const;
};

/// Parses a configuration document; nullopt with `error` set when it is not a valid one.
std::optional<FileData> ParseFileData(const std::string& text, std::string& error);

/// The geolocation reply's `countryCode`; nullopt with `error` set when the reply is not a JSON
/// object with a non-empty string there.
std::optional<std::string> ParseCountryCode(const std::string& text, std::string& error);

}  // namespace Tarnix
