/*
 * Turns two JSON replies, the ad configuration and a geolocation answer, into checked values. Both
 * parsers return nullopt and put the reason in error at the first problem, so a partly read
 * document is never handed out. ParseFileData reads the top-level settings, then the countries,
 * and last uses Find to make sure the fallback entry is there.
 */
#include "services/remote_config.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace Tarnix {

using Json = nlohmann::json;

// Matches the code exactly, case included, and the first of two equal codes wins. The pointer
// refers into countries, so it is good only while that list is alive and unchanged.
const Country* FileData::Find(const std::string& code) const {
  for (const Country& c : countries)
    if (c.code == code) return &c;
  return nullptr;
}

namespace {

// A missing or null key counts as success and leaves out alone, so the field keeps its default. A
// number written with a fraction, such as 5.0, is refused.
bool ReadInt(const Json& j, const char* key, int& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  // An unsigned number past the signed range would wrap if read as signed: compare it as it is.
  const bool inRange =
      it->is_number_unsigned()
          ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
          : it->is_number_integer() && it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                it->get<int64_t>() <= std::numeric_limits<int>::max();
  // Read as signed, 18446744073709551615 would become -1 and pass; compared unsigned, it exceeds
  // 2147483647 and is refused here.
  if (!inRange) {
    error = std::string("'") + key + "' is not an integer";
    return false;
  }
  out = it->get<int>();
  return true;
}

bool ReadString(const Json& j, const char* key, std::string& out, std::string& error,
                const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = where + "'" + key + "' is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<FileData> ParseFileData(const std::string& text, std::string& error) {
  if (text.empty()) {
    error = "the document is empty";
    return std::nullopt;
  }
  // The false turns exceptions off: malformed text gives a discarded value, tested next.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "the document is not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    error = "the document is not a JSON object";
    return std::nullopt;
  }
  FileData data;
  if (!ReadInt(j, "remoteAds", data.remoteAds, error) ||
      !ReadInt(j, "LevelAllowADS", data.LevelAllowADS, error) ||
      !ReadInt(j, "timeIntersitialDefault", data.timeIntersitialDefault, error) ||
      !ReadInt(j, "timeIntersitialBonusPurchase", data.timeIntersitialBonusPurchase, error) ||
      !ReadInt(j, "timeIntersitialBonusMax", data.timeIntersitialBonusMax, error) ||
      !ReadInt(j, "timeIntersitialNext", data.timeIntersitialNext, error) ||
      !ReadInt(j, "timeIntersitialReplay", data.timeIntersitialReplay, error) ||
      !ReadInt(j, "firstTime", data.firstTime, error) ||
      !ReadInt(j, "showVip", data.showVip, error) ||
      !ReadInt(j, "crossPromotion", data.crossPromotion, error) ||
      !ReadString(j, "crossPromotionIcon", data.crossPromotionIcon, error, "") ||
      !ReadString(j, "crossPromotionAndroid", data.crossPromotionAndroid, error, "") ||
      !ReadString(j, "crossPromotionIOS", data.crossPromotionIOS, error, ""))
    return std::nullopt;
  if (data.timeIntersitialBonusMax < 0) {
    error = "'timeIntersitialBonusMax' is negative";
    return std::nullopt;
  }
  // A missing or null list gets past this block but leaves countries empty, so the "global" check
  // below still refuses the document.
  if (auto it = j.find("countries"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) {
      error = "'countries' is not an array";
      return std::nullopt;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& e = (*it)[i];
      const std::string where = "countries[" + std::to_string(i) + "]: ";
      if (!e.is_object()) {
        error = where + "not an object";
        return std::nullopt;
      }
      Country c;
      if (!ReadString(e, "code", c.code, error, where) ||
          !ReadString(e, "banner", c.banner, error, where) ||
          !ReadString(e, "inter", c.inter, error, where) ||
          !ReadString(e, "reward", c.reward, error, where) ||
          !ReadString(e, "native", c.native, error, where))
        return std::nullopt;
      data.countries.push_back(std::move(c));
    }
  }
  // Callers can rely on this: in a returned FileData, Find("global") is not null.
  if (!data.Find("global")) {
    error = "no \"global\" entry in 'countries'";
    return std::nullopt;
  }
  return data;
}

// Unlike the settings above, a missing or null value is an error here. The type is tested before
// get, which throws on a value that is not a string.
std::optional<std::string> ParseCountryCode(const std::string& text, std::string& error) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the geolocation reply is not a JSON object";
    return std::nullopt;
  }
  auto it = j.find("countryCode");
  if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) {
    error = "the geolocation reply has no countryCode";
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace Tarnix
