/*
 * Builds the guide page's address from the server scheme, a host read from the user's settings key
 * (or the app's server URL when that is missing or empty), and the fixed path.
 */
#include "update/final/GuidePage.h"

#include "frame/AppContext.h"
#include "frame/CRegistry.h"
#include "frame/StartupSettings.h"
#include "service/ServerApi.h"

namespace {

std::string GuideHost() {
    np_VX::CRegistry key;
    char host[512] = {};
    // A host that is stored but empty counts as absent.
    if (key.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey) && key.ReadString(kGuideHostSetting, host, sizeof host) &&
        host[0] != '\0')
        return host;
    return GetAppContext()->m_serverUrl;
}

}  // namespace

std::string GuidePageUrl() {
    return std::string(ServerScheme()) + "://" + GuideHost() + kGuidePagePath;
}
