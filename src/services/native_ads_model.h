#pragma once
// One loaded native ad, as the AdMob adapter hands it to a native-ad panel. Plain data, owned by
// whoever receives it; the pictures are shared with the network and read-only.

#include <string>

#include "platform/render/texture2d.h"

namespace Tarnix {

struct NativeAdsModel {
  std::string advertiserName;
  std::string body;
  /// The headline.
  std::string title;
  /// Store star rating.
  double star = 0;
  std::string price;
  std::string storeName;
  /// Never filled by the AdMob adapter (stays null).
  TextureRef callToActionButton;
  std::string callToActionText;
  /// The ad's first image, null when it has none.
  TextureRef mainImg;
  TextureRef iconAds;
  /// The network's ad-choices logo.
  TextureRef adChoice;
};

}  // namespace Tarnix
