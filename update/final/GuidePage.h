#pragma once
#include <string>

// The system-update guide page: "<scheme>://<guide host>/guide/update_car.html", with
// the scheme of the SSL setting. The guide host is the setting "GUIDE_HOST"; without it
// the update server's host is used, since the update server serves the guide page too.
inline constexpr const char* kGuidePagePath = "/guide/update_car.html";
inline constexpr const char* kGuideHostSetting = "GUIDE_HOST";

std::string GuidePageUrl();
